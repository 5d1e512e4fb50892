// Top-level windows and their stored placements (settings/WindowPlacement.h): what a window's
// current geometry is as a placement, and a placement's normal rectangle as a geometry.
#pragma once

#include "settings/WindowPlacement.h"

#include <QRect>

class QWidget;

namespace moraine {

inline constexpr int kShowMaximized = 3;

// The window's placement now: maximised or normal (a minimised window counts as normal), with
// its normal rectangle.
WindowPlacement CurrentPlacement(const QWidget& window);

// The geometry of a normal rectangle (right and bottom are coordinates), at least 1 x 1.
QRect NormalGeometry(const PlacementRect& normal);

} // namespace moraine
