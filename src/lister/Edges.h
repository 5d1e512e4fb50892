// The 3-D edges of the small windows, in the palette's highlight and shadow colours.
#pragma once

class QPainter;
class QPalette;
class QRect;

namespace moraine {

// A 1-pixel frame on the rectangle's outermost pixels: highlight at the top and left, shadow at
// the bottom and right (raised), or the other way round (sunken).
void DrawRaisedFrame(QPainter& painter, const QRect& rect, const QPalette& palette);
void DrawSunkenFrame(QPainter& painter, const QRect& rect, const QPalette& palette);

// A 2-pixel etched vertical line: a shadow column at x, a highlight column at x + 1.
void DrawEtchedLine(QPainter& painter, int x, int top, int height, const QPalette& palette);

} // namespace moraine
