// Showing folders through the directory cache: slots reused in least-recently-used order, shared
// by two listers, the view restored per the settings, forced re-reads and uncached locations.
#include "handlers/CacheFixture.h"

#include "handlers/cache/CacheHandler.h"
#include "support/TempTree.h"

using namespace moraine;
using namespace moraine::test;

namespace {

// Holds what the listers need to draw and read; cache and listers are local to each test, which
// picks its own slot count, and so they go before these members do.
struct CacheNavigation : testing::Test {
    TempTree tree;
    platform::IconProvider imageList;
    IconCache icons;

    void SetUp() override
    {
        // Eight files in each folder, and "one/" gets a subfolder besides: 9 rows against 8 tell
        // which folder a list shows.
        for (const char* folder : { "one/", "two/", "three/" })
            for (const char* file :
                { "a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt", "h.txt" })
                tree.Make(std::string(folder) + file, "x");
        tree.Make("one/sub/");
    }
    std::string Folder(const char* name) const { return tree.Path(name); }
};

} // namespace

// Navigate answers 0 when the folder was read and 1 when it came from the cache. With two slots,
// "three/" takes the slot of "one/", the one used longest ago; going back to "one/" then takes
// that of "two/", so "three/" is still there.
TEST_F(CacheNavigation, WithTwoSlotsTheThirdFolderTakesTheFirstFoldersSlot)
{
    DirCache cache(2);
    TestLister lister(cache, imageList, icons);
    EXPECT_EQ(lister.Navigate(Folder("one/")), 0);
    const int first = lister.list.SlotIndex();
    EXPECT_EQ(lister.Navigate(Folder("two/")), 0);
    EXPECT_EQ(lister.Navigate(Folder("three/")), 0);
    EXPECT_EQ(lister.list.SlotIndex(), first);
    EXPECT_EQ(lister.Navigate(Folder("one/")), 0) << "read again";
    EXPECT_EQ(lister.list.Table().RowCount(), 9);
    EXPECT_EQ(lister.Navigate(Folder("three/")), 1) << "still cached";
    EXPECT_EQ(lister.list.Table().RowCount(), 8);
}

TEST_F(CacheNavigation, TwoListersOnOneFolderHoldOneSlot)
{
    DirCache cache(2);
    TestLister left(cache, imageList, icons), right(cache, imageList, icons);
    left.Navigate(Folder("one/"));
    EXPECT_EQ(right.Navigate(Folder("one/")), 1);
    const int shared = left.list.SlotIndex();
    EXPECT_EQ(right.list.SlotIndex(), shared);
    // One reference for each lister on the slot; the count must fall to 1 when the right lister
    // leaves.
    EXPECT_EQ(cache.Slot(shared)->RefCount, 2);
    EXPECT_EQ(Names(right.list.Table()), Names(left.list.Table()));

    // One of the two slots is held by the left lister, so "three/" has to take the slot of "two/"
    // although "one/" was visited earlier.
    right.Navigate(Folder("two/"));
    right.Navigate(Folder("three/"));
    EXPECT_EQ(cache.Slot(shared)->Key(), Folder("one/")) << "not recycled while the left lister stays";
    EXPECT_EQ(cache.Slot(shared)->RefCount, 1);
    EXPECT_EQ(right.Navigate(Folder("one/")), 1);
}

// Tries the four combinations of the two settings, since selection and scroll position must be
// restored independently of each other.
TEST_F(CacheNavigation, GoingBackRestoresSelectionAndScrollPerTheSettings)
{
    struct Case {
        bool rememberSelection;
        bool rememberOffsets;
    } cases[] = { { true, true }, { true, false }, { false, true }, { false, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "selection " << c.rememberSelection << ", offsets " << c.rememberOffsets);
        // A new cache for each case, so that no view saved under other settings can be restored.
        DirCache cache(4);
        TestLister lister(cache, imageList, icons);
        ListLayoutSettings layout;
        layout.CacheRememberSel = c.rememberSelection;
        layout.CacheRememberOffsets = c.rememberOffsets;
        lister.list.SetLayoutSettings(layout);
        // Three rows high and 40 wide, small enough that the nine rows can scroll to row 4 and
        // sideways to 15.
        lister.list.SetViewport(3, 40);

        lister.Navigate(Folder("one/"));
        lister.list.SetRowSelected(2, true);
        lister.list.SetRowSelected(3, true);
        lister.list.ScrollToRow(4);
        lister.list.ScrollToOffset(15);
        lister.Navigate(Folder("two/"));
        // A folder shown for the first time starts at the top, whatever the previous one was
        // scrolled to.
        EXPECT_EQ(lister.list.FirstVisibleRow(), 0);
        ASSERT_EQ(lister.Navigate(Folder("one/")), 1);

        const ItemTable& table = lister.list.Table();
        EXPECT_EQ(table.SelectedCount(), c.rememberSelection ? 2 : 0);
        EXPECT_EQ(table.IsSelected(2), c.rememberSelection);
        EXPECT_EQ(lister.list.FirstVisibleRow(), c.rememberOffsets ? 4 : 0);
        EXPECT_EQ(lister.list.HorizontalOffset(), c.rememberOffsets ? 15 : 0);
        EXPECT_FALSE(lister.list.IsLoading());
    }
}

// The cached copy is served even though the folder has changed on disk; passing true as second
// argument reads it again.
TEST_F(CacheNavigation, AForcedVisitReadsTheFolderAgain)
{
    DirCache cache(4);
    TestLister lister(cache, imageList, icons);
    lister.Navigate(Folder("one/"));
    lister.Navigate(Folder("two/"));
    tree.Make("one/new.txt", "x");
    EXPECT_EQ(lister.Navigate(Folder("one/")), 1);
    EXPECT_EQ(lister.list.Table().DisplayIndexOf("new.txt"), -1) << "the cached copy";
    EXPECT_EQ(lister.Navigate(Folder("one/"), true), 0);
    EXPECT_GE(lister.list.Table().DisplayIndexOf("new.txt"), 0);
}

// The empty path shows the device list, which takes no slot. The slot of "one/" drops to no
// references but can still be found, so going back is a hit with its selection kept under the
// default settings.
TEST_F(CacheNavigation, TheDeviceListIsNotCachedAndLeavingAFolderKeepsIt)
{
    DirCache cache(4);
    TestLister lister(cache, imageList, icons);
    lister.Navigate(Folder("one/"));
    lister.list.SetRowSelected(0, true);
    EXPECT_TRUE(lister.list.HoldsSlot());
    EXPECT_EQ(lister.Navigate(""), 0);
    EXPECT_TRUE(lister.list.IsUncached());
    EXPECT_FALSE(lister.list.HoldsSlot());
    EXPECT_EQ(lister.list.LocationPath(), "");
    EXPECT_EQ(cache.Slot(cache.FindSlot(Folder("one/")).index)->RefCount, 0);
    EXPECT_EQ(lister.Navigate(Folder("one/")), 1);
    EXPECT_TRUE(lister.list.Table().IsSelected(0));
}

TEST(CacheView, CachedPathsAreTheOccupiedSlotsMostRecentFirst)
{
    DirCache cache(4);
    EXPECT_TRUE(CacheHandler::CachedPaths(cache).empty()); // nothing shown yet
    // Each visit gives back its lock and then its reference, as no lister stays there. The second
    // "/a/" renews that slot, so the order becomes a, c, b, and removing "/b/" leaves a, c.
    for (const char* path : { "/a/", "/b/", "/c/", "/a/" }) {
        int slot = -1;
        SlotLockRef lock;
        cache.Acquire(path, slot, lock);
        cache.UnlockSlot(lock);
        cache.Release(slot);
    }
    // An emptied slot goes to the most recent end, and is no row.
    cache.RemoveSlot("/b/");
    EXPECT_EQ(CacheHandler::CachedPaths(cache), (std::vector<std::string> { "/a/", "/c/" }));
}
