// The job queue's journals: a job killed for real in the middle of its large file (a child
// process, SIGKILL) is offered at the next start and resumed through the queue, every file's
// SHA-256 then its source's; jobs kept at the quit come back, the one stopped in its large file
// going on from its temporary copy; a job that ends leaves no journal.
#include "handlers/BulkFixture.h"
#include "handlers/DirFixture.h"
#include "handlers/HandlerJob.h"
#include "handlers/fileops/JobJournal.h"
#include "handlers/jobs/JobQueue.h"
#include "handlers/jobs/JournalKeeper.h"
#include "platform/Checksum.h"
#include "platform/TemporaryFiles.h"
#include "support/Digests.h"
#include "support/FaultChild.h"
#include "support/ScriptedPrompts.h"
#include "support/SilentAnnouncer.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

using namespace moraine;
using moraine::test::FaultChild;
using moraine::test::TempTree;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLarge = 24u << 20;
constexpr auto kLimit = std::chrono::seconds(60);

std::shared_ptr<JobAnnouncer> Silent()
{
    return std::make_shared<test::SilentAnnouncer>();
}

std::uint64_t InodeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

FileJobPlan CopyOf(const std::string& from, const std::vector<std::string>& names, const std::string& into)
{
    FileJobPlan plan;
    plan.operation = JobCode::Copy;
    for (const std::string& name : names)
        plan.sources.push_back(from + name);
    plan.names = names;
    plan.targetFolder = into;
    return plan;
}

void MakeSources(const TempTree& tree)
{
    test::WriteFile(tree.Path("src/a.txt"), "first");
    test::WriteFile(tree.Path("src/big"), test::BlockPattern(kLarge, 'q'));
    for (int i = 0; i < 50; ++i)
        test::WriteFile(tree.Path("src/d/f" + std::to_string(i)), "small " + std::to_string(i));
    fs::create_directories(tree.Path("dst"));
}

// A gate hook that acts once, when the job is half-way through its large file.
std::function<void(FileJob&)> HalfWay(std::function<void(FileJob&)> act)
{
    return [act, once = std::make_shared<bool>(false)](FileJob& job) {
        const ProgressFigures now = job.FiguresNow();
        if (!*once && now.bytes >= kLarge / 2 + 5 && now.bytes < kLarge) {
            *once = true;
            act(job);
        }
    };
}

// The parent's side of a kill: the sources made, the child run to its report and killed there;
// answers the one job its journal left.
InterruptedJob KillInLargeFile(const TempTree& tree)
{
    MakeSources(tree);
    FaultChild child(tree.Root());
    EXPECT_EQ(child.NextLine(), "copying");
    child.Kill();
    EXPECT_TRUE(child.KilledBySignal());
    std::vector<InterruptedJob> left = FindInterruptedJobs(tree.Path("state/"));
    EXPECT_EQ(left.size(), 1u);
    return left.empty() ? InterruptedJob{} : left.front();
}

// The next start: Resume for each of `jobs` questions, the resumed jobs run in a queue to
// their end; answers the questions asked.
std::vector<std::string> ResumeAtTheNextStart(const TempTree& tree, int jobs)
{
    test::ScriptedPrompts prompts;
    for (int i = 0; i < jobs; ++i)
        prompts.AnswerResume(Prompts::kResumeJob);
    JournalKeeper keeper(tree.Path("state/"));
    JobQueue queue;
    queue.SetJournal(&keeper);
    ResumeInterruptedJobs(prompts, tree.Path("state/"), queue, keeper, Silent);
    EXPECT_TRUE(queue.WaitAll(kLimit));
    for (const JobRow& row : queue.Rows())
        EXPECT_EQ(row.state, JobState::Done);
    EXPECT_TRUE(test::NamesIn(JournalFolder(tree.Path("state/"))).empty());
    return prompts.ResumeQuestions();
}

}  // namespace

TEST(JournalKeeper, AJobKilledInItsLargeFileIsResumedAtTheNextStart)
{
    if (FaultChild::InChild()) {
        const std::string root = FaultChild::Root();
        JournalKeeper keeper(root + "state/");
        JobQueue queue;
        queue.SetJournal(&keeper);
        queue.SetGateHook(HalfWay([](FileJob&) {
            FaultChild::Report("copying");
            FaultChild::Hang();
        }));
        queue.Add(CopyOf(root + "src/", { "a.txt", "big", "d" }, root + "dst/"), Silent());
        queue.WaitAll(kLimit);
        FaultChild::Report("finished");
        return;
    }
    TempTree tree;
    const InterruptedJob left = KillInLargeFile(tree);
    ASSERT_EQ(left.temporaries.size(), 1u);
    EXPECT_EQ(ResumeAtTheNextStart(tree, 1).size(), 1u);
    EXPECT_EQ(test::Digests(tree.Path("dst")), test::Digests(tree.Path("src")));
    EXPECT_EQ(InodeOf(tree.Path("dst/big")), left.temporaries[0].inode);  // went on in the killed run's copy
}

// A lister whose copy stops half-way through its large file (where the child is killed).
class HaltingLister : public test::DirLister {
public:
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == UM_BYTES_POS && wparam >= 50) {
            FaultChild::Report("copying");
            FaultChild::Hang();
        }
        return test::DirLister::OnMessage(message, wparam, lparam);
    }
};

// The design's Copy in the lister (not a background job) keeps a journal too: killed in its large
// file, it is resumed at the next start as a job that passes over what is complete.
TEST(JournalKeeper, ACopyInTheListerKilledInItsLargeFileIsResumedAsAJob)
{
    if (FaultChild::InChild()) {
        const std::string root = FaultChild::Root();
        JobJournal::SetStateFolder(root + "state/");
        HaltingLister source;
        test::DirLister target;
        test::BulkFrame frame(source.cache);
        frame.relay.SetListViews({ source.list.Handle(), target.list.Handle() });
        source.Refresh(root + "src");
        target.Refresh(root + "dst");
        test::SelectRows(source, { "a.txt", "big", "d" });
        source.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&target)));
        FaultChild::Report("finished");
        return;
    }
    TempTree tree;
    const InterruptedJob left = KillInLargeFile(tree);
    EXPECT_EQ(left.job.operation, JobCode::Copy);
    // In the list's order; all but the large file were complete.
    ASSERT_EQ(left.job.items.size(), 3u);
    std::set<std::size_t> complete;
    for (std::size_t i = 0; i < 3; ++i) {
        if (left.job.items[i].source != tree.Path("src/big"))
            complete.insert(i);
    }
    EXPECT_EQ(left.itemsDone, complete);
    ASSERT_EQ(left.temporaries.size(), 1u);
    EXPECT_EQ(left.temporaries[0].target, tree.Path("dst/big"));
    ResumeAtTheNextStart(tree, 1);
    EXPECT_EQ(test::Digests(tree.Path("dst")), test::Digests(tree.Path("src")));
    EXPECT_EQ(InodeOf(tree.Path("dst/big")), left.temporaries[0].inode);
    EXPECT_TRUE(test::NamesIn(JournalFolder(tree.Path("state/"))).empty());
}

TEST(JournalKeeper, JobsKeptAtTheQuitComeBackAndGoOn)
{
    TempTree tree;
    MakeSources(tree);
    test::WriteFile(tree.Path("src2/later.txt"), "queued");
    {
        JournalKeeper keeper(tree.Path("state/"));
        JobQueue queue;
        queue.SetJournal(&keeper);
        queue.SetGateHook(HalfWay([](FileJob& job) { job.Pause(); }));
        const int running = queue.Add(CopyOf(tree.Path("src/"), { "a.txt", "big", "d" }, tree.Path("dst/")), Silent());
        queue.Add(CopyOf(tree.Path("src2/"), { "later.txt" }, tree.Path("dst/")), Silent(), true);
        ASSERT_TRUE(queue.Job(running)->WaitHeld(kLimit));
        queue.StopAll(true);
    }
    EXPECT_FALSE(fs::exists(tree.Path("dst/big")));
    EXPECT_FALSE(fs::exists(tree.Path("dst/later.txt")));
    const std::vector<InterruptedJob> kept = FindInterruptedJobs(tree.Path("state/"));
    ASSERT_EQ(kept.size(), 2u);
    std::size_t temporaries = 0;
    for (const InterruptedJob& job : kept) {
        EXPECT_TRUE(job.kept);
        temporaries += job.temporaries.size();
    }
    EXPECT_EQ(temporaries, 1u);  // the large file's copy stayed

    EXPECT_EQ(ResumeAtTheNextStart(tree, 2).size(), 2u);
    std::map<std::string, std::string> sources = test::Digests(tree.Path("src"));
    sources.emplace("later.txt", test::Sha256OfFile(tree.Path("src2/later.txt")));
    EXPECT_EQ(test::Digests(tree.Path("dst")), sources);
}

// A job that ends (done, or cancelled without keeping) leaves no journal behind.
TEST(JournalKeeper, AJobThatEndsLeavesNoJournal)
{
    TempTree tree;
    MakeSources(tree);
    JournalKeeper keeper(tree.Path("state/"));
    JobQueue queue;
    queue.SetJournal(&keeper);
    queue.Add(CopyOf(tree.Path("src/"), { "a.txt" }, tree.Path("dst/")), Silent());
    ASSERT_TRUE(queue.WaitAll(kLimit));
    queue.Add(CopyOf(tree.Path("src/"), { "big" }, tree.Path("dst/")), Silent(), true);
    queue.StopAll(false);
    EXPECT_TRUE(test::NamesIn(JournalFolder(tree.Path("state/"))).empty());
    for (const auto& entry : fs::directory_iterator(tree.Path("dst")))
        EXPECT_FALSE(platform::TemporaryFiles::IsTemporaryName(entry.path().filename().string()));
}
