// The lister's layout formulas.
#include "lister/ListerLayout.h"

#include "settings/Appearance.h"

#include <algorithm>

namespace moraine {

namespace {
constexpr int kLabelHeight = 18;
constexpr int kButtonSize = 18;
constexpr int kOtherSideSize = 24;

// A rectangle from its left, top, right and bottom edges (right and bottom exclusive).
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}
} // namespace

int PathBoxHeight(const FontDescription& font, int fallbackCharHeight)
{
    // A stored height of -13 gives 22; a height of 0 with a fallback of 16 gives 25.
    if (font.height == 0)
        return 9 + fallbackCharHeight;
    return 9 - font.height;
}

ListerGeometry SingleWindowLayout(int w, int h, int b, OtherSideButton button)
{
    ListerGeometry g;
    // The 72 covers the three 18 pixel buttons and 18 more. With w = 472 the path label ends at
    // 300, and the free label runs from there to 418, where the buttons start.
    const int labelSplit = (w - 72) * 75 / 100;
    g.pathLabel = Edges(0, 0, labelSplit, kLabelHeight);
    g.freeLabel = Edges(labelSplit, 0, w - 54, kLabelHeight);
    for (int i = 0; i < 3; ++i)
        g.buttons[static_cast<std::size_t>(i)] = QRect(w - 54 + 18 * i, 0, kButtonSize, kButtonSize);
    // The list ends 3 pixels above the path box, whose top is h - b - 3.
    g.list = Edges(1, kLabelHeight, w, h - b - 6);
    g.tree = Edges(1, 23, w - 1, h - b - 6);
    int boxLeft = 3;
    int boxWidth = w - 6;
    if (button != OtherSideButton::None) {
        const int x = button == OtherSideButton::Right ? w - 25 : 1;
        g.otherSide = QRect(x, h - 25, kOtherSideSize, kOtherSideSize);
        // The button on the left covers x 1 to 24, so the box starts at 27. On either side the box
        // gives up 30 pixels of width.
        boxLeft = button == OtherSideButton::Left ? 27 : 3;
        boxWidth -= 30;
    }
    g.pathBox = QRect(boxLeft, h - b - 3, std::max(0, boxWidth), b);
    return g;
}

ListerGeometry MultiWindowLayout(int w, int h)
{
    ListerGeometry g;
    g.list = Edges(0, 0, w, h - 21);
    // Both share one rectangle here, unlike the single-window layout, where the tree starts 5
    // pixels lower.
    g.tree = g.list;
    g.pathBox = Edges(0, h - 20, w, h);
    return g;
}

} // namespace moraine
