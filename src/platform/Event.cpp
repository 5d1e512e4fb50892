// Events on a condition variable; pumping waiters are woken through their message queues.
#include "platform/Event.h"

#include "platform/MessageQueue.h"

#include <algorithm>

namespace moraine {

// Keeps one flag under a mutex and lets threads block on it, poll it or take it. Setting it wakes
// the condition variable and then each registered queue that is still alive. An auto-reset event
// is cleared under the same lock that saw it set, so two threads cannot both take one Set().
Event::Event(Reset mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

void Event::Set()
{
    std::vector<std::weak_ptr<MessageQueue>> observers;
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
        observers = m_observers;
    }
    if (m_mode == Reset::Manual)
        m_cv.notify_all();
    else
        m_cv.notify_one();
    // Wake outside our own lock: a queue's lock is never taken while an event lock is held.
    for (auto& weak : observers)
        if (auto queue = weak.lock())
            queue->Wake();
}

void Event::ResetEvent()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool Event::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

void Event::Wait()
{
    std::unique_lock lock(m_mutex);
    // The predicate makes a Set() that came before the wait count, and sends a spurious wake-up,
    // or a waiter whose event was taken by another, back to sleep.
    m_cv.wait(lock, [this] { return m_set; });
    if (m_mode == Reset::Auto)
        m_set = false;
}

bool Event::Wait(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, limit, [this] { return m_set; }))
        return false;
    if (m_mode == Reset::Auto)
        m_set = false;
    return true;
}

bool Event::TryConsume()
{
    std::lock_guard lock(m_mutex);
    if (!m_set)
        return false;
    if (m_mode == Reset::Auto)
        m_set = false;
    return true;
}

void Event::AddObserver(const std::shared_ptr<MessageQueue>& queue)
{
    std::lock_guard lock(m_mutex);
    m_observers.push_back(queue);
}

void Event::RemoveObserver(const MessageQueue* queue)
{
    std::lock_guard lock(m_mutex);
    // Expired entries go along with the one asked for, so queues that died without being removed
    // do not pile up.
    std::erase_if(m_observers, [queue](const std::weak_ptr<MessageQueue>& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == queue;
    });
}

}  // namespace moraine
