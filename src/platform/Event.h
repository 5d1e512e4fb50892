// Auto- and manual-reset events, the signalling primitive of the worker threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace moraine {

class MessageQueue;

// An event is set or not. A manual-reset event stays set until Reset(); an auto-reset event lets
// exactly one waiter through per Set() and is unset again by that waiter. Every member may be
// called from any thread.
class Event {
public:
    enum class Reset { Manual, Auto };

    explicit Event(Reset mode = Reset::Auto, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void ResetEvent();
    bool IsSet() const;

    // Blocks until the event is set; consumes it when auto-reset.
    void Wait();
    // As Wait(), but gives up after the time limit; true when the event was set in time.
    bool Wait(std::chrono::milliseconds limit);

    // True and consumed (auto-reset) when set; never blocks.
    bool TryConsume();

private:
    friend bool PumpingWait(Event&, std::chrono::milliseconds);
    void AddObserver(const std::shared_ptr<MessageQueue>& queue);
    void RemoveObserver(const MessageQueue* queue);

    const Reset m_mode;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set;
    std::vector<std::weak_ptr<MessageQueue>> m_observers;  // pumping waiters to wake on Set()
};

}  // namespace moraine
