// The two gradient fills that labels and the painted title bar share, computed as lists of
// vertical strips so that their geometry and colours can be checked without painting.
#pragma once

#include "lister/ColorRef.h"

#include <vector>

class QPainter;
class QRect;

namespace moraine {

// The values of "LabelGradientStyle" and "TitleGradientStyle".
enum GradientStyle : int {
    kGradientLinear = 1, // colour to brighter colour
    kGradientExponential = 2, // black to colour
    kGradientNone = 4, // single colour
};

// One vertical strip of a fill, from x = left over `width` pixels, the full height.
struct GradientStrip {
    int left;
    int width;
    ColorRef color;
    bool operator==(const GradientStrip&) const = default;
};

// W / 128, at least 1.
int ExponentialStripWidth(int width);

// Strips from the right edge leftwards, the k-th (k = 1, 2, ...) at W - k*s with every channel
// v - u*u*v / (W*W), u = k*s: nearly the base colour at the right, falling off quadratically. Strips
// stop when the next left edge would be at or below s; the last element is the black fill of what
// is left at the left (absent when nothing is left).
std::vector<GradientStrip> ExponentialGradient(int width, ColorRef base);

// The colour a linear gradient starts from: when the brightest channel M is above 128, every
// channel v becomes max(0, v - M + 128), so that the brightest one is 128.
ColorRef LinearBaseColor(ColorRef color);

// The smallest integer not below W / 128, at least 1.
int LinearStripWidth(int width);

// Where the strips of a linear gradient start: labels at once, the title bar after a lead-in.
inline constexpr int kLabelLinearLead = 0;
inline constexpr int kTitleLinearLead = 60;

// Left to right: a lead-in of `lead` pixels in the adjusted colour (absent when lead is 0), then
// strips of LinearStripWidth(width), the first one level (one unit on every channel) above the
// adjusted colour and each one level above the one before; channels stop at 255. The last strip
// is cut at the right edge.
std::vector<GradientStrip> LinearGradient(int width, ColorRef color, int lead);

// The strips of `style` for a width (an unknown style gives one strip in the colour).
std::vector<GradientStrip> GradientFor(int style, int width, ColorRef color, int linearLead);

// Fills the strips into `area`, whose left edge is x = 0 of the strips.
void PaintGradient(QPainter& painter, const QRect& area, const std::vector<GradientStrip>& strips);

} // namespace moraine
