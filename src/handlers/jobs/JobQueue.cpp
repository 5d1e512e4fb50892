// The background jobs' queue: turns by pairs of volumes, the window's commands, the end.
#include "handlers/jobs/JobQueue.h"

#include "core/Trace.h"
#include "handlers/HandlerJob.h"
#include "platform/Folder.h"
#include "platform/Paths.h"

#include <algorithm>
#include <atomic>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "JobQueue";

std::atomic<JobQueue*> g_current { nullptr };

// The entry is looked up in its parent folder, so files and folders are handled alike: for
// "/home/a/" the slash is dropped and "a" is asked of "/home". An empty path gives 0.
std::uint64_t DeviceOf(const std::string& path)
{
    if (path.empty())
        return 0;
    // A non-empty path with nothing left after this is the root, which has no parent to be looked
    // up in.
    const std::string plain = platform::WithoutTrailingSlash(path);
    if (plain.empty())
        return platform::Folder::Open("/").Self().device;
    return platform::Folder::Open(platform::ParentPath(plain)).Info(std::string(platform::LastComponent(plain))).device;
}

// Passes a job's record on, except the end of a job that the program keeps for its next start.
class KeepingJournal : public JobJournalSink {
public:
    // Both references must outlive the job's Run. The flag is read when the job ends, not copied
    // here, so a quit that comes while the job runs still counts.
    KeepingJournal(JobJournalSink& to, const std::atomic<bool>& keeping) : m_to(to), m_keeping(keeping) {}
    void JobStarted(int id, const FileJobPlan& plan) override { m_to.JobStarted(id, plan); }
    void ItemDone(int id, std::size_t index) override { m_to.ItemDone(id, index); }
    JobJournal* JournalFor(int id) override { return m_to.JournalFor(id); }
    void JobKept(int id) override { m_to.JobKept(id); }
    void JobEnded(int id, JobState state) override
    {
        // Only a cancelled end is held back: a job that gets to Done or Failed while the queue is
        // stopping still has its end passed on.
        if (state == JobState::Cancelled && m_keeping.load())
            return;
        m_to.JobEnded(id, state);
    }

private:
    JobJournalSink& m_to;
    const std::atomic<bool>& m_keeping;
};
}  // namespace

JobQueue::~JobQueue()
{
    // Waits without a limit, because the workers' lambdas hold this queue's pointer and call
    // Schedule at their end.
    StopAll(false);
}

JobQueue* JobQueue::Current()
{
    return g_current.load();
}

void JobQueue::SetCurrent(JobQueue* queue)
{
    g_current = queue;
}

int JobQueue::Add(FileJobPlan plan, std::shared_ptr<JobAnnouncer> announcer, bool startPaused)
{
    Entry entry;
    const std::string first = plan.sources.empty() ? std::string() : plan.sources.front();
    const std::uint64_t from = DeviceOf(first);
    // Only the first source decides the source volume. A Delete has no target and counts its own
    // volume twice: on device 5 it gets {5, 5} and takes turns with copies inside that volume, but
    // not with a copy from 5 to 7.
    entry.volumes = { from, plan.targetFolder.empty() ? from : DeviceOf(plan.targetFolder) };
    int id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        entry.job = std::make_shared<FileJob>(id, std::move(plan), std::move(announcer));
        entry.job->SetGateHook(m_gateHook);
        entry.job->SetStateHook(m_stateHook);
        startPaused = startPaused || m_startPaused;
    }
    // Outside the lock: the state hook may ask the queue for its rows. Nobody sees the job yet.
    if (startPaused)
        entry.job->Pause();
    {
        // The job joins the list only after its pause; otherwise a Schedule from another thread
        // could launch it in between.
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(entry));
    }
    TRACE("Job queued " + std::to_string(id));
    Schedule();
    return id;
}

std::shared_ptr<FileJob> JobQueue::Job(int id) const
{
    // The caller gets a share in the job, so it stays valid even if ClearEnded drops its row
    // meanwhile.
    std::lock_guard lock(m_mutex);
    for (const Entry& e : m_jobs)
        if (e.job->Id() == id)
            return e.job;
    return nullptr;
}

// The jobs' own calls run outside the queue's lock: they tell the state hook, which may ask the
// queue for its rows.
void JobQueue::Pause(int id)
{
    if (auto job = Job(id))
        job->Pause();
}

void JobQueue::Resume(int id)
{
    if (auto job = Job(id))
        job->Resume();
    // Resume itself starts no thread; a job that never ran gets one only through Schedule.
    Schedule();
}

void JobQueue::ResumeAll()
{
    std::vector<std::shared_ptr<FileJob>> jobs;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& e : m_jobs)
            jobs.push_back(e.job);
    }
    for (const auto& job : jobs)
        job->Resume();
    // Runs once, after every job was resumed, so that the queue's order decides: with jobs 1 and 2
    // waiting on one pair of volumes, 1 is launched and then blocks 2.
    Schedule();
}

void JobQueue::Cancel(int id)
{
    if (auto job = Job(id))
        job->Cancel();
    // A launched job calls Schedule when its thread ends. One cancelled before that has no thread
    // to do so, hence the call here.
    Schedule();
}

void JobQueue::Swap(int id, int step)
{
    {
        std::lock_guard lock(m_mutex);
        auto at = std::find_if(m_jobs.begin(), m_jobs.end(), [id](const Entry& e) { return e.job->Id() == id; });
        if (at == m_jobs.end())
            return;
        const auto index = at - m_jobs.begin();
        // Signed arithmetic, so a step off either end can be told: the first of three jobs moved
        // up gives -1, the last moved down gives 3, and both leave the order alone.
        const auto other = index + step;
        if (other < 0 || other >= static_cast<std::ptrdiff_t>(m_jobs.size()))
            return;
        std::swap(m_jobs[index], m_jobs[other]);
    }
    Schedule();
}

void JobQueue::MoveUp(int id)
{
    Swap(id, -1);
}

void JobQueue::MoveDown(int id)
{
    Swap(id, 1);
}

void JobQueue::ClearEnded()
{
    std::lock_guard lock(m_mutex);
    // The thread of an ended job may still be on its way out; its lambda has its own share in the
    // job, so dropping the row does not destroy it under the thread.
    std::erase_if(m_jobs, [](const Entry& e) { return JobEnded(e.job->State()); });
}

void JobQueue::SetStartPaused(bool on)
{
    std::lock_guard lock(m_mutex);
    m_startPaused = on;
}

bool JobQueue::StartPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_startPaused;
}

void JobQueue::SetGateHook(std::function<void(FileJob&)> hook)
{
    std::lock_guard lock(m_mutex);
    m_gateHook = std::move(hook);
}

void JobQueue::SetStateHook(std::function<void(FileJob&, JobState)> hook)
{
    std::lock_guard lock(m_mutex);
    m_stateHook = std::move(hook);
}

std::vector<JobRow> JobQueue::Rows() const
{
    std::vector<std::shared_ptr<FileJob>> jobs;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& e : m_jobs)
            jobs.push_back(e.job);
    }
    std::vector<JobRow> rows;
    // Each row is taken at its own moment and outside the queue's lock, so the rows are no single
    // snapshot of all jobs.
    for (const auto& job : jobs)
        rows.push_back(job->Row());
    return rows;
}

int JobQueue::Active() const
{
    std::lock_guard lock(m_mutex);
    // State is asked under the queue's lock, which is not recursive: it must not call back into
    // the queue.
    return static_cast<int>(std::count_if(m_jobs.begin(), m_jobs.end(), [](const Entry& e) { return !JobEnded(e.job->State()); }));
}

int JobQueue::Held() const
{
    std::lock_guard lock(m_mutex);
    // Paused counts whether or not the job has run; Running and Waiting do not. With one job
    // running, one paused and one done, Active gives 2 and Held 1.
    return static_cast<int>(std::count_if(m_jobs.begin(), m_jobs.end(), [](const Entry& e) {
        const JobState s = e.job->State();
        return s == JobState::Queued || s == JobState::Paused;
    }));
}

void JobQueue::Schedule()
{
    std::lock_guard lock(m_mutex);
    ScheduleLocked();
}

// A queued job waits while a job on the same pair of volumes runs (or was started and is paused,
// or waits for an answer), or is queued before it. A job paused before it ever ran holds nobody.
void JobQueue::ScheduleLocked()
{
    if (m_stopping)
        return;
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        Entry& e = m_jobs[i];
        // The launched flag is checked besides the state, since a new thread may not have left
        // Queued yet and the job must not be started twice.
        if (e.launched || e.job->State() != JobState::Queued || e.job->CancelRequested())
            continue;
        bool blocked = false;
        for (std::size_t j = 0; j < m_jobs.size() && !blocked; ++j) {
            const Entry& f = m_jobs[j];
            if (j == i || f.volumes != e.volumes)
                continue;
            const JobState s = f.job->State();
            if (JobEnded(s))
                continue;
            // A launched job blocks from any place in the list, so moving a waiting job above it
            // does not start that job early. A queued one blocks only those behind it.
            blocked = f.launched || (j < i && s == JobState::Queued);
        }
        if (!blocked)
            Launch(e);
    }
}

// Called with the queue's lock held. The flag is set at once, so later entries in the same
// scheduling pass already find the volumes taken.
void JobQueue::Launch(Entry& entry)
{
    entry.launched = true;
    // The lambda takes the job and not the entry, because the entry's address changes when the
    // list grows, shrinks or is reordered.
    std::shared_ptr<FileJob> job = entry.job;
    m_workers.Start(
        [this, job] {
            if (m_journal) {
                KeepingJournal journal(*m_journal, m_keepingFlag);
                job->Run(&journal);
            } else {
                job->Run(nullptr);
            }
            Schedule();  // its volumes are free for the next job
        },
        "FileJob");
}

bool JobQueue::StopAll(bool keep, std::chrono::milliseconds limit)
{
    std::vector<std::shared_ptr<FileJob>> jobs;
    std::vector<std::shared_ptr<FileJob>> neverRan;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;  // nothing new starts
        // Set before any job is cancelled, so that a job ending at once already finds it.
        m_keepingFlag = keep;
        for (Entry& e : m_jobs) {
            if (JobEnded(e.job->State()))
                continue;
            jobs.push_back(e.job);
            if (!e.launched)
                neverRan.push_back(e.job);
        }
    }
    // The order matters: a job that never ran needs its record before it can be marked as kept,
    // and the marks must be there before Cancel lets jobs end.
    if (keep && m_journal) {
        for (const auto& job : neverRan)
            m_journal->JobStarted(job->Id(), job->Plan());
        for (const auto& job : jobs)
            m_journal->JobKept(job->Id());
    }
    for (const auto& job : jobs)
        job->Cancel();
    // On a timeout the stopping flag stays on, so a job that ends late does not launch the next
    // one.
    if (!WaitAll(limit))
        return false;
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    return true;
}

bool JobQueue::WaitAll(std::chrono::milliseconds limit)
{
    // The largest value means no limit and is kept away from the timed wait, as adding it to a
    // clock's time would overflow. The comma expression waits, then gives true.
    return limit == std::chrono::milliseconds::max() ? (m_workers.WaitAll(), true) : m_workers.WaitAll(limit);
}

}  // namespace moraine
