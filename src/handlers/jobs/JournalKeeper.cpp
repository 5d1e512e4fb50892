// The job queue's journals.
#include "handlers/jobs/JournalKeeper.h"

#include "handlers/HandlerJob.h"
#include "handlers/fileops/ResumeOffer.h"
#include "handlers/jobs/JobQueue.h"
#include "platform/Paths.h"

namespace moraine {

namespace {

// For a job queued where no list can be told of its changes: the folder watches catch up.
class QuietAnnouncer : public JobAnnouncer {
public:
    void Added(const std::string&, const std::string&) override {}
    void Gone(const std::string&, bool) override {}
    void Follow(FileOps&) override {}
    void DrivesChanged(const std::vector<std::string>&) override {}
};

bool SameJob(const JournalJob& a, const JournalJob& b)
{
    // Equal sizes are settled first, so the loop's index is valid in both lists. Items are
    // compared in order: the same sources in another order make a different job.
    if (a.operation != b.operation || a.targetFolder != b.targetFolder || a.items.size() != b.items.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (a.items[i].source != b.items[i].source || a.items[i].target != b.items[i].target)
            return false;
    }
    return true;
}

}  // namespace

// The result must come out the same for a plan rebuilt by PlanOf, since SameJob compares the two.
// Source "/a/b/" with name "c" and target folder "/t/" is recorded as "/a/b" and "/t/c"; a source
// without a name in the plan keeps its own.
JournalJob JournalJobOf(const FileJobPlan& plan)
{
    JournalJob job{ plan.operation, plan.targetFolder, {} };
    for (std::size_t i = 0; i < plan.sources.size(); ++i) {
        const std::string source = platform::WithoutTrailingSlash(plan.sources[i]);
        std::string target;
        if (plan.operation != JobCode::Delete)
            target = platform::JoinPath(plan.targetFolder, i < plan.names.size() ? plan.names[i]
                                                                                 : std::string(platform::LastComponent(source)));
        job.items.push_back({ source, target });
    }
    return job;
}

FileJobPlan PlanOf(const JournalJob& job)
{
    FileJobPlan plan;
    plan.operation = job.operation;
    plan.targetFolder = job.targetFolder;
    for (const JournalJob::Item& item : job.items) {
        plan.sources.push_back(item.source);
        // Items of a Delete have an empty target, so its plan gets no names.
        if (!item.target.empty())
            plan.names.emplace_back(platform::LastComponent(item.target));
    }
    return plan;
}

JournalKeeper::JournalKeeper(std::string stateFolder) : m_stateFolder(std::move(stateFolder)) {}

JournalKeeper::~JournalKeeper() = default;

void JournalKeeper::Adopt(std::unique_ptr<JobJournal> journal)
{
    std::lock_guard lock(m_mutex);
    if (journal)
        m_adopted.push_back(std::move(journal));
}

void JournalKeeper::JobStarted(int id, const FileJobPlan& plan)
{
    std::lock_guard lock(m_mutex);
    // A second start under the same id keeps the journal it has. With no state folder nothing is
    // recorded, and adopted journals are not looked at.
    if (m_journals.count(id) || m_stateFolder.empty())
        return;
    const JournalJob job = JournalJobOf(plan);
    for (auto it = m_adopted.begin(); it != m_adopted.end(); ++it) {
        // The first match is taken out of the list, so two identical resumed jobs get one journal
        // each. Returning right after the erase also keeps the loop from using a dead iterator.
        if (SameJob((*it)->Job(), job)) {
            m_journals[id] = std::move(*it);
            m_adopted.erase(it);
            return;
        }
    }
    // A job without a journal still runs; it only cannot be taken up again after a crash.
    if (std::unique_ptr<JobJournal> journal = JobJournal::Create(m_stateFolder, job))
        m_journals[id] = std::move(journal);
}

void JournalKeeper::ItemDone(int id, std::size_t index)
{
    // An id without a journal is passed over, as the job may run unrecorded.
    std::lock_guard lock(m_mutex);
    if (auto found = m_journals.find(id); found != m_journals.end())
        found->second->ItemDone(index);
}

void JournalKeeper::JobEnded(int id, JobState)
{
    // Taken out of the map under the lock but finished after it, so other jobs' records need not
    // wait. A kept journal is let go without Finish.
    std::unique_ptr<JobJournal> journal;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_journals.find(id);
        if (found == m_journals.end())
            return;
        journal = std::move(found->second);
        m_journals.erase(found);
    }
    if (!journal->Kept())
        journal->Finish();
}

// The keeper still owns the journal: the pointer holds until JobEnded for this id, whatever other
// jobs are added or removed.
JobJournal* JournalKeeper::JournalFor(int id)
{
    std::lock_guard lock(m_mutex);
    auto found = m_journals.find(id);
    return found == m_journals.end() ? nullptr : found->second.get();
}

void JournalKeeper::JobKept(int id)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_journals.find(id); found != m_journals.end())
        found->second->Keep();
}

void ResumeInterruptedJobs(Prompts& prompts, const std::string& stateFolder, JobQueue& queue, JournalKeeper& keeper,
                           const std::function<std::shared_ptr<JobAnnouncer>()>& announcer)
{
    for (ResumedJob& resumed : OfferInterruptedJobs(prompts, stateFolder)) {
        // The plan is read before the journal is moved away in the next step.
        FileJobPlan plan = PlanOf(resumed.journal->Job());
        // Must come before Add, which may start the job at once: its JobStarted looks for the
        // journal among the adopted ones and would otherwise create a new one.
        keeper.Adopt(std::move(resumed.journal));
        std::shared_ptr<JobAnnouncer> told = announcer ? announcer() : nullptr;
        // Passing false does not force a start: the queue's own "Start paused" setting still holds
        // the job back.
        queue.Add(std::move(plan), told ? told : std::make_shared<QuietAnnouncer>(), false);
    }
}

}  // namespace moraine
