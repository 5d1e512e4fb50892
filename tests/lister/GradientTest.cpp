// The exponential and linear gradient strips: widths, colours, and that they tile the width.
#include "lister/Gradient.h"

#include <gtest/gtest.h>

using namespace moraine;

namespace {

// Every strip list must cover 0 <= x < width exactly once, left edges in any order.
void ExpectTiles(std::vector<GradientStrip> strips, int width)
{
    std::sort(strips.begin(), strips.end(), [](auto& a, auto& b) { return a.left < b.left; });
    int x = 0;
    for (const GradientStrip& strip : strips) {
        // x is the end of the part covered so far: a gap makes the next left edge larger than x,
        // an overlap makes it smaller.
        ASSERT_EQ(strip.left, x) << "width " << width;
        ASSERT_GT(strip.width, 0) << "width " << width;
        x += strip.width;
    }
    EXPECT_EQ(x, width);
}

constexpr ColorRef kBase = MakeColorRef(200, 100, 50);

} // namespace

TEST(Gradient, StripWidths)
{
    // The exponential width is width / 128 rounded down, the linear one rounded up, and neither
    // goes below 1. For 1000 the quotient is 7.8, which gives 7 and 8.
    struct Case {
        int width, exponential, linear;
    } const cases[] = {
        { 0, 1, 1 },
        { 1, 1, 1 },
        { 100, 1, 1 },
        { 128, 1, 1 },
        { 129, 1, 2 },
        { 255, 1, 2 },
        { 256, 2, 2 },
        { 257, 2, 3 },
        { 1000, 7, 8 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExponentialStripWidth(c.width), c.exponential) << c.width;
        EXPECT_EQ(LinearStripWidth(c.width), c.linear) << c.width;
    }
}

TEST(Gradient, ExponentialOverAHundredPixelsFallsOffFromTheRightInOnePixelStrips)
{
    const auto strips = ExponentialGradient(100, kBase);
    // Strips at x = 99 down to 2 (the next left edge, 1, is not above the strip width), then black.
    ASSERT_EQ(strips.size(), 99u);
    EXPECT_EQ(strips[0], (GradientStrip { 99, 1, kBase })); // u = 1: 200 - 200/10000
    EXPECT_EQ(strips[49], (GradientStrip { 50, 1, MakeColorRef(150, 75, 38) })); // u = 50: v - v/4
    // The amount taken off is truncated before it is subtracted: 200 * 98 * 98 / 10000 is 192.08,
    // so 192 goes and 8 stays.
    EXPECT_EQ(strips[97], (GradientStrip { 2, 1, MakeColorRef(8, 4, 2) })); // u = 98
    EXPECT_EQ(strips[98], (GradientStrip { 0, 2, 0 }));
}

TEST(Gradient, ExponentialOnWideWindowsDoesNotOverflow)
{
    // The falloff scales a channel by the square of the distance. Here 255 * 40000 * 40000 is
    // about 4 * 10^11, far more than 32 bits hold.
    const auto strips = ExponentialGradient(40000, MakeColorRef(255, 255, 255));
    const int s = 40000 / 128;
    EXPECT_EQ(strips.front(), (GradientStrip { 40000 - s, s, MakeColorRef(255, 255, 255) }));
    for (const GradientStrip& strip : strips)
        EXPECT_LE(RedOf(strip.color), 255);
    EXPECT_EQ(strips.back().color, 0u);
}

TEST(Gradient, LinearBaseLowersTheBrightestChannelTo128)
{
    // The brightest channel's excess over 128 comes off all three channels, stopping at 0. For
    // (200, 100, 50) the excess is 72, which leaves 128 and 28.
    struct Case {
        ColorRef in, out;
    } const cases[] = {
        { MakeColorRef(200, 100, 50), MakeColorRef(128, 28, 0) }, // 50 - 72 is negative: 0
        { MakeColorRef(50, 200, 10), MakeColorRef(0, 128, 0) },
        { MakeColorRef(255, 255, 255), MakeColorRef(128, 128, 128) },
        { MakeColorRef(128, 64, 0), MakeColorRef(128, 64, 0) }, // not above 128: unchanged
        { 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinearBaseColor(c.in), c.out) << std::hex << c.in;
}

TEST(Gradient, LinearStripsBrightenOneLevelEach)
{
    const auto label = LinearGradient(300, kBase, kLabelLinearLead);
    ASSERT_EQ(label.size(), 100u);
    // Strips are 300 / 128 rounded up, so 3 pixels wide, and 100 of them fill the width. The first
    // is already one level above the lowered base (128, 28, 0), and the last is 100 levels above
    // it.
    EXPECT_EQ(label[0], (GradientStrip { 0, 3, MakeColorRef(129, 29, 1) }));
    EXPECT_EQ(label[1], (GradientStrip { 3, 3, MakeColorRef(130, 30, 2) }));
    EXPECT_EQ(label[99], (GradientStrip { 297, 3, MakeColorRef(228, 128, 100) }));

    const auto title = LinearGradient(300, kBase, kTitleLinearLead);
    // The title begins with a flat strip in the lowered base colour; brightening starts only after
    // it.
    EXPECT_EQ(title[0], (GradientStrip { 0, 60, MakeColorRef(128, 28, 0) }));
    EXPECT_EQ(title[1], (GradientStrip { 60, 3, MakeColorRef(129, 29, 1) }));

    // 128 strips from 128 would reach 256 on the last one: it stays at 255.
    const auto bright = LinearGradient(256, MakeColorRef(255, 255, 255), kLabelLinearLead);
    ASSERT_EQ(bright.size(), 128u);
    EXPECT_EQ(bright.back().color, MakeColorRef(255, 255, 255));
    // Strip i has level 129 + i, so strip 125 has 254 and strip 126 is the first to reach 255.
    EXPECT_EQ(bright[126].color, MakeColorRef(255, 255, 255));
    EXPECT_EQ(bright[125].color, MakeColorRef(254, 254, 254));
}

TEST(Gradient, EveryStyleTilesItsWidth)
{
    // The widths sit on both sides of the points where the strip width changes, such as 128 and
    // 256, and of the title's 60-pixel flat strip.
    for (int width : { 1, 2, 3, 59, 60, 61, 100, 127, 128, 129, 255, 256, 257, 383, 1000, 1921 }) {
        ExpectTiles(ExponentialGradient(width, kBase), width);
        ExpectTiles(LinearGradient(width, kBase, kLabelLinearLead), width);
        ExpectTiles(LinearGradient(width, kBase, kTitleLinearLead), width);
        ExpectTiles(GradientFor(kGradientNone, width, kBase, 0), width);
    }
}
