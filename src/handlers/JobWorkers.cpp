// Keeping and joining job threads.
#include "handlers/JobWorkers.h"

#include "platform/Window.h"

namespace moraine {

JobWorkers::~JobWorkers()
{
    // The list and its mutex must outlive the wait, so it happens here, before the members are
    // destroyed.
    WaitAll();
}

void JobWorkers::ReapLocked()
{
    m_threads.remove_if([](const std::shared_ptr<Thread>& thread) {
        if (!thread->Finished().IsSet())
            return false;
        thread->Join();  // its body has returned: only the thread's exit is left
        return true;
    });
}

void JobWorkers::Start(std::function<void()> body, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    ReapLocked();
    auto thread = std::make_shared<Thread>();
    // Started and stored under one lock, so WaitAll cannot find the list empty while a new worker
    // is already running.
    thread->Start(std::move(body), name);
    m_threads.push_back(std::move(thread));
}

void JobWorkers::WaitAll()
{
    WaitAll(std::chrono::milliseconds::max());
}

bool JobWorkers::WaitAll(std::chrono::milliseconds limit)
{
    // The maximum is handled apart because adding it to the current time would overflow the
    // clock's range.
    const bool endless = limit == std::chrono::milliseconds::max();
    const auto deadline = endless ? std::chrono::steady_clock::time_point::max()
                                  : std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::shared_ptr<Thread> waiting;
        {
            std::lock_guard lock(m_mutex);
            ReapLocked();
            if (m_threads.empty())
                return true;
            // Which worker is waited on first does not matter, as the loop goes on until the list
            // is empty. The lock is released before waiting, so a message answered meanwhile may
            // call Start or Running.
            waiting = m_threads.front();
        }
        // Our share keeps the event alive even if another thread's Start reaps the worker meanwhile.
        if (endless) {
            PumpingWait(waiting->Finished());
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // Rounded up, so that 0.4 ms left waits 1 ms and not 0.
        if (!PumpingWait(waiting->Finished(),
                std::chrono::ceil<std::chrono::milliseconds>(deadline - now)))
            return false;
    }
}

int JobWorkers::Running() const
{
    std::lock_guard lock(m_mutex);
    int running = 0;
    // Ended threads stay listed until the next reap, so the list's size would count too many.
    for (const auto& thread : m_threads)
        running += thread->Finished().IsSet() ? 0 : 1;
    return running;
}

}  // namespace moraine
