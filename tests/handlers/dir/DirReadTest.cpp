// The folder handler reading real locations into a real list through the directory cache: every
// view's columns and rows, the change watch of a folder, names that are bytes, bringing a changed
// folder up to date, and folders that cannot be read.
#include "handlers/DirFixture.h"
#include "handlers/HandlerFixtures.h"

#include "core/Trace.h"
#include "core/WatchList.h"
#include "handlers/dir/DirValues.h"
#include "platform/Files.h"
#include "platform/MountTable.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "support/TempTree.h"
#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace moraine;
using namespace moraine::test;

namespace {

// 255 bytes is the longest single name that the common Linux file systems accept.
const std::string kLongName(255, 'n');

// Keeps the order of the definitions, so comparing with a list's column names checks their order
// too.
std::vector<std::string> NamesOf(std::span<const ColumnDef> columns)
{
    std::vector<std::string> names;
    for (const ColumnDef& c : columns)
        names.push_back(c.name);
    return names;
}

// A mount table with two servers' shares mounted on folders of `tree`, and a local disk.
std::vector<platform::MountEntry> NetworkTable(const TempTree& tree)
{
    // The server stands before the colon in an NFS source and after the two slashes in a CIFS one.
    // fileserver has two mounts on purpose, and the ext4 disk belongs to no server. The mount
    // folders are written without a trailing slash, while the handler's paths end in one.
    return {
        { 1, "/", "/", "ext4", "/dev/sda1" },
        { 2, "/", platform::WithoutTrailingSlash(tree.Path("projects")), "nfs4",
            "fileserver:/export/projects" },
        { 3, "/", platform::WithoutTrailingSlash(tree.Path("nas")), "cifs", "//nas/share" },
        { 4, "/", platform::WithoutTrailingSlash(tree.Path("home")), "nfs4", "fileserver:/export/home" },
    };
}

// Fixture for reading real folders. The frame uses the lister's cache, so the lister must stay
// declared ahead of it.
class DirReadTest : public testing::Test {
protected:
    DirReadTest()
        : frame(lister.cache)
    {
        frame.relay.SetListViews({ lister.list.Handle() });
    }

    void SetMtime(const std::string& relative, std::int64_t seconds)
    {
        // Sets both the access and the modification time, to whole seconds, and on a link itself
        // rather than on its target. A failed ASSERT returns only from this helper; the test that
        // called it continues.
        struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    TempTree tree;
    DirLister lister;
    DirFrame frame;
};

TEST_F(DirReadTest, FolderRowsAndColumns)
{
    tree.Make("file.txt", "hello");
    tree.Make("sub/inner", "x");
    tree.Make(".dot", "");
    tree.Make("ro", "");
    // Mode 0444 has no write permission, which is what the R attribute expected below stands on.
    ASSERT_EQ(::chmod(tree.Path("ro").c_str(), 0444), 0);
    // The targets are relative and so resolve inside the tree. The text "missing" is 7 bytes long,
    // the size the dangling row has to show.
    ASSERT_EQ(::symlink("sub", tree.Path("to-sub").c_str()), 0);
    ASSERT_EQ(::symlink("file.txt", tree.Path("to-file").c_str()), 0);
    ASSERT_EQ(::symlink("missing", tree.Path("dangling").c_str()), 0);
    // The date lies in the middle of the year, so the year check below gives 2031 in whatever time
    // zone the test runs.
    SetMtime("file.txt", 1940666400); // 2031-07-01

    // Refresh is given the path without its slash; the current path, the path text and the history
    // entry must all have it.
    const std::string path = platform::WithoutTrailingSlash(tree.Root());
    lister.Refresh(path);
    DirHandler& handler = lister.Handler();

    EXPECT_EQ(lister.ColumnNames(), NamesOf(DirColumns(DirView::Folder)));
    EXPECT_EQ(lister.list.Table().KeyColumn(), "Name");
    EXPECT_EQ(handler.CurrentPath(), tree.Root());
    EXPECT_EQ(lister.LastText(UM_SETPATHTEXT), tree.Root());
    EXPECT_EQ(lister.LastText(UM_ADDHISTORY), tree.Root());
    EXPECT_EQ(handler.GetViewKind(), 2);
    EXPECT_EQ(handler.IsFileSystem(), 1);
    EXPECT_EQ(handler.AcceptsDrop(), 1);
    EXPECT_EQ(handler.IsBrowseList(), 0);
    ASSERT_EQ(lister.Notes(UM_LOADWIDTHS).size(), 1u);
    // The widths are loaded under the same number that GetViewKind answers, 2 for a folder.
    EXPECT_EQ(lister.Notes(UM_LOADWIDTHS)[0].wparam, 2u);

    // Folders first (the parent row leading), then files; hidden entries included.
    EXPECT_EQ(lister.Keys(),
        (std::vector<std::string> {
            "..", "sub", "to-sub", ".dot", "dangling", "file.txt", "ro", "to-file" }));
    struct Expected {
        const char* name;
        std::uint16_t flags;
        const char* ext;
        std::uint64_t size;
        const char* attributes;
    };
    // A link to a folder is sorted and flagged as a folder: 0x21 is the 0x01 of sub plus 0x20,
    // which all three links carry. A dangling link goes among the files. to-file shows the 5 bytes
    // of its target, while dangling shows its own 7.
    const Expected rows[] = {
        { "..", 0x45, "", 0, "" },
        { "sub", 0x01, "", 0, "" },
        { "to-sub", 0x21, "", 0, "" },
        { ".dot", 0x80, "dot", 0, "H" },
        { "dangling", 0x20, "", 7, "" }, // the link's own size: "missing"
        { "file.txt", 0x80, "txt", 5, "" },
        { "ro", 0x80, "", 0, "R" },
        { "to-file", 0x20, "", 5, "" },
    };
    const ItemTable& table = lister.list.Table();
    for (const Expected& e : rows) {
        SCOPED_TRACE(e.name);
        int row = lister.Row(e.name);
        EXPECT_EQ(lister.Flags(row), e.flags);
        EXPECT_EQ(lister.Text(row, "Ext"), e.ext);
        // The pointer is checked before it is read. The parent row does hold a size, namely 0,
        // whereas its modification time is absent altogether.
        ASSERT_NE(table.GetInt64(row, "Size"), nullptr);
        EXPECT_EQ(*table.GetInt64(row, "Size"), e.size);
        EXPECT_EQ(lister.Text(row, "Attributes"), e.attributes);
        // Row 0 is the parent row, as the order checked above shows; it alone keeps the icon index
        // -1.
        EXPECT_EQ(table.GetInt(row, "IconIndex"), row == 0 ? -1 : 1);
        EXPECT_EQ(table.GetInt(row, "Checked"), 0);
        // The icon pass has given every row but the parent row its icon.
        EXPECT_EQ(table.GetValue(row, "Icon") != 0, row != 0);
    }
    const ItemTime* modified = table.GetTime(lister.Row("file.txt"), "Modified");
    ASSERT_NE(modified, nullptr);
    EXPECT_EQ(modified->year, 2031);
    EXPECT_EQ(table.GetTime(0, "Modified"), nullptr);
    // Links do not count towards the total. The sizes shown add up to 5 + 7 + 5 = 17, but only the
    // 5 bytes of file.txt are summed.
    EXPECT_EQ(table.TotalBytes(), 5u);
}

TEST_F(DirReadTest, TheWatchIsOnThePathWithItsSlash)
{
    // This local object is destroyed before the fixture's lister. The handler holds no watch by
    // then, because the last Refresh of the test has set its watchId back to 0.
    ProcessWatchLists watches;
    tree.Make("a", "");
    lister.Refresh(platform::WithoutTrailingSlash(tree.Root()));
    // An id of 0 means that no folder is watched, as the end of the test shows.
    ASSERT_NE(lister.Handler().watchId.load(), 0u);
    EXPECT_EQ(DirWatches()->UseCount(lister.Handler().watchId), 1);

    tree.Make("b", "");
    // The change is reported asynchronously, so the test waits for it, for kDirLimit at most. The
    // ASSERT also keeps front() below from running when no report came.
    ASSERT_TRUE(PumpingWait(frame.folderChanged, kDirLimit));
    EXPECT_EQ(frame.ChangedFolders().front(), tree.Root());

    // The next location releases the folder's watch.
    const WatchId old = lister.Handler().watchId;
    // The id was copied before this call, since the handler's own is reset to 0 and the use count
    // of the released watch could not be asked for afterwards.
    lister.Refresh("");
    EXPECT_EQ(lister.Handler().watchId.load(), 0u);
    EXPECT_EQ(DirWatches()->UseCount(old), 0);
}

TEST_F(DirReadTest, RefreshTraces)
{
    // The capture has to exist before Refresh, whose traces it collects.
    TraceCapture traces;
    tree.Make("a", "");
    lister.Refresh(tree.Root());
    std::vector<std::string> texts = traces.Texts("DirHandler");
    const std::vector<std::string> expected
        = { "DirHandler::Refresh()", "Loading directory", "Completed EndNewCache" };
    auto at = texts.begin();
    // Each search starts at the previous match, so the three texts must come in this order, while
    // other traces may stand between them. Once a text is missing, `at` is the end and the
    // remaining checks fail too.
    for (const std::string& t : expected) {
        at = std::find(at, texts.end(), t);
        EXPECT_NE(at, texts.end()) << t;
    }
}

TEST_F(DirReadTest, NamesAreBytes)
{
    // The literal is split after \xfe because a hex escape takes all hex digits that follow, and
    // the b of "byte" is one.
    const std::vector<std::string> names = { "new\nline",
        "bad\xff\xfe"
        "byte",
        "-leading", kLongName, "Zeta", "alpha" };
    // Each file contains its own name, so its size must equal the length of the name in bytes, 255
    // for the long one.
    for (const std::string& name : names)
        tree.Make(name, name);
    tree.Make("dir\n\xff/inside", "");
    lister.Refresh(tree.Root());

    // Listed exactly, in name order (ASCII case ignored, bytes as they are).
    EXPECT_EQ(lister.Keys(),
        (std::vector<std::string> { "..", "dir\n\xff", "-leading", "alpha",
            "bad\xff\xfe"
            "byte",
            "new\nline", kLongName, "Zeta" }));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        NamePosition found = lister.list.Table().FindByName(name, false);
        EXPECT_TRUE(found.found);
        // The row is looked up by the exact bytes, so a name altered on its way into the list
        // would not be found here.
        EXPECT_EQ(*lister.list.Table().GetInt64(lister.Row(name), "Size"), name.size());
    }

    // Opened and reported with the same bytes.
    lister.Open("new\nline");
    lister.Open(kLongName);
    EXPECT_EQ(lister.Opened(), (std::vector<std::string> { tree.Path("new\nline"), tree.Path(kLongName) }));
    lister.Open("dir\n\xff");
    // The slash is added behind a name that contains a newline and a byte that is not valid UTF-8,
    // and both come back unchanged.
    EXPECT_EQ(lister.LastText(UM_SETPATHTEXT), tree.Path("dir\n\xff/"));
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "inside" }));
}

TEST_F(DirReadTest, AFolderThatCannotBeReadGoesBackSilently)
{
    // Root may enter a folder whatever its mode, so the case without permission needs an ordinary
    // user.
    MORAINE_AS_UNPRIVILEGED_USER();
    tree.Make("file", "x");
    tree.Make("locked/inside", "x");
    // The file inside is made first; with mode 0 an ordinary user could no longer create it.
    ASSERT_EQ(::chmod(tree.Path("locked").c_str(), 0), 0);
    lister.Refresh(tree.Root());
    // The rows of the last readable folder. Every failing case below must leave exactly these in
    // the list.
    const std::vector<std::string> shown = lister.Keys();

    struct Case {
        const char* row;
        std::string path;
    };
    const Case cases[] = {
        { "missing folder", tree.Path("nothing") },
        { "a file given as folder", tree.Path("file") },
        { "no permission", tree.Path("locked") },
        { "below a server", "\\\\fileserver\\share" },
        { "an unknown server", "\\\\nobody" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Cleared on each pass, so the single UM_GOBACK counted below belongs to this case alone.
        lister.ForgetNotes();
        lister.Refresh(c.path);
        const std::vector<ListerNote> back = lister.Notes(UM_GOBACK);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].busy, 0); // reset before the lister is asked to go back
        // A location that could not be read must not enter the history, and no message box is
        // shown for it.
        EXPECT_TRUE(lister.Notes(UM_ADDHISTORY).empty());
        EXPECT_TRUE(frame.prompts.Questions().empty());
        EXPECT_EQ(lister.Keys(), shown); // the list was left alone
        EXPECT_FALSE(lister.list.IsLoading());
    }
}

TEST_F(DirReadTest, UpdateDirKeepsExactlyTheEntriesThatAreThere)
{
    // Every file starts with one byte, so the 10 bytes of "longer now" can only come from reading
    // the folder again.
    for (const char* name : { "keep", "gone-1", "gone-2", "changed" })
        tree.Make(name, "x");
    tree.Make("folder/", "");
    lister.Refresh(tree.Root());
    // The index of the cache slot that belongs to the list; the update job takes it as its
    // parameter.
    const int slot = lister.list.SlotIndex();
    ASSERT_GE(slot, 0);

    // The folder is changed behind the list's back: two files go, one is added and one grows,
    // while "keep" and "folder" stay as they are.
    ASSERT_EQ(::unlink(tree.Path("gone-1").c_str()), 0);
    ASSERT_EQ(::unlink(tree.Path("gone-2").c_str()), 0);
    tree.Make("new", "new!");
    tree.Make("changed", "longer now");
    // The count stands for the listers that still have to re-read the folder. With 2, this run
    // takes off its own share and leaves 1 for the other.
    lister.cache.Slot(slot)->DirtyCount = 2;
    lister.Run(JobCode::UpdateDir, slot);

    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "folder", "changed", "keep", "new" }));
    const ItemTable& table = lister.list.Table();
    EXPECT_EQ(*table.GetInt64(lister.Row("changed"), "Size"), 10u);
    EXPECT_EQ(*table.GetInt64(lister.Row("new"), "Size"), 4u);
    // Kept, changed and added rows alike must end with Checked at 0.
    for (int row = 0; row < table.RowCount(); ++row)
        EXPECT_EQ(table.GetInt(row, "Checked"), 0) << row;
    EXPECT_EQ(lister.cache.Slot(slot)->DirtyCount, 1);
    {
        SlotLockRef lock;
        // The slot's table is reached through a held lock, and LockSlot answers 1 when it got it.
        // The lock has to be given back before the next job uses the slot.
        ASSERT_EQ(lister.cache.LockSlot(slot, lock), 1);
        // The slot was brought up to date along with the list: the parent row, folder, changed,
        // keep and new make 5.
        EXPECT_EQ(lister.cache.SlotTable(slot, lock)->RowCount(), 5);
        lister.cache.UnlockSlot(lock);
    }
    EXPECT_FALSE(lister.list.IsLoading());

    // Once no lister still has to re-read it, nothing is read.
    lister.cache.Slot(slot)->DirtyCount = 0;
    // This file really exists, so a re-read would give 6 rows. With the count at 0 the job leaves
    // the list at 5.
    tree.Make("unseen", "");
    lister.Run(JobCode::UpdateDir, slot);
    EXPECT_EQ(lister.list.Table().RowCount(), 5);
}

TEST_F(DirReadTest, UpdateDirFromCacheTakesTheSlotsRows)
{
    for (const char* name : { "a", "b", "c" })
        tree.Make(name, "");
    lister.Refresh(tree.Root());
    const int slot = lister.list.SlotIndex();
    {
        // Another lister has brought the slot up to date already: "b" is gone there.
        SlotLockRef lock;
        ASSERT_EQ(lister.cache.LockSlot(slot, lock), 1);
        // The list's rows are saved to the slot first, then "b" is removed from the slot only. The
        // file is still on disk and its row still in the list, so its absence afterwards proves
        // that the rows came from the slot and not from the folder.
        lister.cache.SaveToSlot(slot, lister.list.Table(), lock);
        lister.cache.SlotTable(slot, lock)->RemoveRowByName("b");
        lister.cache.UnlockSlot(lock);
    }
    // One lister is left to update, this one; its run brings the count to 0.
    lister.cache.Slot(slot)->DirtyCount = 1;
    lister.Run(JobCode::UpdateDirFromCache, slot);
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "a", "c" }));
    EXPECT_EQ(lister.cache.Slot(slot)->DirtyCount, 0);
    EXPECT_FALSE(lister.list.IsLoading());

    // Not dirty: nothing changes, and the slot is left unlocked.
    lister.Run(JobCode::UpdateDirFromCache, slot);
    SlotLockRef lock;
    EXPECT_EQ(lister.cache.LockSlot(slot, lock), 1);
    lister.cache.UnlockSlot(lock);
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "a", "c" }));
}

TEST_F(DirReadTest, UpdateDirOfAFolderThatWentAwayShowsTheDeviceList)
{
    tree.Make("doomed/a", "");
    lister.Refresh(tree.Path("doomed"));
    const int slot = lister.list.SlotIndex();
    // The file has to go first, because rmdir removes only an empty folder.
    ASSERT_EQ(::unlink(tree.Path("doomed/a").c_str()), 0);
    ASSERT_EQ(::rmdir(tree.Path("doomed").c_str()), 0);
    // The count must be above 0, or the job would not read the folder and would never notice that
    // it is gone.
    lister.cache.Slot(slot)->DirtyCount = 1;
    lister.Run(JobCode::UpdateDir, slot);
    // The count goes down although the folder could not be read, so the slot does not stay dirty
    // for a folder that no longer exists.
    EXPECT_EQ(lister.cache.Slot(slot)->DirtyCount, 0);
    EXPECT_EQ(lister.Handler().CurrentPath(), "");
    EXPECT_EQ(lister.Handler().deviceMode, 1);
}

TEST_F(DirReadTest, DeviceListRows)
{
    lister.bookmarks = std::make_unique<BookmarkNode>();
    lister.bookmarks->isFolder = 1;
    // Each node is moved into the bookmark tree, which owns it from then on. Order matters: the
    // rows are expected in the order of these calls.
    auto add = [&](const char* name, int folder, int ftp) {
        auto node = std::make_unique<BookmarkNode>();
        node->name = name;
        node->isFolder = folder;
        node->isFTP = ftp;
        lister.bookmarks->AppendChild(std::move(node));
    };
    add("Work", 1, 0);
    add("Site", 0, 1);
    // The same label as the built-in Home row at the top, so that the two are told apart by
    // position and flags.
    add("Home", 0, 0);
    lister.Refresh("");

    DirHandler& handler = lister.Handler();
    EXPECT_EQ(lister.ColumnNames(), NamesOf(DirColumns(DirView::DeviceList)));
    EXPECT_EQ(handler.GetViewKind(), 1);
    EXPECT_EQ(handler.IsBrowseList(), 1);
    EXPECT_EQ(handler.IsFileSystem(), 0);
    EXPECT_EQ(handler.deviceMode, 1);
    EXPECT_EQ(handler.BookmarkLevelShown(), lister.bookmarks.get());
    // Clicking a column must not sort this list, whose order has a meaning: home, volumes,
    // network, separator, bookmarks.
    EXPECT_FALSE(lister.list.SortsOnClick());
    // Nothing follows the bar, as the device list has no free space of its own to show.
    EXPECT_EQ(lister.LastText(UM_SETLABELS), std::string(DirHandler::kComputerName) + "|");

    std::vector<platform::Volume> volumes = platform::ListVolumes();
    // The volumes are sorted by root here, so the check does not rely on the order in which the
    // system reports them.
    std::sort(volumes.begin(), volumes.end(), [](const auto& a, const auto& b) { return a.root < b.root; });
    const ItemTable& table = lister.list.Table();
    // The 6 further rows are Home, the network, the separator and the three bookmarks; with 2
    // volumes that makes 8.
    ASSERT_EQ(table.RowCount(), static_cast<int>(volumes.size()) + 6);
    // Home first, opened like a volume, never selected.
    EXPECT_EQ(lister.Text(0, "Name"), platform::WithTrailingSlash(platform::HomeFolder()));
    EXPECT_EQ(lister.Text(0, "Label"), "Home");
    EXPECT_EQ(lister.Flags(0), RowFlag::Folder | RowFlag::Parent);
    EXPECT_NE(lister.Text(0, "Free MB").find('.'), std::string::npos);
    int row = 1;
    for (const platform::Volume& v : volumes) {
        SCOPED_TRACE(v.root);
        // Sorted as the table sorts names; here every root is plain enough for byte order.
        EXPECT_EQ(lister.Text(row, "Name"), v.root);
        EXPECT_EQ(lister.Text(row, "Label"), v.label);
        EXPECT_EQ(lister.Flags(row), RowFlag::Folder);
        // A removable volume leaves the free space empty; the others must show a number with a
        // decimal point.
        const std::string free = lister.Text(row, "Free MB");
        if (v.removable)
            EXPECT_EQ(free, "");
        else
            EXPECT_NE(free.find('.'), std::string::npos) << free;
        ++row;
    }
    // After the loop `row` is just behind the last volume. With 2 volumes that is row 3 for the
    // network, then 4 for the separator and 5 to 7 for the bookmarks.
    EXPECT_EQ(lister.Flags(row), 0x3);
    EXPECT_EQ(lister.Text(row, "Name"), "");
    EXPECT_EQ(lister.Text(row, "Label"), DirHandler::kNetworkName);
    EXPECT_EQ(lister.Flags(++row), 0xA);
    // The FTP site has the bit 0x8000 on top of the 0x4002 of a plain bookmark, and the bookmark
    // folder adds the lowest bit instead.
    for (auto [label, flags] : { std::pair { "Work", 0x4003 }, { "Site", 0xC002 }, { "Home", 0x4002 } }) {
        ++row;
        EXPECT_EQ(lister.Text(row, "Label"), label);
        EXPECT_EQ(lister.Text(row, "Name"), "");
        EXPECT_EQ(lister.Flags(row), flags);
    }
    // The Home row opens the home folder.
    lister.Run(JobCode::OpenItem, 0);
    // The slash is added to both sides of the comparison by the same rule, whether or not the home
    // folder is reported with one.
    EXPECT_EQ(handler.CurrentPath(), platform::WithTrailingSlash(platform::HomeFolder()));
}

TEST_F(DirReadTest, NetworkAndShares)
{
    // The mount folders must really exist, since entering a share reads its folder from disk.
    for (const char* folder : { "projects/src/", "nas/", "home/" })
        tree.Make(folder);
    // Set before the first Refresh, so the network views are built from this table and not from
    // the machine's own mounts. It is a function, called when the table is needed, and it refers
    // to the fixture's tree.
    lister.Handler().SetMountTable([this] { return NetworkTable(tree); });
    DirHandler& handler = lister.Handler();

    lister.Refresh("\\\\");
    EXPECT_EQ(lister.ColumnNames(), NamesOf(DirColumns(DirView::Network)));
    // fileserver appears once although two of its shares are mounted, and the local ext4 disk adds
    // no server.
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "fileserver", "nas" }));
    EXPECT_EQ(lister.Flags(1), 0x3);
    EXPECT_EQ(handler.GetViewKind(), 5);
    EXPECT_EQ(handler.IsBrowseList(), 1);
    EXPECT_TRUE(lister.list.IsSingleSelect());
    EXPECT_EQ(lister.LastText(UM_SETLABELS), std::string(DirHandler::kNetworkName) + "|");

    lister.Open("fileserver");
    EXPECT_EQ(handler.CurrentPath(), "\\\\fileserver");
    EXPECT_EQ(lister.ColumnNames(), NamesOf(DirColumns(DirView::Shares)));
    // Shares are keyed by mount folder, slash included, and sorted by it: home comes before
    // projects although the table names projects first.
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", tree.Path("home/"), tree.Path("projects/") }));
    // The comment is made from the exported path and the file system type:
    // fileserver:/export/projects with nfs4 gives "/export/projects (nfs4)".
    EXPECT_EQ(lister.Text(lister.Row(tree.Path("projects/")), "Comment"), "/export/projects (nfs4)");
    EXPECT_EQ(handler.GetViewKind(), 3);
    EXPECT_EQ(handler.sharesMode, 1);
    // The network view has sent such a note before, so the last one is the one that belongs to the
    // shares.
    EXPECT_EQ(lister.Notes(UM_LOADWIDTHS).back().wparam, 3u);

    // A share is entered at its mount folder; up from there is the server again.
    lister.Open(tree.Path("projects/"));
    EXPECT_EQ(handler.CurrentPath(), tree.Path("projects/"));
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "src" }));
    lister.Open("src");
    lister.GoParent();
    EXPECT_EQ(handler.CurrentPath(), tree.Path("projects/"));
    lister.Open("..");
    EXPECT_EQ(handler.CurrentPath(), "\\\\fileserver");
    lister.GoParent();
    EXPECT_EQ(handler.CurrentPath(), "\\\\");
    lister.GoParent();
    EXPECT_EQ(handler.CurrentPath(), "");
    EXPECT_EQ(handler.deviceMode, 1);
}

TEST_F(DirReadTest, Container)
{
    tree.Make("found/report.txt", "12345");
    tree.Make("a.dir/plain", "");
    DirHandler& handler = lister.Handler();
    // Written with a capital on purpose; the container is recognised in any letter case.
    lister.Refresh("Container:");
    EXPECT_EQ(lister.ColumnNames(), NamesOf(DirColumns(DirView::Container)));
    // Entries come from many folders, so the full path has to be the key; a bare name could occur
    // twice.
    EXPECT_EQ(lister.list.Table().KeyColumn(), "Path");
    // The container starts out with nothing but the parent row.
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { ".." }));
    EXPECT_EQ(lister.Flags(0), 0x45);
    EXPECT_EQ(handler.GetViewKind(), 4);
    EXPECT_EQ(handler.GetReceiveKind(), 1);
    EXPECT_EQ(handler.IsFileSystem(), 0);
    EXPECT_EQ(lister.Notes(UM_LOADWIDTHS).back().wparam, 4u);
    EXPECT_EQ(lister.LastText(UM_SETLABELS), "Container|");
    EXPECT_FALSE(lister.Notes(UM_RECOUNT).empty()) << "the status line counts the container's rows";
    EXPECT_EQ(handler.ShowsCounts(), 1);

    // AddReference answers 1 when the row was added. The third path does not exist, so the answer
    // is 0 and no row appears for it below.
    EXPECT_EQ(handler.AddReference(tree.Path("found/report.txt"), 5), 1);
    EXPECT_EQ(handler.AddReference(tree.Path("a.dir/plain"), 0), 1);
    EXPECT_EQ(handler.AddReference(tree.Path("found/missing"), 0), 0);
    EXPECT_EQ(lister.Keys(),
        (std::vector<std::string> { "..", tree.Path("a.dir/plain"), tree.Path("found/report.txt") }));
    const int report = lister.Row(tree.Path("found/report.txt"));
    // The extension is taken from the last part of the path alone: the dot in a.dir must not give
    // "plain" one.
    EXPECT_EQ(lister.Text(report, "Ext"), "txt");
    EXPECT_EQ(lister.Text(lister.Row(tree.Path("a.dir/plain")), "Ext"), "");
    EXPECT_EQ(*lister.list.Table().GetInt64(report, "Size"), 5u);
    // A row added one by one gets its icon at once but keeps the index -1, unlike the rows of a
    // folder that has been read.
    EXPECT_EQ(lister.list.Table().GetInt(report, "IconIndex"), -1);
    EXPECT_NE(lister.list.Table().GetValue(report, "Icon"), 0u);

    lister.Open(report);
    EXPECT_EQ(lister.Opened(), (std::vector<std::string> { tree.Path("found/report.txt") }));
    lister.ForgetNotes();
    // The container has no folder above it, so going up asks the lister to go back, once and with
    // the handler idle again.
    lister.GoParent();
    ASSERT_EQ(lister.Notes(UM_GOBACK).size(), 1u);
    EXPECT_EQ(lister.Notes(UM_GOBACK)[0].busy, 0);
}

} // namespace

// Only a folder of this system, named by an absolute path, receives copies, moves and drops: a
// server's share list is taken by the folder handler but is no such place.
TEST_F(DirReadTest, OnlyAbsoluteFoldersAreTargets)
{
    struct Case {
        std::string path;
        int target;
    };
    DirHandler& handler = lister.Handler();
    // Only the path is set and nothing is read, so the server need not exist. The handler takes
    // all four locations, but the tree's root alone may receive files.
    for (const Case& c : { Case { tree.Root(), 1 }, Case { "\\\\fileserver\\", 0 }, Case { "\\\\", 0 },
             Case { "", 0 } }) {
        ASSERT_EQ(handler.CanHandle(c.path), 1) << c.path;
        handler.SetPath(c.path);
        EXPECT_EQ(handler.IsFileSystem(), c.target) << c.path;
        EXPECT_EQ(handler.AcceptsDrop(), c.target) << c.path;
        // IsFolderTarget must agree with the handler's own two answers for the same path.
        EXPECT_EQ(IsFolderTarget(&handler, c.path), c.target == 1) << c.path;
    }
}
