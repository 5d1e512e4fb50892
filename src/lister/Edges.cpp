// 3-D edges drawn as single-pixel lines, so their pixels are exact at any style.
#include "lister/Edges.h"

#include <QPainter>
#include <QPalette>
#include <QRect>

namespace moraine {

namespace {

void drawFrame(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // QRect's right() is left() + width() - 1, so for a width of 0 the right edge would be painted
    // one pixel outside, at left() - 1. An empty rectangle therefore draws nothing.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    // The bottom and right lines come last and so own the top-right and bottom-left corners,
    // leaving only the top-left one in the first colour. bottom() and right() are inclusive: a 4
    // by 3 rectangle at (0, 0) gets them at y = 2 and x = 3.
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

} // namespace

void DrawRaisedFrame(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    drawFrame(painter, rect, palette.color(QPalette::Light), palette.color(QPalette::Dark));
}

void DrawSunkenFrame(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    drawFrame(painter, rect, palette.color(QPalette::Dark), palette.color(QPalette::Light));
}

void DrawEtchedLine(QPainter& painter, int x, int top, int height, const QPalette& palette)
{
    painter.fillRect(QRect(x, top, 1, height), palette.color(QPalette::Dark));
    painter.fillRect(QRect(x + 1, top, 1, height), palette.color(QPalette::Light));
}

} // namespace moraine
