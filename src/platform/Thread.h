// The thread helper of the workers: a named std::thread that signals when its body has returned
// and is always joined before it is destroyed.
#pragma once

#include "platform/Event.h"

#include <functional>
#include <string>
#include <thread>

namespace moraine {

class Thread {
public:
    Thread() = default;
    ~Thread();  // joins
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body` on a new thread; a thread still running is joined first. The name shows in
    // debuggers and `top -H` (cut to 15 characters by the system).
    void Start(std::function<void()> body, const std::string& name = {});

    // Blocks until the body has returned (a no-op when never started or already joined).
    void Join();

    bool Running() const { return m_thread.joinable() && !m_finished.IsSet(); }

    // Set (manual reset) when the body has returned; suitable for PumpingWait.
    Event& Finished() { return m_finished; }

    std::thread::id Id() const { return m_thread.get_id(); }

private:
    std::thread m_thread;
    Event m_finished{Event::Reset::Manual, false};
};

}  // namespace moraine
