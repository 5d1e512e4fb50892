// The directory cache: slot reuse in least-recently-used order, shared slots, exact keys, the
// slot locks and their handles, emptying a slot.
#include "core/CacheRelay.h"
#include "core/DirCache.h"
#include "core/WatchList.h"
#include "core/Report.h"
#include "platform/Thread.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moraine;
using namespace std::chrono_literals;

namespace {

// One lister's part in the cache: its slot index and its slot-lock handle.
struct Holder {
    int slot = -1;
    SlotLockRef lock;

    int Show(DirCache& cache, const std::string& path)
    {
        if (slot >= 0)
            cache.Release(slot);
        int result = cache.Acquire(path, slot, lock);
        cache.UnlockSlot(lock);
        return result;
    }
};

std::vector<int> ChainFromOldest(DirCache& cache)
{
    CacheLockHandle hold;
    cache.LockCache(hold);
    std::vector<int> order;
    CacheSlot* slot = cache.Oldest();
    for (int i = 0; i < cache.SlotCount(); ++i, slot = slot->Next)
        order.push_back(slot->Index);
    cache.UnlockCache(hold);
    return order;
}

void FillOneRow(ItemTable& table, const char* name)
{
    table.DefineColumns({ { "Name", ColumnKind::Text, 20, 0 } });
    table.AddRow(0, -1, { { "Name", name } });
}

} // namespace

TEST(DirCache, SlotCountIsTheLowSixteenBitsWithinTwoAnd256)
{
    struct Case {
        unsigned cacheSize;
        int slots;
    } cases[] = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 10, 10 }, { 256, 256 }, { 300, 256 }, { 0x10005, 5 } };
    for (const Case& c : cases)
        EXPECT_EQ(DirCache(c.cacheSize).SlotCount(), c.slots) << c.cacheSize;
}

TEST(DirCache, ThreeFoldersInTwoSlotsReuseTheFirstSlotForTheThird)
{
    DirCache cache(2);
    Holder lister;
    EXPECT_EQ(lister.Show(cache, "/a/"), 0);
    const int first = lister.slot;
    EXPECT_EQ(lister.Show(cache, "/b/"), 0);
    EXPECT_EQ(lister.Show(cache, "/c/"), 0);
    EXPECT_EQ(lister.slot, first);
    EXPECT_EQ(cache.Slot(first)->Key(), "/c/");
    EXPECT_FALSE(cache.FindSlot("/a/").found);
    // Going back to the first folder finds it gone and takes the older slot, the second's.
    EXPECT_EQ(lister.Show(cache, "/a/"), 0);
    EXPECT_EQ(lister.Show(cache, "/c/"), 1);
}

TEST(DirCache, AHeldSlotIsNotRecycled)
{
    DirCache cache(2);
    Holder left, right;
    left.Show(cache, "/shared/");
    EXPECT_EQ(right.Show(cache, "/shared/"), 1);
    EXPECT_EQ(left.slot, right.slot);
    EXPECT_EQ(cache.Slot(left.slot)->RefCount, 2);

    // The right lister wanders through other folders; the shared slot stays.
    for (const char* path : { "/x/", "/y/", "/z/" })
        right.Show(cache, path);
    EXPECT_EQ(cache.Slot(left.slot)->Key(), "/shared/");
    EXPECT_EQ(cache.Slot(left.slot)->RefCount, 1);
    EXPECT_NE(right.slot, left.slot);
}

TEST(DirCache, WhenEverySlotIsHeldTheOldestIsTaken)
{
    DirCache cache(2);
    Holder a, b, c;
    a.Show(cache, "/a/");
    b.Show(cache, "/b/");
    c.Show(cache, "/c/");
    EXPECT_EQ(c.slot, a.slot);
    EXPECT_EQ(cache.Slot(c.slot)->RefCount, 2);
}

TEST(DirCache, ChainMovesTheUsedSlotToTheNewestEnd)
{
    DirCache cache(4);
    EXPECT_EQ(ChainFromOldest(cache), (std::vector<int> { 0, 1, 2, 3 }));
    Holder h;
    h.Show(cache, "/0/"); // the oldest: the mark moves on
    EXPECT_EQ(ChainFromOldest(cache), (std::vector<int> { 1, 2, 3, 0 }));
    h.Show(cache, "/1/");
    h.Show(cache, "/2/");
    EXPECT_EQ(ChainFromOldest(cache), (std::vector<int> { 3, 0, 1, 2 }));
    h.Show(cache, "/0/"); // in the middle: unlinked and put at the newest end
    EXPECT_EQ(ChainFromOldest(cache), (std::vector<int> { 3, 1, 2, 0 }));
    h.Show(cache, "/0/"); // already the newest
    EXPECT_EQ(ChainFromOldest(cache), (std::vector<int> { 3, 1, 2, 0 }));
}

TEST(DirCache, KeysAreWholePathsComparedExactly)
{
    DirCache cache(4);
    Holder h;
    const std::string deep = "/" + std::string(300, 'd') + "/";
    h.Show(cache, "/Photos/");
    h.Show(cache, "/photos/");
    h.Show(cache, deep);
    EXPECT_NE(cache.FindSlot("/Photos/").index, cache.FindSlot("/photos/").index);
    EXPECT_EQ(cache.Slot(cache.FindSlot(deep).index)->Key(), deep);
    EXPECT_FALSE(cache.FindSlot(deep.substr(0, 259)).found);
    EXPECT_FALSE(cache.FindSlot("0").found) << "the empty-slot mark is never a key";
}

TEST(DirCache, AcquireClearsThePreviousSlotsDirtyCount)
{
    DirCache cache(3);
    Holder h;
    h.Show(cache, "/a/");
    const int a = h.slot;
    cache.Slot(a)->DirtyCount = 2;
    h.Show(cache, "/b/");
    EXPECT_EQ(cache.Slot(a)->DirtyCount, 0);
}

TEST(DirCache, TablesMoveOnlyThroughAHandleThatHoldsTheSlot)
{
    DirCache cache(2);
    ItemTable mine;
    FillOneRow(mine, "kept");

    int slot = -1;
    SlotLockRef lock;
    cache.Acquire("/a/", slot, lock);
    SlotLockRef none;
    cache.SaveToSlot(slot, mine, none);
    EXPECT_EQ(cache.Slot(slot)->Table.RowCount(), 0);
    EXPECT_EQ(cache.SlotTable(slot, none), nullptr);
    EXPECT_EQ(cache.SlotTable(1 - slot, lock), nullptr) << "a handle of another slot";

    cache.SaveToSlot(slot, mine, lock);
    ItemTable back;
    cache.LoadFromSlot(slot, back, lock);
    EXPECT_STREQ(back.GetText(0, "Name"), "kept");
    EXPECT_EQ(cache.LockSlot(slot, lock), 1) << "already held";
    EXPECT_EQ(cache.LockSlot(1 - slot, lock), 0) << "a handle locks one slot";
    cache.UnlockSlot(lock);
    EXPECT_EQ(lock, nullptr);
    cache.LoadFromSlot(slot, back, lock);
    EXPECT_EQ(back.RowCount(), 1);
}

TEST(DirCache, ASecondThreadWaitsForTheSlotUntilItIsUnlocked)
{
    DirCache cache(2);
    int slot = -1;
    SlotLockRef lock;
    cache.Acquire("/a/", slot, lock);

    Event started, locked;
    Thread other;
    other.Start([&] {
        SlotLockRef theirs;
        started.Set();
        cache.LockSlot(slot, theirs);
        locked.Set();
        cache.UnlockSlot(theirs);
    });
    ASSERT_TRUE(started.Wait(10s));
    EXPECT_FALSE(locked.Wait(50ms));
    cache.UnlockSlot(lock);
    EXPECT_TRUE(locked.Wait(10s));
}

TEST(DirCache, UnlockingFromAnotherThreadIsReportedAndClearsTheHandle)
{
    test::ScriptedPrompts prompts;
    SetFallbackPrompts(&prompts);
    DirCache cache(2);
    int slot = -1;
    SlotLockRef lock;
    cache.Acquire("/a/", slot, lock);
    Thread other;
    other.Start([&] { cache.UnlockSlot(lock); });
    other.Join();
    SetFallbackPrompts(nullptr);
    EXPECT_EQ(lock, nullptr);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, "delete exception");
    EXPECT_EQ(prompts.Questions()[0].style, 0u);
    // The lock still belongs to this thread, which can go on with the slot.
    SlotLockRef again;
    EXPECT_EQ(cache.LockSlot(slot, again), 1);
    cache.UnlockSlot(again);
    cache.Slot(slot)->SlotLock.unlock();
}

TEST(DirCache, RemoveSlotEmptiesTheSlotAndKeepsItsCounts)
{
    DirCache cache(3);
    Holder h;
    h.Show(cache, "/gone/");
    const int gone = h.slot;
    {
        SlotLockRef lock;
        cache.LockSlot(gone, lock);
        ItemTable rows;
        FillOneRow(rows, "x");
        cache.SaveToSlot(gone, rows, lock);
        cache.UnlockSlot(lock);
    }
    h.Show(cache, "/other/"); // now another slot is the newest
    EXPECT_EQ(cache.RemoveSlot("/nothing/"), 0);
    EXPECT_EQ(cache.RemoveSlot("/gone/"), 1);
    CacheSlot* slot = cache.Slot(gone);
    EXPECT_EQ(slot->Key(), "0");
    EXPECT_EQ(slot->Table.RowCount(), 0);
    EXPECT_FALSE(cache.FindSlot("/gone/").found);
    EXPECT_EQ(ChainFromOldest(cache).back(), gone);
}

// A change on disk for a cached folder that nobody shows drops the copy, but a lister that takes
// the slot while the change is being handled keeps it: the decision is made under the locks.
TEST(DirCache, AChangeOnDiskSparesASlotAListerTakesMeanwhile)
{
    DirCache cache(4);
    CacheRelay relay(cache);
    int slot = -1;
    SlotLockRef handle;
    cache.Acquire("/srv/a/", slot, handle);
    cache.UnlockSlot(handle);
    cache.Release(slot); // cached, shown by nobody

    Event waiting;
    cache.SetCacheLockWaitNotice(&waiting);
    CacheLockHandle held;
    cache.LockCache(held);
    Thread watcher;
    watcher.Start([&] { relay.FolderChanged("/srv/a/", false); }, "watch");
    ASSERT_TRUE(waiting.Wait(std::chrono::seconds(10)));
    int listerSlot = -1;
    EXPECT_EQ(cache.Acquire("/srv/a/", listerSlot, handle), 1);
    cache.UnlockSlot(handle);
    cache.UnlockCache(held);
    watcher.Join();
    cache.SetCacheLockWaitNotice(nullptr);

    EXPECT_EQ(listerSlot, slot);
    EXPECT_TRUE(cache.FindSlot("/srv/a/").found);
    EXPECT_EQ(cache.Slot(slot)->DirtyCount.load(), 1); // the lister re-reads it instead
}

// A shown folder that the system does not watch is re-read when the program is activated again,
// as one changed in the background would be.
TEST(DirCache, ActivationMarksAShownFolderWithoutAWatch)
{
    DirCache cache(4);
    CacheRelay relay(cache);
    WatchList watches;
    relay.SetWatches(&watches);
    const std::string folder = "/nonexistent-moraine-folder/";
    int slot = -1;
    SlotLockRef handle;
    cache.Acquire(folder, slot, handle);
    cache.UnlockSlot(handle);
    relay.Activated();
    EXPECT_EQ(cache.Slot(slot)->DirtyCount.load(), 0) << "watched (or nobody asked): left alone";
    const WatchId id = watches.AddNotify(folder, UM_FOLDER_CHANGED, kFolderWatchFilter);
    relay.Activated();
    EXPECT_EQ(cache.Slot(slot)->DirtyCount.load(), 1);
    watches.ReleaseNotify(id, false);
}
