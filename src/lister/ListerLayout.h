// Where a lister puts its children for a client size: the single-window layout (labels and the
// three buttons on top, the list or tree, the path box and the optional other-side button at the
// bottom) and the multi-window one (list and path box only). Pure functions.
#pragma once

#include <QRect>

#include <array>

namespace moraine {

struct FontDescription;

// Where the other-side button stands: lister 0 has it on its right, lister 1 on its left.
enum class OtherSideButton { None, Right, Left };

struct ListerGeometry {
    QRect pathLabel;
    QRect freeLabel;
    std::array<QRect, 3> buttons; // "T", "H", "D"
    QRect list;
    QRect tree;
    QRect otherSide; // empty without the button
    QRect pathBox;
};

// The path box height: 9 minus the stored height of its font (a negative stored height is the
// character height). A description without a height (the default font) gives 9 plus
// `fallbackCharHeight`, the character height of the font actually used.
int PathBoxHeight(const FontDescription& font, int fallbackCharHeight);

// Single-window layout of a w x h client area with a path box `pathBoxHeight` high. Negative
// extents (a client too small) come out as empty rectangles.
ListerGeometry SingleWindowLayout(int w, int h, int pathBoxHeight, OtherSideButton button);

// Multi-window layout: the list fills all but the bottom 21 pixels, the path box the bottom 20.
ListerGeometry MultiWindowLayout(int w, int h);

} // namespace moraine
