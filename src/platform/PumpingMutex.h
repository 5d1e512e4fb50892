// A recursive mutex for locks that a window-owning thread may have to wait for (the directory
// cache's locks): while such a thread waits, it keeps answering messages sent to its windows, so a
// lock holder that sends to it (a cache-build thread asking its list to show a restored table) is
// never deadlocked against it.
#pragma once

#include "platform/Event.h"

#include <mutex>
#include <thread>

namespace moraine {

// BasicLockable, so std::unique_lock and std::lock_guard work with it. Every member may be called
// from any thread; unlock() only by the thread that holds the mutex.
class PumpingMutex {
public:
    PumpingMutex() = default;
    PumpingMutex(const PumpingMutex&) = delete;
    PumpingMutex& operator=(const PumpingMutex&) = delete;

    // Takes the mutex (again, when the calling thread already holds it), waiting without a limit.
    // Messages sent to the calling thread's windows are handled while it waits (posted ones wait).
    // Throws std::system_error when the recursion count would overflow.
    void lock();
    bool try_lock();
    // Throws std::system_error (operation not permitted) when the calling thread does not hold it;
    // the mutex is then left as it was.
    void unlock();

    // Whether the calling thread holds the mutex.
    bool HeldByCaller() const;

    // Sets `event` each time a thread starts waiting for the mutex (null: none). Lets a test stage
    // the order in which two threads reach this lock without sleeping.
    void SetWaitNotice(Event* event);

private:
    bool TakeIfFree(std::thread::id me); // with m_mutex held

    mutable std::mutex m_mutex;
    std::thread::id m_owner; // guarded by m_mutex
    int m_depth = 0; // guarded by m_mutex
    int m_waiters = 0; // guarded by m_mutex
    Event* m_waitNotice = nullptr; // guarded by m_mutex
    Event m_released { Event::Reset::Auto }; // let one waiter try again
};

} // namespace moraine
