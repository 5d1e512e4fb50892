// The folder handler's navigation on real folders: opening each kind of row, links, bookmark
// folders inside the device list, going up, showing the location in the other lister, and the
// labels.
#include "handlers/DirFixture.h"

#include "handlers/dir/DirValues.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace moraine;
using namespace moraine::test;

namespace {

// Fixture with one lister on a real temporary folder. The member order matters: the frame is
// constructed from the lister's cache, so the lister has to be declared before it, and it is
// destroyed after it.
class DirNavigateTest : public testing::Test {
protected:
    DirNavigateTest()
        : frame(lister.cache)
    {
        frame.relay.SetListViews({ lister.list.Handle() });
    }

    BookmarkNode* AddBookmark(
        BookmarkNode& parent, const char* name, int folder, int ftp, std::string path = {})
    {
        // The parent takes ownership of the node. The returned pointer is only a view into the
        // tree and must not be used once the tree is replaced.
        auto node = std::make_unique<BookmarkNode>();
        node->name = name;
        node->isFolder = folder;
        node->isFTP = ftp;
        node->path = std::move(path);
        return parent.AppendChild(std::move(node));
    }

    // The device list's row whose Label is `label`.
    int LabelRow(const std::string& label)
    {
        // The first match wins when two rows share a label. Without a match the failure is
        // recorded but the test goes on with row -1.
        for (int row = 0; row < lister.list.Table().RowCount(); ++row) {
            if (lister.Text(row, "Label") == label)
                return row;
        }
        ADD_FAILURE() << "no row labelled " << label;
        return -1;
    }

    TempTree tree;
    DirLister lister;
    DirFrame frame;
};

TEST_F(DirNavigateTest, FoldersFilesAndTheParentRow)
{
    // Refresh gets the folder without its slash, and the paths expected afterwards all end in one.
    // Opening a file hands its full path to the lister and leaves the current folder as it was.
    tree.Make("a/b/file.txt", "x");
    lister.Refresh(tree.Path("a"));
    lister.Open("b");
    EXPECT_EQ(lister.Handler().CurrentPath(), tree.Path("a/b/"));
    lister.Open("file.txt");
    EXPECT_EQ(lister.Opened(), (std::vector<std::string> { tree.Path("a/b/file.txt") }));
    EXPECT_EQ(lister.Handler().CurrentPath(), tree.Path("a/b/"));
    lister.Open("..");
    EXPECT_EQ(lister.Handler().CurrentPath(), tree.Path("a/"));
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "b" }));
}

TEST_F(DirNavigateTest, GoParentClimbsToTheDeviceList)
{
    tree.Make("a/b/");
    lister.Refresh(tree.Path("a/b/"));
    std::vector<std::string> climbed;
    // The cap of 64 steps ends the loop even if going up stops making progress; the empty path is
    // the normal end.
    while (!lister.Handler().CurrentPath().empty() && climbed.size() < 64) {
        lister.GoParent();
        climbed.push_back(lister.Handler().CurrentPath());
    }
    // At least three steps must be there before the indexes below are used: size() is unsigned, so
    // size() - 2 on a shorter list would wrap around.
    ASSERT_GE(climbed.size(), 3u);
    EXPECT_EQ(climbed[0], tree.Path("a/"));
    EXPECT_EQ(climbed[1], tree.Root());
    EXPECT_EQ(climbed[climbed.size() - 2], "/");
    EXPECT_EQ(climbed.back(), "");
    EXPECT_EQ(lister.Handler().deviceMode, 1);
    // Up from the device list: nowhere.
    lister.ForgetNotes();
    lister.GoParent();
    EXPECT_TRUE(lister.Notes(UM_SETPATHTEXT).empty());
}

TEST_F(DirNavigateTest, AFileTheDesktopCannotOpenIsReported)
{
    tree.Make("odd.xyz", "x");
    lister.Refresh(tree.Root());
    // The replacement opener refuses every file, so the test does not depend on the desktop. The
    // previous one is put back right after Open and before the assertions, because a failing
    // ASSERT leaves the function early.
    const platform::Opener previous = platform::SetOpener([](const std::string&) { return false; });
    lister.Open("odd.xyz");
    platform::SetOpener(previous);
    const auto asked = frame.prompts.Questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, platform::CannotOpenText(tree.Path("odd.xyz")));
}

TEST_F(DirNavigateTest, Links)
{
    tree.Make("real/inside", "");
    tree.Make("doc.txt", "d");
    // The three links differ in kind: an absolute one to a folder, a relative one to a file, and
    // one whose target does not exist.
    ASSERT_EQ(::symlink(tree.Path("real").c_str(), tree.Path("to-real").c_str()), 0);
    ASSERT_EQ(::symlink("doc.txt", tree.Path("to-doc").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", tree.Path("dangling").c_str()), 0);
    lister.Refresh(tree.Root());

    // Refresh has sent its own path text. Dropping the notes here makes the empty check below
    // speak for Open alone.
    lister.ForgetNotes();
    lister.Open("dangling");
    EXPECT_TRUE(lister.Opened().empty());
    EXPECT_TRUE(lister.Notes(UM_SETPATHTEXT).empty());

    lister.Open("to-doc");
    // A link to a file is opened under the link's own path, unlike the link to a folder further
    // down.
    EXPECT_EQ(lister.Opened(), (std::vector<std::string> { tree.Path("to-doc") }));

    // The link's target, not a folder named after the link.
    lister.Open("to-real");
    // The expected path is resolved as well, because the temporary folder may itself lie below a
    // link.
    EXPECT_EQ(lister.Handler().CurrentPath(), *platform::RealPath(tree.Path("real")) + "/");
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "inside" }));
}

TEST_F(DirNavigateTest, BookmarkFoldersInsideTheDeviceList)
{
    tree.Make("work/");
    lister.bookmarks = std::make_unique<BookmarkNode>();
    lister.bookmarks->isFolder = 1;
    BookmarkNode* folder = AddBookmark(*lister.bookmarks, "Projects", 1, 0);
    // The path is stored without its slash so that the last step of the test can show the handler
    // adding it.
    AddBookmark(*folder, "Work", 0, 0, platform::WithoutTrailingSlash(tree.Path("work")));
    BookmarkNode* deep = AddBookmark(*folder, "Deeper", 1, 0);
    AddBookmark(*deep, "Nothing here", 0, 0, "/");
    BookmarkNode* site = AddBookmark(*lister.bookmarks, "Site", 0, 1, "ftp://example/pub");
    site->userName = "me";
    site->port = 2121;

    lister.Refresh("");
    const int deviceRows = lister.list.Table().RowCount();
    // Bookmark rows in the device list have an empty Name, so they are found by Label. Inside a
    // bookmark folder the name is the key and Open takes it directly.
    lister.Open(LabelRow("Projects"));
    // Entering a bookmark folder does not change the path, which stays empty; only
    // BookmarkLevelShown tells how deep the list is.
    EXPECT_EQ(lister.Handler().CurrentPath(), "");
    EXPECT_EQ(lister.Handler().BookmarkLevelShown(), folder);
    EXPECT_EQ(lister.ColumnNames(), (std::vector<std::string> { "Icon", "Name", "ItemId" }));
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "Work", "Deeper" }));
    // All three rows carry the bit 0x4000. Deeper, a folder, differs from Work only in the lowest
    // bit: 0x4003 against 0x4002.
    EXPECT_EQ(lister.Flags(0), 0x4045);
    EXPECT_EQ(lister.Flags(1), 0x4002);
    EXPECT_EQ(lister.Flags(2), 0x4003);

    lister.Open("Deeper");
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "Nothing here" }));
    lister.Open("..");
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "Work", "Deeper" }));

    // Up from a folder right below the root: the whole device list again, at the root.
    lister.Open("..");
    EXPECT_EQ(lister.list.Table().RowCount(), deviceRows);
    // The third column tells the two views apart: it is ItemId inside a bookmark folder and Label
    // in the device list.
    EXPECT_EQ(lister.ColumnNames()[2], "Label");
    EXPECT_EQ(lister.Handler().BookmarkLevelShown(), lister.bookmarks.get());

    // An FTP site goes to the lister, which needs the handler idle to start the site's job.
    lister.ForgetNotes();
    lister.Open(LabelRow("Site"));
    auto sites = lister.Notes(UM_OPENSITE);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].busy, 0);
    ASSERT_EQ(lister.sites.size(), 1u);
    EXPECT_EQ(lister.sites[0]->address, "ftp://example/pub");
    EXPECT_EQ(lister.sites[0]->userName, "me");
    EXPECT_EQ(lister.sites[0]->port, 2121);

    // A folder bookmark is gone to, slash added.
    lister.Open(LabelRow("Projects"));
    lister.Open("Work");
    EXPECT_EQ(lister.Handler().CurrentPath(), tree.Path("work/"));
}

TEST_F(DirNavigateTest, ABookmarkRowOfAReplacedTreeShowsTheDeviceListAnew)
{
    lister.bookmarks = std::make_unique<BookmarkNode>();
    AddBookmark(*lister.bookmarks, "Old", 0, 0, tree.Root());
    lister.Refresh("");
    const int row = LabelRow("Old");
    // The bookmarks were saved and reloaded meanwhile: the row's node is gone.
    lister.bookmarks = std::make_unique<BookmarkNode>();
    // The list is not refreshed after the swap, so `row` still refers to the old tree when it is
    // opened.
    AddBookmark(*lister.bookmarks, "New", 0, 0, tree.Root());
    lister.Open(row);
    // Neither the old bookmark's target nor the new one's is entered; the path stays empty.
    EXPECT_EQ(lister.Handler().CurrentPath(), "");
    EXPECT_GE(LabelRow("New"), 0);
}

TEST_F(DirNavigateTest, TheDeviceListOpensVolumesAndTheNetwork)
{
    lister.Refresh("");
    ASSERT_EQ(lister.Text(0, "Name").back(), '/');
    // The name is kept before Open replaces the rows, to compare it with the path reached.
    const std::string volume = lister.Text(0, "Name");
    lister.Open(0);
    EXPECT_EQ(lister.Handler().CurrentPath(), volume);
    lister.Refresh("");
    lister.Open(LabelRow(DirHandler::kNetworkName));
    EXPECT_EQ(lister.Handler().CurrentPath(), "\\\\");
    EXPECT_EQ(lister.Handler().networkMode, 1);
    // The separator does nothing.
    lister.Refresh("");
    lister.ForgetNotes();
    for (int row = 0; row < lister.list.Table().RowCount(); ++row) {
        if (lister.Flags(row) & RowFlag::Separator)
            lister.Open(row);
    }
    EXPECT_TRUE(lister.Notes(UM_SETPATHTEXT).empty());
}

TEST_F(DirNavigateTest, OpenInOtherSendsThisLocation)
{
    DirLister other;
    lister.Refresh(tree.Root());
    // The cast to Lister* comes before the cast to an integer, so the number holds the address of
    // the Lister base, which can differ from that of the whole object.
    lister.Run(JobCode::OpenInOther, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&other)));
    auto gone = other.Notes(UM_GOTOPATH);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].text, tree.Root());
    EXPECT_EQ(gone[0].wparam, kGotoFromJob);
}

TEST_F(DirNavigateTest, LabelsShowTheVolumeAndItsFreeSpace)
{
    tree.Make("sub/");
    lister.Refresh(tree.Path("sub"));
    // The expected volume is looked up from the tree's root; the folder shown is a plain subfolder
    // of it and so lies on the same volume.
    std::optional<platform::Volume> volume = platform::VolumeOf(tree.Root());
    ASSERT_TRUE(volume);
    const std::string label = lister.LastText(UM_SETLABELS);
    // The label text has two parts split by a bar: the volume's name in front, its free space
    // behind.
    const std::size_t bar = label.find('|');
    // A volume without a label is named by its mount root.
    EXPECT_EQ(label.substr(0, bar), volume->label.empty() ? volume->root : DisplayLabel(volume->label, volume->fsType));
    const std::string free = label.substr(bar + 1);
    // Checked first because size() - 2 below would wrap around on a shorter text.
    ASSERT_GE(free.size(), 2u);
    EXPECT_EQ(free.substr(free.size() - 2), "MB");
    EXPECT_EQ(lister.Handler().compressible, volume->compressible ? 1 : 0);
}

} // namespace
