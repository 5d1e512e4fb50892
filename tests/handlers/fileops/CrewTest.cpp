// The helpers that work ahead on a folder walk: every entry taken once and in order, a Held entry
// holding what comes behind it, a walk inside a take, and a walk ended early.
#include "handlers/fileops/Crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace moraine;
using Turn = Crew::Turn;

namespace {

constexpr int kHelpers = 3;
constexpr std::size_t kWindow = 16;

// Work that takes a little while, so that the helpers get entries of their own.
void Busy(int microseconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}

// What a walk's work saw: which entries started, and how many ran at once. The walk's own thread
// waits in its first entry until a helper has begun one, so that the helpers always take part.
struct Seen {
    std::mutex mutex;
    std::condition_variable helped;
    const std::thread::id walker = std::this_thread::get_id();
    std::set<std::size_t> started;
    std::atomic<int> running{ 0 };
    std::atomic<int> most{ 0 };
    std::set<std::thread::id> threads;

    void Start(std::size_t i)
    {
        {
            std::unique_lock lock(mutex);
            EXPECT_TRUE(started.insert(i).second) << "entry " << i << " worked on twice";
            threads.insert(std::this_thread::get_id());
            if (std::this_thread::get_id() != walker)
                helped.notify_all();
            else if (threads.size() == 1)
                helped.wait(lock, [this] { return threads.size() > 1; });
        }
        const int now = ++running;
        for (int was = most.load(); now > was && !most.compare_exchange_weak(was, now);) {
        }
    }
    void End() { --running; }
    // The work on entry `i`, taking `microseconds`.
    void Do(std::size_t i, int microseconds = 20)
    {
        Start(i);
        Busy(microseconds);
        End();
    }
    std::size_t StartedAfter(std::size_t i)
    {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::distance(started.upper_bound(i), started.end()));
    }
    std::size_t Highest()
    {
        std::lock_guard lock(mutex);
        return started.empty() ? 0 : *started.rbegin();
    }
};

TEST(Crew, EveryEntryIsTakenOnceInOrderWithItsTurnWhileHelpersWorkAhead)
{
    Crew crew(kHelpers, kWindow);
    constexpr std::size_t kCount = 2000;
    Seen seen;
    std::vector<std::size_t> taken;
    crew.Walk(
        kCount,
        [&](std::size_t i) {
            seen.Do(i);
            return i % 7 == 0 ? Turn::Later : Turn::Done;
        },
        [&](std::size_t i, Turn turn) {
            EXPECT_EQ(turn, i % 7 == 0 ? Turn::Later : Turn::Done) << i;
            // Never further ahead than the window.
            EXPECT_LT(seen.Highest(), i + kWindow + 1);
            taken.push_back(i);
            return true;
        });
    ASSERT_EQ(taken.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(taken[i], i);
    EXPECT_EQ(seen.started.size(), kCount);
    EXPECT_GT(seen.threads.size(), 1u) << "the helpers did nothing";
    EXPECT_LE(seen.most.load(), kHelpers + 1);
}

TEST(Crew, AHeldEntryHoldsTheEntriesBehindItUntilItIsTaken)
{
    Crew crew(kHelpers, kWindow);
    for (const std::size_t held : { std::size_t{ 0 }, std::size_t{ 1 }, std::size_t{ 150 }, std::size_t{ 299 } }) {
        SCOPED_TRACE(held);
        Seen seen;
        std::size_t behind = 0;
        crew.Walk(
            300,
            [&](std::size_t i) {
                seen.Do(i, i == held ? 3000 : 20);  // the others would get far ahead meanwhile
                return i == held ? Turn::Held : Turn::Done;
            },
            [&](std::size_t i, Turn turn) {
                if (i == held) {
                    EXPECT_EQ(turn, Turn::Held);
                    // What the question would be asked over: no entry running, and no more than
                    // one per helper begun behind it.
                    EXPECT_EQ(seen.running.load(), 0);
                    behind = seen.StartedAfter(held);
                }
                return true;
            });
        EXPECT_LE(behind, static_cast<std::size_t>(kHelpers));
        EXPECT_EQ(seen.started.size(), 300u) << "the walk went on after the held entry";
    }
}

TEST(Crew, AWalkInsideATakeHasTheHelpersAndTheOuterWalkGoesOnAfterIt)
{
    Crew crew(kHelpers, kWindow);
    Seen outer;
    std::vector<int> inner(20, 0);
    std::vector<std::size_t> taken;
    crew.Walk(
        40,
        [&](std::size_t i) {
            outer.Do(i);
            return i % 10 == 5 ? Turn::Later : Turn::Done;
        },
        [&](std::size_t i, Turn turn) {
            taken.push_back(i);
            if (turn == Turn::Later) {
                Seen seen;
                std::size_t next = 0;
                crew.Walk(
                    500,
                    [&](std::size_t j) {
                        seen.Do(j);
                        return Turn::Done;
                    },
                    [&](std::size_t j, Turn) {
                        EXPECT_EQ(j, next++);
                        return true;
                    });
                EXPECT_EQ(next, 500u);
                EXPECT_GT(seen.threads.size(), 1u) << "the inner walk had no helpers";
                ++inner[i / 10];
            }
            return true;
        });
    ASSERT_EQ(taken.size(), 40u);
    for (std::size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ(taken[i], i);
    EXPECT_EQ(inner[0] + inner[1] + inner[2] + inner[3], 4);
}

TEST(Crew, AWalkEndedByItsTakeStartsNothingMoreAndWaitsForWhatRuns)
{
    Crew crew(kHelpers, kWindow);
    Seen seen;
    crew.Walk(
        1000,
        [&](std::size_t i) {
            seen.Do(i);
            return Turn::Done;
        },
        [&](std::size_t i, Turn) { return i < 100; });
    EXPECT_EQ(seen.running.load(), 0) << "work still running after the walk returned";
    const std::size_t started = seen.started.size();
    EXPECT_LE(started, 101 + kWindow);
    // The crew serves the next walk; the ended one's entries stay unstarted.
    std::size_t again = 0;
    crew.Walk(
        10, [](std::size_t) { return Turn::Done; },
        [&](std::size_t, Turn) {
            ++again;
            return true;
        });
    EXPECT_EQ(again, 10u);
    EXPECT_EQ(seen.started.size(), started);
}

}  // namespace
