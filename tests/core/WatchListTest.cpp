// Change watches on real folders with real watcher threads: sharing by exact path, the messages a
// change sends, stopping when idle, folders that cannot be watched, and tearing down mid-send.
#include "core/Report.h"
#include "core/Trace.h"
#include "core/WatchList.h"
#include "platform/Window.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

using namespace moraine;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The main frame's stand-in: records every change message with a copy of its path.
class Receiver : public Window {
public:
    struct Received {
        unsigned message;
        WPARAM wparam;
        std::string path;
    };

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        received.push_back({message, wparam, *reinterpret_cast<const std::string*>(lparam)});
        arrived.Set();
        return 0;
    }

    std::size_t CountFor(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : received)
            n += r.path == path;
        return n;
    }

    // Answers sends until `done` holds, within a generous limit.
    bool WaitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms || !PumpingWait(arrived, left))
                return done();
        }
        return true;
    }

    std::vector<Received> received;
    Event arrived;
};

void touch(const std::string& path)
{
    std::ofstream{path};
}

}  // namespace

TEST(WatchList, SamePathTextSharesAWatchOtherLetterCaseGetsItsOwn)
{
    test::TempTree tree;
    tree.Make("Photos/");
    tree.Make("photos/");
    Receiver frame;
    WatchList list(frame.Handle());

    WatchId first = list.AddNotify(tree.Path("Photos/"), UM_FOLDER_CHANGED, kFolderWatchFilter);
    WatchId second = list.AddNotify(tree.Path("Photos/"), UM_FOLDER_CHANGED, kFolderWatchFilter);
    WatchId lower = list.AddNotify(tree.Path("photos/"), UM_FOLDER_CHANGED, kFolderWatchFilter);

    EXPECT_NE(first, 0u);
    EXPECT_EQ(second, first);
    EXPECT_EQ(list.UseCount(first), 2);
    EXPECT_NE(lower, first);
    EXPECT_EQ(list.UseCount(lower), 1);
    EXPECT_EQ(list.Count(), 2u);
}

TEST(WatchList, CreatingAFileSendsOneFolderChangedWithThePath)
{
    test::TempTree tree;
    tree.Make("watched/");
    tree.Make("fence/");
    Receiver frame;
    WatchList list(frame.Handle());
    const std::string watched = tree.Path("watched/");
    const std::string fence = tree.Path("fence/");
    WatchId id = list.AddNotify(watched, UM_FOLDER_CHANGED, kFolderWatchFilter);
    list.AddNotify(fence, UM_FOLDER_CHANGED, kFolderWatchFilter);

    touch(watched + "new.txt");
    ASSERT_TRUE(frame.WaitUntil([&] { return frame.CountFor(watched) >= 1; }));
    ASSERT_FALSE(frame.received.empty());
    EXPECT_EQ(frame.received[0].message, UM_FOLDER_CHANGED);
    EXPECT_EQ(frame.received[0].wparam, 0u);

    // The fence folder's change is queued after every event of the file's creation, so once it
    // has arrived and the watch has ended, any second message for the creation would be in.
    touch(fence + "later.txt");
    ASSERT_TRUE(frame.WaitUntil([&] { return frame.CountFor(fence) >= 1; }));
    list.ReleaseNotify(id, true);
    ASSERT_TRUE(list.WaitFinished(id, 10s));
    EXPECT_EQ(frame.CountFor(watched), 1u);
}

TEST(WatchList, TreeWatchReleasedTwiceWithStopWhenIdleEndsItsThread)
{
    test::TempTree tree;
    tree.Make("node/");
    tree.Make("other/");
    Receiver frame;
    WatchList list(frame.Handle());
    const std::string node = tree.Path("node/");
    WatchId id = list.AddNotify(node, UM_TREE_CHANGED, kTreeWatchFilter);
    ASSERT_EQ(list.AddNotify(node, UM_TREE_CHANGED, kTreeWatchFilter), id);

    list.ReleaseNotify(id, true);
    EXPECT_EQ(list.UseCount(id), 1);
    fs::create_directory(node + "child");  // still watched after the first release
    ASSERT_TRUE(frame.WaitUntil([&] { return frame.CountFor(node) >= 1; }));
    EXPECT_EQ(frame.received[0].message, UM_TREE_CHANGED);

    list.ReleaseNotify(id, true);
    EXPECT_TRUE(list.WaitFinished(id, 10s));
    EXPECT_EQ(list.Count(), 1u);  // ended, still listed
    list.AddNotify(tree.Path("other/"), UM_TREE_CHANGED, kTreeWatchFilter);
    EXPECT_EQ(list.UseCount(id), -1);
    EXPECT_EQ(list.Count(), 1u);
}

TEST(WatchList, ReleasedWithoutStopKeepsRunningAndIsTakenUpAgain)
{
    test::TempTree tree;
    tree.Make("folder/");
    Receiver frame;
    WatchList list(frame.Handle());
    const std::string folder = tree.Path("folder/");
    WatchId id = list.AddNotify(folder, UM_FOLDER_CHANGED, kFolderWatchFilter);
    list.ReleaseNotify(id, false);
    EXPECT_EQ(list.UseCount(id), 0);

    touch(folder + "a.txt");
    ASSERT_TRUE(frame.WaitUntil([&] { return frame.CountFor(folder) >= 1; }));
    EXPECT_EQ(list.AddNotify(folder, UM_FOLDER_CHANGED, kFolderWatchFilter), id);
    EXPECT_EQ(list.UseCount(id), 1);
}

TEST(WatchList, AStoppedWatchIsNotSharedWithTheNextHolder)
{
    test::TempTree tree;
    tree.Make("node/");
    Receiver frame;
    WatchList list(frame.Handle());
    const std::string node = tree.Path("node/");
    WatchId old = list.AddNotify(node, UM_TREE_CHANGED, kTreeWatchFilter);
    list.ReleaseNotify(old, true);
    WatchId fresh = list.AddNotify(node, UM_TREE_CHANGED, kTreeWatchFilter);
    EXPECT_NE(fresh, old);

    ASSERT_TRUE(list.WaitFinished(old, 10s));
    fs::create_directory(node + "child");
    EXPECT_TRUE(frame.WaitUntil([&] { return frame.CountFor(node) >= 1; }));
}

TEST(WatchList, MissingFolderGetsAnIdentityAndAWatchThatEndsAtOnce)
{
    test::TempTree tree;
    Receiver frame;
    WatchList list(frame.Handle());
    WatchId id = list.AddNotify(tree.Path("missing/"), UM_FOLDER_CHANGED, kFolderWatchFilter);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(list.WaitFinished(id, 10s));
    list.ReleaseNotify(id, false);  // removes the ended record, changes nothing else
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(frame.received.empty());
}

// The list goes while its reader waits for this thread to answer a change: the destructor keeps
// answering, so the change arrives and nothing deadlocks.
TEST(WatchList, DestroyedWhileAChangeIsBeingSentDeliversItAndEnds)
{
    test::TempTree tree;
    tree.Make("busy/");
    const std::string folder = tree.Path("busy/");
    Receiver frame;
    std::shared_ptr<MessageQueue> queue = MessageQueue::Current();
    {
        WatchList list(frame.Handle());
        list.AddNotify(folder, UM_FOLDER_CHANGED, kFolderWatchFilter);
        const std::uint64_t seen = queue->WakeCount();
        touch(folder + "new");
        // The reader's send is queued for this thread, which does not answer it here.
        ASSERT_TRUE(queue->WaitForWake(seen, std::chrono::steady_clock::now() + 10s));
        EXPECT_TRUE(frame.received.empty());
    }
    EXPECT_EQ(frame.CountFor(folder), 1u);
}

// However many folders are watched, one reader thread serves them all.
TEST(WatchList, OneReaderServesEveryWatch)
{
    auto threads = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task"))
            ++n;
        return n;
    };
    test::TempTree tree;
    Receiver frame;
    WatchList list(frame.Handle());
    list.AddNotify(tree.Root(), UM_FOLDER_CHANGED, kFolderWatchFilter);
    const std::size_t before = threads();
    for (int i = 0; i < 100; ++i) {
        tree.Make("f" + std::to_string(i) + "/");
        list.AddNotify(tree.Path("f" + std::to_string(i) + "/"), UM_FOLDER_CHANGED, kFolderWatchFilter);
    }
    EXPECT_EQ(threads(), before);
    touch(tree.Path("f57/x"));
    EXPECT_TRUE(frame.WaitUntil([&] { return frame.CountFor(tree.Path("f57/")) >= 1; }));
}

// A watch nobody holds stays only while its folder is still needed (a cached copy); the others
// are released at the next scan, and a held watch is never released.
TEST(WatchList, AnIdleWatchIsKeptOnlyWhileItsFolderIsNeeded)
{
    test::TempTree tree;
    for (const char* folder : { "cached/", "gone/", "shown/", "next/" })
        tree.Make(folder);
    Receiver frame;
    WatchList list(frame.Handle());
    list.SetKeepIdle([&](const std::string& path) { return path == tree.Path("cached/"); });
    const WatchId cached = list.AddNotify(tree.Path("cached/"), UM_FOLDER_CHANGED, kFolderWatchFilter);
    const WatchId gone = list.AddNotify(tree.Path("gone/"), UM_FOLDER_CHANGED, kFolderWatchFilter);
    const WatchId shown = list.AddNotify(tree.Path("shown/"), UM_FOLDER_CHANGED, kFolderWatchFilter);
    list.ReleaseNotify(cached, false);
    list.ReleaseNotify(gone, false);
    EXPECT_TRUE(list.WaitFinished(gone, 10s));
    list.AddNotify(tree.Path("next/"), UM_FOLDER_CHANGED, kFolderWatchFilter);
    EXPECT_EQ(list.UseCount(gone), -1);
    EXPECT_EQ(list.UseCount(cached), 0);
    EXPECT_EQ(list.UseCount(shown), 1);
    EXPECT_EQ(list.Count(), 3u);
    touch(tree.Path("cached/x"));
    EXPECT_TRUE(frame.WaitUntil([&] { return frame.CountFor(tree.Path("cached/")) >= 1; }));
}

// A folder the system does not watch is said so in the trace and listed while someone holds it,
// so the program can refresh it when it is activated again.
TEST(WatchList, AFolderThatCannotBeWatchedIsTracedAndListedWhileHeld)
{
    test::TempTree tree;
    const std::string missing = tree.Path("missing/");
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    SetTraceDescriptor(fileno(trace));
    Receiver frame;
    WatchList list(frame.Handle());
    const WatchId id = list.AddNotify(missing, UM_FOLDER_CHANGED, kFolderWatchFilter);
    SetTraceDescriptor(-1);
    std::rewind(trace);
    std::string traced;
    char line[1024];
    while (std::fgets(line, sizeof line, trace))
        traced += line;
    std::fclose(trace);
    EXPECT_NE(traced.find("cannot watch " + missing + ": No such file or directory"), std::string::npos)
        << traced;
    EXPECT_EQ(list.Unwatched(), std::vector<std::string> { missing });
    list.ReleaseNotify(id, false);
    EXPECT_TRUE(list.Unwatched().empty());
}

TEST(WatchList, ProcessListsSendToTheMainFrame)
{
    test::TempTree tree;
    tree.Make("folder/");
    Receiver frame;
    SetMainFrame(frame.Handle());
    EXPECT_EQ(DirWatches(), nullptr);
    {
        ProcessWatchLists lists;
        ASSERT_EQ(DirWatches(), &lists.dir);
        ASSERT_EQ(TreeWatches(), &lists.tree);
        const std::string folder = tree.Path("folder/");
        DirWatches()->AddNotify(folder, UM_FOLDER_CHANGED, kFolderWatchFilter);
        TreeWatches()->AddNotify(folder, UM_TREE_CHANGED, kTreeWatchFilter);
        fs::create_directory(folder + "sub");
        EXPECT_TRUE(frame.WaitUntil([&] { return frame.CountFor(folder) >= 2; }));
    }
    EXPECT_EQ(TreeWatches(), nullptr);
    SetMainFrame(0);
    std::vector<unsigned> messages;
    for (const auto& r : frame.received)
        messages.push_back(r.message);
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<unsigned>{UM_FOLDER_CHANGED, UM_TREE_CHANGED}));
}
