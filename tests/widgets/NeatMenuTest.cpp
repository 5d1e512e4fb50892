// Popup menus driven through Qt's own input routing: keys and pointer events go to a window behind
// the popups, as the window system delivers them, and reach the innermost popup by its grab.
#include "widgets/NeatMenu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace moraine;

namespace {

// Stands in for the program's owner window: it stores the results, pointer positions and unused
// keys that a popup passes on, so a test drives the popup first and compares the lists afterwards.
class RecordingOwner : public PopupOwner {
public:
    // The result travels in wparam and is stored signed: a command id for a choice, 0 for a popup
    // closed without one. Other messages leave no trace.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM) override
    {
        if (message == UM_POPUP_RESULT)
            results.push_back(static_cast<LPARAM>(wparam));
        return 0;
    }
    void PopupLoopEntered() override { ++entered; }
    void PopupLoopExited() override { ++exited; }
    void PopupMouseMove(QPoint global) override { moves.push_back(global); }
    // keyClick sends a press and a release, so without this check a key could be listed twice.
    void PopupKey(QKeyEvent& event) override
    {
        if (event.type() == QEvent::KeyPress)
            keys.push_back(event.key());
    }

    std::vector<LPARAM> results;
    std::vector<QPoint> moves;
    std::vector<int> keys;
    // Entries and exits of the popup loop; the two are equal when every popup that was opened has
    // also closed.
    int entered = 0;
    int exited = 0;
};

// Items by index: 0 Open, 1 separator, 2 Recent >, 3 Gray (grayed), 4 Close (checked), 5 separator.
// Recent: 0 Alpha, 1 Beta, 2 Deep > (0 Inner).
enum : int { kOpen = 0, kRecent = 2, kGray = 3, kClose = 4 };

// The positions here must stay in step with the enum above and with the literal indexes in the
// tests. The grayed item sits between two that can be chosen, and a separator comes last, so
// stepping and wrapping both have something to skip.
std::shared_ptr<Menu> SampleMenu()
{
    auto menu = std::make_shared<Menu>();
    // The text after the tab is the accelerator, which is measured apart from the label.
    menu->AppendItem("&Open\tCtrl+O", 11);
    menu->AppendSeparator();
    auto recent = menu->AppendSubmenu("&Recent");
    recent->AppendItem("Alpha", 21);
    recent->AppendItem("&Beta", 22);
    auto deep = recent->AppendSubmenu("&Deep");
    deep->AppendItem("Inner", 31);
    menu->AppendItem("&Gray", 12).grayed = true;
    menu->AppendItem("&Close", 13).checked = true;
    menu->AppendSeparator();
    return menu;
}

// Qt destroys a widget passed to deleteLater() when its DeferredDelete event is delivered. No
// event loop runs between the steps of a test, so the events are sent here, for all objects.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Public, so that the tables of actions below can drive it.
class NeatMenuTest : public testing::Test {
public:
    // The desk covers the screen so that points outside the popups still fall inside a window that
    // can receive them. It must be shown before Desk() is used, because the window handle exists
    // only once the native window is created.
    void SetUp() override
    {
        desk.setGeometry(QGuiApplication::primaryScreen()->geometry());
        desk.show();
        baseline = QApplication::topLevelWidgets().size();
    }
    // Closes what a test left open and deletes the nested windows now, so that they do not count
    // in the next test's baseline.
    void TearDown() override
    {
        popup.Destroy();
        FlushDeletes();
    }

    // Calling this with a popup already open replaces that popup, since the same object is tracked
    // again.
    void Open(bool byKeyboard, QPoint at = { 100, 100 })
    {
        popup.Track(PopupDirection::RightDown, byKeyboard, at.x(), at.y(), &owner, menu);
    }
    QWindow* Desk() { return desk.windowHandle(); }
    void Key(int key) { QTest::keyClick(Desk(), Qt::Key(key)); }
    // QTest takes positions relative to the window, while the tests think in screen coordinates,
    // hence the mapping here and in Press and Release.
    void MoveTo(QPoint global) { QTest::mouseMove(Desk(), Desk()->mapFromGlobal(global)); }
    void Press(QPoint global)
    {
        QTest::mousePress(Desk(), Qt::LeftButton, {}, Desk()->mapFromGlobal(global));
    }
    void Release(QPoint global)
    {
        QTest::mouseRelease(Desk(), Qt::LeftButton, {}, Desk()->mapFromGlobal(global));
    }
    static QPoint Centre(const NeatMenu* p, int item) { return p->mapToGlobal(p->ItemRect(item).center()); }
    // Counts visible popups only. A closed popup still waiting for deletion is left out here, but
    // it does show in topLevelWidgets().size(), which is what gets compared with baseline.
    int OpenTopLevels()
    {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            count += dynamic_cast<NeatMenu*>(w) && w->isVisible() ? 1 : 0;
        return count;
    }

    QWidget desk;
    RecordingOwner owner;
    NeatMenu popup;
    // Shared with the popup, so a test can compare submenu pointers with what is shown, or change
    // the menu while it is open.
    std::shared_ptr<Menu> menu = SampleMenu();
    // Number of top-level widgets, hidden ones included, before a test opens anything.
    qsizetype baseline = 0;
};

} // namespace

TEST_F(NeatMenuTest, ItemGeometryFollowsTextHeightsCheckMarksAndAccelerators)
{
    Open(false);
    const QFontMetrics metrics(MenuFont());
    const int check = popup.CheckMarkSize().width();
    const int textHeight = metrics.height() + 4;
    struct Expected {
        int height;
        int width;
        char32_t mnemonic;
    };
    // Label plus accelerator plus a gap of 16: a label 40 wide with an accelerator 45 wide needs
    // 101. TextShowMnemonic keeps the "&" out of the measured width.
    const int open
        = metrics.size(Qt::TextShowMnemonic, "&Open").width() + metrics.horizontalAdvance("Ctrl+O") + 16;
    const std::vector<Expected> expected = {
        { textHeight, open, U'O' },
        { 10, 0, 0 },
        { textHeight, metrics.size(Qt::TextShowMnemonic, "&Recent").width(), U'R' },
        { textHeight, metrics.size(Qt::TextShowMnemonic, "&Gray").width(), U'G' },
        { textHeight, metrics.size(Qt::TextShowMnemonic, "&Close").width(), U'C' },
        { 10, 0, 0 },
    };
    // Items with text reserve a check mark's width on both sides, for the mark on the left and the
    // submenu arrow on the right. Separators add nothing to the width.
    int widest = 0;
    for (const Expected& e : expected)
        widest = std::max(widest, e.width == 0 ? 0 : e.width + 2 * check);

    ASSERT_EQ(popup.ItemCount(), 6);
    int y = 0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Items stack without gaps from y = 0 and share one width. With widest at 120 an item
        // spans x = 3 to 124 and the popup is 128 wide, which leaves 3 pixels on either side.
        EXPECT_EQ(popup.ItemRect(i), QRect(3, y, widest + 2, expected[i].height));
        EXPECT_EQ(popup.ItemMnemonic(i), expected[i].mnemonic);
        y += expected[i].height;
    }
    EXPECT_EQ(popup.size(), QSize(widest + 8, y + 2));
    EXPECT_EQ(popup.pos(), QPoint(100, 100));
    EXPECT_EQ(popup.HotItem(), -1); // opened by the pointer: nothing hot
}

TEST_F(NeatMenuTest, DirectionsPlaceTheWindowAroundThePoint)
{
    // The flags tell whether the window extends left of or above the given point instead of right
    // and down. The last case passes the raw value 2, which places the window like RightDown.
    const struct {
        PopupDirection direction;
        bool left;
        bool up;
    } cases[] = {
        { PopupDirection::RightDown, false, false },
        { PopupDirection::LeftOf, true, false },
        { PopupDirection::Upwards, false, true },
        { static_cast<PopupDirection>(2), false, false },
    };
    for (const auto& c : cases) {
        popup.Track(c.direction, false, 400, 300, &owner, menu);
        // The size is read after Track because it follows from the menu. For LeftOf, a popup 150
        // wide tracked at x = 400 starts at x = 250, its right edge meeting the point.
        const QSize size = popup.size();
        EXPECT_EQ(popup.pos(), QPoint(400 - (c.left ? size.width() : 0), 300 - (c.up ? size.height() : 0)))
            << static_cast<int>(c.direction);
    }
    // The fourth popup is still open, so its exit has not been counted yet.
    EXPECT_EQ(owner.entered, 4);
    EXPECT_EQ(owner.exited, 3); // each Track replaced the popup before
    EXPECT_EQ(OpenTopLevels(), 1);
}

TEST_F(NeatMenuTest, DownAndUpSkipSeparatorsAndItemsThatCannotBeChosenAndWrap)
{
    Open(true);
    EXPECT_EQ(popup.HotItem(), kOpen); // opened by keyboard: the first item is hot
    // Each step starts from the item the previous one left hot. Down from Close (4) passes the
    // separator at 5 and wraps to 0; Up from Open (0) wraps to 5, passes it too and lands on 4.
    const struct {
        int key;
        int hot;
    } steps[] = {
        { Qt::Key_Down, kRecent },
        { Qt::Key_Down, kClose }, // the grayed item is passed over
        { Qt::Key_Down, kOpen },
        { Qt::Key_Up, kClose },
        { Qt::Key_Up, kRecent },
        { Qt::Key_Up, kOpen },
    };
    for (const auto& step : steps) {
        Key(step.key);
        EXPECT_EQ(popup.HotItem(), step.hot) << (step.key == Qt::Key_Down ? "Down" : "Up");
    }
    EXPECT_EQ(popup.OpenChild(), nullptr); // Down onto a submenu item does not open it
    EXPECT_TRUE(owner.results.empty());

    // Opening by pointer leaves no item hot, which is the starting state the next key needs.
    popup.Destroy();
    Open(false);
    Key(Qt::Key_Up); // nothing hot: the search starts at the last item
    EXPECT_EQ(popup.HotItem(), kClose);
}

// Runs each way of choosing or cancelling against a freshly opened popup. One list per case holds
// both expectations: what the owner receives, and, by being empty, that the popup is still open.
TEST_F(NeatMenuTest, ChoicesAndCancelsReachTheOwner)
{
    struct Case {
        const char* name;
        std::function<void(NeatMenuTest&)> act;
        std::vector<LPARAM> results; // empty: the popup stays open
    };
    const Case cases[] = {
        { "Enter on the hot item", [](NeatMenuTest& t) { t.Key(Qt::Key_Return); }, { 11 } },
        { "Enter on a grayed item the pointer made hot",
            [](NeatMenuTest& t) {
                // The pointer can make a grayed item hot, which the arrow keys cannot, so Enter
                // has to refuse it on its own.
                t.MoveTo(Centre(&t.popup, kGray));
                t.Key(Qt::Key_Enter);
            },
            {} },
        { "Escape", [](NeatMenuTest& t) { t.Key(Qt::Key_Escape); }, { 0 } },
        { "mnemonic", [](NeatMenuTest& t) { t.Key(Qt::Key_C); }, { 13 } },
        { "mnemonic of a grayed item", [](NeatMenuTest& t) { t.Key(Qt::Key_G); }, {} },
        { "closed by the system", [](NeatMenuTest& t) { t.popup.close(); }, { 0 } },
        { "click outside", [](NeatMenuTest& t) { t.Press(t.popup.mapToGlobal(QPoint(-30, 10))); }, { 0 } },
        { "click on an item",
            [](NeatMenuTest& t) {
                const QPoint at = Centre(&t.popup, kClose);
                t.Press(at);
                t.Release(at);
            },
            { 13 } },
        { "click on a grayed item",
            [](NeatMenuTest& t) {
                const QPoint at = Centre(&t.popup, kGray);
                t.Press(at);
                t.Release(at);
            },
            {} },
        { "click on a separator",
            [](NeatMenuTest& t) {
                const QPoint at = Centre(&t.popup, 1);
                t.Press(at);
                t.Release(at);
            },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.results.clear();
        // Opened by keyboard, so "Open" (id 11) is already hot when the action runs.
        Open(true);
        c.act(*this);
        EXPECT_EQ(owner.results, c.results);
        EXPECT_EQ(popup.IsOpen(), c.results.empty());
        EXPECT_EQ(popup.isVisible(), c.results.empty());
        // Needed after the cases that leave the popup open; the results have been compared by
        // then.
        popup.Destroy();
    }
    // Holds over all the cases together, so no way of closing skips the exit call or makes it
    // twice.
    EXPECT_EQ(owner.entered, owner.exited);
}

TEST_F(NeatMenuTest, KeysThePopupDoesNotUseGoToTheOwner)
{
    Open(true);
    Key(Qt::Key_X); // no item has this mnemonic
    Key(Qt::Key_Left); // a top-level popup has no parent to return to
    Key(Qt::Key_Right); // the hot item has no submenu
    EXPECT_EQ(owner.keys, (std::vector<int> { Qt::Key_X, Qt::Key_Left, Qt::Key_Right }));
    EXPECT_TRUE(popup.IsOpen());
    EXPECT_TRUE(owner.results.empty());
}

TEST_F(NeatMenuTest, RightOpensASubmenuAndLeftClosesOnlyIt)
{
    Open(true);
    // From "Open" over the separator to "Recent", the item with the submenu.
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    NeatMenu* child = popup.OpenChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->HotItem(), 0);
    // QRect::right() is the last column inside the rectangle, so + 1 gives the first one beyond
    // it: an item at x = 3 with width 122 has right() 124, and the child starts at 125, level with
    // the item's top.
    EXPECT_EQ(child->pos(),
        popup.mapToGlobal(QPoint(popup.ItemRect(kRecent).right() + 1, popup.ItemRect(kRecent).top())));
    // Same pointer: the child shows the submenu object itself, not a copy.
    EXPECT_EQ(child->ShownMenu(), menu->Item(kRecent).submenu.get());
    EXPECT_EQ(QApplication::activePopupWidget(), child);

    Key(Qt::Key_Left);
    EXPECT_EQ(popup.OpenChild(), nullptr);
    EXPECT_TRUE(popup.IsOpen());
    EXPECT_EQ(popup.HotItem(), kRecent);
    EXPECT_EQ(QApplication::activePopupWidget(), &popup);
    EXPECT_TRUE(owner.results.empty()); // -1 stays between the popups

    // Down the chain again, the second level by mnemonic, and choose there.
    Key(Qt::Key_Right);
    Key(Qt::Key_D);
    // With "Deep" open the innermost popup is the grandchild, no longer the direct child.
    ASSERT_NE(popup.Innermost(), popup.OpenChild());
    EXPECT_EQ(OpenTopLevels(), 3);
    Key(Qt::Key_Right); // unused in the innermost popup: passed up the chain to the owner
    // One entry only: the earlier Right and D were used by the popups and did not reach the owner.
    EXPECT_EQ(owner.keys, (std::vector<int> { Qt::Key_Right }));
    Key(Qt::Key_Return);
    // A choice two levels down reaches the owner once, as the item's own id, and closes all three
    // windows.
    EXPECT_EQ(owner.results, (std::vector<LPARAM> { 31 }));
    EXPECT_EQ(OpenTopLevels(), 0);
    EXPECT_FALSE(popup.IsOpen());
}

TEST_F(NeatMenuTest, EscapeInANestedPopupClosesTheWholeChain)
{
    Open(true);
    Key(Qt::Key_R); // a submenu item's mnemonic opens it
    ASSERT_NE(popup.OpenChild(), nullptr);
    // The mnemonic makes its item hot as well as opening it.
    EXPECT_EQ(popup.HotItem(), kRecent);
    Key(Qt::Key_Escape);
    // A single 0 for the whole chain, not one for each popup that closed.
    EXPECT_EQ(owner.results, (std::vector<LPARAM> { 0 }));
    EXPECT_EQ(OpenTopLevels(), 0);
    EXPECT_EQ(owner.entered, owner.exited);
}

TEST_F(NeatMenuTest, PointerOpensAndClosesNestedPopups)
{
    Open(false);
    MoveTo(Centre(&popup, kRecent));
    NeatMenu* child = popup.OpenChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->HotItem(), -1); // opened by the pointer

    MoveTo(Centre(child, 1));
    EXPECT_EQ(child->HotItem(), 1);
    MoveTo(Centre(child, 2));
    NeatMenu* grandchild = child->OpenChild();
    ASSERT_NE(grandchild, nullptr);

    // Back on the first popup's submenu item: the inner popups stay; a click there does nothing.
    MoveTo(Centre(&popup, kRecent) + QPoint(0, 1));
    Press(Centre(&popup, kRecent));
    Release(Centre(&popup, kRecent));
    // An unchanged innermost popup shows that both nested levels survived the move and the click.
    EXPECT_EQ(popup.Innermost(), grandchild);
    EXPECT_TRUE(owner.results.empty());

    // Onto another item of the first popup: the nested popups close.
    MoveTo(Centre(&popup, kClose));
    EXPECT_EQ(popup.HotItem(), kClose);
    EXPECT_EQ(popup.OpenChild(), nullptr);
    EXPECT_EQ(OpenTopLevels(), 1);

    // Off every popup: the item set by the pointer goes, the owner follows the pointer.
    const QPoint away = popup.mapToGlobal(QPoint(-40, -40));
    MoveTo(away);
    EXPECT_EQ(popup.HotItem(), -1);
    // Must stop the test here if the list is empty, since back() on an empty vector is undefined.
    ASSERT_FALSE(owner.moves.empty());
    EXPECT_EQ(owner.moves.back(), away);
}

TEST_F(NeatMenuTest, ClickOutsideEveryPopupClosesTheChain)
{
    Open(false);
    MoveTo(Centre(&popup, kRecent));
    ASSERT_NE(popup.OpenChild(), nullptr);
    // Moves into the child first, so that the press outside comes while a nested popup has the
    // pointer's item. The press alone closes the chain; no release is sent.
    MoveTo(Centre(popup.OpenChild(), 0));
    Press(popup.mapToGlobal(QPoint(-40, -40)));
    EXPECT_EQ(owner.results, (std::vector<LPARAM> { 0 }));
    EXPECT_EQ(OpenTopLevels(), 0);
}

TEST_F(NeatMenuTest, ClosedAndDestroyedPopupsLeaveNoWindows)
{
    // Many nested chains, closed every way: no popup window is left behind.
    const std::function<void(NeatMenuTest&)> closes[] = {
        [](NeatMenuTest& t) { t.Key(Qt::Key_Escape); }, [](NeatMenuTest& t) { t.Key(Qt::Key_Return); },
        [](NeatMenuTest& t) { t.Press(t.popup.mapToGlobal(QPoint(-40, -40))); },
        [](NeatMenuTest& t) { t.popup.Destroy(); },
        [](NeatMenuTest& t) {
            t.Open(true, { 200, 150 });
        }, // a new Track replaces the chain
    };
    // Repeated rounds let a window left behind by one way of closing show up against the fixed
    // baseline.
    for (int round = 0; round < 4; ++round) {
        for (const auto& close : closes) {
            Open(true);
            Key(Qt::Key_R);
            Key(Qt::Key_D);
            ASSERT_EQ(OpenTopLevels(), 3);
            close(*this);
            // The replacing Track leaves a new popup open; after the other ways the chain is
            // already closed.
            popup.Destroy();
            // Has to come before the baseline check, which also counts closed windows still
            // waiting for deletion.
            FlushDeletes();
            EXPECT_EQ(OpenTopLevels(), 0);
            EXPECT_EQ(QApplication::topLevelWidgets().size(), baseline);
        }
    }

    // The menu rebuilt while its nested popups are open: they keep what they show until they close,
    // and then nothing of the removed submenus remains.
    std::weak_ptr<Menu> deep = menu->Item(kRecent).submenu->Item(2).submenu;
    // The weak pointer does not keep "Deep" alive, so it shows whether anything else still does.
    Open(true);
    Key(Qt::Key_R);
    Key(Qt::Key_D);
    menu->RemoveFrom(kRecent);
    // The menu has let go of "Recent" and what hangs below it, so the open popups are what keeps
    // "Deep" alive.
    EXPECT_FALSE(deep.expired());
    popup.Destroy();
    FlushDeletes();
    EXPECT_TRUE(deep.expired());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), baseline);

    // A popup object deleted with its chain open takes every window with it.
    {
        // Uses a new SampleMenu because the fixture's menu has lost its submenu by now. The
        // block's end deletes the popup without a call to Destroy.
        auto owned = std::make_unique<NeatMenu>();
        owned->Track(PopupDirection::RightDown, true, 100, 100, &owner, SampleMenu());
        Key(Qt::Key_R);
        Key(Qt::Key_D);
        EXPECT_EQ(OpenTopLevels(), 3);
    }
    FlushDeletes();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), baseline);
    // A popup still registered as active would go on receiving the application's input.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(NeatMenuTest, NestedPopupAsksItsParentsWhetherAPointIsOutside)
{
    Open(true);
    Key(Qt::Key_R);
    Key(Qt::Key_D);
    NeatMenu* child = popup.OpenChild();
    NeatMenu* grandchild = child->OpenChild();
    ASSERT_NE(grandchild, nullptr);
    // The answer is 0 for a point inside the asked popup or one of its parents, and nonzero for a
    // point outside them all.
    EXPECT_EQ(Send(child, UM_SPLITTER, 0, PackPoint(Centre(child, 0))), 0);
    EXPECT_EQ(Send(child, UM_SPLITTER, 0, PackPoint(Centre(&popup, kOpen))), 0); // in its parent
    EXPECT_NE(Send(child, UM_SPLITTER, 0, PackPoint(popup.mapToGlobal(QPoint(-40, -40)))), 0);
    // Packing must keep the sign and more than 16 bits per coordinate: cut to 16 bits, 70000 would
    // come back as 4464.
    EXPECT_EQ(UnpackPoint(PackPoint(QPoint(-5, 70000))), QPoint(-5, 70000));
}

TEST_F(NeatMenuTest, PaintsFramesSeparatorsAndTheHotItem)
{
    Open(true);
    // grab() renders the widget into a pixmap, so other windows on the screen cannot affect the
    // pixels.
    const QImage image = popup.grab().toImage();
    // Expected colours come from the popup's own palette, so the test does not depend on the
    // desktop theme.
    const QPalette colours = popup.palette();
    const QRect all = popup.rect();
    auto at = [&](int x, int y) { return image.pixel(x, y); };
    auto rgb = [&](QPalette::ColorRole role) { return colours.color(role).rgb(); };

    EXPECT_EQ(at(all.right(), all.bottom()), QColor(Qt::black).rgb()); // outer frame
    EXPECT_EQ(at(all.right(), 5), QColor(Qt::black).rgb());
    EXPECT_EQ(at(5, 0), rgb(QPalette::Button));
    EXPECT_EQ(at(5, 1), rgb(QPalette::Light)); // inner frame
    EXPECT_EQ(at(all.right() - 1, all.bottom() - 1), rgb(QPalette::Dark));

    const QRect separator = popup.ItemRect(1);
    // A dark row directly above a light one forms the groove; two rows further down the plain
    // background is back.
    EXPECT_EQ(at(separator.center().x(), separator.top() + 3), rgb(QPalette::Dark));
    EXPECT_EQ(at(separator.center().x(), separator.top() + 4), rgb(QPalette::Light));
    EXPECT_EQ(at(separator.center().x(), separator.top() + 6), rgb(QPalette::Button));

    const QRect hot = popup.ItemRect(kOpen);
    // Sampled near the bottom left corner, in the column kept for the check mark, where neither of
    // these two items draws anything over its background.
    EXPECT_EQ(at(hot.left() + 1, hot.bottom() - 1), rgb(QPalette::Highlight));
    const QRect plain = popup.ItemRect(kGray);
    EXPECT_EQ(at(plain.left() + 1, plain.bottom() - 1), rgb(QPalette::Button));

    // The check mark of "Close" and the arrow of "Recent" put ink into their boxes.
    auto inked = [&](const QRect& box, QPalette::ColorRole ink = QPalette::WindowText) {
        // One pixel of exactly the ink colour is enough. Blended pixels at the edges of smoothed
        // text do not count.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (at(x, y) == rgb(ink))
                    return true;
        return false;
    };
    // A grayed item's text is embossed: shadow and highlight, never the text colour.
    EXPECT_TRUE(inked(plain, QPalette::Dark));
    EXPECT_TRUE(inked(plain, QPalette::Light));
    EXPECT_FALSE(inked(plain));
    const QSize mark = popup.CheckMarkSize();
    const QRect close = popup.ItemRect(kClose);
    const QRect recent = popup.ItemRect(kRecent);
    EXPECT_TRUE(inked(QRect(close.left(), close.top(), mark.width(), close.height())));
    // The arrow's box ends with the item's last column: with right() at 124 and a mark 13 wide it
    // covers 112 to 124.
    EXPECT_TRUE(inked(QRect(recent.right() + 1 - mark.width(), recent.top(), mark.width(), recent.height())));
    // "Recent" is not checked, so its left column stays empty; this shows that the ink found for
    // "Close" is the mark and not something drawn for every item.
    EXPECT_FALSE(inked(QRect(recent.left(), recent.top(), mark.width(), recent.height())));
}
