// Auto- and manual-reset events, with and without time limits.
#include "platform/Event.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace moraine;
using namespace std::chrono_literals;

TEST(Event, AutoResetLetsOneWaiterThroughPerSet)
{
    Event e(Event::Reset::Auto);
    e.Set();
    EXPECT_TRUE(e.Wait(0ms));
    // The wait before took the one set, so this one runs out its 10 ms.
    EXPECT_FALSE(e.Wait(10ms));
    EXPECT_FALSE(e.IsSet());
}

TEST(Event, ManualResetStaysSetUntilReset)
{
    Event e(Event::Reset::Manual);
    e.Set();
    EXPECT_TRUE(e.Wait(0ms));
    EXPECT_TRUE(e.Wait(0ms));
    e.ResetEvent();
    EXPECT_FALSE(e.Wait(10ms));
}

TEST(Event, WaitWithoutLimitWakesOnSetFromAnotherThread)
{
    Event e(Event::Reset::Auto);
    std::atomic<bool> woke{false};
    Thread t;
    t.Start([&] {
        e.Wait();
        woke = true;
    });
    // This may come before the thread waits; the event keeps the set, so the wake-up is not lost.
    e.Set();
    t.Join();
    EXPECT_TRUE(woke);
}

TEST(Event, ManualSetReleasesEveryWaiter)
{
    Event e(Event::Reset::Manual);
    std::atomic<int> woke{0};
    Thread a, b, c;
    for (Thread* t : {&a, &b, &c})
        t->Start([&] {
            // The limit turns a missed release into a count below 3 instead of a hang in Join.
            if (e.Wait(10s))
                ++woke;
        });
    // A thread that starts waiting only after this still gets through, as nothing resets the
    // event.
    e.Set();
    a.Join();
    b.Join();
    c.Join();
    EXPECT_EQ(woke, 3);
}
