// Folders changed by other programs while Moraine is active: the lister showing one is brought up
// to date within about a second, bursts are gathered, and the program's own operations (which
// broadcast their changes) cause no second reading.
#include "core/CacheRelay.h"
#include "core/DirCache.h"
#include "core/ItemTable.h"
#include "core/WatchList.h"
#include "frame/ListerPane.h"
#include "frame/MainView.h"
#include "frame/ListerFrame.h"
#include "handlers/BaseHandler.h"
#include "handlers/ListControl.h"
#include "lister/ZKListerWnd.h"
#include "settings/ListerSettings.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace moraine;
using namespace std::chrono_literals;

namespace {

// Another program writes `path`: a shell started for it, as a download or an editor would.
void WriteFromOtherProcess(const std::string& path)
{
    const std::string script = "echo data > '" + path + "'";
    const char* argv[] = { "/bin/sh", "-c", script.c_str(), nullptr };
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class ExternalChange : public testing::Test {
public:
    void SetUp() override
    {
        folders.Make("shown/first.txt", "a");
        ZKServerWnd& frame = t.OpenWithListers(
            [this](Preferences& p) { SetStartupDir(p.profile(), 0, folders.Path("shown/")); });
        frame.show();
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        ASSERT_TRUE(Idle());
    }
    ZKListerWnd& Lister() { return test::OwnLister(t, 0); }
    bool Idle() { return test::ListerIdle(Lister()); }
    bool Shows(const std::string& name)
    {
        const ItemTable& table = Lister().List().Table();
        auto hold = table.Hold();
        return table.DisplayIndexOf(name) >= 0;
    }

    ProcessWatchLists watches; // before the frame: the listers' folders are watched
    test::TempTree folders;
    test::TestFrame t;
};

} // namespace

TEST_F(ExternalChange, AFileWrittenByAnotherProgramAppearsWhileTheProgramIsActive)
{
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    ASSERT_TRUE(Shows("first.txt"));
    // How soon it shows is the benchmark's business; here it shows without any activation.
    WriteFromOtherProcess(folders.Path("shown/download.iso"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shows("download.iso"); }, 5000));
    // A burst: many files at once, shown together.
    for (int i = 0; i < 20; ++i)
        WriteFromOtherProcess(folders.Path("shown/part" + std::to_string(i)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shows("part19"); }, 5000));
    ASSERT_TRUE(Idle());
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(Shows("part" + std::to_string(i))) << i;
}

// The gathering, the pace and the program's own changes, on a relay with a shown folder and a
// clock of the test's.
TEST(ChangeRelay, GathersBurstsKeepsAPaceAndLeavesTheProgramsOwnChanges)
{
    test::TempTree tree;
    tree.Make("shown/");
    DirCache cache(4);
    CacheRelay relay(cache);
    const std::string path = tree.Path("shown/");
    int slot = -1;
    SlotLockRef lock;
    ASSERT_GE(cache.Acquire(path, slot, lock), 0);
    cache.UnlockSlot(lock);
    ASSERT_GE(slot, 0);
    using Clock = CacheRelay::Clock;
    const Clock::time_point t0 = Clock::now() + 10s; // after anything the relay saw itself
    auto dirty = [&] { return cache.Slot(slot)->DirtyCount.load(); };

    // Inactive: a dirty count for the next activation and nothing kept.
    EXPECT_FALSE(relay.FolderChanged(path, false, t0));
    EXPECT_EQ(dirty(), 1);
    cache.Slot(slot)->DirtyCount = 0;

    // Active: gathered first, then due once.
    EXPECT_TRUE(relay.FolderChanged(path, true, t0));
    EXPECT_TRUE(relay.FolderChanged(path, true, t0 + 50ms));
    EXPECT_TRUE(relay.DueChanges(false, t0 + 100ms).empty());
    EXPECT_EQ(dirty(), 0);
    EXPECT_EQ(relay.DueChanges(false, t0 + CacheRelay::kGather), std::vector<std::string> { path });
    EXPECT_EQ(dirty(), 1);
    EXPECT_FALSE(relay.ChangesPending());
    cache.Slot(slot)->DirtyCount = 0;

    // Not again within half a second, nor while the program's own jobs run.
    const Clock::time_point t1 = t0 + CacheRelay::kGather + 10ms;
    relay.FolderChanged(path, true, t1);
    EXPECT_TRUE(relay.DueChanges(false, t1 + CacheRelay::kGather).empty());
    const Clock::time_point paced = t0 + CacheRelay::kGather + CacheRelay::kMinInterval;
    EXPECT_TRUE(relay.DueChanges(true, paced).empty());
    EXPECT_TRUE(relay.ChangesPending());
    EXPECT_EQ(relay.DueChanges(false, paced), std::vector<std::string> { path });
    cache.Slot(slot)->DirtyCount = 0;

    // The program's own change to the folder was broadcast: no reading at all.
    const std::string name = "copied.txt";
    LRESULT answer = 0;
    ASSERT_TRUE(relay.Forward(UM_BCAST_ADD, reinterpret_cast<WPARAM>(&path), reinterpret_cast<LPARAM>(&name), answer));
    const Clock::time_point t2 = Clock::now();
    relay.FolderChanged(path, true, t2);
    EXPECT_TRUE(relay.DueChanges(false, t2 + 10s).empty());
    EXPECT_FALSE(relay.ChangesPending());
    EXPECT_EQ(dirty(), 0);
    cache.Release(slot);
}
