// Progress strip: the 30 percent split of its two bars and the etched divider, showing and hiding
// bars, and the stepping of a bar with 64-bit positions.
#include "frame/ProgressStrip.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace moraine;

// Checks the strip in two stages: first the plain layout function, with no widget, then a real
// strip in a shown parent, whose bars and painted pixels must agree with those numbers. Bars are
// addressed by index, 0 on the left and 1 on the right. The last test drives a bar on its own,
// with no strip around it.
TEST(ProgressStrip, SplitsAtThirtyPercent)
{
    struct Case {
        int width, divider;
        QRect first, second;
    } const cases[] = {
        { 200, 61, QRect(2, 1, 56, 14), QRect(64, 1, 116, 14) },
        { 640, 193, QRect(2, 1, 188, 14), QRect(196, 1, 424, 14) },
        { 10, 4, QRect(2, 1, 0, 14), QRect(7, 1, 0, 14) }, // too narrow: empty bars, never negative
    };
    // For width 200, 30 percent is 60: the divider is at 60 + 1, the first bar is 60 - 4 = 56
    // wide, and the second runs from 60 + 4 = 64 to 20 pixels before the right end.
    for (const Case& c : cases) {
        const ProgressStripLayout layout = LayOutProgressStrip(c.width);
        EXPECT_EQ(layout.dividerX, c.divider) << c.width;
        EXPECT_EQ(layout.bars[0], c.first) << c.width;
        EXPECT_EQ(layout.bars[1], c.second) << c.width;
    }

    QWidget parent;
    ProgressStrip strip(&parent);
    strip.setGeometry(0, 0, 200, 16);
    parent.show();
    EXPECT_EQ(strip.Bar(0).geometry(), QRect(2, 1, 56, 14));
    EXPECT_EQ(strip.Bar(1).geometry(), QRect(64, 1, 116, 14));
    EXPECT_EQ(strip.Bar(0).Id(), 17234);
    EXPECT_EQ(strip.Bar(1).Id(), 17235);
    const QImage image = strip.grab().toImage();
    // The etching is a dark column with a light one beside it; rows 0 and 15 keep the background
    // colour.
    EXPECT_EQ(image.pixelColor(61, 5).rgb(), strip.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixelColor(62, 5).rgb(), strip.palette().color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixelColor(61, 0).rgb(), strip.palette().color(QPalette::Button).rgb());
    EXPECT_EQ(image.pixelColor(61, 15).rgb(), strip.palette().color(QPalette::Button).rgb());
}

TEST(ProgressStrip, BarsStartHiddenAndShowOnRequest)
{
    QWidget parent;
    ProgressStrip strip(&parent);
    strip.setGeometry(0, 0, 200, 16);
    // Qt reports a child as visible only while its parents are shown.
    parent.show();
    EXPECT_FALSE(strip.IsBarShown(0));
    EXPECT_FALSE(strip.Bar(1).isVisible());
    strip.ShowBar(1, true);
    EXPECT_TRUE(strip.IsBarShown(1));
    EXPECT_TRUE(strip.Bar(1).isVisible());
    EXPECT_FALSE(strip.Bar(0).isVisible());
    strip.ShowBar(1, false);
    EXPECT_FALSE(strip.Bar(1).isVisible());
}

TEST(ProgressBar, StepsAndKeepsLargePositions)
{
    ProgressBar bar(17235, nullptr);
    bar.SetRange(0, 3);
    bar.SetStep(1);
    bar.StepIt();
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.Pos(), 3);
    EXPECT_EQ(bar.value(), bar.maximum());
    bar.StepIt(); // past the end: round to the start, as the platform's bars do
    EXPECT_EQ(bar.Pos(), 1);

    const std::int64_t total = 6'000'000'000; // a 6 GB transfer
    // Neither the total nor its half fits the int of a QProgressBar, so the widget's value can
    // only be compared as a fraction of its maximum.
    bar.SetRange(0, total);
    bar.SetPos(total / 2);
    EXPECT_EQ(bar.Pos(), total / 2);
    EXPECT_NEAR(double(bar.value()) / bar.maximum(), 0.5, 1e-6);
    // Setting a position past the end clamps it, whereas stepping past the end wraps.
    bar.SetPos(total + 5);
    EXPECT_EQ(bar.Pos(), total);
}
