// The painted caption: its image on the first pixel row for each style, width and colour depth,
// the buttons and what a point hits, the cached images and their key, the switch between the
// desktop's title bar and ours, and moving, maximising, sizing and closing from it.
#include "frame/CaptionPainting.h"
#include "widgets/ProgramIcon.h"
#include "frame/TestFrame.h"
#include "frame/TitleBar.h"
#include "lister/Gradient.h"
#include "settings/Appearance.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace moraine;

namespace {

// A caption 20 pixels high with square 20-pixel buttons and no text, so the gradient tests see
// only the background. The remaining fields keep their defaults.
CaptionLook Look(int style, int width, int depth, ColorRef base)
{
    CaptionLook look;
    look.size = QSize(width, 20);
    look.buttonWidth = look.buttonHeight = 20;
    look.style = style;
    look.depth = depth;
    look.base = base;
    return look;
}

// Row 0 is the default because the icon and the buttons start further down, which leaves it to the
// background.
ColorRef At(const QImage& image, int x, int y = 0)
{
    return ToColorRef(image.pixelColor(x, y));
}

} // namespace

TEST(Caption, FirstRowFollowsStyleWidthAndDepth)
{
    constexpr ColorRef base = MakeColorRef(0x40, 0x80, 0xC0); // brightest channel 192: lowered to 128
    // Lowering takes the same amount off each channel: 192 - 128 = 64, so 0x40, 0x80, 0xC0 become
    // 0x00, 0x40, 0x80.
    constexpr ColorRef lowered = MakeColorRef(0x00, 0x40, 0x80);
    struct Row {
        const char* name;
        int style, width, depth;
        std::vector<std::pair<int, ColorRef>> pixels; // x, colour on row 0
    };
    // Past the 60 lead pixels, the linear level at x is (x - 60) / strip width + 1, added to each
    // lowered channel. At width 300 the strips are 3 pixels wide, so x = 63 gives 3 / 3 + 1 = 2
    // and the colour (2, 0x42, 0x82); at width 128 that level is reached at x = 61 already.
    const Row rows[] = {
        { "linear 300: 60 lead pixels, then 3-pixel strips a level brighter each", 1, 300, 24,
            { { 0, lowered }, { 59, lowered }, { 60, MakeColorRef(1, 0x41, 0x81) }, { 62, MakeColorRef(1, 0x41, 0x81) },
                { 63, MakeColorRef(2, 0x42, 0x82) } } },
        { "linear 128: 1-pixel strips", 1, 128, 32, { { 60, MakeColorRef(1, 0x41, 0x81) }, { 61, MakeColorRef(2, 0x42, 0x82) } } },
        { "exponential 300: black at the left, nearly the colour at the right", 2, 300, 24,
            { { 0, 0 }, { 1, 0 }, { 299, base } } },
        { "none: the plain colour", 4, 300, 24, { { 0, base }, { 150, base }, { 299, base } } },
        { "an unknown style: the plain colour", 7, 200, 24, { { 0, base }, { 199, base } } },
        { "256 colours: plain, whatever the style", 1, 300, 8, { { 0, base }, { 60, base }, { 299, base } } },
        { "256 colours, exponential", 2, 300, 8, { { 0, base }, { 299, base } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage image = PaintCaption(Look(row.style, row.width, row.depth, base), QApplication::font(), {});
        // Fatal, since pixels beyond the image's width have no colour to compare.
        ASSERT_EQ(image.width(), row.width);
        for (const auto& [x, color] : row.pixels)
            EXPECT_EQ(At(image, x), color) << "x = " << x;
    }
    // Row 0 of an exponential caption is the gradient exactly (the icon starts at y = 1).
    const QImage image = PaintCaption(Look(2, 300, 24, base), QApplication::font(), {});
    // Compares the first column of every strip with the painted image, so painter and gradient
    // have to agree on where strips begin.
    for (const GradientStrip& strip : ExponentialGradient(300, base))
        EXPECT_EQ(At(image, strip.left), strip.color) << strip.left;
}

TEST(Caption, ButtonsLieAtTheRightAndPointsHitThem)
{
    CaptionLook look = Look(4, 300, 24, 0);
    CaptionButtons b = CaptionButtonRects(look);
    // A QRect built from two points includes both corners, so this button is 19 by 17 pixels: it
    // starts 20 pixels from the right edge and ends at 298, leaving column 299 to the caption.
    EXPECT_EQ(b.close, QRect(QPoint(280, 2), QPoint(298, 18)));
    // Both buttons are optional and are dereferenced below.
    ASSERT_TRUE(b.maximize && b.minimize);
    EXPECT_EQ(*b.maximize, QRect(QPoint(260, 2), QPoint(278, 18)));
    EXPECT_EQ(*b.minimize, QRect(QPoint(242, 2), QPoint(260, 18)));
    // The text starts at 22, right of the icon, and ends at 239, two pixels short of the minimise
    // button at 242.
    EXPECT_EQ(CaptionTextRect(look), QRect(22, 0, 242 - 2 - 22, 20));
    // The last four points probe the borders: y = 1 is above the buttons' top and x = 299 right of
    // the close button, both still caption; x = -1 and y = 20 lie just outside the 300 by 20 area.
    const struct {
        QPoint at;
        CaptionHit hit;
    } hits[] = { { { 290, 10 }, CaptionHit::Close }, { { 270, 10 }, CaptionHit::Maximize },
        { { 250, 10 }, CaptionHit::Minimize }, { { 5, 10 }, CaptionHit::Icon }, { { 100, 10 }, CaptionHit::Caption },
        { { 290, 1 }, CaptionHit::Caption }, { { 299, 10 }, CaptionHit::Caption }, { { -1, 5 }, CaptionHit::None },
        { { 100, 20 }, CaptionHit::None } };
    for (const auto& h : hits)
        EXPECT_EQ(HitCaption(look, h.at), h.hit) << h.at.x() << "," << h.at.y();
    // Without a maximise button the minimise button moves 20 pixels right, from 242 to 262, so the
    // point that hit Maximize above now hits Minimize.
    look.hasMaximize = false;
    b = CaptionButtonRects(look);
    EXPECT_FALSE(b.maximize);
    EXPECT_EQ(*b.minimize, QRect(QPoint(262, 2), QPoint(280, 18)));
    EXPECT_EQ(HitCaption(look, { 270, 10 }), CaptionHit::Minimize);
}

TEST(Caption, TheIconTheTextAndItsEllipsisStayInTheirPlaces)
{
    // Plain black background: every pixel that isn't 0 was drawn by the icon, the text or a
    // button.
    CaptionLook look = Look(4, 300, 24, 0x000000);
    look.textColor = 0xFFFFFF;
    look.text = QString(200, QLatin1Char('W')); // far too long for the caption
    const QImage image = PaintCaption(look, QApplication::font(), ProgramIcon());
    EXPECT_NE(At(image, 2 + 9, 1 + 9), 0u) << "the icon at (2, 1)";
    const QRect text = CaptionTextRect(look);
    // One pixel of pure white is enough; smoothed glyph edges blend with the black and would not
    // match exactly.
    bool white = false;
    for (int x = text.left(); x <= text.right(); ++x)
        for (int y = 0; y < 20; ++y)
            white = white || At(image, x, y) == 0xFFFFFFu;
    EXPECT_TRUE(white) << "the text is drawn in its colour";
    const CaptionButtons b = CaptionButtonRects(look);
    // The gap is columns 240 and 241. Text that was clipped too late, or not shortened, would
    // leave white there.
    for (int x = text.right() + 1; x < b.minimize->left(); ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(At(image, x, y), 0u) << "the text ends before the buttons: " << x << "," << y;
}

TEST(Caption, ImagesAreCachedPerStateAndKeyedOnEverythingTheyDraw)
{
    Appearance appearance;
    QWidget window;
    window.setWindowTitle("One");
    window.resize(400, 300);
    TitleBar bar(appearance, &window);
    bar.resize(400, bar.CaptionHeight());
    const CaptionLook active = bar.Look(true);
    EXPECT_EQ(active.textColor, ToColorRef(QApplication::palette().color(QPalette::HighlightedText)));
    EXPECT_EQ(active.base, ToColorRef(QApplication::palette().color(QPalette::Highlight)));
    // The two states need different base colours, or a mixed-up cache could go unnoticed.
    EXPECT_NE(bar.Look(false).base, active.base);

    bar.Image(true);
    bar.Image(true);
    EXPECT_EQ(bar.ImagesPainted(), 1);
    bar.Image(false); // the other state has its own image
    // Going back to the active state must not paint again: both images are kept side by side, so
    // the count stays at 2.
    bar.Image(true);
    EXPECT_EQ(bar.ImagesPainted(), 2);
    // The changes add up, each applied on top of the ones before. The last alters nothing that is
    // drawn and only empties the cache, so it shows that dropping forces a repaint by itself.
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        { "title", [&] { window.setWindowTitle("Two"); } },
        { "style", [&] { appearance.TitleGradientStyle = 2; } },
        { "width", [&] { bar.resize(500, bar.height()); } },
        { "icon", [&] { window.setWindowIcon(ProgramIcon()); } },
        { "dropped", [&] { bar.DropImages(); } },
    };
    int painted = bar.ImagesPainted();
    for (const auto& c : changes) {
        c.make();
        bar.Image(true);
        bar.Image(true);
        // Exactly one more per change: the first request paints and the second finds the new
        // image. From 2, the count goes 3, 4, 5, 6, 7.
        EXPECT_EQ(bar.ImagesPainted(), ++painted) << c.change;
    }
}

namespace {

class CaptionFrame : public testing::Test {
public:
    // Opens the frame with the desktop's title bar (1) or the painted one (0). The setting is in
    // place before the frame is shown, and the fixed geometry is what the tests calculate with.
    ZKServerWnd& Open(int titleAuto)
    {
        ZKServerWnd& frame = t.Open([&](Preferences& p) { p.appearance.TitleAuto98 = titleAuto; });
        frame.setGeometry(100, 100, 700, 500);
        frame.show();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        return frame;
    }
    test::TestFrame t;
};

} // namespace

TEST_F(CaptionFrame, TheSettingChoosesTheDesktopsTitleBarOrOursAndSwitchingKeepsTheGeometry)
{
    ZKServerWnd& frame = Open(1);
    EXPECT_FALSE(frame.PaintsCaption());
    EXPECT_FALSE(frame.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame.contentsMargins(), QMargins());

    t.Prefs().appearance.TitleAuto98 = 0;
    // Changing the preference alone does nothing; this call compares it with the current mode and
    // switches the live window.
    frame.ApplyTitleMode();
    ASSERT_TRUE(frame.PaintsCaption());
    EXPECT_TRUE(frame.windowFlags() & Qt::FramelessWindowHint);
    // Qt hides a window when its flags change, so the switch has to show it again.
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.geometry(), QRect(100, 100, 700, 500));
    ASSERT_NE(frame.Caption(), nullptr);
    EXPECT_TRUE(frame.Caption()->isVisible());
    const int caption = frame.Caption()->CaptionHeight();
    // Four pixels of sizing frame on each side, with the caption's height added at the top. The
    // caption lies inside that frame, so its width is 700 - 2 * 4 = 692.
    EXPECT_EQ(frame.contentsMargins(), QMargins(4, 4 + caption, 4, 4));
    EXPECT_EQ(frame.Caption()->geometry(), QRect(4, 4, 692, caption));
    EXPECT_EQ(frame.centralWidget()->geometry().top(), 4 + caption);

    frame.showMaximized();
    // The window system confirms the state later, so the margins are read only once it has
    // arrived.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isMaximized(); }));
    EXPECT_EQ(frame.contentsMargins().left(), 0) << "no sizing frame while maximised";
    t.Prefs().appearance.TitleAuto98 = 1;
    // Switching back while maximised is the harder case: the window has to stay maximised and
    // still remember its normal geometry, which showNormal checks below.
    frame.ApplyTitleMode();
    EXPECT_FALSE(frame.PaintsCaption());
    EXPECT_TRUE(frame.isMaximized());
    // The title bar object outlives the switch and is only hidden.
    EXPECT_FALSE(frame.Caption()->isVisible());
    EXPECT_EQ(frame.contentsMargins(), QMargins());
    frame.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isMaximized(); }));
    EXPECT_EQ(frame.geometry(), QRect(100, 100, 700, 500));
}

TEST_F(CaptionFrame, TheCaptionMovesMaximisesAndClosesTheWindowAndTheFrameSizesIt)
{
    ZKServerWnd& frame = Open(0);
    TitleBar& bar = *frame.Caption();
    const QPoint start = frame.pos();
    // No window manager here: the caption moves the window itself.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 5));
    // Positions are relative to the caption: from (100, 5) to (130, 25) the window moves by (30,
    // 20).
    QTest::mouseMove(&bar, QPoint(130, 25));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(130, 25));
    EXPECT_EQ(frame.pos(), start + QPoint(30, 20));

    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(100, 5));
    // Each double click toggles the state, so the second waits until the first has taken effect.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isMaximized(); }));
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isMaximized(); }));

    // The sizing frame: edges and corners.
    const int w = frame.width();
    // Read after the window is back to normal size, as the points below are relative to that size.
    const int h = frame.height();
    // A corner reports both of its edges, which lets one drag change width and height together.
    // The point two pixels from the right still lies in the 4-pixel frame, while the centre gives
    // no edge.
    EXPECT_EQ(frame.SizingEdgesAt({ 0, 0 }), Qt::LeftEdge | Qt::TopEdge);
    EXPECT_EQ(frame.SizingEdgesAt({ w / 2, h - 1 }), Qt::BottomEdge);
    EXPECT_EQ(frame.SizingEdgesAt({ w - 2, h / 2 }), Qt::RightEdge);
    EXPECT_EQ(frame.SizingEdgesAt({ w / 2, h / 2 }), Qt::Edges());
    const QSize before = frame.size();
    QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(w - 2, h - 2));
    // From (w - 2, h - 2) to (w + 28, h + 18) is 30 pixels right and 20 down, which is the growth
    // expected.
    QTest::mouseMove(&frame, QPoint(w + 28, h + 18));
    QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(w + 28, h + 18));
    EXPECT_EQ(frame.size(), before + QSize(30, 20));

    // Close goes through the busy question: No keeps the window.
    frame.OnMessage(UM_BUSY, 1, 0);
    // The answer has to be waiting before the click, as the question comes up while the click is
    // handled.
    t.prompts.AnswerNext(IDNO);
    const QPoint close = CaptionButtonRects(bar.Look(true)).close.center();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, close);
    ASSERT_FALSE(t.prompts.Questions().empty());
    EXPECT_EQ(t.prompts.Questions().back().text, ZKServerWnd::kBusyQuitText);
    EXPECT_TRUE(frame.isVisible());
    // No longer busy, so the same click closes the window.
    frame.OnMessage(UM_BUSY, 0, 0);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, close);
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(CaptionFrame, TheCaptionFollowsTheWindowsActivationAndTitle)
{
    ZKServerWnd& frame = Open(0);
    TitleBar& bar = *frame.Caption();
    // What reached the screen, not what a fresh paint would give.
    const auto shown = [&] {
        // The grab is relative to the frame, so the caption's own offset is added. Column 30 on
        // row 0 is clear of the icon.
        const QImage screen = frame.screen()->grabWindow(frame.winId()).toImage();
        return ToColorRef(screen.pixelColor(bar.geometry().topLeft() + QPoint(30, 0)));
    };
    const ColorRef active = ToColorRef(bar.Image(true).pixelColor(30, 0));
    const ColorRef inactive = ToColorRef(bar.Image(false).pixelColor(30, 0));
    // With equal colours the waits below would succeed without any repaint.
    ASSERT_NE(active, inactive);

    QWidget other;
    // Placed right of the frame, which ends at x = 800, so it takes the activation without
    // covering the caption being grabbed.
    other.setGeometry(900, 100, 200, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }));
    // Activation and repaint arrive separately, so the screen gets a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == inactive; }));
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isActiveWindow(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == active; }));

    // Nothing here asks for an image after the title changes, so a higher count means the caption
    // repainted itself.
    const int painted = bar.ImagesPainted();
    frame.setWindowTitle("Another title");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.ImagesPainted() > painted; })) << "a new title is painted";
}
