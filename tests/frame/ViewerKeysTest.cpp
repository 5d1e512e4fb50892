// View, Edit and the commander key layout in the real frame: the cursor row (or the selection)
// opens in viewer windows, archive members from their private copies, Edit starts the configured
// program, and the commander keys copy, delete and refresh as their labels say.
#include "core/ItemTable.h"
#include "frame/ListerFrame.h"
#include "frame/MainView.h"
#include "handlers/BaseHandler.h"
#include "handlers/ListControl.h"
#include "lister/LabelWnd.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"
#include "platform/Files.h"
#include "platform/VirtualKeys.h"
#include "settings/HotkeySettings.h"
#include "support/ZipWriter.h"
#include "viewer/ViewerWindow.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace moraine;
using test::Deliver;

namespace {

// Selection and cursor are set separately, so a test that wants the cursor row alone to count has
// to drop the selected rows first.
void ClearSelection(ListControl& list)
{
    for (int i = 0; i < list.Table().RowCount(); ++i)
        list.SetRowSelected(i, false);
}

// Viewer windows are top-level widgets, and Viewed() searches the whole application for them.
// TearDown() therefore closes what a test left open, or the next test would count it as its own.
class ViewerKeys : public test::TwoFolderFrame {
public:
    void SetUp() override
    {
        folders.Make("left/a.txt", "first file\n");
        folders.Make("left/b.txt", "second file\n");
        folders.Make("left/sub/inner.txt", "inside\n");
        folders.Make("right/keep.txt", "k");
        // A failed ASSERT inside OpenFrame() only returns from that function; this wrapper passes
        // the failure on, so SetUp() stops too instead of using a frame that did not open.
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        Deliver();
        ASSERT_TRUE(Idle(0));
    }
    // The viewer windows open now, by the files they show.
    std::vector<std::string> Viewed()
    {
        std::vector<std::string> paths;
        // A closed window can still exist as an object, so only the visible viewers count as open.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* viewer = qobject_cast<viewer::ViewerWindow*>(window); viewer && viewer->isVisible())
                paths.push_back(viewer->Path());
        // Qt promises no order for its top-level widgets; sorting lets the tests compare against a
        // fixed list.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    void CloseViewers()
    {
        // The list is returned by value, so closing windows inside the loop does not disturb the
        // iteration.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* viewer = qobject_cast<viewer::ViewerWindow*>(window))
                viewer->close();
        Deliver();
    }
    // Moves the cursor to the named row with nothing selected, so the next command has only that
    // row to work on.
    void Cursor(int lister, const std::string& name)
    {
        ListControl& list = Lister(lister).List();
        ClearSelection(list);
        list.SetCursorRow(list.Table().DisplayIndexOf(name));
    }
    // Runs a command by its id, without going through a key. The second Deliver() handles what was
    // queued while waiting for lister 0 to become idle; callers look at windows and texts right
    // after this returns.
    void Run(int id)
    {
        t.Frame().OnCommand(id);
        Deliver();
        ASSERT_TRUE(Idle(0));
        Deliver();
    }
    void TearDown() override { CloseViewers(); }
};

} // namespace

TEST_F(ViewerKeys, ViewShowsTheCursorRowOrEachSelectedFile)
{
    Cursor(0, "a.txt");
    Run(127);
    EXPECT_EQ(Viewed(), std::vector<std::string>({ folders.Path("left/a.txt") }));
    CloseViewers();

    ListControl& list = Lister(0).List();
    // The cursor is still on a.txt, so b.txt can only open because the selection takes the place
    // of the cursor row.
    for (const char* name : { "a.txt", "b.txt", "sub" })
        list.SetRowSelected(list.Table().DisplayIndexOf(name), true);
    Run(127);
    // The folder is no file to view.
    EXPECT_EQ(Viewed(), std::vector<std::string>({ folders.Path("left/a.txt"), folders.Path("left/b.txt") }));
    CloseViewers();

    ClearSelection(list);
    // With nothing selected the folder is the cursor row itself, and the command opens no window
    // at all.
    list.SetCursorRow(list.Table().DisplayIndexOf("sub"));
    Run(127);
    EXPECT_TRUE(Viewed().empty());
}

TEST_F(ViewerKeys, AnArchiveMemberIsViewedFromItsPrivateCopy)
{
    ASSERT_TRUE(test::WriteZip(folders.Path("left/pack.zip"),
        { { "notes/readme.txt", "read me\n" }, { "top.txt", "from the archive\n" } }));
    const std::string archive = folders.Path("left/pack.zip");
    // The message carries the address of the local string, which has to stay alive while the
    // lister uses it; it lives until the test ends.
    Send(Lister(0).Handle(), UM_GOTOPATH, 1, reinterpret_cast<LPARAM>(&archive));
    ASSERT_TRUE(Idle(0));
    Cursor(0, "top.txt");
    ASSERT_TRUE(t.Frame().SourceLister());
    Run(127);
    const std::vector<std::string> viewed = Viewed();
    // This has to be an ASSERT: front() on an empty vector below would be undefined.
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_TRUE(viewed.front().starts_with(t.Frame().TempFolder())) << viewed.front();
    EXPECT_EQ(test::ReadFile(viewed.front()), "from the archive\n");
    EXPECT_TRUE(Lister(0).Handler()->Offers(127));
    EXPECT_FALSE(Lister(0).Handler()->Offers(128)); // a copy's edits would be lost
    // Its key says so instead of doing nothing without a word.
    Run(128);
    EXPECT_EQ(t.Frame().StatusBar()->Text(), "Edit: not available here");
    CloseViewers();

    // A tarball's member, the same way.
    folders.Make("pack/inner.txt", "from the tarball\n");
    const std::string tarball = folders.Path("left/pack.tar.gz");
    // With -C the member is stored as plain inner.txt, without the pack folder, which is the name
    // the cursor looks for below.
    ASSERT_EQ(std::system(("tar -C '" + folders.Path("pack") + "' -czf '" + tarball + "' inner.txt").c_str()), 0);
    Send(Lister(0).Handle(), UM_GOTOPATH, 1, reinterpret_cast<LPARAM>(&tarball));
    ASSERT_TRUE(Idle(0));
    Cursor(0, "inner.txt");
    Run(127);
    const std::vector<std::string> fromTar = Viewed();
    ASSERT_EQ(fromTar.size(), 1u);
    EXPECT_TRUE(fromTar.front().starts_with(t.Frame().TempFolder())) << fromTar.front();
    EXPECT_EQ(test::ReadFile(fromTar.front()), "from the tarball\n");
    EXPECT_FALSE(Lister(0).Handler()->Offers(128));
}

TEST_F(ViewerKeys, EditStartsTheConfiguredProgramOnTheCursorRow)
{
    // The "editor" writes what it was given into a pipe the test reads.
    const std::string record = folders.Path("edited");
    // The pipe has to exist before the script runs, or the redirection would create a plain file.
    // Opening a pipe for writing waits for a reader and reading ends when the writer closes it, so
    // ReadFile() below gets the whole record without polling.
    folders.MakePipe("edited");
    // The shell's printf repeats its format for each argument, so every argument lands on a line
    // of its own: first --wait, then the path of b.txt.
    folders.Make("editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n");
    ASSERT_EQ(::chmod(folders.Path("editor.sh").c_str(), 0755), 0);
    // The setting is a command line, not just a path: the quotes keep the program's path in one
    // piece, and the option after it must arrive before the file name.
    t.Prefs().hotkeys.Editor = "'" + folders.Path("editor.sh") + "' --wait";
    Cursor(0, "b.txt");
    Run(128);
    EXPECT_EQ(test::ReadFile(record), "--wait\n" + folders.Path("left/b.txt") + "\n");

    // A program that is not there is named in a message.
    t.Prefs().hotkeys.Editor = "no-such-editor-anywhere";
    Run(128);
    const auto asked = t.prompts.Questions();
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.back().text.find("\"no-such-editor-anywhere\" was not found"), std::string::npos);
}

TEST_F(ViewerKeys, TheCommanderLayoutViewsCopiesDeletesAndRefreshes)
{
    ApplyKeyLayout(t.Prefs().hotkeys, kCommanderKeys);
    // The keys were changed directly in the preferences, so the frame has to be told to load them
    // before the first key press.
    Send(t.Frame().Handle(), UM_RELOAD_HOTKEYS);
    QWindow* window = t.Frame().windowHandle();

    Cursor(0, "a.txt");
    QTest::keyClick(window, Qt::Key_F3);
    Deliver();
    ASSERT_TRUE(Idle(0));
    Deliver();
    EXPECT_EQ(Viewed(), std::vector<std::string>({ folders.Path("left/a.txt") }));
    CloseViewers();
    // The viewer window may have taken the activation; the frame has to be active again before it
    // gets the next key.
    t.Frame().activateWindow();

    ListControl& list = Lister(0).List();
    list.SetRowSelected(list.Table().DisplayIndexOf("a.txt"), true);
    QTest::keyClick(window, Qt::Key_F5);
    Deliver();
    ASSERT_TRUE(Idle(0));
    // The copy in the other folder shows that F5 copies in this layout and no longer refreshes.
    EXPECT_EQ(test::ReadFile(folders.Path("right/a.txt")), "first file\n");

    // a.txt is still selected from the copy, and F8 would delete it along with b.txt.
    ClearSelection(list);
    list.SetRowSelected(list.Table().DisplayIndexOf("b.txt"), true);
    t.Prefs().hotkeys.SingleFile = 0; // no question
    QTest::keyClick(window, Qt::Key_F8);
    Deliver();
    ASSERT_TRUE(Idle(0));
    EXPECT_FALSE(platform::IsRegularFile(folders.Path("left/b.txt")));

    // The file is made behind the frame's back, after the listing was read; the key press is what
    // brings it in.
    folders.Make("left/by-ctrl-r.txt", "new");
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    Deliver();
    ASSERT_TRUE(Idle(0));
    EXPECT_GE(list.Table().DisplayIndexOf("by-ctrl-r.txt"), 0);
}

TEST(KeyLayouts, CommanderGivesItsKeysAndMovesOnlyTheKeysItTakes)
{
    using platform::VK_F1;
    // Slots count from function 101 and VK_F1 + n is the key F(n+1), so the next line puts F7
    // (VK_F1 + 6) on function 118, slot 17.
    HotkeySettings hotkeys;
    hotkeys.SetKey(118 - 101, VK_F1 + 6, 0);          // FolderSize on F7: New Folder takes it
    hotkeys.SetKey(101 - 101, 'A', kHotkeyControl);   // All on Ctrl+A stays
    ApplyKeyLayout(hotkeys, kCommanderKeys);
    struct Key {
        int function;
        int key;
        int modifiers;
    };
    // The last two rows are the keys set above: 118 has lost F7 to function 111 and is left
    // without a key, while 101 keeps Ctrl+A because the layout does not use it.
    const Key expected[] = {
        { 127, VK_F1 + 2, 0 }, { 128, VK_F1 + 3, 0 }, { 103, VK_F1 + 4, 0 }, { 105, VK_F1 + 5, 0 },
        { 107, VK_F1 + 5, kHotkeyShift }, { 111, VK_F1 + 6, 0 }, { 112, VK_F1 + 7, 0 },
        { 116, 'R', kHotkeyControl }, { 119, VK_F1 + 6, kHotkeyAlt }, { 118, 0, 0 }, { 101, 'A', kHotkeyControl },
    };
    for (const Key& k : expected) {
        SCOPED_TRACE(k.function);
        EXPECT_EQ(hotkeys.VirtualKey(k.function - 101), k.key);
        EXPECT_EQ(hotkeys.Modifiers(k.function - 101), k.modifiers);
    }
    // F5 now belongs to function 103, so its separate refresh role has to be off; going back to
    // the other layout turns it on again.
    EXPECT_EQ(hotkeys.F5Refresh, 0);
    EXPECT_EQ(hotkeys.KeyLayout, kCommanderKeys);

    // Going back clears the keys the commander layout gave, such as those of 127 and 103, but
    // still leaves the user's own Ctrl+A alone.
    ApplyKeyLayout(hotkeys, kMoraineKeys);
    EXPECT_EQ(hotkeys.VirtualKey(127 - 101), 0);
    EXPECT_EQ(hotkeys.VirtualKey(103 - 101), 0);
    EXPECT_EQ(hotkeys.VirtualKey(101 - 101), 'A');
    EXPECT_EQ(hotkeys.F5Refresh, 1);
    EXPECT_EQ(hotkeys.KeyLayout, kMoraineKeys);
}
