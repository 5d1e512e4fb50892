// A background job's walk over its items, its pause gate and its figures.
#include "handlers/jobs/FileJob.h"

#include "core/Trace.h"
#include "handlers/HandlerJob.h"
#include "handlers/fileops/FileOps.h"
#include "platform/Folder.h"
#include "platform/Paths.h"

namespace moraine {

namespace {
// Runs one planned copy, move or delete on a worker while other threads pause, resume, cancel or
// read it. Run first adds up the sizes, then takes the items in order, passing through Gate before
// each one and wherever the file operations call it. The mutex guards the state, the pause request
// and the timing; the abort flag is also read without it. SetState makes the state changes, and an
// ended state is final.
constexpr const char* kTraceSource = "FileJob";

platform::EntryInfo InfoOf(const std::string& path)
{
    // The entry is looked up by name in its parent folder: "/data/in/" is asked about as "in" in
    // "/data".
    const std::string plain = platform::WithoutTrailingSlash(path);
    return platform::Folder::Open(platform::ParentPath(plain)).Info(std::string(platform::LastComponent(plain)));
}
}  // namespace

const char* JobStateText(JobState state)
{
    switch (state) {
    case JobState::Queued: return "Queued";
    case JobState::Running: return "Running";
    case JobState::Paused: return "Paused";
    case JobState::Waiting: return "Waiting for an answer";
    case JobState::Failed: return "Failed";
    case JobState::Done: return "Done";
    case JobState::Cancelled: return "Cancelled";
    }
    return "";
}

bool JobEnded(JobState state)
{
    return state == JobState::Failed || state == JobState::Done || state == JobState::Cancelled;
}

FileJob::FileJob(int id, FileJobPlan plan, std::shared_ptr<JobAnnouncer> announcer)
    : m_id(id), m_plan(std::move(plan)), m_announcer(std::move(announcer))
{
}

std::string FileJob::Name() const
{
    return "job " + std::to_string(m_id);
}

JobState FileJob::State() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool FileJob::Started() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

// Setting the same state again is silent, and so is any change after an end, so the hook hears
// real changes only.
void FileJob::SetState(JobState state)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state == state || JobEnded(m_state))
            return;
        m_state = state;
    }
    // Called with the mutex released, so the hook can ask for State() or Row() without a deadlock.
    if (m_stateHook)
        m_stateHook(*this, state);
}

void FileJob::Pause()
{
    {
        std::lock_guard lock(m_mutex);
        if (JobEnded(m_state) || m_pauseAsked)
            return;
        // Only a request: the worker stops when it next reaches Gate, though the state reads
        // Paused at once. A job still queued can be paused too.
        m_pauseAsked = true;
    }
    SetState(JobState::Paused);
}

void FileJob::Resume()
{
    JobState next;
    {
        std::lock_guard lock(m_mutex);
        if (!m_pauseAsked)
            return;
        m_pauseAsked = false;
        // A job paused before its start goes back to Queued, since no worker is running it yet.
        next = m_started ? JobState::Running : JobState::Queued;
    }
    m_wake.notify_all();
    SetState(next);
}

void FileJob::Cancel()
{
    {
        std::lock_guard lock(m_mutex);
        if (JobEnded(m_state))
            return;
        // Set under the mutex so that a worker in Gate cannot miss it between testing its
        // condition and falling asleep. A started job becomes Cancelled at the end of Run.
        m_abort = 1;
    }
    m_wake.notify_all();
    if (!Started())
        SetState(JobState::Cancelled);  // never ran: nothing to stop
}

// Called on the worker. Blocks while a pause is asked for, and returns at once when the job is
// cancelled, so callers check the abort flag afterwards.
void FileJob::Gate()
{
    if (m_gateHook)
        m_gateHook(*this);
    bool answered = false;
    {
        std::unique_lock lock(m_mutex);
        if (m_pauseAsked && !m_abort.load()) {
            const auto now = std::chrono::steady_clock::now();
            // Closes the running stretch so that paused time does not count: 10 s of work, a 60 s
            // pause and 5 s more give 15 s. A new stretch begins after the wait.
            m_ran += now - m_stretch;
            TRACE("Paused");
            m_held = true;
            m_heldChanged.notify_all();
            m_wake.wait(lock, [this] { return !m_pauseAsked || m_abort.load(); });
            m_held = false;
            m_stretch = std::chrono::steady_clock::now();
        }
        answered = m_state == JobState::Waiting;
    }
    if (answered)
        SetState(JobState::Running);  // the question that held it was answered
}

bool FileJob::Held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

// Waits until the worker has really stopped in Gate, not merely been asked to. False when the
// limit passes first, as it does for a job that has already ended.
bool FileJob::WaitHeld(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_heldChanged.wait_for(lock, limit, [this] { return m_held; });
}

// Read from the live progress object, so there are figures only while Run has one; otherwise they
// are empty. Row uses the copy that Shown stored last.
ProgressFigures FileJob::FiguresNow() const
{
    return m_overall ? m_overall->Figures() : ProgressFigures {};
}

void FileJob::Shown(const ProgressFigures& figures)
{
    std::lock_guard lock(m_mutex);
    m_figures = figures;
}

JobRow FileJob::Row() const
{
    JobRow row;
    row.id = m_id;
    row.operation = m_plan.operation;
    if (!m_plan.sources.empty()) {
        row.source = m_plan.sources.front();
        // Three sources read as the first path followed by ", +2".
        if (m_plan.sources.size() > 1)
            row.source += ", +" + std::to_string(m_plan.sources.size() - 1);
    }
    row.target = m_plan.targetFolder;
    std::lock_guard lock(m_mutex);
    row.state = m_state;
    row.started = m_started;
    row.figures = m_figures;
    auto ran = m_ran;
    if (m_started && (m_state == JobState::Running || m_state == JobState::Waiting))
        ran += std::chrono::steady_clock::now() - m_stretch;
    const double seconds = std::chrono::duration<double>(ran).count();
    // Too short a run gives no useful speed, and zero bytes would make the division below one by
    // zero.
    if (seconds > 0.2 && row.figures.bytes > 0) {
        row.bytesPerSecond = static_cast<double>(row.figures.bytes) / seconds;
        // Capped because the subtraction is unsigned: more bytes done than the total would wrap to
        // a huge remainder.
        const std::uint64_t left = row.figures.bytesTotal - std::min(row.figures.bytes, row.figures.bytesTotal);
        // Rounded to the nearest second: 100 MB done in 4 s is 25 MB/s, so 300 MB left gives 12 s.
        row.secondsLeft = static_cast<int>(static_cast<double>(left) / row.bytesPerSecond + 0.5);
    }
    if (JobEnded(m_state))
        row.secondsLeft = -1;
    return row;
}

bool FileJob::RunItem(FileOps& ops, std::size_t index)
{
    const std::string& source = m_plan.sources[index];
    // Asked before the operation, because after a delete or move the source may no longer be there
    // to tell its kind.
    const bool folder = InfoOf(source).kind == platform::EntryType::Folder;
    if (m_plan.operation == JobCode::Delete) {
        const FileOps::Result r = ops.Delete(source);
        if (r.sourceGone)
            m_announcer->Gone(source, folder);
        // A delete counts as done when the source is gone, even if the result itself does not say
        // so.
        return r.Done() || r.sourceGone;
    }
    // A planned name wins; items past the end of the names list keep the last component of their
    // source path.
    const std::string name = index < m_plan.names.size() ? m_plan.names[index]
                                                         : std::string(platform::LastComponent(
                                                               platform::WithoutTrailingSlash(source)));
    const std::string target = platform::JoinPath(m_plan.targetFolder, name);
    const FileOps::Result r
        = m_plan.operation == JobCode::Move ? ops.Move(source, target) : ops.Copy(source, target);
    if (r.sourceGone)
        m_announcer->Gone(source, folder);
    if (r.targetExists)
        m_announcer->Added(name, m_plan.targetFolder);
    return r.Done();
}

void FileJob::Run(JobJournalSink* journal)
{
    TRACE("FileJob::Run() " + Name());
    bool paused;
    {
        std::lock_guard lock(m_mutex);
        m_started = true;
        m_stretch = std::chrono::steady_clock::now();
        paused = m_pauseAsked;  // paused on its way to the start: it stops at its first gate
    }
    // A job already paused keeps showing Paused instead of flashing Running before its first gate.
    if (!m_abort.load() && !paused)
        SetState(JobState::Running);
    if (journal)
        journal->JobStarted(m_id, m_plan);

    const bool remove = m_plan.operation == JobCode::Delete;
    OverallProgress overall(0);
    overall.SetShown([this](const ProgressFigures& figures) { Shown(figures); });
    const std::uint64_t targetDevice = remove ? 0 : InfoOf(m_plan.targetFolder).device;
    for (const std::string& source : m_plan.sources) {
        if (m_abort.load())
            break;
        const platform::EntryInfo info = InfoOf(source);
        // Device 0 counts as unknown and never as a match, so such a move is measured like a copy.
        const bool folder = info.kind == platform::EntryType::Folder;
        // A move on one volume is a rename: one step, nothing to walk.
        const bool rename = m_plan.operation == JobCode::Move && info.device != 0 && info.device == targetDevice;
        // Only a folder whose contents will be copied is walked. A deleted or renamed folder adds
        // 0 bytes, a plain file its own size.
        if (folder && !remove && !rename)
            overall.Add(source, true, m_abort);
        else
            overall.Add(folder ? 0 : info.size);
    }
    overall.Start();
    m_overall = &overall;

    FileOps ops(m_plan.operation, m_abort, 0);
    ops.SetOverall(&overall);
    ops.SetPauseGate([this] { Gate(); });
    // The other half is in Gate: the first pass after the answer turns Waiting back into Running.
    ops.SetBeforeQuestion([this] { SetState(JobState::Waiting); });
    ops.Answers().SetJobName(Name());
    m_announcer->Follow(ops);
    // A job run again from the journal a crash left passes over the items complete before.
    JobJournal* record = journal ? journal->JournalFor(m_id) : nullptr;
    ops.SetJournal(record);
    bool complete = true;
    for (std::size_t i = 0; i < m_plan.sources.size(); ++i) {
        Gate();
        if (m_abort.load())
            break;
        if (record && record->ItemWasDone(i)) {
            // A passed-over item still counts, so the overall progress reaches its end.
            overall.ItemDone();
            continue;
        }
        const bool done = RunItem(ops, i);
        if (m_abort.load())
            break;  // the item it stopped in counts with what was finished of it
        overall.ItemDone();
        // Only successful items are recorded, so a resumed job tries a failed one again.
        if (done && journal)
            journal->ItemDone(m_id, i);
        // One failed item makes the whole job Failed, but the items after it are still tried.
        complete = complete && done;
    }
    std::vector<std::string> volumes;
    if (!m_plan.sources.empty())
        volumes.push_back(m_plan.sources.front());
    if (!remove)
        volumes.push_back(m_plan.targetFolder);
    m_announcer->DrivesChanged(volumes);

    // Cleared before the local progress object goes out of scope, so FiguresNow is not left with a
    // dangling pointer.
    m_overall = nullptr;
    // An abort outranks the rest: a cancelled job is Cancelled even if an earlier item failed.
    const JobState end = m_abort.load() ? JobState::Cancelled : complete ? JobState::Done : JobState::Failed;
    if (journal)
        journal->JobEnded(m_id, end);
    {
        std::lock_guard lock(m_mutex);
        m_ran += std::chrono::steady_clock::now() - m_stretch;
        m_pauseAsked = false;
    }
    // Last, after the announcements: past an ended state nothing changes.
    SetState(end);
    TRACE("FileJob::Run() done");
}

}  // namespace moraine
