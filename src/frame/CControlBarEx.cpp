// Control bar borders: etched lines, a shadow line outside and a highlight line inside.
#include "frame/CControlBarEx.h"

#include <QPainter>
#include <QResizeEvent>

namespace moraine {

// Paints a bar in two passes: the subclass's contents first, then the border lines over them, so
// contents that fill the whole widget cannot cover a border. The style bits given at construction
// decide both which sides are drawn and how much Borders() takes off, which keeps the painted
// lines and ContentsRect() in agreement.
CControlBarEx::CControlBarEx(QWidget* parent, int barStyle, int id)
    : QWidget(parent)
    , m_id(id)
    , m_barStyle(barStyle)
{
    // Qt no longer clears the background before a paint, so PaintContents has to cover the area
    // the borders leave.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QMargins CControlBarEx::Borders() const
{
    auto side = [this](int flag) { return (m_barStyle & flag) ? kBorderWidth : 0; };
    return QMargins(side(kBorderLeft), side(kBorderTop), side(kBorderRight), side(kBorderBottom));
}

void CControlBarEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintContents(painter);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const QRect r = rect();
    if (m_barStyle & kBorderTop) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), shadow);
        painter.fillRect(QRect(r.left(), r.top() + 1, r.width(), 1), light);
    }
    if (m_barStyle & kBorderBottom) {
        // QRect::bottom() is the last row inside, so a bar 20 pixels high gets its shadow on row
        // 18 and its highlight on row 19.
        painter.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 1), shadow);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), light);
    }
    if (m_barStyle & kBorderLeft) {
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), shadow);
        painter.fillRect(QRect(r.left() + 1, r.top(), 1, r.height()), light);
    }
    if (m_barStyle & kBorderRight) {
        painter.fillRect(QRect(r.right() - 1, r.top(), 1, r.height()), shadow);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), light);
    }
}

// The far borders move with the size: the strips where they were and are now are repainted.
void CControlBarEx::resizeEvent(QResizeEvent* event)
{
    const QSize old = event->oldSize();
    // The first resize reports an old size of -1 and is skipped. Growing from 100 to 120 pixels
    // repaints columns 98 to 119.
    if (old.width() >= 0 && old.width() != width())
        update(QRect(std::min(old.width(), width()) - kBorderWidth, 0,
            kBorderWidth + std::abs(old.width() - width()), height()));
    if (old.height() >= 0 && old.height() != height())
        update(QRect(0, std::min(old.height(), height()) - kBorderWidth, width(),
            kBorderWidth + std::abs(old.height() - height())));
}

} // namespace moraine
