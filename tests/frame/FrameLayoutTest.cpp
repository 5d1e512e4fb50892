// The layouts' arithmetic: the standard layout's listers and splitter, the divider's percentage,
// and the modular layout's band sizes.
#include "frame/FrameLayout.h"

#include <gtest/gtest.h>

using namespace moraine;

TEST(FrameLayout, StandardSplitsTheWidthAroundTheSplitter)
{
    struct Case {
        const char* name;
        int width, height, percent;
        bool log;
        QRect lister0, splitter, lister1, logRect;
    };
    const Case cases[] = {
        { "HalfAndHalf", 800, 500, 50, false, { 0, 0, 398, 500 }, { 398, 0, 5, 500 }, { 403, 0, 397, 500 },
            {} },
        { "LogTakesTheBottom", 800, 600, 50, true, { 0, 0, 398, 500 }, { 398, 0, 5, 500 },
            { 403, 0, 397, 500 }, { 0, 500, 800, 100 } },
        { "ThirtyPercent", 1000, 400, 30, false, { 0, 0, 298, 400 }, { 298, 0, 5, 400 }, { 303, 0, 697, 400 },
            {} },
        { "OddWidth", 601, 300, 50, false, { 0, 0, 298, 300 }, { 298, 0, 5, 300 }, { 303, 0, 298, 300 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StandardGeometry g = StandardLayout(c.width, c.height, c.percent, c.log);
        EXPECT_EQ(g.lister0, c.lister0) << c.name;
        EXPECT_EQ(g.splitter, c.splitter) << c.name;
        EXPECT_EQ(g.lister1, c.lister1) << c.name;
        EXPECT_EQ(g.log, c.logRect) << c.name;
    }
}

TEST(FrameLayout, EachListerKeepsAFewColumnsForAnyShareAndSize)
{
    for (int width : { 0, 1, 100, 244, 245, 800, 1600 }) {
        for (int percent : { 0, 1, 50, 99, 100 }) {
            for (int height : { 0, 50, 600 }) {
                const StandardGeometry g = StandardLayout(width, height, percent, true);
                SCOPED_TRACE(testing::Message() << width << " " << percent << " " << height);
                EXPECT_GE(g.lister0.width(), 0);
                EXPECT_GE(g.lister1.width(), 0);
                EXPECT_GE(g.lister0.height(), 0);
                EXPECT_EQ(g.lister0.width() + kSplitterWidth + g.lister1.width(), width < kSplitterWidth ? kSplitterWidth : width);
                if (width >= 2 * kMinListerWidth + kSplitterWidth) {
                    EXPECT_GE(g.lister0.width(), kMinListerWidth);
                    EXPECT_GE(g.lister1.width(), kMinListerWidth);
                }
            }
        }
    }
}

TEST(FrameLayout, SplitterReportsBecomePercentages)
{
    EXPECT_EQ(SplitterPercentage(400, 800), 50);
    EXPECT_EQ(SplitterPercentage(201, 800), 25);
    // Dragged to an edge, the lister there keeps a few columns: no collapsed share is kept.
    EXPECT_EQ(SplitterPercentage(800, 800), (800 - kSplitterWidth - kMinListerWidth) * 100 / 800);
    EXPECT_EQ(SplitterPercentage(3, 800), kMinListerWidth * 100 / 800);
    EXPECT_EQ(SplitterPercentage(0, 200), 50) << "too narrow for two: halves";
    EXPECT_EQ(SplitterPercentage(-1, 800), 50); // a right click
    EXPECT_EQ(SplitterPercentage(300, 0), 50);
}

namespace {

// The default modular bands: menu bar, status bar, the listers side by side, panel, progress.
std::vector<BandMeasure> DefaultBands()
{
    return {
        { kMenuBarId, true, 600, 20 },
        { kStatusBarId, true, 600, 16 },
        { kFirstListerId, true, 290, 0 },
        { kSecondListerId, false, 290, 0 },
        { kPanelId, true, 600, 62 },
        { kProgressId, true, 600, 16 },
    };
}

} // namespace

TEST(FrameLayout, ModularListersFillTheFreeHeightAndShareTheRow)
{
    const auto sizing = SizeModularBands(DefaultBands(), 800, 600, 50, false);
    ASSERT_TRUE(sizing);
    // Four rows without listers: 22 + 18 + 64 + 18.
    EXPECT_EQ(sizing->listerHeight, 600 - 122);
    EXPECT_EQ(sizing->firstListerWidth, 400);
    EXPECT_EQ(sizing->secondListerWidth, 400);
    EXPECT_FALSE(sizing->panelBesideLister);

    const auto thirty = SizeModularBands(DefaultBands(), 801, 600, 30, false);
    EXPECT_EQ(thirty->firstListerWidth, 240);
    EXPECT_EQ(thirty->secondListerWidth, 561);
}

TEST(FrameLayout, ModularPanelBesideTheListersTakesTheirHeight)
{
    auto bands = DefaultBands();
    bands[4].brk = false; // the panel joins the listers' row
    bands[4].width = 200;
    const auto sizing = SizeModularBands(bands, 800, 600, 50, false);
    ASSERT_TRUE(sizing);
    EXPECT_TRUE(sizing->panelBesideLister);
    EXPECT_EQ(sizing->listerHeight, 600 - 22 - 18 - 18);
    // The panel's width is taken from the listers' row before it is split.
    EXPECT_EQ(sizing->firstListerWidth, 300);
    EXPECT_EQ(sizing->secondListerWidth, 300);
}

TEST(FrameLayout, ModularListersInTwoRowsShareTheHeight)
{
    auto bands = DefaultBands();
    bands[3].brk = true;
    const auto sizing = SizeModularBands(bands, 800, 600, 50, false);
    ASSERT_TRUE(sizing);
    EXPECT_EQ(sizing->listerHeight, (600 - 122) / 2);
    // Not side by side: the widths stay, the percentage follows band 50.
    EXPECT_FALSE(sizing->firstListerWidth);
    EXPECT_EQ(sizing->percent, 290 * 100 / 800);
}

TEST(FrameLayout, ModularDragRecomputesThePercentage)
{
    auto bands = DefaultBands();
    bands[2].width = 600;
    const auto sizing = SizeModularBands(bands, 800, 600, 50, true);
    ASSERT_TRUE(sizing);
    EXPECT_FALSE(sizing->firstListerWidth);
    EXPECT_EQ(sizing->percent, 75);
    // Without a lister band nothing is sized.
    EXPECT_FALSE(SizeModularBands({ { kMenuBarId, true, 600, 20 } }, 800, 600, 50, false));
}
