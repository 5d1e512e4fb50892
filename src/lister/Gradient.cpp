// The exponential and linear gradient fills.
#include "lister/Gradient.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdint>

namespace moraine {

// Computes gradient fills as lists of coloured strips and paints them. GradientFor picks the fill
// for a style, and PaintGradient shifts the strips to the target area. Widths of zero or less give
// an empty list.
int ExponentialStripWidth(int width)
{
    return std::max(1, width / 128);
}

std::vector<GradientStrip> ExponentialGradient(int width, ColorRef base)
{
    std::vector<GradientStrip> strips;
    if (width <= 0)
        return strips;
    const int s = ExponentialStripWidth(width);
    // 64 bits: u*u*v reaches width^2 * 255, beyond 32 bits for wide windows.
    const std::int64_t w2 = std::int64_t(width) * width;
    // With width 256, a channel of 255 at u = 128 becomes 255 - 63 = 192; the division drops the
    // fraction.
    auto fade = [&](int v, std::int64_t u) { return static_cast<int>(v - u * u * v / w2); };
    int k = 1;
    for (; width - k * s > s; ++k) {
        const std::int64_t u = std::int64_t(k) * s;
        strips.push_back({ width - k * s, s,
            MakeColorRef(fade(RedOf(base), u), fade(GreenOf(base), u), fade(BlueOf(base), u)) });
    }
    // k is one past the last strip pushed. For width 256, s is 2, the loop ends at k = 127 and 4
    // pixels remain for black.
    const int rest = width - (k - 1) * s;
    if (rest > 0)
        strips.push_back({ 0, rest, 0 });
    return strips;
}

ColorRef LinearBaseColor(ColorRef color)
{
    const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
    const int m = std::max({ r, g, b });
    if (m <= 128)
        return color;
    // For example (200, 100, 40) has m = 200 and becomes (128, 28, 0).
    return MakeColorRef(r - m + 128, g - m + 128, b - m + 128); // negatives clamp to 0
}

int LinearStripWidth(int width)
{
    // Rounding up keeps a fill to at most 128 strips: width 300 gives strips of 3 pixels, 100 in
    // all.
    return std::max(1, (width + 127) / 128);
}

std::vector<GradientStrip> LinearGradient(int width, ColorRef color, int lead)
{
    std::vector<GradientStrip> strips;
    if (width <= 0)
        return strips;
    const ColorRef base = LinearBaseColor(color);
    // A lead wider than the area is cut to it, and the loop below then adds no strips.
    lead = std::clamp(lead, 0, width);
    if (lead > 0)
        strips.push_back({ 0, lead, base });
    const int s = LinearStripWidth(width);
    int level = 1;
    for (int x = lead; x < width; x += s, ++level)
        strips.push_back({ x, std::min(s, width - x),
            MakeColorRef(RedOf(base) + level, GreenOf(base) + level, BlueOf(base) + level) });
    return strips;
}

std::vector<GradientStrip> GradientFor(int style, int width, ColorRef color, int linearLead)
{
    switch (style) {
    case kGradientLinear:
        return LinearGradient(width, color, linearLead);
    case kGradientExponential:
        return ExponentialGradient(width, color);
    default:
        // kGradientNone ends up here as well.
        return width > 0 ? std::vector<GradientStrip> { { 0, width, color } } : std::vector<GradientStrip> {};
    }
}

void PaintGradient(QPainter& painter, const QRect& area, const std::vector<GradientStrip>& strips)
{
    for (const GradientStrip& strip : strips)
        painter.fillRect(
            QRect(area.left() + strip.left, area.top(), strip.width, area.height()), ToQColor(strip.color));
}

} // namespace moraine
