// The jobs' journal on its own: what a job that never finished leaves is read back at the next
// start; one a run still holds is not; a cut-off tail is ignored, damage is reported and kept;
// Discard removes only the temporaries the journal made; a job run again appends to its journal.
#include "handlers/fileops/JobJournal.h"
#include "handlers/HandlerJob.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace moraine;
using moraine::test::NamesIn;
using moraine::test::TempTree;
namespace fs = std::filesystem;

namespace {

JournalJob CopyJob(const TempTree& tree, int items)
{
    JournalJob job{ JobCode::Copy, tree.Path("dst/"), {} };
    for (int i = 0; i < items; ++i)
        job.items.push_back({ tree.Path("src/f" + std::to_string(i)), tree.Path("dst/f" + std::to_string(i)) });
    return job;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

JournalTemporary Temporary(const std::string& target, const std::string& name, const std::string& folder)
{
    struct stat st {};
    ::stat((folder + name).c_str(), &st);
    JournalTemporary t;
    t.target = target;
    t.name = name;
    t.device = st.st_dev;
    t.inode = st.st_ino;
    t.source = { 1, 2, 3, { 4, 5 } };
    t.synced = 7;
    return t;
}

}  // namespace

TEST(JobJournal, AJobThatNeverFinishedIsReadBackWithWhatItRecorded)
{
    TempTree tree;
    const std::string state = tree.Path("state/");
    tree.Make("dst/.moraine-0123456789abcdef.part", "half");
    std::string path;
    {
        std::unique_ptr<JobJournal> journal = JobJournal::Create(state, CopyJob(tree, 3));
        ASSERT_TRUE(journal);
        path = journal->Path();
        // Held while it runs: another run does not offer it.
        EXPECT_TRUE(FindInterruptedJobs(state).empty());
        journal->ItemDone(0);
        journal->Figures(5, 1234);
        journal->Skipped(tree.Path("dst/f1"));
        journal->TemporaryMade(Temporary(tree.Path("dst/f2"), ".moraine-0123456789abcdef.part", tree.Path("dst/")));
        journal->TemporarySynced(tree.Path("dst/f2"), 4);
        journal->SetState(JournalState::Paused);
        // Destroyed without Finish: as a killed run leaves it.
    }
    const std::vector<InterruptedJob> jobs = FindInterruptedJobs(state);
    ASSERT_EQ(jobs.size(), 1u);
    const InterruptedJob& job = jobs.front();
    EXPECT_EQ(job.path, path);
    EXPECT_TRUE(job.readable) << job.problem;
    EXPECT_TRUE(job.problem.empty());
    EXPECT_EQ(job.job.operation, JobCode::Copy);
    EXPECT_EQ(job.job.targetFolder, tree.Path("dst/"));
    ASSERT_EQ(job.job.items.size(), 3u);
    EXPECT_EQ(job.job.items[2].source, tree.Path("src/f2"));
    EXPECT_EQ(job.job.items[2].target, tree.Path("dst/f2"));
    EXPECT_EQ(job.itemsDone, std::set<std::size_t>{ 0 });
    EXPECT_EQ(job.filesDone, 5u);
    EXPECT_EQ(job.bytesDone, 1234u);
    EXPECT_EQ(job.skipped, std::set<std::string>{ tree.Path("dst/f1") });
    EXPECT_EQ(job.state, JournalState::Paused);
    EXPECT_FALSE(job.kept);
    EXPECT_TRUE(job.sameBoot);
    ASSERT_EQ(job.temporaries.size(), 1u);
    EXPECT_EQ(job.temporaries[0].synced, 4u);
    EXPECT_EQ(job.temporaries[0].source, (platform::SourceIdentity{ 1, 2, 3, { 4, 5 } }));
    EXPECT_NE(DescribeInterruptedJob(job).find("1 item of 3 done (5 files, 1.2 KB)"), std::string::npos)
        << DescribeInterruptedJob(job);
}

TEST(JobJournal, AFinishedJobLeavesNothingAndAKeptOneSaysSo)
{
    TempTree tree;
    const std::string state = tree.Path("state/");
    {
        std::unique_ptr<JobJournal> journal = JobJournal::Create(state, CopyJob(tree, 1));
        ASSERT_TRUE(journal);
        journal->Finish();
    }
    EXPECT_TRUE(NamesIn(JournalFolder(state)).empty());
    {
        std::unique_ptr<JobJournal> journal = JobJournal::Create(state, CopyJob(tree, 1));
        journal->SetState(JournalState::Queued);
        journal->Keep();
    }
    const std::vector<InterruptedJob> jobs = FindInterruptedJobs(state);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].kept);
    EXPECT_EQ(jobs[0].state, JournalState::Queued);
}

// What matters is on the disk at once; a copy of the file taken while the job still runs (as a
// power loss would find it) reads back.
TEST(JobJournal, StatesAndTemporariesAreWrittenAtOnce)
{
    TempTree tree;
    tree.Make("dst/.moraine-00000000000000aa.part", "x");
    std::unique_ptr<JobJournal> journal = JobJournal::Create(tree.Path("state/"), CopyJob(tree, 2));
    ASSERT_TRUE(journal);
    journal->SetState(JournalState::Paused);
    journal->TemporaryMade(Temporary(tree.Path("dst/f1"), ".moraine-00000000000000aa.part", tree.Path("dst/")));
    fs::create_directories(JournalFolder(tree.Path("copy/")));
    WriteAll(JournalFolder(tree.Path("copy/")) + "job-1.journal", ReadAll(journal->Path()));
    const std::vector<InterruptedJob> jobs = FindInterruptedJobs(tree.Path("copy/"));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, JournalState::Paused);
    EXPECT_EQ(jobs[0].temporaries.size(), 1u);
}

// Damage at every place a journal can have it: the end cut off (a kill in the middle of a write),
// a record in the middle spoilt, the job itself spoilt, a file that is no journal.
TEST(JobJournal, ACutOffOrDamagedJournalIsReportedAndNothingIsLost)
{
    TempTree tree;
    std::string whole;
    {
        std::unique_ptr<JobJournal> journal = JobJournal::Create(tree.Path("state/"), CopyJob(tree, 3));
        ASSERT_TRUE(journal);
        journal->ItemDone(0);
        journal->Flush();
        journal->ItemDone(1);
        journal->Flush();
        whole = ReadAll(journal->Path());
        journal->Finish();
    }
    const std::size_t header = std::string("MORAINE-JOB-JOURNAL 1\n").size();
    const std::size_t itemRecord = 12 + 3;  // "I", "1", NUL
    struct Case {
        const char* what;
        std::string text;
        bool readable;
        std::size_t itemsDone;
        bool problem;
    };
    std::string spoiltMiddle = whole;
    spoiltMiddle[whole.size() - itemRecord - 2] ^= 0x20;  // inside the record of item 0
    std::string spoiltJob = whole;
    spoiltJob[header + 14] ^= 0x01;
    const Case cases[] = {
        { "whole", whole, true, 2, false },
        { "the last record cut short", whole.substr(0, whole.size() - 3), true, 1, false },
        { "only a length left", whole.substr(0, whole.size() - itemRecord + 2), true, 1, false },
        { "a record in the middle spoilt", spoiltMiddle, true, 0, true },
        { "the job spoilt", spoiltJob, false, 0, true },
        { "cut inside the job", whole.substr(0, header + 20), false, 0, true },
        { "not a journal", "hello\n", false, 0, true },
        { "empty", "", false, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree state;
        fs::create_directories(JournalFolder(state.Root()));
        const std::string path = JournalFolder(state.Root()) + "job-x.journal";
        WriteAll(path, c.text);
        const std::vector<InterruptedJob> jobs = FindInterruptedJobs(state.Root());
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].readable, c.readable);
        EXPECT_EQ(jobs[0].itemsDone.size(), c.itemsDone);
        EXPECT_EQ(!jobs[0].problem.empty(), c.problem) << jobs[0].problem;
        if (c.readable) {
            EXPECT_EQ(jobs[0].job.items.size(), 3u);
            continue;
        }
        // Unreadable: set aside whole, not offered again.
        const std::string aside = SetAsideJournal(jobs[0]);
        EXPECT_EQ(aside, path + ".unreadable");
        EXPECT_EQ(ReadAll(aside), c.text);
        EXPECT_TRUE(FindInterruptedJobs(state.Root()).empty());
    }
}

TEST(JobJournal, DiscardRemovesOnlyTheTemporariesItMade)
{
    TempTree tree;
    const std::string state = tree.Path("state/");
    tree.Make("dst/.moraine-00000000000000a1.part", "ours");
    tree.Make("dst/.moraine-00000000000000a2.part", "replaced since");
    tree.Make("dst/kept", "the user's");
    tree.Make("src/f0", "source");
    {
        std::unique_ptr<JobJournal> journal = JobJournal::Create(state, CopyJob(tree, 2));
        journal->TemporaryMade(Temporary(tree.Path("dst/f0"), ".moraine-00000000000000a1.part", tree.Path("dst/")));
        journal->TemporaryMade(Temporary(tree.Path("dst/f1"), ".moraine-00000000000000a2.part", tree.Path("dst/")));
    }
    // The second one's name now belongs to another file.
    tree.Make("dst/another", "another file");
    fs::rename(tree.Path("dst/another"), tree.Path("dst/.moraine-00000000000000a2.part"));
    const std::vector<InterruptedJob> jobs = FindInterruptedJobs(state);
    ASSERT_EQ(jobs.size(), 1u);
    DiscardJob(jobs[0]);
    EXPECT_EQ(NamesIn(tree.Path("dst")), (std::vector<std::string>{ ".moraine-00000000000000a2.part", "kept" }));
    EXPECT_EQ(tree.Read("src/f0"), "source");
    EXPECT_TRUE(FindInterruptedJobs(state).empty());
    EXPECT_TRUE(NamesIn(JournalFolder(state)).empty());
}

TEST(JobJournal, AJobRunAgainTakesOverItsJournal)
{
    TempTree tree;
    const std::string state = tree.Path("state/");
    tree.Make("dst/.moraine-00000000000000b1.part", "partial copy");
    {
        std::unique_ptr<JobJournal> journal = JobJournal::Create(state, CopyJob(tree, 3));
        journal->ItemDone(1);
        journal->Skipped(tree.Path("src/f2"));
        journal->TemporaryMade(Temporary(tree.Path("dst/f0"), ".moraine-00000000000000b1.part", tree.Path("dst/")));
        journal->Figures(9, 99);
        journal->Keep();
    }
    std::vector<InterruptedJob> jobs = FindInterruptedJobs(state);
    ASSERT_EQ(jobs.size(), 1u);
    {
        std::unique_ptr<JobJournal> again = JobJournal::Resume(jobs[0]);
        ASSERT_TRUE(again);
        // Only one run at a time has it.
        EXPECT_FALSE(JobJournal::Resume(jobs[0]));
        EXPECT_TRUE(FindInterruptedJobs(state).empty());
        EXPECT_TRUE(again->Resumed());
        EXPECT_TRUE(again->ItemWasDone(1));
        EXPECT_FALSE(again->ItemWasDone(0));
        EXPECT_TRUE(again->WasSkipped(tree.Path("src/f2")));
        EXPECT_EQ(again->FilesBefore(), 9u);
        std::optional<JournalTemporary> left = again->TakeLeft(tree.Path("dst/f0"));
        ASSERT_TRUE(left);
        // The same machine since (a kill): every byte the temporary holds counts.
        EXPECT_EQ(left->synced, std::string("partial copy").size());
        EXPECT_FALSE(again->TakeLeft(tree.Path("dst/f0")));
        again->ItemDone(0);
    }
    // After a restart (a power loss) only the bytes of its last checkpoint count.
    {
        InterruptedJob restarted = FindInterruptedJobs(state).front();
        ASSERT_TRUE(restarted.sameBoot);
        restarted.sameBoot = false;
        std::unique_ptr<JobJournal> again = JobJournal::Resume(restarted);
        ASSERT_TRUE(again);
        std::optional<JournalTemporary> left = again->TakeLeft(tree.Path("dst/f0"));
        ASSERT_TRUE(left);
        EXPECT_EQ(left->synced, 7u);
    }
    // Its records go on after the old ones; running again, it is no longer kept.
    jobs = FindInterruptedJobs(state);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].itemsDone, (std::set<std::size_t>{ 0, 1 }));
    EXPECT_FALSE(jobs[0].kept);
    EXPECT_EQ(jobs[0].state, JournalState::Running);
}
