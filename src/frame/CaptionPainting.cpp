// Painting the caption: the gradients of the labels with the title's 60-pixel lead-in, the icon,
// the buttons in the style's title-bar symbols, the elided text.
#include "frame/CaptionPainting.h"

#include "lister/Edges.h"
#include "lister/Gradient.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace moraine {

namespace {

// Lays out, hit-tests and paints the caption described by one CaptionLook. CaptionButtonRects is
// the one source of the button places: the text rectangle, the hit test and the painting all call
// it, so what is drawn and what answers a click agree. PaintCaption works from back to front:
// background, icon, buttons, then the text in the room left over.
constexpr int kPlainFillDepth = 8;

// Both ends inclusive.
QRect Span(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void PaintButton(QPainter& p, const QRect& rect, QStyle::StandardPixmap symbol)
{
    const QPalette palette = QApplication::palette();
    p.fillRect(rect, palette.color(QPalette::Button));
    DrawRaisedFrame(p, rect, palette);
    // A button of 17 by 15 pixels gets a symbol of 15 - 4 = 11, which leaves room for the raised
    // frame; the lower bound keeps the side positive for tiny buttons.
    const int side = std::max(1, std::min(rect.width(), rect.height()) - 4);
    const QPixmap pixmap = QApplication::style()->standardIcon(symbol).pixmap(side, side);
    const QPoint at(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2);
    p.drawPixmap(QRect(at, QSize(side, side)), pixmap);
}

} // namespace

CaptionButtons CaptionButtonRects(const CaptionLook& look)
{
    const int w = look.size.width();
    const int b = look.buttonWidth;
    const int h = look.buttonHeight;
    CaptionButtons buttons;
    // With w = 200 and b = h = 18, close covers x 182 to 198 and y 2 to 16, maximise x 164 to 180,
    // minimise x 148 to 164.
    buttons.close = Span(w - b, 2, w - 2, h - 2);
    QRect last = buttons.close;
    if (look.hasMaximize) {
        buttons.maximize = last.translated(-b, 0);
        last = *buttons.maximize;
    }
    if (look.hasMinimize)
        buttons.minimize = last.translated(-(b - 2), 0);
    return buttons;
}

QRect CaptionTextRect(const CaptionLook& look)
{
    const CaptionButtons buttons = CaptionButtonRects(look);
    int right = buttons.close.left();
    if (buttons.maximize)
        right = buttons.maximize->left();
    if (buttons.minimize)
        right = buttons.minimize->left();
    const int left = look.buttonWidth + 2;
    // For the same caption the text starts at x 20 and gets 148 - 2 - 20 = 126 pixels; a caption
    // too narrow for text gets width 0.
    return QRect(left, 0, std::max(0, right - 2 - left), look.size.height());
}

CaptionHit HitCaption(const CaptionLook& look, QPoint point)
{
    if (!QRect(QPoint(0, 0), look.size).contains(point))
        return CaptionHit::None;
    // Buttons come before the icon, so they win where a narrow caption makes them overlap.
    const CaptionButtons buttons = CaptionButtonRects(look);
    if (buttons.close.contains(point))
        return CaptionHit::Close;
    if (buttons.maximize && buttons.maximize->contains(point))
        return CaptionHit::Maximize;
    if (buttons.minimize && buttons.minimize->contains(point))
        return CaptionHit::Minimize;
    if (point.x() < look.buttonWidth + 2)
        return CaptionHit::Icon;
    return CaptionHit::Caption;
}

// The look holds just the keys of the font and icon, so the caller must pass the very ones those
// keys belong to, or an image cached under the look would not match it.
QImage PaintCaption(const CaptionLook& look, const QFont& font, const QIcon& icon)
{
    // QPainter cannot draw on a null image, so an empty size still gives one pixel.
    QImage image(look.size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&image);
    const QRect all(QPoint(0, 0), look.size);
    if (look.depth > kPlainFillDepth)
        PaintGradient(p, all, GradientFor(look.style, look.size.width(), look.base, kTitleLinearLead));
    else
        p.fillRect(all, ToQColor(look.base));

    const int b = look.buttonWidth;
    const int h = look.buttonHeight;
    if (!icon.isNull())
        icon.paint(&p, QRect(2, 1, b - 2, h - 2));

    const CaptionButtons buttons = CaptionButtonRects(look);
    PaintButton(p, buttons.close, QStyle::SP_TitleBarCloseButton);
    if (buttons.maximize)
        PaintButton(p, *buttons.maximize,
            look.maximized ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton);
    if (buttons.minimize)
        PaintButton(p, *buttons.minimize, QStyle::SP_TitleBarMinButton);

    const QRect textRect = CaptionTextRect(look);
    p.setFont(font);
    p.setPen(ToQColor(look.textColor));
    // Needs setFont first, because fontMetrics() measures the painter's current font.
    const QString shown = p.fontMetrics().elidedText(look.text, Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return image;
}

} // namespace moraine
