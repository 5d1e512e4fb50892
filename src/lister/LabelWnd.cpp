// Label painting: plain fill or cached gradient, optional raised border, text inset by 5 pixels.
#include "lister/LabelWnd.h"

#include "lister/Edges.h"

#include <QMouseEvent>
#include <QPainter>

namespace moraine {

bool LabelShowsGradient(int style, ColorRef background, ColorRef gradient, int displayDepth)
{
    const bool gradientStyle = style == kGradientLinear || style == kGradientExponential;
    return gradientStyle && background == gradient && displayDepth >= 9;
}

LabelWnd::LabelWnd(QWidget* parent, unsigned format)
    : QWidget(parent)
    , m_backgroundColor(ToColorRef(palette().color(QPalette::Button)))
    , m_format(format)
{
    // Every pixel is painted; there is nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LabelWnd::SetColors(ColorRef text, ColorRef background)
{
    m_textColor = text;
    m_backgroundColor = background;
    update();
}

void LabelWnd::SetGradientColor(ColorRef color)
{
    if (color == m_gradientColor)
        return;
    m_gradientColor = color;
    m_gradient = QPixmap();
    update();
}

void LabelWnd::SetGradientStyle(int style)
{
    if (style == m_gradientStyle)
        return;
    m_gradientStyle = style;
    m_gradient = QPixmap();
    update();
}

void LabelWnd::SetBitmap(const QPixmap& bitmap)
{
    m_bitmap = bitmap;
    update();
}

void LabelWnd::SetRaisedBorder(bool raised)
{
    m_raisedBorder = raised;
    update();
}

void LabelWnd::SetFormat(unsigned format)
{
    if (format == m_format)
        return;
    m_format = format;
    update();
}

void LabelWnd::SetFont(const QFont& font, bool redraw)
{
    setFont(font);
    if (redraw)
        update();
}

void LabelWnd::SetText(std::string text)
{
    m_text = std::move(text);
    update();
}

int LabelWnd::Height() const
{
    return fontMetrics().height() + 4;
}

const QPixmap& LabelWnd::gradientFor(const QRect& area)
{
    if (!m_bitmap.isNull())
        return m_bitmap;
    if (m_gradient.isNull() || area != m_gradientArea) {
        const qreal ratio = devicePixelRatioF();
        m_gradient = QPixmap(area.size() * ratio);
        m_gradient.setDevicePixelRatio(ratio);
        QPainter painter(&m_gradient);
        PaintGradient(painter, QRect(QPoint(0, 0), area.size()),
            GradientFor(m_gradientStyle, area.width(), m_gradientColor, kLabelLinearLead));
        m_gradientArea = area;
    }
    return m_gradient;
}

void LabelWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect area = rect();
    if (m_raisedBorder) {
        DrawRaisedFrame(painter, area, palette());
        area.adjust(1, 1, -1, -1);
    }
    if (LabelShowsGradient(m_gradientStyle, m_backgroundColor, m_gradientColor, depth()))
        painter.drawPixmap(area.topLeft(), gradientFor(area));
    else
        painter.fillRect(area, ToQColor(m_backgroundColor));

    QRect textArea = area.adjusted(5, 0, -5, 0);
    int flags = QtTextFlags(m_format);
    painter.setPen(ToQColor(m_textColor));
    painter.setFont(font());
    const QString text = ElideForFormat(QString::fromUtf8(m_text), m_format, fontMetrics(), textArea.width());
    // Right-aligned or centred text that is too wide would lose its beginning, the leading digits
    // of the free-space figure: it takes the margins, and if it still does not fit it starts at
    // the left like any other text that is too long.
    const int width = fontMetrics().horizontalAdvance(text);
    if ((flags & (Qt::AlignRight | Qt::AlignHCenter)) && width > textArea.width()) {
        textArea = area;
        if (width > textArea.width())
            flags = (flags & ~(Qt::AlignRight | Qt::AlignHCenter)) | Qt::AlignLeft;
    }
    painter.drawText(textArea, flags, text);
}

void LabelWnd::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}

} // namespace moraine
