// The main frame around its listers: the two layouts and their store, the log toggle, the command
// dispatch to the source lister, source and destination, the frame's keys and hotkeys, the
// bookmarks and the relays.
#include "dialogs/AboutDialog.h"
#include "widgets/ButtonBar.h"
#include "settings/InternalFunctions.h"
#include "frame/CReBar.h"
#include "frame/FrameLayout.h"
#include "frame/MainMenu.h"
#include "frame/MainView.h"
#include "widgets/NeatMenu.h"
#include "frame/ProgressStrip.h"
#include "frame/Splitter.h"
#include "frame/TestFrame.h"
#include "frame/TextView.h"
#include "lister/LabelWnd.h"
#include "lister/ZKListerWnd.h"
#include "platform/VirtualKeys.h"
#include "settings/BandSettings.h"
#include "settings/ListerSettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace moraine;
using moraine::test::TestFrame;
using moraine::test::TestLister;

namespace {

// Runs the frame's posted messages and Qt's own events in turn, three times over, so that work
// which one queue adds to the other is picked up by a later round. A chain that needs more than
// three rounds would still be pending on return.
void Deliver()
{
    for (int i = 0; i < 3; ++i) {
        ProcessMessages();
        QCoreApplication::processEvents();
    }
}

class MainFrame : public testing::Test {
public:
    // The window has to be exposed and active before geometry and key presses mean anything, so
    // the tests go through here first. EXPECT is used because ASSERT returns without a value and
    // can't stand in a function that returns a reference.
    ZKServerWnd& Show(ZKServerWnd& frame)
    {
        frame.show();
        frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        Deliver();
        return frame;
    }
    // Sends the key to the native window handle rather than to a widget, so it takes the route of
    // a real key press and ends at whichever widget has the focus. That is why the tests call
    // setFocus first. Posted results are delivered before it returns.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(t.Frame().windowHandle(), Qt::Key(key), modifiers);
        Deliver();
    }
    // The commands a lister has received so far, with the function id in wparam and the other
    // lister in lparam. The list grows until a test clears the lister's received, and the copy
    // returned here survives that clearing.
    std::vector<TestLister::Received> Actions(int lister) { return t.Lister(lister).Of(UM_ACTION); }

    TestFrame t;
};

// A failed lookup is reported with its index, and the caller then goes on with a default BandInfo,
// so the checks that follow may fail as well.
BandInfo BandAt(const CReBar& bar, int index)
{
    BandInfo band;
    EXPECT_TRUE(bar.GetBandInfo(index, band)) << index;
    return band;
}

// The first band of every row.
std::vector<int> RowStarts(const CReBar& bar)
{
    std::vector<int> starts;
    // A band starts a row when its row number differs from that of the band before it. A hidden
    // band reports row -1, which also differs, so its index appears in the result although it
    // stands in no row.
    for (int i = 0; i < bar.BandCount(); ++i)
        if (i == 0 || bar.RowOf(i) != bar.RowOf(i - 1))
            starts.push_back(i);
    return starts;
}

} // namespace

TEST_F(MainFrame, AFirstStartShowsTheStandardLayout)
{
    ZKServerWnd& frame = Show(t.Open());
    CReBar& top = *frame.TopBar();
    ASSERT_EQ(top.BandCount(), 3); // the Bookmarks Bar's band is the third, hidden at first
    EXPECT_EQ(BandAt(top, 0).id, kMenuBarId);
    EXPECT_EQ(BandAt(top, 0).child, frame.MenuBar());
    EXPECT_EQ(BandAt(top, 1).id, kStatusBarId);
    EXPECT_EQ(BandAt(top, 1).child, frame.StatusBar());
    EXPECT_GT(top.GetRect(1).top(), top.GetRect(0).top()); // the status bar in a second row
    EXPECT_EQ(frame.StatusBar()->objectName(), "Statusbar");
    EXPECT_EQ(frame.StatusBar()->height(), 16);

    ASSERT_TRUE(frame.BottomBar());
    ASSERT_EQ(frame.BottomBar()->BandCount(), 2);
    EXPECT_EQ(BandAt(*frame.BottomBar(), 0).child, frame.ButtonPanel());
    EXPECT_EQ(BandAt(*frame.BottomBar(), 1).child, frame.ProgressBars());
    EXPECT_EQ(BandAt(*frame.BottomBar(), 1).cyChild, 14);
    // The bars frame the view: the top bar above it, the bottom bar below.
    const QRect view = frame.View()->geometry();
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the edge where
    // the next piece begins is bottom() + 1.
    EXPECT_EQ(view.top(), top.geometry().bottom() + 1);
    EXPECT_EQ(view.bottom() + 1, frame.BottomBar()->geometry().top());

    const int width = view.width();
    // The divider is 5 pixels wide and is laid across the percentage point, 2 pixels of it to the
    // left. In a view 800 wide the left lister gets 400 - 2 = 398, the divider covers 398 to 402,
    // and the right lister starts at 403 with the remaining 397.
    const int left = width * 50 / 100 - 2;
    EXPECT_EQ(t.Lister(0).geometry(), QRect(0, 0, left, view.height()));
    EXPECT_EQ(frame.View()->DividerBar().geometry(), QRect(left, 0, 5, view.height()));
    EXPECT_EQ(t.Lister(1).geometry(), QRect(left + 5, 0, width - left - 5, view.height()));
    EXPECT_FALSE(t.Lister(0).InBand());

    ButtonBar& panel = *frame.ButtonPanel();
    EXPECT_EQ(panel.Count(), 18);
    EXPECT_EQ(panel.Columns(), 6);
    EXPECT_EQ(panel.ButtonLabel(0), "Copy");
    EXPECT_EQ(panel.ButtonLabel(17), "Quit");

    EXPECT_EQ(frame.SourceLister(), &t.Lister(0));
    EXPECT_EQ(frame.DestinationLister(), &t.Lister(1));
    EXPECT_TRUE(t.Lister(0).IsActive());
    EXPECT_FALSE(t.Lister(1).IsActive());
    EXPECT_EQ(frame.ListerCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Fonts have to reach a lister before colors, and both before anything else. Later
        // messages are allowed, so the size is checked as a minimum, and the ASSERT keeps the two
        // index accesses in range.
        ASSERT_GE(t.Lister(i).received.size(), 2u);
        EXPECT_EQ(t.Lister(i).received[0].message, UM_APPLYFONTS);
        EXPECT_EQ(t.Lister(i).received[1].message, UM_APPLYCOLORS);
    }

    Menu& menu = frame.MainMenu();
    EXPECT_TRUE(menu.Find(ID_NORMAL)->checked);
    EXPECT_TRUE(menu.Find(ID_DETAILS)->checked);
    EXPECT_TRUE(menu.Find(ID_GRIPPERS)->checked);
    EXPECT_FALSE(menu.Find(ID_MODULAR)->checked);
    EXPECT_FALSE(menu.Find(ID_SAVE_DIVIDER)->disabled);
    const Menu& tools = *PopupAt(menu, kToolsPopup);
    // The stored eight, then a separator and the user functions a first start offers.
    ASSERT_EQ(tools.Count(), 8u + 1u + 3u);
    EXPECT_EQ(tools.Item(0).text, "FolderSize");
    EXPECT_TRUE(tools.Item(3).separator);
    EXPECT_EQ(tools.Item(7).text, "Container");
    EXPECT_TRUE(tools.Item(8).separator);
    EXPECT_EQ(tools.Item(9).text, "Terminal here");
}

TEST_F(MainFrame, TheModularLayoutFromAnEmptyStoreAndBackIsStoredAtTheEnd)
{
    // The preference is set in the callback handed to Open, so the frame comes up in the modular
    // layout without an ID_MODULAR command.
    ZKServerWnd& frame = Show(t.Open([](Preferences& p) { p.ModularView = 1; }));
    CReBar& top = *frame.TopBar();
    ASSERT_EQ(top.BandCount(), 7);
    // The order of the bands in a store without any entries. Ids 50 and 51, at indexes 2 and 3,
    // are the listers' bands, which the width checks below rely on.
    const int ids[] = { 21, 20, 50, 51, 12, 22, 23 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(BandAt(top, i).id, ids[i]) << i;
    // The hidden Bookmarks Bar's band (6) is in no row.
    EXPECT_EQ(RowStarts(top), (std::vector<int> { 0, 1, 2, 4, 5, 6 }));
    EXPECT_EQ(top.RowOf(6), -1);
    EXPECT_EQ(frame.BottomBar(), nullptr);
    EXPECT_TRUE(t.Lister(0).InBand());
    EXPECT_EQ(t.Lister(0).parentWidget(), &top);
    // The listers side by side, filled out to the client width half and half.
    const int client = frame.centralWidget()->width();
    // The right lister takes the odd pixel: a client 801 wide gives 400 and 401, so no gap stays
    // at the edge.
    EXPECT_EQ(top.GetRect(2).width(), client / 2);
    EXPECT_EQ(top.GetRect(3).width(), client - client / 2);
    EXPECT_EQ(top.GetRect(2).top(), top.GetRect(3).top());
    EXPECT_TRUE(frame.MainMenu().Find(ID_MODULAR)->checked);
    EXPECT_TRUE(frame.MainMenu().Find(ID_SAVE_DIVIDER)->disabled);

    frame.OnCommand(ID_MODULAR);
    EXPECT_EQ(top.BandCount(), 3);
    ASSERT_TRUE(frame.BottomBar());
    // The lister is moved rather than made anew: the same object now has the view as its parent
    // and no longer counts as a band. Switching must keep it alive, since the frame and the tests
    // hold on to it.
    EXPECT_EQ(t.Lister(0).parentWidget(), frame.View());
    EXPECT_FALSE(t.Lister(0).InBand());
    EXPECT_FALSE(frame.MainMenu().Find(ID_MODULAR)->checked);
    frame.OnCommand(ID_MODULAR);
    EXPECT_EQ(top.BandCount(), 7);

    // The bands are looked up in the store after the frame has closed, and the second Open below
    // must find the modular layout there by itself, as it gets no callback.
    t.Close();
    Profile profile(t.Store());
    EXPECT_EQ(profile.ReadInt("Main", "ModularView", 0), 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ReadBand(profile, true, i).id, ids[i]);
    // Band 3 shares its row with band 2, so its break is stored as 0. The default passed here is
    // 1, so a key that was never written fails the check instead of passing by accident.
    EXPECT_EQ(profile.ReadInt("ModBars", "Break3", 1), 0);
    EXPECT_EQ(LeftModListPercentage(profile), 50);
    ZKServerWnd& again = t.Open();
    EXPECT_EQ(again.TopBar()->BandCount(), 7);
}

// Switched to from the standard layout of a window larger than the first start's, the bands fill
// the client at once: the listers split the width half and half and reach down to the bands below
// them, with no empty strip under the last band.
TEST_F(MainFrame, SwitchingToTheModularLayoutFillsTheClientAtOnce)
{
    ZKServerWnd& frame = Show(t.Open());
    // The resize comes before the switch, so the bands have to be fitted to the current client and
    // can't rely on a size event that follows.
    frame.resize(frame.width() + 300, frame.height() + 200);
    Deliver();
    frame.OnCommand(ID_MODULAR);
    Deliver();
    CReBar& top = *frame.TopBar();
    ASSERT_EQ(top.BandCount(), 7);
    const int client = frame.centralWidget()->width();
    EXPECT_EQ(top.GetRect(2).width(), client / 2);
    EXPECT_EQ(top.GetRect(3).width(), client - client / 2);
    // Index 5 is the last visible band, as the hidden one at 6 takes no room. Its lower edge must
    // meet the bar's, and the bar in turn must fill the client.
    EXPECT_EQ(top.GetRect(5).bottom() + 1, top.height());
    EXPECT_EQ(top.height(), frame.centralWidget()->height());
}

TEST_F(MainFrame, DraggingAListerBandStoresItsShareAtTheEnd)
{
    ZKServerWnd& frame = Show(t.Open([](Preferences& p) { p.ModularView = 1; }));
    CReBar& top = *frame.TopBar();
    const QRect second = top.GetRect(3);
    // The drag has to begin on the band's header, here at its middle, because that is the part
    // which moves the band. Band 3 is the right lister's, so pulling it 100 pixels to the left
    // narrows the left lister.
    const QPoint grip(second.left() + top.HeaderWidth(3) / 2, second.center().y());
    const QPoint dropped = grip - QPoint(100, 0);
    QTest::mousePress(&top, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&top, dropped);
    QTest::mouseRelease(&top, Qt::LeftButton, {}, dropped);
    Deliver();
    const int client = frame.centralWidget()->width();
    const int percent = frame.ModularListPercentage();
    EXPECT_LT(percent, 50);
    // The share is a whole percentage, rounded down: a left band of 300 in a client of 800 is 37.5
    // percent and counts as 37.
    EXPECT_EQ(percent, top.GetRect(2).width() * 100 / client);
    // A later resize keeps the new share.
    frame.resize(frame.width() + 60, frame.height());
    Deliver();
    // The width now follows from the rounded percentage and not from the pixels of the drag. At 37
    // percent, a client of 860 gives 860 * 37 / 100 = 318.
    EXPECT_EQ(top.GetRect(2).width(), frame.centralWidget()->width() * percent / 100);
    t.Close();
    EXPECT_EQ(LeftModListPercentage(Profile(t.Store())), percent);
}

TEST_F(MainFrame, APanelBandBesideTheListersIsAsTallAsThey)
{
    // A break of 0 puts band 4, the button panel, into the row of the band before it, which is the
    // listers' row. It has to be in the store before Open, where the frame lays out its bands.
    Profile(t.Store()).WriteInt("ModBars", "Break4", 0);
    ZKServerWnd& frame = Show(t.Open([](Preferences& p) { p.ModularView = 1; }));
    CReBar& top = *frame.TopBar();
    EXPECT_EQ(top.RowOf(4), top.RowOf(2));
    EXPECT_EQ(frame.ButtonPanel()->height(), t.Lister(0).height());
    EXPECT_TRUE(frame.ButtonPanel()->Style() & ButtonBar::kSingleColumn);
    // In a single column the second button starts right under the first. The style flag alone
    // wouldn't show that the buttons were laid out again after the change.
    EXPECT_EQ(frame.ButtonPanel()->ButtonRect(1).top(), frame.ButtonPanel()->ButtonRect(0).bottom() + 1);
}

TEST_F(MainFrame, AStoreNamingOnePieceTwiceGivesItOneBand)
{
    // Bands 0 and 1 now both name the menu bar. The first one gets it, the second stays in place
    // without a child, and the status bar, which no band names any more, isn't shown. The count of
    // three is unchanged, so the indexes of later bands don't shift.
    Profile(t.Store()).WriteInt("StdBars", "ID1", kMenuBarId);
    ZKServerWnd& frame = Show(t.Open());
    ASSERT_EQ(frame.TopBar()->BandCount(), 3);
    EXPECT_EQ(BandAt(*frame.TopBar(), 0).child, frame.MenuBar());
    EXPECT_EQ(BandAt(*frame.TopBar(), 1).child, nullptr);
    EXPECT_FALSE(frame.StatusBar()->isVisible());
}

TEST_F(MainFrame, TheLogToggleGrowsTheWindowWithinTheScreenAndShrinksItBack)
{
    ZKServerWnd& frame = Show(t.Open());
    const QRect area = frame.screen()->availableGeometry();
    struct Case {
        const char* name;
        int spaceBelow; // between the window's frame and the bottom of the available area
        int growth;
    };
    // The log is 100 high and the window grows by as much of that as fits below it. The listers
    // give up the rest: with 30 pixels free the window grows by 30 and the listers lose 70, and
    // with none free they lose the full 100.
    for (const Case c : { Case { "RoomBelow", 150, 100 }, Case { "NearTheBottom", 30, 30 },
             Case { "AtTheBottom", 0, 0 } }) {
        SCOPED_TRACE(c.name);
        frame.setGeometry(area.left() + 20, area.top() + 20, 600, 300);
        Deliver();
        // Sets the gap under the window exactly. The height changes by the distance from the
        // frame's present bottom to the wanted one: with the area ending at 1079, a gap of 30 and
        // the frame ending at 350, that is 1079 - 30 - 350 = 699 more. Going by frameGeometry
        // takes the window's border into account.
        frame.resize(600, frame.height() + area.bottom() - c.spaceBelow - frame.frameGeometry().bottom());
        Deliver();
        // The expected growth holds only for this gap, so the case stops here if the platform
        // placed the window differently.
        ASSERT_EQ(area.bottom() - frame.frameGeometry().bottom(), c.spaceBelow);
        const int height = frame.height();
        const int listerHeight = t.Lister(0).height();
        frame.OnCommand(MainView::kShowLogButtonId);
        Deliver();
        EXPECT_TRUE(frame.View()->LogShown());
        EXPECT_EQ(frame.height(), height + c.growth);
        EXPECT_TRUE(area.contains(frame.frameGeometry())) << "the window stays inside the screen";
        EXPECT_EQ(t.Lister(0).height(), listerHeight - (100 - c.growth));
        EXPECT_EQ(frame.View()->Log().geometry(),
            QRect(0, t.Lister(0).height(), frame.View()->width(), 100));
        // Hiding the log must take back just the growth that showing it brought, not a flat 100.
        // Otherwise a window at the bottom of the screen would shrink a little more with every
        // toggle.
        frame.OnCommand(MainView::kShowLogButtonId);
        Deliver();
        EXPECT_EQ(frame.height(), height);
        EXPECT_EQ(t.Lister(0).height(), listerHeight);
        EXPECT_FALSE(frame.View()->Log().isVisible());
    }

    // In the modular layout the log takes the bottom band, below every band of the bar.
    frame.OnCommand(ID_MODULAR);
    Deliver();
    frame.OnCommand(MainView::kShowLogButtonId);
    Deliver();
    const QRect log = frame.View()->Log().geometry();
    EXPECT_TRUE(frame.View()->Log().isVisible());
    EXPECT_EQ(log.height(), 100);
    // The log and the bar have different parents, so both are mapped to the frame before they are
    // compared. A log 100 high that starts right below the bar has its last row at the bar's top +
    // height + 99.
    EXPECT_EQ(frame.View()->mapTo(&frame, log.bottomLeft()).y(), frame.TopBar()->mapTo(&frame, QPoint(0, 0)).y() + frame.TopBar()->height() + 99);
    EXPECT_FALSE(frame.TopBar()->geometry().intersects(log));
    frame.OnCommand(MainView::kShowLogButtonId);
    Deliver();
    EXPECT_EQ(frame.TopBar()->height(), frame.View()->height());
}

TEST_F(MainFrame, TheDividerMovesBySplitterReportsAndIsSavedOnRequest)
{
    ZKServerWnd& frame = Show(t.Open());
    MainView& view = *frame.View();
    // Rounded up, because the view turns the position back into a percentage by rounding down. In
    // a view 802 wide, 200 would give 24 percent, while (20050 + 99) / 100 = 201 gives 25.
    const int quarter = (view.width() * 25 + 99) / 100; // a left width that is 25 percent
    Send(view.Handle(), UM_SPLITTER, 0, quarter);
    EXPECT_EQ(view.Percentage(), 25);
    // The layout is computed from the percentage and not from the reported position: at a width of
    // 802 the left lister gets 200 - 2 = 198, although the report said 201.
    EXPECT_EQ(t.Lister(0).width(), view.width() * 25 / 100 - 2);
    frame.OnCommand(ID_SAVE_DIVIDER);
    EXPECT_EQ(LeftListviewPercentage(Profile(t.Store())), 25);
    // Dragged into the window's edge, the divider keeps the lister a few columns wide, and that is
    // what is stored.
    Send(view.Handle(), UM_SPLITTER, 0, view.width() - 2);
    Deliver();
    EXPECT_GE(t.Lister(1).width(), kMinListerWidth);
    frame.OnCommand(ID_SAVE_DIVIDER);
    EXPECT_LT(LeftListviewPercentage(Profile(t.Store())), 90);
    // A negative position is no place in the view. It stands for a request to go back to the even
    // split.
    Send(view.Handle(), UM_SPLITTER, 0, -1);
    EXPECT_EQ(view.Percentage(), 50);
}

TEST_F(MainFrame, CommandsGoToTheSourceListerWithTheDestination)
{
    ZKServerWnd& frame = Show(t.Open());
    struct Case {
        int command;
        bool posted;
    };
    for (Case c : { Case { 103, true }, Case { 101, true }, Case { 126, true }, Case { 153, true },
             Case { 155, true }, Case { 116, false }, Case { ID_MULTIWINDOW, false } }) {
        // The record carries over from round to round, so it's emptied before the command. The
        // check right after the command then shows that nothing has arrived until the queue runs.
        t.Lister(0).received.clear();
        frame.OnCommand(c.command);
        EXPECT_TRUE(t.Lister(0).Of(UM_ACTION).empty()) << "posted, not sent: " << c.command;
        Deliver();
        const auto actions = Actions(0);
        ASSERT_EQ(actions.size(), c.posted ? 1u : 0u) << c.command;
        if (c.posted) {
            EXPECT_EQ(actions[0].wparam, static_cast<WPARAM>(c.command));
            // The message carries the other lister as its parameter, so the source needs no look
            // back at the frame to learn where a copy goes.
            EXPECT_EQ(actions[0].lparam, t.Lister(1).SelfParam());
        }
        EXPECT_TRUE(Actions(1).empty());
    }
    // A hotkey command runs its function as the button would; one without a function, nothing.
    t.Lister(0).received.clear();
    // Offset 12 arrives as function 112, so the offsets count up from 100. Offset 40 leaves no
    // action behind, which is why exactly one is expected after both commands.
    frame.OnCommand(1124 + 12);
    frame.OnCommand(1124 + 40);
    Deliver();
    ASSERT_EQ(Actions(0).size(), 1u);
    EXPECT_EQ(Actions(0)[0].wparam, 112u);
}

// Quit and File > Close both ask while a job runs, so no menu item ends a copy unasked.
TEST_F(MainFrame, QuitAndCloseAskWhileJobsRun)
{
    ZKServerWnd& frame = Show(t.Open());
    Send(&frame, UM_BUSY, 1);
    // ID_CLOSE is cast because the elements of a braced list in a range-for must have one type.
    // Function 113 is Quit, and the two commands have to lead to the same question.
    for (int command : { 113, static_cast<int>(ID_CLOSE) }) {
        // One answer is queued for each command, before it runs, since the question is asked
        // inside OnCommand. After a No the frame must still be there for the next round.
        t.prompts.AnswerNext(IDNO);
        frame.OnCommand(command);
        EXPECT_TRUE(frame.isVisible()) << command;
    }
    ASSERT_EQ(t.prompts.Questions().size(), 2u);
    EXPECT_EQ(t.prompts.Questions()[0].text, ZKServerWnd::kBusyQuitText);
    EXPECT_EQ(t.prompts.Questions()[1].text, ZKServerWnd::kBusyQuitText);
    t.prompts.AnswerNext(IDYES);
    frame.OnCommand(ID_CLOSE);
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(MainFrame, ActivationAndTabSwapSourceAndDestination)
{
    ZKServerWnd& frame = Show(t.Open());
    // A click in the other lister is enough to swap the roles: source and destination change
    // together and exactly one lister is active afterwards. A command sent later reads these
    // roles, so they may never both name the same lister.
    QTest::mouseClick(&t.Lister(1), Qt::LeftButton);
    Deliver();
    EXPECT_EQ(frame.SourceLister(), &t.Lister(1));
    EXPECT_EQ(frame.DestinationLister(), &t.Lister(0));
    EXPECT_FALSE(t.Lister(0).IsActive());
    EXPECT_TRUE(t.Lister(1).IsActive());

    t.Lister(1).setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(frame.SourceLister(), &t.Lister(0));
    EXPECT_TRUE(t.Lister(0).IsActive());
    EXPECT_FALSE(t.Lister(1).IsActive());
    Key(Qt::Key_Tab);
    EXPECT_EQ(frame.SourceLister(), &t.Lister(1));
    Key(Qt::Key_Tab);
    EXPECT_EQ(frame.SourceLister(), &t.Lister(0));
    EXPECT_EQ(frame.DestinationLister(), &t.Lister(1));
    // Commands follow the new source.
    frame.OnCommand(103);
    Deliver();
    ASSERT_EQ(Actions(0).size(), 1u);
    EXPECT_EQ(Actions(0)[0].lparam, t.Lister(1).SelfParam());

    // A path box keeps Tab for its completion (the lister's box completes with it): the roles stay.
    auto* box = new QLineEdit(&t.Lister(0));
    box->setProperty(kCompletesOnTab, true);
    box->show();
    box->setFocus();
    Deliver();
    Key(Qt::Key_Tab);
    EXPECT_EQ(frame.SourceLister(), &t.Lister(0));
}

TEST_F(MainFrame, AStoredHotkeyFiresOnlyOnItsCombination)
{
    ZKServerWnd& frame = Show(t.Open());
    // The first argument is the function id less 101, so 0 is function 101 and 112 - 101 = 11 is
    // function 112. The new keys and the buttons' tips come into force with UM_RELOAD_HOTKEYS.
    t.Prefs().hotkeys.SetKey(0, 'K', kHotkeyControl); // "All"
    t.Prefs().hotkeys.SetKey(112 - 101, 'D', kHotkeyControl); // "Delete"
    EXPECT_EQ(Send(&frame, UM_RELOAD_HOTKEYS), 1);
    // The panel's buttons tell their keys.
    ButtonBar& panel = *frame.ButtonPanel();
    for (int i = 0; i < panel.Count(); ++i) {
        if (panel.ButtonId(i) == 112) {
            // The assigned combination stands first and the built-in Del after it, because both
            // keys run the function.
            EXPECT_EQ(panel.ToolTip(i), "Delete (Ctrl+D, Del)");
        }
        // Buttons with id 0 have no function and so no tip, while every other button must have
        // one.
        EXPECT_EQ(panel.ToolTip(i).empty(), panel.ButtonId(i) == 0) << i;
    }
    t.Lister(0).setFocus();
    Key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(Actions(0).size(), 1u);
    EXPECT_EQ(Actions(0)[0].wparam, 101u);
    Key(Qt::Key_K);
    EXPECT_EQ(Actions(0).size(), 1u);
    // A plain letter goes to the source list's type-ahead instead.
    EXPECT_EQ(t.Lister(0).typed, U"k");
}

// F2 renames until a hotkey takes it; a function key alone can be any function's hotkey, F10
// too (its release then leaves the menu bar alone).
TEST_F(MainFrame, PlainFunctionKeysAreHotkeysAndF2RenamesWhileFree)
{
    using namespace platform;
    ZKServerWnd& frame = Show(t.Open());
    // Looks the button up by its function id, as its place in the panel isn't fixed. An id that
    // has no button gives an empty string, which fails the comparisons below.
    const auto tipOf = [&](int id) {
        ButtonBar& panel = *frame.ButtonPanel();
        for (int i = 0; i < panel.Count(); ++i)
            if (panel.ButtonId(i) == id)
                return panel.ToolTip(i);
        return std::string();
    };
    EXPECT_EQ(tipOf(107), "Rename (F2)");
    t.Lister(0).setFocus();
    Key(Qt::Key_F2);
    ASSERT_EQ(Actions(0).size(), 1u);
    EXPECT_EQ(Actions(0)[0].wparam, 107u);

    t.Prefs().hotkeys.SetKey(0, VK_F2, 0); // "All" on F2 alone
    t.Prefs().hotkeys.SetKey(118 - 101, VK_F10, 0); // "FolderSize" on F10 alone
    // VK_F1 + 2 is F3, as the codes of the function keys follow one another.
    t.Prefs().hotkeys.SetKey(102 - 101, VK_F1 + 2, kHotkeyShift); // "None" on Shift+F3
    EXPECT_EQ(Send(&frame, UM_RELOAD_HOTKEYS), 1);
    EXPECT_EQ(tipOf(107), "Rename");
    EXPECT_EQ(tipOf(101), "All (F2)");
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        // The modifiers have to match exactly. F2 alone runs 101 but Ctrl+F2 runs nothing, and F3
        // runs 102 with Shift and nothing without it.
        WPARAM action; // 0: none
    } const cases[] = {
        { Qt::Key_F2, Qt::NoModifier, 101 },
        { Qt::Key_F2, Qt::ControlModifier, 0 },
        { Qt::Key_F3, Qt::ShiftModifier, 102 },
        { Qt::Key_F10, Qt::NoModifier, 118 },
        { Qt::Key_F3, Qt::NoModifier, 0 },
    };
    for (const Case& c : cases) {
        t.Lister(0).received.clear();
        Key(c.key, c.modifiers);
        const auto actions = Actions(0);
        ASSERT_EQ(actions.size(), c.action ? 1u : 0u) << c.key << " " << c.modifiers;
        if (c.action) {
            EXPECT_EQ(actions[0].wparam, c.action) << c.key;
        }
    }
    EXPECT_FALSE(frame.MenuBar()->KeyboardMenuMode());
}

TEST_F(MainFrame, TheKeyTableActsOnTheActiveSource)
{
    ZKServerWnd& frame = Show(t.Open());
    TestLister& source = t.Lister(0);
    source.SetPath("/data/");
    source.setFocus();
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int firstRowBefore;
        int firstRowAfter; // -2: no scroll expected
        int action; // the UM_ACTION posted, 0 none
    };
    // A page is ten rows here, so 25 goes to 15 and 4 to 14. Moving up stops at row 0: from 4 a
    // page up gives 0 and not -6. The keys that run a function leave the first row at 3, and
    // Backspace and the keypad's slash share function 155.
    const Case cases[] = {
        { "PageUp", Qt::Key_PageUp, Qt::NoModifier, 25, 15, 0 },
        { "PageUpStopsAtZero", Qt::Key_PageUp, Qt::NoModifier, 4, 0, 0 },
        { "PageDown", Qt::Key_PageDown, Qt::NoModifier, 4, 14, 0 },
        { "Home", Qt::Key_Home, Qt::NoModifier, 7, 0, 0 },
        { "Up", Qt::Key_Up, Qt::NoModifier, 7, 6, 0 },
        { "UpStopsAtZero", Qt::Key_Up, Qt::NoModifier, 0, 0, 0 },
        { "Down", Qt::Key_Down, Qt::NoModifier, 7, 8, 0 },
        { "Insert", Qt::Key_Insert, Qt::NoModifier, 3, 3, 111 },
        { "Delete", Qt::Key_Delete, Qt::NoModifier, 3, 3, 112 },
        { "KeypadSlash", Qt::Key_Slash, Qt::KeypadModifier, 3, 3, 155 },
        { "Backspace", Qt::Key_Backspace, Qt::NoModifier, 3, 3, 155 },
    };
    for (const Case& c : cases) {
        // Every case sets its own starting row and clears the record, so the cases don't depend on
        // their order.
        source.SetFirstRow(c.firstRowBefore);
        source.received.clear();
        Key(c.key, c.modifiers);
        EXPECT_EQ(source.FirstVisibleRow(), c.firstRowAfter) << c.name;
        const auto actions = Actions(0);
        ASSERT_EQ(actions.size(), c.action ? 1u : 0u) << c.name;
        if (c.action) {
            EXPECT_EQ(actions[0].wparam, static_cast<WPARAM>(c.action)) << c.name;
        }
    }
    // Switched off, the keys do nothing.
    t.Prefs().hotkeys.DelDelete = 0;
    source.received.clear();
    Key(Qt::Key_Delete);
    EXPECT_TRUE(Actions(0).empty());

    // Two presses give an offset of 4, so one press scrolls by 2.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(source.HorizontalOffset(), 4);
    Key(Qt::Key_Escape);
    EXPECT_EQ(source.aborts, 1);
    // The path box moved from Enter (which opens the list's cursor row) to Ctrl+L.
    source.received.clear();
    Key(Qt::Key_Return);
    EXPECT_TRUE(source.Of(UM_FOCUSPATH).empty());
    Key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(source.Of(UM_FOCUSPATH).size(), 1u);
    (void)frame;
}

TEST_F(MainFrame, RefreshAndF5RereadUnlessTheTreeShows)
{
    ZKServerWnd& frame = Show(t.Open());
    TestLister& source = t.Lister(0);
    source.SetPath("/data/photos/");
    source.setFocus();
    Key(Qt::Key_F5);
    frame.OnCommand(ID_REFRESH);
    // Both ways reread the same folder: the path is the lister's present one, and wparam 1 tells a
    // reread from opening a folder, which bookmarks do with 0.
    auto reads = source.Of(UM_GOTOPATH);
    ASSERT_EQ(reads.size(), 2u);
    for (const auto& read : reads) {
        EXPECT_EQ(read.wparam, 1u);
        EXPECT_EQ(read.path, "/data/photos/");
    }

    frame.OnCommand(ID_TREE_VIEW);
    EXPECT_TRUE(source.ShowsTree());
    EXPECT_TRUE(frame.MainMenu().Find(ID_TREE_VIEW)->checked);
    EXPECT_FALSE(frame.MainMenu().Find(ID_DETAILS)->checked);
    ButtonBar& panel = *frame.ButtonPanel();
    for (int i = 0; i < panel.Count(); ++i) {
        const int id = panel.ButtonId(i);
        // While the tree shows, functions 103 to 106 are disabled whatever else holds. Outside
        // that range a button is enabled if its function has an operation, and one with id 0 stays
        // enabled because it has no function to lose.
        EXPECT_EQ(panel.IsEnabled(i), (id < 103 || id > 106) && (id == 0 || FunctionHasOperation(id)))
            << panel.ButtonLabel(i);
    }
    source.received.clear();
    Key(Qt::Key_F5);
    frame.OnCommand(ID_REFRESH);
    // Choosing the view that is already shown must not switch it back, so this item sets a state
    // and isn't a toggle like ID_MODULAR.
    frame.OnCommand(ID_TREE_VIEW); // already there
    EXPECT_TRUE(source.Of(UM_GOTOPATH).empty());
    EXPECT_TRUE(source.ShowsTree());

    frame.OnCommand(ID_DETAILS);
    EXPECT_FALSE(source.ShowsTree());
    EXPECT_TRUE(frame.MainMenu().Find(ID_DETAILS)->checked);
    for (int i = 0; i < panel.Count(); ++i)
        EXPECT_EQ(panel.IsEnabled(i), panel.ButtonId(i) == 0 || FunctionHasOperation(panel.ButtonId(i)))
            << panel.ButtonLabel(i);

    // Explorer mode brings the tree along and is kept in the preferences. ID_NORMAL has to undo
    // both, or the frame and the stored mode would disagree.
    frame.OnCommand(ID_EXPLORER);
    EXPECT_EQ(t.Prefs().listLayout.ExplorerMode, 1);
    EXPECT_TRUE(source.ShowsTree());
    EXPECT_TRUE(frame.MainMenu().Find(ID_EXPLORER)->checked);
    EXPECT_FALSE(frame.MainMenu().Find(ID_NORMAL)->checked);
    frame.OnCommand(ID_NORMAL);
    EXPECT_EQ(t.Prefs().listLayout.ExplorerMode, 0);
    EXPECT_FALSE(source.ShowsTree());
}

TEST_F(MainFrame, AddCurrentFolderProposesItsNameAndStoresThePath)
{
    ZKServerWnd& frame = Show(t.Open());
    // The root node's own id serves as the next free bookmark id. Two bookmarks take firstId and
    // firstId + 1 and leave the root at firstId + 2, so it has to be read before the first one is
    // added.
    const int firstId = t.Prefs().bookmarks->id;
    struct Case {
        const char* path;
        const char* proposed;
        const char* stored;
    };
    const Case cases[] = {
        { "/home/ann/Data/", "Data", "/home/ann/Data" },
        { "/", "", "/" }, // the root keeps its slash: an empty path would be the device list
    };
    for (const Case& c : cases) {
        t.Lister(0).SetPath(c.path);
        // The answer is queued before the command, which asks while it runs. It differs from the
        // proposed name, so the stored name is shown to come from the answer and not from the
        // proposal.
        t.prompts.AnswerInputBox(std::string("Mark ") + c.proposed);
        frame.OnCommand(ID_ADD_BOOKMARK);
    }
    t.prompts.AnswerInputBox(std::nullopt);
    frame.OnCommand(ID_ADD_BOOKMARK); // cancelled: nothing added

    const auto asked = t.prompts.NameQuestions();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, "Add bookmark");
    EXPECT_EQ(asked[0].prompt, "Enter name of new bookmark");
    EXPECT_EQ(asked[0].text, "Data");
    EXPECT_EQ(asked[1].text, "");

    // Stored at once, in the tree and the menu, with ids of their own.
    Preferences reloaded(t.Store());
    reloaded.LoadPreferences();
    ASSERT_EQ(reloaded.bookmarks->ChildCount(), 2);
    EXPECT_EQ(reloaded.bookmarks->Child(0)->name, "Mark Data");
    EXPECT_EQ(reloaded.bookmarks->Child(0)->path, "/home/ann/Data");
    EXPECT_EQ(reloaded.bookmarks->Child(1)->path, "/");
    const BookmarkNode& live = *t.Prefs().bookmarks;
    ASSERT_EQ(live.ChildCount(), 2);
    EXPECT_EQ(live.Child(0)->id, firstId);
    EXPECT_EQ(live.Child(1)->id, firstId + 1);
    EXPECT_EQ(live.id, firstId + 2);

    const Menu& bookmarks = *PopupAt(frame.MainMenu(), kBookmarksPopup);
    // Three fixed entries, the separator among them, come before the bookmarks, so the first
    // bookmark is at index 3.
    ASSERT_EQ(bookmarks.Count(), 5u);
    EXPECT_EQ(bookmarks.Item(3).text, "Mark Data");
    // Each item opens its own folder in the source lister.
    t.Lister(0).received.clear();
    // The later bookmark is chosen first, so the paths can match only if each item is found by its
    // own id.
    frame.OnCommand(bookmarks.Item(4).id);
    frame.OnCommand(bookmarks.Item(3).id);
    frame.OnCommand(2999); // in no node: nothing
    const auto opened = t.Lister(0).Of(UM_GOTOPATH);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].path, "/");
    EXPECT_EQ(opened[1].path, "/home/ann/Data");
    EXPECT_EQ(opened[1].wparam, 0u);
}

TEST_F(MainFrame, MessagesReachEveryListerInOrder)
{
    ZKServerWnd& frame = Show(t.Open());
    for (int i = 0; i < 2; ++i)
        t.Lister(i).received.clear();
    // Texts travel as std::string pointers (the frame reads the folders).
    const std::string text = "/data/";
    const std::string* folder = &text;
    const std::string key = "/data/old/";
    // The strings are passed by address, so they have to live until the message has been handled.
    // Send handles it before it returns, which is why locals are enough here.
    Send(&frame, UM_BCAST_ADD, reinterpret_cast<WPARAM>(folder), 7);
    Send(&frame, UM_BCAST_DEL, reinterpret_cast<WPARAM>(folder), 8);
    Send(&frame, UM_BCAST_REMSLOT, 3, reinterpret_cast<LPARAM>(&key));
    Send(&frame, UM_DRIVECHANGED, 0, 10);
    Send(&frame, UM_TREE_CHANGED, 0, 11);
    const unsigned expected[]
        = { UM_CACHE_ADD, UM_CACHE_REMOVE, UM_SLOT_REMOVE, UM_DRIVE_UPDATE, UM_UPDATETREE };
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(t.Lister(i).received.size(), 5u) << i;
        for (int m = 0; m < 5; ++m) {
            EXPECT_EQ(t.Lister(i).received[m].message, expected[m]);
            // The numbers are chosen so that message m carries 7 + m: 7 and 8, then 10 and 11 for
            // m = 3 and 4. Message 2 is the exception, as its lparam holds the address of the key.
            EXPECT_EQ(t.Lister(i).received[m].lparam, m == 2 ? reinterpret_cast<LPARAM>(&key) : 7 + m);
        }
    }
    // The frame hands on the very pointer it was given and not one to a copy of the text.
    EXPECT_EQ(t.Lister(0).received[0].wparam, reinterpret_cast<WPARAM>(folder));

    const std::string status = "Files: 1 / 3", progress = "Copying";
    // wparam tells the two kinds of text apart: 1 is for the file figures, which are centered, and
    // 0 is for what a command reports, which isn't.
    Send(&frame, UM_STATUS_TEXT, 1, reinterpret_cast<LPARAM>(&status));
    EXPECT_EQ(frame.StatusBar()->Text(), "Files: 1 / 3");
    EXPECT_EQ(frame.StatusBar()->Format() & DT_CENTER, DT_CENTER);
    Send(&frame, UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(&progress));
    EXPECT_EQ(frame.StatusBar()->Format() & DT_CENTER, 0u);
    // The recount that ends a command does not wipe out what the command said ("Copy: folders
    // are not transferred..."): the figures wait a moment, or until a progress ends.
    const std::string recount = "Files: 0 / 3";
    Send(&frame, UM_STATUS_TEXT, 1, reinterpret_cast<LPARAM>(&recount));
    EXPECT_EQ(frame.StatusBar()->Text(), "Copying");
    // Ends the hold at once. The figures that came in meanwhile were kept, so the newest ones
    // appear and not those from before the notice.
    Send(&frame, UM_STATUS_RESTORE);
    EXPECT_EQ(frame.StatusBar()->Text(), "Files: 0 / 3");
    const std::string notice = "Copy: folders are not transferred, 1 left out: music";
    Send(&frame, UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(&notice));
    Send(&frame, UM_STATUS_TEXT, 1, reinterpret_cast<LPARAM>(&status));
    EXPECT_EQ(frame.StatusBar()->Text(), notice);
    // Then the figures come back, when the hold's timer fires.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.StatusBar()->Text() == "Files: 1 / 3"; }, ZKServerWnd::kNoticeHoldMs + 10000))
        << frame.StatusBar()->Text();

    frame.OnCommand(ID_SET_STARTUP);
    frame.OnCommand(ID_SAVE_COLUMNS);
    // These two arrive without a round of Deliver, so they are sent directly, unlike the function
    // commands. They go to the source lister, as the other one has no such folder to save.
    EXPECT_EQ(t.Lister(0).Of(UM_SAVESTARTDIR).size(), 1u);
    EXPECT_EQ(t.Lister(0).Of(UM_SAVEWIDTHS).size(), 1u);
    EXPECT_TRUE(t.Lister(1).Of(UM_SAVESTARTDIR).empty());
}

TEST_F(MainFrame, AltOpensTheMenuBarFromTheKeyboard)
{
    ZKServerWnd& frame = Show(t.Open());
    ButtonBar& bar = *frame.MenuBar();
    t.Lister(0).setFocus();
    Key(Qt::Key_Alt);
    EXPECT_TRUE(bar.KeyboardMenuMode());
    EXPECT_EQ(bar.HotIndex(), 0);
    EXPECT_EQ(bar.ButtonLabel(0), "&File");
    Key(Qt::Key_Right);
    EXPECT_EQ(bar.HotIndex(), 1);
    // While the bar has the keys, letters are no type-ahead.
    Key(Qt::Key_X);
    EXPECT_TRUE(t.Lister(0).typed.empty());
    // The X before this must not have moved the highlight: from title 1, Right leads to title 2,
    // View, whose popup Down then opens with its first item highlighted.
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    ASSERT_TRUE(bar.PopupOpen());
    EXPECT_EQ(bar.Popup().ShownMenu(), PopupAt(frame.MainMenu(), kViewPopup).get());
    EXPECT_EQ(bar.Popup().HotItem(), 0); // "Toolbars"
    // Inside a popup, Right opens the submenu of the highlighted item rather than moving to the
    // next title. Left closes that submenu and leaves the popup open.
    Key(Qt::Key_Right);
    ASSERT_NE(bar.Popup().OpenChild(), nullptr);
    EXPECT_EQ(bar.Popup().OpenChild()->ItemCount(), 3);
    Key(Qt::Key_Left);
    EXPECT_EQ(bar.Popup().OpenChild(), nullptr);
    EXPECT_TRUE(bar.PopupOpen());
    // One Escape ends both the popup and the keyboard mode here, because no submenu is open any
    // more.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(bar.PopupOpen());
    EXPECT_FALSE(bar.KeyboardMenuMode());
    // Alt toggles: on, and off again.
    Key(Qt::Key_Alt);
    EXPECT_TRUE(bar.KeyboardMenuMode());
    Key(Qt::Key_Alt);
    EXPECT_FALSE(bar.KeyboardMenuMode());
    // Alt with a title's mnemonic opens its popup.
    Key(Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(bar.PopupOpen());
    EXPECT_EQ(bar.Popup().ShownMenu(), PopupAt(frame.MainMenu(), kViewPopup).get());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(bar.PopupOpen());
    // A click elsewhere ends it too, and the keys go back to the list.
    Key(Qt::Key_Alt);
    ASSERT_TRUE(bar.KeyboardMenuMode());
    QTest::mouseClick(&t.Lister(0), Qt::LeftButton, {}, QPoint(10, 10));
    Deliver();
    EXPECT_FALSE(bar.KeyboardMenuMode());
    // The highlight has to go along with the mode. A title left hot would look as if the bar still
    // had the keys.
    EXPECT_EQ(bar.ButtonState(0), ButtonBar::kFlat);
    Key(Qt::Key_K);
    EXPECT_EQ(t.Lister(0).typed, U"k");
}

TEST(AboutBox, ShowsTheProductStringsBesideTheirLabels)
{
    ProductInfo product = ProductInfo::Moraine();
    AboutDialog about(product);
    // The values are joined by line breaks in the order of the labels, so line n of one text
    // stands beside line n of the other. A new label needs its value at the same place, or the
    // rows below it no longer match.
    EXPECT_EQ(about.Values().toStdString(),
        product.shortTitle + "\n" + product.version + "\n" + product.copyright + "\n" + product.credits1
            + "\n" + product.credits2);
    EXPECT_STREQ(AboutDialog::kLabels, "Product\nVersion\nCopyright\nProgrammer\nDesigner");
}
