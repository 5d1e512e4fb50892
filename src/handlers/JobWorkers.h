// JobWorkers: keeps the threads of one lister's handler jobs until they have ended, so that
// nothing a job uses (its handler, the list, the lister) is freed under it.
#pragma once

#include "platform/Thread.h"

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace moraine {

class JobWorkers {
public:
    JobWorkers() = default;
    // Waits for every worker still running (see WaitAll).
    ~JobWorkers();
    JobWorkers(const JobWorkers&) = delete;
    JobWorkers& operator=(const JobWorkers&) = delete;

    // Starts `body` on a new thread and keeps it; threads that have ended meanwhile are joined
    // and dropped first. Any thread.
    void Start(std::function<void()> body, const std::string& name);

    // Blocks until every worker started so far has ended. While it waits, the calling thread keeps
    // answering messages sent to its windows (a worker sends its start and end notices, and asks
    // the user through the main frame), so a window thread may call it. Not from a worker itself.
    void WaitAll();
    // As WaitAll, giving up after `limit`: true when every worker has ended in time.
    bool WaitAll(std::chrono::milliseconds limit);

    // Workers whose body has not returned yet. Any thread.
    int Running() const;

private:
    void ReapLocked();

    mutable std::mutex m_mutex;
    std::list<std::shared_ptr<Thread>> m_threads;  // shared: WaitAll holds the one it waits on
};

}  // namespace moraine
