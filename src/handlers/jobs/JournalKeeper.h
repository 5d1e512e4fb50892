// JournalKeeper: the journals of the job queue's jobs (handlers/fileops/JobJournal.h). A job gets
// its journal when it starts, or, when it runs again a job an earlier run did not finish, the
// journal that job left; the journal records the job's items as they end and goes when the job
// ends. A job kept when the program quits keeps its journal for the next start.
//
// Threads: the queue calls in on the jobs' threads and (JobKept, JobStarted of a job that never
// ran) on the window's thread; every call takes the keeper's lock.
#pragma once

#include "handlers/fileops/JobJournal.h"
#include "handlers/jobs/FileJob.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine {

class JobQueue;
class Prompts;

class JournalKeeper : public JobJournalSink {
public:
    // Journals go into `stateFolder` (ending with "/"); none are kept when it is empty.
    explicit JournalKeeper(std::string stateFolder);
    // The journals of jobs still running stay on the disk (written out): a job that is still
    // there at the end is one the program was made to leave.
    ~JournalKeeper() override;

    // The journal of an interrupted job the user resumed: it goes to the next job started with
    // the same operation, sources, names and target.
    void Adopt(std::unique_ptr<JobJournal> journal);

    void JobStarted(int id, const FileJobPlan& plan) override;
    void ItemDone(int id, std::size_t index) override;
    void JobEnded(int id, JobState state) override;
    JobJournal* JournalFor(int id) override;
    void JobKept(int id) override;

private:
    const std::string m_stateFolder;
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<JobJournal>> m_journals;
    std::vector<std::unique_ptr<JobJournal>> m_adopted;
};

// A job and its journal's record of it, both ways.
JournalJob JournalJobOf(const FileJobPlan& plan);
FileJobPlan PlanOf(const JournalJob& job);

// The start: asks about every job an earlier run did not finish (ResumeOffer.h) and queues each one
// the user resumes on `queue`, with its old journal and an announcer from `announcer` (one that
// tells no list when it gives none).
void ResumeInterruptedJobs(Prompts& prompts, const std::string& stateFolder, JobQueue& queue, JournalKeeper& keeper,
                           const std::function<std::shared_ptr<JobAnnouncer>()>& announcer);

}  // namespace moraine
