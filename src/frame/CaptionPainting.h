// The painted caption of the main window: what it shows (CaptionLook, which is also the key of
// its cached images), where its buttons lie, what a point of it is, and the picture itself.
#pragma once

#include "lister/ColorRef.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

namespace moraine {

// Everything the caption image is drawn from. Two looks that compare equal give the same image.
struct CaptionLook {
    QSize size; // the caption's width and height
    int buttonWidth = 18; // b: the caption buttons' width
    int buttonHeight = 18; // h: their height
    int style = 1; // "TitleGradientStyle": 1 linear, 2 exponential, anything else a plain fill
    int depth = 24; // the display's bits per pixel: 8 or less gives a plain fill
    bool active = true;
    ColorRef base = 0; // the active or inactive caption colour
    ColorRef textColor = 0xFFFFFF;
    QString text;
    QString fontKey; // QFont::key() of the caption font
    qint64 iconKey = 0; // QIcon::cacheKey() of the window icon
    bool hasMaximize = true;
    bool hasMinimize = true;
    bool maximized = false; // the maximise button shows "restore"

    bool operator==(const CaptionLook&) const = default;
};

// The caption buttons' rectangles in caption coordinates; absent where the window has none. Close
// covers x from W - b to W - 2 and y from 2 to h - 2; maximise lies b further left; minimise b - 2
// left of the last button drawn.
struct CaptionButtons {
    QRect close;
    std::optional<QRect> maximize;
    std::optional<QRect> minimize;
};
CaptionButtons CaptionButtonRects(const CaptionLook& look);

// Where the caption text goes: from the icon's right (b + 2) to 2 pixels left of the leftmost button.
QRect CaptionTextRect(const CaptionLook& look);

enum class CaptionHit { None, Icon, Caption, Close, Maximize, Minimize };
// What lies under a point of the caption.
CaptionHit HitCaption(const CaptionLook& look, QPoint point);

// The caption image: the gradient (or plain fill) in the base colour over the whole caption, the
// icon at (2, 1), b - 2 wide and h - 2 high, the buttons, and the text with the caption font on one
// line, vertically centred, with an ellipsis when too long. Main thread (fonts, icons, style).
QImage PaintCaption(const CaptionLook& look, const QFont& font, const QIcon& icon);

} // namespace moraine
