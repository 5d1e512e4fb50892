// JobQueue: the background copies, moves and deletes, in the order the user queued them (or
// moved them to). Jobs between the same two volumes run one at a time, in that order, since they
// would only slow each other down on the same disks; jobs between other volumes run at once. A
// job added while "Start paused" is on waits, paused, until it is resumed: a queue built to start
// later.
//
// Threads: every call may come from any thread; each job runs on a thread of its own. The jobs
// talk to windows by Send (their broadcasts, their questions), so a window thread that waits for
// them (WaitAll) keeps answering messages meanwhile.
#pragma once

#include "handlers/JobWorkers.h"
#include "handlers/jobs/FileJob.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace moraine {

class JobQueue {
public:
    JobQueue() = default;
    // Cancels what is left and waits for it.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Queues a job (paused when `startPaused` or StartPaused() says so) and starts it when its
    // volumes are free; answers its id (1, 2, ...).
    int Add(FileJobPlan plan, std::shared_ptr<JobAnnouncer> announcer, bool startPaused = false);

    // The Jobs window's commands; nothing for an unknown or ended job.
    void Pause(int id);
    void Resume(int id);
    // Every paused job goes on (or back into the queue), in one step: of the jobs on one pair of
    // volumes the first in the queue starts, the others wait their turn.
    void ResumeAll();
    void Cancel(int id);
    // One place earlier or later in the queue (which decides the turns of jobs on one pair of
    // volumes; a job that runs goes on running).
    void MoveUp(int id);
    void MoveDown(int id);
    // Drops the rows of the jobs that have ended.
    void ClearEnded();

    // New jobs start paused while this is on.
    void SetStartPaused(bool on);
    bool StartPaused() const;

    std::vector<JobRow> Rows() const;  // in queue order
    std::shared_ptr<FileJob> Job(int id) const;  // null for an unknown one
    // Jobs that have not ended; of them, those held back (queued or paused).
    int Active() const;
    int Held() const;

    // The end of the program. `keep`: the jobs not ended stay in the journal for the next start
    // (one that never ran is written to it first), else they end there as cancelled. Either way
    // they are cancelled and waited for, at most `limit`: false when one did not end in time.
    bool StopAll(bool keep, std::chrono::milliseconds limit = std::chrono::milliseconds::max());
    // As JobWorkers::WaitAll, for the jobs' threads.
    bool WaitAll(std::chrono::milliseconds limit = std::chrono::milliseconds::max());

    // Told of every job's start, items and end (not owned; null for none). Set before jobs run.
    void SetJournal(JobJournalSink* journal) { m_journal = journal; }
    JobJournalSink* Journal() const { return m_journal; }
    // Passed on to every job added later (FileJob::SetGateHook, SetStateHook).
    void SetGateHook(std::function<void(FileJob&)> hook);
    void SetStateHook(std::function<void(FileJob&, JobState)> hook);

    // The queue of the running program (the main frame's); null while there is none.
    static JobQueue* Current();
    static void SetCurrent(JobQueue* queue);

private:
    struct Entry {
        std::shared_ptr<FileJob> job;
        std::pair<std::uint64_t, std::uint64_t> volumes;  // devices of the source and the target
        bool launched = false;
    };
    void Schedule();
    void ScheduleLocked();
    void Launch(Entry& entry);
    void Swap(int id, int step);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_jobs;
    int m_nextId = 1;
    bool m_startPaused = false;
    bool m_stopping = false;
    std::atomic<bool> m_keepingFlag { false };  // StopAll(true): cancelled jobs stay in the journal
    JobJournalSink* m_journal = nullptr;
    std::function<void(FileJob&)> m_gateHook;
    std::function<void(FileJob&, JobState)> m_stateHook;
    JobWorkers m_workers;  // last: waited for first
};

}  // namespace moraine
