// Window geometry to and from stored placements.
#include "frame/WindowPlacing.h"

#include <QWidget>

#include <algorithm>

namespace moraine {

WindowPlacement CurrentPlacement(const QWidget& window)
{
    WindowPlacement placement;
    const QRect normal = window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    placement.showCmd = window.isMaximized() ? kShowMaximized : kShowNormal;
    // The far edges are summed because QRect::right() is left + width - 1: left 100 and width 800
    // store 900.
    placement.normal
        = { normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height() };
    return placement;
}

QRect NormalGeometry(const PlacementRect& r)
{
    // Edges 100 and 900 give back width 800; equal or reversed edges give 1.
    return QRect(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
}

} // namespace moraine
