// The main frame with the program's own lister windows: activation by click and the Tab key, and
// the lister's own tree button reaching the frame's view marks and buttons.
#include "core/ItemTable.h"
#include "widgets/ButtonBar.h"
#include "settings/InternalFunctions.h"
#include "frame/FrameLayout.h"
#include "frame/ListerPane.h"
#include "frame/MainMenu.h"
#include "frame/MainView.h"
#include "frame/ListerFrame.h"
#include "handlers/BaseHandler.h"
#include "handlers/ListControl.h"
#include "handlers/tree/TreeHandler.h"
#include "lister/FlatButton.h"
#include "lister/FolderTree.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"
#include "lister/LabelWnd.h"
#include "platform/Paths.h"
#include "platform/UriList.h"
#include "settings/ListerSettings.h"
#include "support/ZipWriter.h"

#include <QApplication>
#include <QLineEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace moraine;
using test::Deliver;

namespace {

class FrameListers : public test::TwoFolderFrame {
public:
    void SetUp() override
    {
        folders.Make("left/a.txt", "a");
        folders.Make("right/b.txt", "b");
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        Deliver();
    }
    FrameLister* Pane(int i) { return &t.Frame().View()->Lister(i); }
    // Drops `paths` on lister `i` at `at` (its own coordinates), as a drag from elsewhere ends.
    bool Drop(int i, const QPoint& at, const std::vector<std::string>& paths, Qt::KeyboardModifiers keys)
    {
        QMimeData data;
        const std::string list = platform::ToUriList(paths);
        data.setData(platform::kUriListMime, QByteArray(list.data(), static_cast<qsizetype>(list.size())));
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &data, Qt::NoButton, keys);
        QApplication::sendEvent(&Lister(i), &enter);
        QDropEvent drop(QPointF(at), offered, &data, Qt::NoButton, keys);
        QApplication::sendEvent(&Lister(i), &drop);
        return drop.isAccepted();
    }
};

} // namespace

TEST_F(FrameListers, AFirstStartOpensWideEnoughForEveryColumnAndLabelWithinTheScreen)
{
    ZKServerWnd& frame = t.Frame();
    const QRect area = frame.screen()->availableGeometry();
    const int columns = Pane(0)->WidthForColumns() + kSplitterWidth + Pane(1)->WidthForColumns();
    const int wanted = std::max(columns, frame.ButtonPanel()->WidthForWholeLabels());
    ASSERT_GT(columns, 2 * 300) << "both folder views' columns";
    EXPECT_EQ(frame.width(), std::min(wanted, area.width() - ZKServerWnd::kFrameAllowance));
    EXPECT_TRUE(area.contains(frame.geometry())) << "inside the screen's available area";
    if (frame.width() >= wanted) {
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(Idle(i));
            const ListControl& list = Lister(i).List();
            EXPECT_LE(list.Table().TotalWidth(), list.VisibleWidth()) << "lister " << i;
        }
        EXPECT_GE(frame.ButtonPanel()->width(), frame.ButtonPanel()->WidthForWholeLabels());
    }
}

TEST_F(FrameListers, AClickOrTabMakesTheOtherListerTheSource)
{
    ZKServerWnd& frame = t.Frame();
    ASSERT_EQ(frame.SourceLister(), Pane(0));
    EXPECT_TRUE(Lister(0).IsActive());
    QTest::mouseClick(Lister(1).ListWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    Deliver();
    EXPECT_EQ(frame.SourceLister(), Pane(1));
    EXPECT_EQ(frame.DestinationLister(), Pane(0));
    EXPECT_TRUE(Lister(1).IsActive());
    EXPECT_FALSE(Lister(0).IsActive());

    Lister(1).ListWidget()->setFocus();
    QTest::keyClick(frame.windowHandle(), Qt::Key_Tab);
    Deliver();
    EXPECT_EQ(frame.SourceLister(), Pane(0));
    EXPECT_TRUE(Lister(0).IsActive());
    EXPECT_FALSE(Lister(1).IsActive());
    // The keys follow the source: its list takes the focus.
    EXPECT_EQ(QApplication::focusWidget(), Lister(0).ListWidget());
    QTest::keyClick(frame.windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Lister(1).ListWidget());
    QTest::keyClick(frame.windowHandle(), Qt::Key_Tab);
    Deliver();
    EXPECT_EQ(frame.SourceLister(), Pane(0));
    EXPECT_EQ(frame.DestinationLister(), Pane(1));
    EXPECT_EQ(QApplication::focusWidget(), Lister(0).ListWidget());
}

TEST_F(FrameListers, TheListersTreeButtonSwitchesTheMarksAndTheCopyButtons)
{
    ZKServerWnd& frame = t.Frame();
    ASSERT_TRUE(Idle(0));
    FlatButton* tree = Lister(0).Button(kTreeButtonId);
    ASSERT_NE(tree, nullptr);
    QTest::mouseClick(tree, Qt::LeftButton);
    Deliver();
    ASSERT_TRUE(Lister(0).ShowsTree());
    EXPECT_TRUE(frame.MainMenu().Find(ID_TREE_VIEW)->checked);
    ButtonBar& panel = *frame.ButtonPanel();
    for (int i = 0; i < panel.Count(); ++i) {
        // Nor do the folder's bulk functions work in the tree.
        const int id = panel.ButtonId(i);
        const bool folderBulk = id == 117 || id == 118 || id == 119 || (id >= 122 && id <= 125);
        EXPECT_EQ(panel.IsEnabled(i), (id < 103 || id > 106) && (id == 0 || FunctionHasOperation(id)) && !folderBulk)
            << panel.ButtonLabel(i);
    }
    ASSERT_TRUE(Idle(0));
    frame.OnCommand(ID_DETAILS);
    EXPECT_FALSE(Lister(0).ShowsTree());
    EXPECT_TRUE(frame.MainMenu().Find(ID_DETAILS)->checked);
    for (int i = 0; i < panel.Count(); ++i)
        EXPECT_EQ(panel.IsEnabled(i), panel.ButtonId(i) == 0 || FunctionHasOperation(panel.ButtonId(i)))
            << panel.ButtonLabel(i);
}

// F5 and "Refresh" read the source's folder again: a file made meanwhile appears; while the tree
// shows, F5 reads nothing.
// Enter in the path box is the box's alone: it never also reaches the list, where it would open
// the cursor row (here "..", which would leave the folder). A place it cannot go to leaves the
// box showing where the lister is.
TEST_F(FrameListers, EnterInThePathBoxNeverOpensTheCursorRow)
{
    ASSERT_TRUE(Idle(0));
    QLineEdit* box = Lister(0).PathBox();
    box->setFocus();
    box->setText(QStringLiteral("nowhere"));
    QTest::keyClick(box, Qt::Key_Return);
    Deliver();
    ASSERT_TRUE(Idle(0));
    EXPECT_EQ(Lister(0).CurrentPath(), folders.Path("left/"));
    EXPECT_EQ(box->text().toStdString(), folders.Path("left/"));
}

TEST_F(FrameListers, F5AndRefreshReadTheSourceAgain)
{
    ZKServerWnd& frame = t.Frame();
    ASSERT_TRUE(Idle(0));
    ASSERT_EQ(Lister(0).CurrentPath(), folders.Path("left/"));
    ItemTable& table = Lister(0).List().Table();
    ASSERT_GE(table.DisplayIndexOf("a.txt"), 0);

    folders.Make("left/by-f5.txt", "new");
    Lister(0).ListWidget()->setFocus();
    QTest::keyClick(frame.windowHandle(), Qt::Key_F5);
    ASSERT_TRUE(Idle(0));
    EXPECT_GE(table.DisplayIndexOf("by-f5.txt"), 0);
    // Re-reading moves the focus about; it never swaps the listers.
    EXPECT_EQ(frame.SourceLister(), Pane(0));

    folders.Make("left/by-menu.txt", "new");
    frame.OnCommand(ID_REFRESH);
    ASSERT_TRUE(Idle(0));
    EXPECT_GE(table.DisplayIndexOf("by-menu.txt"), 0);
    // The other lister was not asked.
    EXPECT_LT(Lister(1).List().Table().DisplayIndexOf("by-menu.txt"), 0);

    frame.OnCommand(ID_TREE_VIEW);
    ASSERT_TRUE(Idle(0));
    ASSERT_TRUE(Lister(0).ShowsTree());
    const std::string treePath = Lister(0).CurrentPath();
    QTest::keyClick(frame.windowHandle(), Qt::Key_F5);
    frame.OnCommand(ID_REFRESH);
    EXPECT_FALSE(Lister(0).Handler()->Busy()); // no job was started
    EXPECT_EQ(Lister(0).CurrentPath(), treePath);
}

// Unzip, FolderSize, Find and Synchronize are enabled where the source's location does them and
// disabled (buttons, menu items, keys) where it would not, and so are Move, Rename, New Folder and
// Delete inside an archive and the file commands in the history; the state follows each new
// location.
TEST_F(FrameListers, LocationBoundFunctionsAreDisabledWhereTheyDoNothing)
{
    ZKServerWnd& frame = t.Frame();
    ASSERT_TRUE(Idle(0));
    ASSERT_TRUE(test::WriteZip(folders.Path("left/pack.zip"), { { "inside.txt", "x" } }));
    std::shared_ptr<Menu> tools = PopupAt(frame.MainMenu(), kToolsPopup);
    ASSERT_NE(tools, nullptr);
    ButtonBar& panel = *frame.ButtonPanel();
    const auto enabled = [&](int id) {
        bool found = false;
        bool on = false;
        for (int i = 0; i < panel.Count(); ++i)
            if (panel.ButtonId(i) == id) {
                found = true;
                on = panel.IsEnabled(i);
            }
        const MenuItem* item = tools->Find(id);
        EXPECT_TRUE(found || item) << id << " is on no button and in no menu";
        if (item && found) {
            EXPECT_EQ(item->grayed, !on) << id << ": the menu and the button disagree";
        }
        return found ? on : (item && !item->grayed);
    };
    struct Place {
        std::string path;
        bool unzip, sizes, find, synchronize, moveAndDelete, copy;
    };
    const Place places[] = {
        { folders.Path("left/"), true, true, true, true, true, true },
        { "", false, false, true, false, true, true },
        { "Container:", true, false, false, false, true, true },
        { folders.Path("left/pack.zip"), false, false, false, false, false, true },
        { "cache:", false, false, false, false, false, false },
        { folders.Path("left/"), true, true, true, true, true, true },
    };
    for (const Place& place : places) {
        Lister(0).OnMessage(UM_GOTOPATH, 0, reinterpret_cast<LPARAM>(&place.path));
        ASSERT_TRUE(Idle(0)) << place.path;
        Deliver();
        ASSERT_EQ(Lister(0).CurrentPath().rfind(place.path, 0), 0u) << Lister(0).CurrentPath();
        EXPECT_EQ(enabled(117), place.unzip) << place.path;
        EXPECT_EQ(enabled(118), place.sizes) << place.path;
        EXPECT_EQ(enabled(119), place.find) << place.path;
        EXPECT_EQ(enabled(122), place.synchronize) << place.path;
        EXPECT_EQ(enabled(105), place.moveAndDelete) << place.path;
        EXPECT_EQ(enabled(112), place.moveAndDelete) << place.path;
        EXPECT_EQ(enabled(107), place.moveAndDelete) << place.path;
        EXPECT_EQ(enabled(111), place.moveAndDelete) << place.path;
        EXPECT_TRUE(enabled(101)) << "All works everywhere";
        EXPECT_EQ(enabled(103), place.copy) << place.path;
    }

    // A disabled function's command (its key, a stale menu) starts nothing.
    const std::string container = "Container:";
    Lister(0).OnMessage(UM_GOTOPATH, 0, reinterpret_cast<LPARAM>(&container));
    ASSERT_TRUE(Idle(0));
    Deliver();
    frame.OnCommand(118);
    Deliver();
    EXPECT_EQ(Lister(0).Workers().Running(), 0);
    EXPECT_FALSE(Lister(0).Handler()->Busy());

    // The other lister becoming the source brings its own location's state.
    QTest::mouseClick(Lister(1).ListWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    Deliver();
    ASSERT_EQ(frame.SourceLister(), Pane(1));
    EXPECT_TRUE(enabled(118));
}

// A drop onto the lister that is not the source writes its progress into the status line; when
// the job ends the line shows the source's text again, whether the drop went into the list or
// onto an item of the tree. The source shows its tree, as when a tree folder is dragged across,
// so no volume change brings its text back either.
TEST_F(FrameListers, AfterADropOnTheOtherListerTheStatusLineShowsTheSourcesTextAgain)
{
    ZKServerWnd& frame = t.Frame();
    folders.Make("right/into/");
    folders.Make("from/copied.txt", "c");
    folders.Make("from/moved.txt", "m");
    const std::string right = *platform::RealPath(folders.Path("right")) + "/";
    ASSERT_TRUE(Idle(0));
    ASSERT_TRUE(Idle(1));
    Lister(0).ToggleTree();
    ASSERT_TRUE(Idle(0));
    ASSERT_EQ(frame.SourceLister(), Pane(0));
    const std::string before = frame.StatusBar()->Text();
    ASSERT_NE(before.find("Files:"), std::string::npos) << "the figures the list showed";

    struct Case {
        const char* name;
        bool tree;
        std::string dropped;
        Qt::KeyboardModifiers keys;
        const char* landed;
    };
    const Case cases[] = {
        { "copy into the list", false, folders.Path("from/copied.txt"), Qt::ControlModifier, "right/copied.txt" },
        { "move onto a tree item", true, folders.Path("from/moved.txt"), Qt::ShiftModifier, "right/into/moved.txt" },
    };
    for (const Case& c : cases) {
        QPoint at = Lister(1).ListWidget()->mapTo(&Lister(1), QPoint(40, Lister(1).ListWidget()->height() / 2));
        if (c.tree) {
            Lister(1).ToggleTree();
            ASSERT_TRUE(Idle(1));
            FolderTree* tree = Lister(1).Tree();
            QTreeWidgetItem* item = FolderTree::ItemOf(
                static_cast<TreeHandler*>(Lister(1).HandlerAt(4))->FindItem(right + "into/"));
            ASSERT_NE(item, nullptr) << c.name;
            tree->scrollToItem(item);
            QApplication::processEvents();
            at = tree->viewport()->mapTo(&Lister(1), tree->visualItemRect(item).center());
        }
        ASSERT_TRUE(Drop(1, at, { c.dropped }, c.keys)) << c.name;
        ASSERT_TRUE(Idle(1)) << c.name;
        Deliver();
        EXPECT_TRUE(folders.Exists(c.landed)) << c.name;
        EXPECT_EQ(frame.SourceLister(), Pane(0)) << c.name << ": the drop does not swap the listers";
        const std::string shown = frame.StatusBar()->Text();
        EXPECT_EQ(shown.find(c.dropped), std::string::npos) << c.name << ": " << shown;
        EXPECT_EQ(shown, before) << c.name;
    }
}
