// Changes reaching every lister and the cached copies: the broadcasts and the frame's relay, a
// deleted folder, changes on disk in the background, and a broadcast that must wait for another
// list's cache-build thread.
#include "CacheFixture.h"

#include "support/TempTree.h"

#include <filesystem>

using namespace moraine;
using namespace moraine::test;

namespace {

struct CacheBroadcast : testing::Test {
    TempTree tree;
    platform::IconProvider imageList;
    IconCache icons;
    DirCache cache { 4 };
    TestFrame frame { cache };
    TestLister left { cache, imageList, icons };
    TestLister right { cache, imageList, icons };

    void SetUp() override
    {
        for (const char* file : { "parent/shown/a.txt", "parent/shown/b.txt", "parent/other/c.txt" })
            tree.Make(file, "x");
        frame.relay.SetListViews({ left.list.Handle(), right.list.Handle() });
    }
    std::string Shown() const { return tree.Path("parent/shown/"); }
    std::string Other() const { return tree.Path("parent/other/"); }
    ItemTable& SlotTable(const std::string& path) { return cache.Slot(cache.FindSlot(path).index)->Table; }
};

} // namespace

TEST_F(CacheBroadcast, AnEntryAddedInOneListerReachesTheOtherAndTheCachedCopy)
{
    left.Navigate(Shown());
    right.Navigate(Shown());
    tree.Make("parent/shown/new.txt", "x");
    LRESULT answer = left.list.BroadcastAdd("new.txt");
    EXPECT_GE(answer, 0);
    EXPECT_GE(left.list.Table().DisplayIndexOf("new.txt"), 0);
    EXPECT_GE(right.list.Table().DisplayIndexOf("new.txt"), 0);
    EXPECT_GE(SlotTable(Shown()).DisplayIndexOf("new.txt"), 0) << "the originator's copy";
    EXPECT_EQ(left.list.Table().RowCount(), 3);
}

TEST_F(CacheBroadcast, AnEntryAddedToACachedFolderNobodyShowsGoesIntoItsTable)
{
    left.Navigate(Other());
    left.Navigate(Shown());
    tree.Make("parent/other/new.txt", "x");
    left.list.BroadcastAdd("new.txt", Other());
    EXPECT_GE(SlotTable(Other()).DisplayIndexOf("new.txt"), 0);
    EXPECT_EQ(left.list.Table().DisplayIndexOf("new.txt"), -1);
    EXPECT_EQ(left.Navigate(Other()), 1);
    EXPECT_GE(left.list.Table().DisplayIndexOf("new.txt"), 0);
}

TEST_F(CacheBroadcast, AnEntryDeletedLeavesEveryListerAndTheCachedCopies)
{
    right.Navigate(Other());
    left.Navigate(Shown());
    right.Navigate(Shown());
    std::filesystem::remove(tree.Path("parent/shown/a.txt"));
    left.list.BroadcastDelete("a.txt");
    EXPECT_EQ(left.list.Table().DisplayIndexOf("a.txt"), -1);
    EXPECT_EQ(right.list.Table().DisplayIndexOf("a.txt"), -1);
    EXPECT_EQ(SlotTable(Shown()).DisplayIndexOf("a.txt"), -1);

    std::filesystem::remove(tree.Path("parent/other/c.txt"));
    left.list.BroadcastDelete("c.txt", Other());
    EXPECT_EQ(SlotTable(Other()).DisplayIndexOf("c.txt"), -1) << "nobody shows it; its copy follows";
}

TEST_F(CacheBroadcast, ADeletedFolderSendsTheListerShowingItToTheDeviceList)
{
    left.Navigate(tree.Path("parent/"));
    right.Navigate(Shown());
    std::filesystem::remove_all(Shown());
    left.list.BroadcastRemoveSlot(tree.Path("parent/shown"));
    ProcessMessages(); // the request to leave is posted
    EXPECT_EQ(right.gotoPaths, std::vector<std::string> { "" });
    EXPECT_TRUE(left.gotoPaths.empty());
    EXPECT_FALSE(cache.FindSlot(Shown()).found);
    right.Finish();
    EXPECT_TRUE(right.list.IsUncached());
    EXPECT_EQ(right.handler.CurrentPath(), "");
}

TEST_F(CacheBroadcast, AChangeOnDiskMarksDropsOrLeavesTheCachedCopy)
{
    left.Navigate(Other());
    left.Navigate(Shown());
    right.Navigate(Shown());
    CacheSlot& shown = *cache.Slot(cache.FindSlot(Shown()).index);

    const std::string shownPath = Shown(), otherPath = Other();
    frame.active = true;
    Send(&frame, UM_FOLDER_CHANGED, 0, reinterpret_cast<LPARAM>(&shownPath));
    EXPECT_EQ(shown.DirtyCount, 0) << "the program's own changes are broadcast";

    frame.active = false;
    Send(&frame, UM_FOLDER_CHANGED, 0, reinterpret_cast<LPARAM>(&shownPath));
    EXPECT_EQ(shown.DirtyCount, 2) << "both listers have to re-read it";

    Send(&frame, UM_FOLDER_CHANGED, 0, reinterpret_cast<LPARAM>(&otherPath));
    EXPECT_FALSE(cache.FindSlot(Other()).found) << "not shown: dropped";
}

TEST_F(CacheBroadcast, ActivationRereadsADirtyFolderUnlessTheListerIsBusy)
{
    left.Navigate(Shown());
    right.Navigate(Shown());
    const int slot = left.list.SlotIndex();
    cache.Slot(slot)->DirtyCount = 2;
    right.list.SetBusy(true);
    frame.relay.Activated();
    EXPECT_EQ(left.jobs, (std::vector<std::pair<int, std::intptr_t>> { { 157, slot } }));
    EXPECT_TRUE(right.jobs.empty());
    EXPECT_EQ(cache.Slot(slot)->DirtyCount, 0);
}

TEST_F(CacheBroadcast, ABroadcastWaitsForAnotherListsCacheBuildWhileAnsweringItsHandler)
{
    left.Navigate(Shown());
    // The right lister's handler needs its lister's thread (this one) in the middle of a fill.
    Event filling;
    LRESULT pathTextAnswered = -1;
    right.handler.beforeFill = [&] {
        filling.Set();
        std::string path = Other();
        pathTextAnswered = Send(right.Handle(), UM_SETPATHTEXT, 0, reinterpret_cast<LPARAM>(&path));
    };
    right.Start(Other(), false);
    ASSERT_TRUE(filling.Wait(kLimit));

    tree.Make("parent/shown/new.txt", "x");
    // Waits for the right list to go idle, which needs the send above answered.
    EXPECT_EQ(left.list.BroadcastAdd("new.txt"), -1) << "the right list shows another folder";
    EXPECT_EQ(pathTextAnswered, 0);
    right.Finish();
    EXPECT_GE(left.list.Table().DisplayIndexOf("new.txt"), 0);
    EXPECT_EQ(right.list.Table().RowCount(), 1);
}

// A broadcast from a worker (through the frame to the list views) and a navigation of one of
// those lists: the answer runs to its end before the navigation's cache build starts, so the new
// row lands in the folder it belongs to and never in the next folder's table or cached copy.
TEST_F(CacheBroadcast, ABroadcastAnswerAndANavigationOfThatListDoNotOverlap)
{
    left.Navigate(Shown());
    right.Navigate(Shown());
    tree.Make("parent/shown/new.txt", "x");
    Event progress;
    right.list.SetBuildGateNotice(&progress); // the navigation waits for the answer
    right.handler.beforeFill = [&] { progress.Set(); }; // the navigation went ahead
    bool started = false;
    right.handler.beforeAdd = [&] {
        if (started)
            return;
        started = true;
        right.Start(Other(), false);
        ASSERT_TRUE(PumpingWait(progress, kLimit));
    };
    Thread worker;
    worker.Start([&] { left.list.BroadcastAdd("new.txt"); }, "job worker");
    ASSERT_TRUE(PumpingWait(worker.Finished(), kLimit));
    worker.Join();
    right.Finish();
    right.list.SetBuildGateNotice(nullptr);

    EXPECT_TRUE(started);
    EXPECT_EQ(right.handler.CurrentPath(), Other());
    EXPECT_EQ(right.list.Table().DisplayIndexOf("new.txt"), -1);
    EXPECT_EQ(Names(right.list.Table()), std::vector<std::string> { "c.txt" });
    EXPECT_EQ(SlotTable(Other()).DisplayIndexOf("new.txt"), -1);
    EXPECT_GE(SlotTable(Shown()).DisplayIndexOf("new.txt"), 0);
    EXPECT_GE(left.list.Table().DisplayIndexOf("new.txt"), 0);
}

// Deleting a folder drops its cached copy and those of the folders below it; a lister showing
// one of them goes to the device list.
TEST_F(CacheBroadcast, ARemovedFolderTakesTheCachedFoldersBelowItAlong)
{
    left.Navigate(Shown());
    left.Navigate(Other());
    left.Navigate(tree.Path("parent/"));
    right.Navigate(Shown());
    std::filesystem::remove_all(tree.Path("parent/"));
    left.list.BroadcastRemoveSlot(tree.Path("parent"));
    ProcessMessages();
    for (const std::string& folder : { tree.Path("parent/"), Shown(), Other() })
        EXPECT_FALSE(cache.FindSlot(folder).found) << folder;
    EXPECT_EQ(right.gotoPaths, std::vector<std::string> { "" });
    EXPECT_EQ(left.gotoPaths, std::vector<std::string> { "" });
    right.Finish();
    left.Finish();
    EXPECT_EQ(right.handler.CurrentPath(), "");
}
