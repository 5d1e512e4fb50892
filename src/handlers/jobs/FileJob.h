// FileJob: one copy, move or delete run in the background: a snapshot of what to do, its state
// and figures, and the pause gate and abort flag through which the Jobs window steers it while
// its own thread walks the items through the copy engine.
//
// Threads: Run is called once, on the job's thread (JobQueue starts it). Pause, Resume, Cancel
// and Row may be called from any thread; the figures a row shows are copied under the job's lock.
#pragma once

#include "handlers/fileops/OverallProgress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine {

class FileOps;
class JobJournal;

// What a job is: enough to run it, show it and keep it for a later start.
struct FileJobPlan {
    int operation = 0;                 // JobCode::Copy, Move or Delete
    std::vector<std::string> sources;  // full paths, in the order the selection had them
    std::vector<std::string> names;    // Copy, Move: the name each source gets in the target
    std::string targetFolder;          // Copy, Move: ends with "/"; empty for Delete
};

enum class JobState { Queued, Running, Paused, Waiting, Failed, Done, Cancelled };

// "Queued", "Running", "Paused", "Waiting for an answer", "Failed", "Done", "Cancelled".
const char* JobStateText(JobState state);
// Whether a job in `state` has ended (Failed, Done, Cancelled).
bool JobEnded(JobState state);

// What the lists and the cache are told of a job's changes, as a foreground command tells them
// through its list's broadcasts. Called on the job's thread.
class JobAnnouncer {
public:
    virtual ~JobAnnouncer() = default;
    // `name` now exists in `folder` (ends with "/").
    virtual void Added(const std::string& name, const std::string& folder) = 0;
    // The entry `path` is gone (`folder`: it was a folder, whose cached copies go too).
    virtual void Gone(const std::string& path, bool folder) = 0;
    // Lists of the folders the walks of `ops` change inside follow them.
    virtual void Follow(FileOps& ops) = 0;
    // The volumes holding these paths changed (free space).
    virtual void DrivesChanged(const std::vector<std::string>& paths) = 0;
};

// Told what a job does, to keep a record that survives the program (the journal). Called on the
// job's thread.
class JobJournalSink {
public:
    virtual ~JobJournalSink() = default;
    virtual void JobStarted(int id, const FileJobPlan& plan) = 0;  // before the first item
    virtual void ItemDone(int id, std::size_t index) = 0;          // plan.sources[index] is complete
    virtual void JobEnded(int id, JobState state) = 0;             // Done, Failed or Cancelled
    // The journal the copy engine records the job's files in (null: none).
    virtual JobJournal* JournalFor(int /*id*/) { return nullptr; }
    // The job is kept for the next start (the quit), before it is stopped.
    virtual void JobKept(int /*id*/) {}
};

// One row of the Jobs window.
struct JobRow {
    int id = 0;
    int operation = 0;
    std::string source;  // the first source, with ", +N" for the others
    std::string target;  // the target folder; empty for Delete
    JobState state = JobState::Queued;
    bool started = false;  // it has run (a paused job that has not is only held back)
    ProgressFigures figures;
    double bytesPerSecond = 0;  // over the time it ran, pauses left out
    int secondsLeft = -1;       // -1: not known
};

class FileJob {
public:
    FileJob(int id, FileJobPlan plan, std::shared_ptr<JobAnnouncer> announcer);
    FileJob(const FileJob&) = delete;
    FileJob& operator=(const FileJob&) = delete;

    int Id() const { return m_id; }
    const FileJobPlan& Plan() const { return m_plan; }
    // The name the job's questions carry: "job 3".
    std::string Name() const;

    // Walks the items; the state ends Done, Failed (something was not done) or Cancelled.
    // `journal` (may be null) hears the job's start, its items and its end.
    void Run(JobJournalSink* journal);

    // Pause holds the job at the next block or entry (a job that has not started stays back);
    // Resume lets it go on. Cancel stops it at its next look at the flag (after the block it is
    // copying: what was half copied is removed) and wakes a paused job.
    void Pause();
    void Resume();
    void Cancel();
    bool CancelRequested() const { return m_abort.load() != 0; }

    JobState State() const;
    bool Started() const;
    JobRow Row() const;
    // Whether the job waits in its gate now (paused, and come to a stop); WaitHeld waits until it
    // does, at most `limit`.
    bool Held() const;
    bool WaitHeld(std::chrono::milliseconds limit);
    // The figures as they are this moment; only on the job's thread (in a gate hook).
    ProgressFigures FiguresNow() const;

    // Called each time the job passes its gate (between entries and after each block): a test's
    // hook to act at a known point inside a file. On the job's thread.
    void SetGateHook(std::function<void(FileJob&)> hook) { m_gateHook = std::move(hook); }
    // Told each time the state changes (any thread).
    void SetStateHook(std::function<void(FileJob&, JobState)> hook) { m_stateHook = std::move(hook); }

private:
    void Gate();
    void SetState(JobState state);
    void Shown(const ProgressFigures& figures);
    bool RunItem(FileOps& ops, std::size_t index);

    const int m_id;
    const FileJobPlan m_plan;
    const std::shared_ptr<JobAnnouncer> m_announcer;
    std::atomic<int> m_abort { 0 };
    std::function<void(FileJob&)> m_gateHook;
    std::function<void(FileJob&, JobState)> m_stateHook;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    JobState m_state = JobState::Queued;
    bool m_pauseAsked = false;
    bool m_held = false;
    std::condition_variable m_heldChanged;
    const OverallProgress* m_overall = nullptr;  // while Run runs; the job's thread only
    bool m_started = false;
    ProgressFigures m_figures;
    std::chrono::steady_clock::duration m_ran {};  // running time before the current stretch
    std::chrono::steady_clock::time_point m_stretch {};  // start of the current running stretch
};

}  // namespace moraine
