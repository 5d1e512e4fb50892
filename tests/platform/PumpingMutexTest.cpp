// The cache's recursive mutex: a window-owning thread that waits for it keeps answering sends.
#include "platform/PumpingMutex.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace moraine;
using namespace std::chrono_literals;

namespace {
class Answerer : public Window {
public:
    LRESULT OnMessage(unsigned, WPARAM wparam, LPARAM) override { return static_cast<LRESULT>(wparam) + 1; }
};
} // namespace

TEST(PumpingMutex, AWaitingWindowThreadAnswersTheHoldersSend)
{
    Answerer window;
    PumpingMutex mutex;
    Event held;
    LRESULT answer = 0;
    Thread holder;
    holder.Start([&] {
        std::lock_guard guard(mutex);
        held.Set();
        // The window's thread is blocked in lock() below; a plain mutex would deadlock here.
        answer = Send(&window, UM_RECOUNT, 41);
    });
    ASSERT_TRUE(held.Wait(10s));
    mutex.lock();
    EXPECT_EQ(answer, 42);
    mutex.unlock();
}

TEST(PumpingMutex, IsRecursiveAndRefusesAForeignUnlock)
{
    PumpingMutex mutex;
    mutex.lock();
    mutex.lock();
    EXPECT_TRUE(mutex.HeldByCaller());
    Thread other;
    bool refused = false, tookIt = true;
    other.Start([&] {
        tookIt = mutex.try_lock();
        try {
            mutex.unlock();
        } catch (const std::system_error&) {
            refused = true;
        }
    });
    other.Join();
    EXPECT_FALSE(tookIt);
    EXPECT_TRUE(refused);
    mutex.unlock();
    EXPECT_TRUE(mutex.HeldByCaller());
    mutex.unlock();
    EXPECT_FALSE(mutex.HeldByCaller());
}
