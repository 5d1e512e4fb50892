// Label painting: gradients only in highlighted colours on deep displays, the cached gradient
// follows the size, and a right-button release reaches the parent.
#include "lister/LabelWnd.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace moraine;

namespace {

// The three channels differ, so a swapped or lost channel changes the expected values.
constexpr ColorRef kBase = MakeColorRef(200, 100, 50);

// Records the releases that reach the parent. position() is relative to the widget receiving the
// event, so the stored points are in parent coordinates.
class Parent : public QWidget {
public:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        releases.push_back({ event->button(), event->position().toPoint() });
    }
    std::vector<std::pair<Qt::MouseButton, QPoint>> releases;
};

// grab() renders the widget at once, without the event loop, so a test can read a pixel straight
// after changing a setting.
ColorRef PixelAt(QWidget& widget, int x, int y)
{
    const QImage image = widget.grab().toImage();
    return ToColorRef(image.pixelColor(x, y));
}

// The background starts equal to the gradient colour, so choosing a gradient style is enough to
// show one. The expected columns and the forwarded mouse position depend on the geometry set here.
class LabelWndTest : public testing::Test {
protected:
    LabelWndTest()
    {
        parent.resize(400, 100);
        label = new LabelWnd(&parent);
        label->setGeometry(10, 10, 100, 20);
        label->SetColors(0, kBase);
        label->SetGradientColor(kBase);
        parent.show();
    }
    Parent parent;
    LabelWnd* label; // owned by parent
};

} // namespace

TEST(LabelShowsGradient, OnlyGradientStylesInTheGradientColourOnDeepDisplays)
{
    const ColorRef other = MakeColorRef(1, 2, 3);
    EXPECT_TRUE(LabelShowsGradient(kGradientExponential, kBase, kBase, 32));
    EXPECT_TRUE(LabelShowsGradient(kGradientLinear, kBase, kBase, 16));
    // 9 and 8 bits pin the boundary: a gradient needs more than 8.
    EXPECT_TRUE(LabelShowsGradient(kGradientLinear, kBase, kBase, 9));
    EXPECT_FALSE(LabelShowsGradient(kGradientLinear, kBase, kBase, 8)); // 8-bit display: plain fill
    EXPECT_FALSE(LabelShowsGradient(kGradientNone, kBase, kBase, 32));
    EXPECT_FALSE(LabelShowsGradient(3, kBase, kBase, 32));
    EXPECT_FALSE(LabelShowsGradient(kGradientExponential, other, kBase, 32));
}

TEST_F(LabelWndTest, PaintsTheExponentialGradientAndRemakesItForANewSize)
{
    label->SetGradientStyle(kGradientExponential);
    // The gradient runs from black in column 0 to the full colour in the last. Halfway, each
    // channel has three quarters of its value: 200, 100 and 50 give 150, 75 and 37.5, rounded to
    // 38.
    EXPECT_EQ(PixelAt(*label, 99, 10), kBase);
    EXPECT_EQ(PixelAt(*label, 50, 10), MakeColorRef(150, 75, 38));
    EXPECT_EQ(PixelAt(*label, 0, 10), 0u);

    // The midpoint must move from column 50 to column 100, which a picture kept from the old width
    // would not do.
    label->resize(200, 20);
    EXPECT_EQ(PixelAt(*label, 199, 10), kBase);
    EXPECT_EQ(PixelAt(*label, 100, 10), MakeColorRef(150, 75, 38));
}

TEST_F(LabelWndTest, PaintsTheLinearGradientFromTheAdjustedColour)
{
    label->resize(300, 20);
    label->SetGradientStyle(kGradientLinear);
    // Red and green start 71 below the base colour; blue, at 50, has no room for that and starts
    // at 1. By the last column each channel has risen by 99, as from 129 to 228.
    EXPECT_EQ(PixelAt(*label, 0, 10), MakeColorRef(129, 29, 1));
    EXPECT_EQ(PixelAt(*label, 299, 19), MakeColorRef(228, 128, 100));
}

TEST_F(LabelWndTest, ABackgroundOtherThanTheGradientColourIsAPlainFill)
{
    const ColorRef normal = MakeColorRef(10, 20, 30);
    label->SetGradientStyle(kGradientExponential);
    // The style stays exponential; only the colour mismatch turns the gradient off, so both ends
    // must match.
    label->SetColors(0, normal);
    EXPECT_EQ(PixelAt(*label, 0, 10), normal);
    EXPECT_EQ(PixelAt(*label, 99, 10), normal);

    // The border is one pixel wide: at (1, 1) the fill is back.
    label->SetRaisedBorder(true);
    EXPECT_EQ(PixelAt(*label, 0, 0), ToColorRef(label->palette().color(QPalette::Light)));
    EXPECT_EQ(PixelAt(*label, 99, 19), ToColorRef(label->palette().color(QPalette::Dark)));
    EXPECT_EQ(PixelAt(*label, 1, 1), normal);
}

TEST_F(LabelWndTest, DrawsItsTextInsideTheFivePixelMargin)
{
    const ColorRef white = MakeColorRef(255, 255, 255);
    label->SetColors(0, white);
    label->SetFormat(DT_SINGLELINE | DT_VCENTER);
    label->SetText("WWWWWWWWWWWWWWWWWWWWWWWW");
    const QImage image = label->grab().toImage();
    int firstInk = -1;
    // Going column by column makes the first hit the leftmost ink. If nothing was drawn, -1
    // remains and fails the lower bound.
    for (int x = 0; x < image.width() && firstInk < 0; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (ToColorRef(image.pixelColor(x, y)) != white) {
                firstInk = x;
                break;
            }
        }
    }
    EXPECT_GE(firstInk, 5);
    EXPECT_LE(firstInk, 7);
}

// The ink of a label's picture: pixels that are not its background.
static int InkOf(LabelWnd& label, ColorRef background)
{
    const QImage image = label.grab().toImage();
    int ink = 0;
    // A count ignores position, so pictures of different widths can be compared.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += ToColorRef(image.pixelColor(x, y)) != background ? 1 : 0;
    return ink;
}

// A free-space figure a little wider than the label inside its margins lost its leading digit.
TEST_F(LabelWndTest, ARightAlignedFigureTooWideForTheMarginsIsShownWhole)
{
    const ColorRef white = MakeColorRef(255, 255, 255);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    label->SetFont(font);
    label->SetColors(0, white);
    label->SetFormat(DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    label->SetText("63271.90MB");
    const int advance = QFontMetrics(font).horizontalAdvance(QStringLiteral("63271.90MB"));
    label->resize(advance + 40, 18);
    const int whole = InkOf(*label, white);
    // A blank label would make the later counts equal at 0 and hide a failure.
    ASSERT_GT(whole, 20);
    // The two margins take 10 pixels, leaving the text 6 too few.
    label->resize(advance + 4, 18); // fits only without the margins
    EXPECT_EQ(InkOf(*label, white), whole);
    label->resize(advance - 12, 18); // does not fit at all: the beginning shows
    const QImage image = label->grab().toImage();
    int firstInk = -1;
    for (int x = 0; x < image.width() && firstInk < 0; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (ToColorRef(image.pixelColor(x, y)) != white) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, 0);
    EXPECT_LE(firstInk, 2);
}

TEST_F(LabelWndTest, RightButtonReleaseGoesToTheParent)
{
    QTest::mousePress(label, Qt::RightButton, {}, QPoint(5, 6));
    QTest::mouseRelease(label, Qt::RightButton, {}, QPoint(5, 6));
    // A release both forwarded by the label and propagated by Qt would arrive twice.
    ASSERT_EQ(parent.releases.size(), 1u);
    EXPECT_EQ(parent.releases[0].first, Qt::RightButton);
    // The label sits at (10, 10), so its point (5, 6) is (15, 16) in the parent.
    EXPECT_EQ(parent.releases[0].second, QPoint(15, 16));
}
