// The background job queue on real files: turns by pairs of volumes, the queue's order, pause and
// resume inside a large file, cancel, and the questions a job asks.
#include "handlers/DirFixture.h"
#include "handlers/HandlerJob.h"
#include "handlers/jobs/JobQueue.h"
#include "support/SilentAnnouncer.h"
#include "support/FaultChild.h"
#include "support/LoopVolume.h"
#include "support/OtherVolume.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>

using namespace moraine;
using namespace moraine::test;

namespace {

constexpr auto kLimit = std::chrono::seconds(5);

// Large enough for many blocks of the engine's copy.
constexpr std::uint64_t kLargeSize = 48u << 20;

void MakeLarge(const std::string& path, std::uint64_t size = kLargeSize)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::uint64_t at = 0; at < size; at += block.size()) {
        for (std::size_t i = 0; i < block.size(); i += 4096)
            block[i] = static_cast<char>((at + i) / 4096);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

FileJobPlan CopyPlan(const std::string& source, const std::string& targetFolder)
{
    FileJobPlan plan;
    plan.operation = JobCode::Copy;
    plan.sources = { source };
    plan.targetFolder = targetFolder;
    return plan;
}

// Every state each job went through, in order, and waits for one to come.
class StateLog {
public:
    void Hook(JobQueue& queue)
    {
        queue.SetStateHook([this](FileJob& job, JobState state) {
            std::lock_guard lock(m_mutex);
            m_seen.emplace_back(job.Id(), state);
            m_changed.notify_all();
        });
    }
    bool WaitFor(int id, JobState state)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kLimit, [&] { return Index(id, state) >= 0; });
    }
    // Where in the log job `id` reached `state`; -1 when it did not.
    int Index(int id, JobState state) const
    {
        for (std::size_t i = 0; i < m_seen.size(); ++i)
            if (m_seen[i] == std::pair { id, state })
                return static_cast<int>(i);
        return -1;
    }
    int At(int id, JobState state) const
    {
        std::lock_guard lock(m_mutex);
        return Index(id, state);
    }
    // The jobs in the order they started running.
    std::vector<int> Starts() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<int> ids;
        for (const auto& [id, state] : m_seen)
            if (state == JobState::Running && std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        return ids;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, JobState>> m_seen;
};

JobState StateOf(const JobQueue& queue, int id)
{
    return queue.Job(id)->State();
}

struct JobQueueTest : testing::Test {
    TempTree tree;
    StateLog log;
    std::shared_ptr<SilentAnnouncer> silent = std::make_shared<SilentAnnouncer>();
    JobQueue queue;  // last: its jobs end before the files go

    void SetUp() override { log.Hook(queue); }

    // The gate hook acts once on job `id`, the first time it is inside its file (some bytes of
    // it done, at least `past`, not all), and keeps how far it had come.
    void InsideTheFile(int id, std::function<void(FileJob&)> act, std::uint64_t past = 0)
    {
        queue.SetGateHook([this, id, act, past, once = std::make_shared<std::atomic<bool>>(false)](FileJob& job) {
            if (job.Id() != id || once->load())
                return;
            const ProgressFigures now = job.FiguresNow();
            if (now.bytes == 0 || now.bytes <= past || now.bytes >= now.bytesTotal)
                return;
            once->store(true);
            bytesWhenActed = now.bytes;
            act(job);
        });
    }
    std::atomic<std::uint64_t> bytesWhenActed { 0 };
};

}  // namespace

// Jobs between one pair of volumes take turns in the queue's order; a job between other volumes
// runs beside them. The first job is paused inside its large file: the next one of its pair waits
// behind it even when moved before it, the other volume's job runs to its end meanwhile, and the
// paused copy goes on from where it stood to a whole file.
TEST_F(JobQueueTest, OnePairTakesTurnsOtherVolumesRunAtOnceAndAPauseHoldsInsideAFile)
{
    OtherVolume other;
    if (!other.UsableBeside(tree.Root()))
        GTEST_SKIP() << "no second volume beside " << tree.Root();
    tree.Make("src/small", "small");
    tree.Make("dst1/");
    tree.Make("dst2/");
    MakeLarge(tree.Path("src/large"));
    std::ofstream(other.Path("far")) << "far";
    std::filesystem::create_directory(other.Path("dst"));

    InsideTheFile(1, [this](FileJob& job) { queue.Pause(job.Id()); });
    const int large = queue.Add(CopyPlan(tree.Path("src/large"), tree.Path("dst1/")), silent);
    ASSERT_EQ(large, 1);
    ASSERT_TRUE(queue.Job(large)->WaitHeld(kLimit));
    const int samePair = queue.Add(CopyPlan(tree.Path("src/small"), tree.Path("dst2/")), silent);
    const int otherPair = queue.Add(CopyPlan(other.Path("far"), other.Path("dst/")), silent);
    ASSERT_TRUE(log.WaitFor(otherPair, JobState::Done));

    EXPECT_EQ(StateOf(queue, samePair), JobState::Queued);
    queue.MoveUp(samePair);  // a job that has started keeps its volumes
    EXPECT_EQ(StateOf(queue, samePair), JobState::Queued);
    EXPECT_EQ(StateOf(queue, large), JobState::Paused);
    EXPECT_TRUE(queue.Job(large)->Held());
    EXPECT_GT(bytesWhenActed.load(), 0u);
    EXPECT_LT(bytesWhenActed.load(), kLargeSize);
    EXPECT_TRUE(NamesIn(tree.Path("dst1")).empty()) << "nothing under the target's name while paused";
    EXPECT_TRUE(NamesIn(tree.Path("dst2")).empty());

    queue.Resume(large);
    ASSERT_TRUE(log.WaitFor(samePair, JobState::Done));
    ASSERT_TRUE(log.WaitFor(large, JobState::Done));
    EXPECT_LT(log.At(large, JobState::Done), log.Index(samePair, JobState::Running));
    EXPECT_EQ(log.Starts(), (std::vector<int> { large, otherPair, samePair }));
    EXPECT_EQ(ReadFile(tree.Path("dst1/large")), ReadFile(tree.Path("src/large")));
    EXPECT_EQ(ReadFile(tree.Path("dst2/small")), "small");
    EXPECT_EQ(NamesIn(tree.Path("dst1")), std::vector<std::string> { "large" });
    const std::vector<JobRow> rows = queue.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, samePair);  // where it was moved to
    EXPECT_EQ(rows[1].figures.bytes, kLargeSize);
    EXPECT_EQ(rows[1].figures.files, 1u);
}

// "Start paused" builds a queue that runs, once resumed, in the order it was arranged in.
TEST_F(JobQueueTest, AQueueBuiltPausedRunsInTheOrderItWasArrangedIn)
{
    for (const char* name : { "a", "b", "c" })
        tree.Make(std::string("src/") + name, name);
    tree.Make("dst/");
    queue.SetStartPaused(true);
    std::map<std::string, int> id;
    for (const char* name : { "a", "b", "c" })
        id[name] = queue.Add(CopyPlan(tree.Path(std::string("src/") + name), tree.Path("dst/")), silent);
    queue.SetStartPaused(false);
    queue.MoveDown(id["a"]);  // b a c
    queue.MoveUp(id["c"]);    // b c a
    for (const JobRow& row : queue.Rows()) {
        EXPECT_EQ(row.state, JobState::Paused);
        EXPECT_FALSE(row.started);
    }
    EXPECT_TRUE(NamesIn(tree.Path("dst")).empty());
    EXPECT_EQ(queue.Held(), 3);

    queue.ResumeAll();
    ASSERT_TRUE(queue.WaitAll(kLimit));
    EXPECT_EQ(log.Starts(), (std::vector<int> { id["b"], id["c"], id["a"] }));
    EXPECT_EQ(NamesIn(tree.Path("dst")), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(queue.Active(), 0);
    queue.ClearEnded();
    EXPECT_TRUE(queue.Rows().empty());
}

// Cancel inside a large file, running or paused there, or before the job ever ran: the job ends
// Cancelled and leaves nothing in the target, not even a temporary file.
TEST_F(JobQueueTest, CancelEndsTheJobAndLeavesNoPartialFile)
{
    MakeLarge(tree.Path("src/large"));
    struct Case {
        const char* name;
        enum { Running, Paused, NeverRan } when;
    };
    for (const Case c : { Case { "running", Case::Running }, Case { "paused", Case::Paused },
                          Case { "never ran", Case::NeverRan } }) {
        SCOPED_TRACE(c.name);
        const std::string dst = tree.Path(std::string("dst-") + std::to_string(c.when) + "/");
        std::filesystem::create_directory(dst);
        const int next = static_cast<int>(queue.Rows().size()) + 1;
        if (c.when == Case::Running)
            InsideTheFile(next, [](FileJob& job) { job.Cancel(); });
        else if (c.when == Case::Paused)
            InsideTheFile(next, [](FileJob& job) { job.Pause(); });
        const int id = queue.Add(CopyPlan(tree.Path("src/large"), dst), silent, c.when == Case::NeverRan);
        ASSERT_EQ(id, next);
        if (c.when == Case::Paused) {
            ASSERT_TRUE(queue.Job(id)->WaitHeld(kLimit));
            queue.Cancel(id);
        } else if (c.when == Case::NeverRan) {
            queue.Cancel(id);
        }
        ASSERT_TRUE(log.WaitFor(id, JobState::Cancelled)) << JobStateText(queue.Job(id)->State());
        ASSERT_TRUE(queue.WaitAll(kLimit));
        EXPECT_TRUE(NamesIn(dst).empty());
        EXPECT_EQ(queue.Job(id)->Row().state, JobState::Cancelled);
        EXPECT_EQ(log.At(id, JobState::Done), -1);
        EXPECT_EQ(log.At(id, JobState::Running) >= 0, c.when != Case::NeverRan);
    }
    EXPECT_EQ(std::filesystem::file_size(tree.Path("src/large")), kLargeSize);
}

// The same on a volume without unnamed temporary files (exFAT through FUSE, as a USB stick): the
// large copy's hidden temporary goes with the cancel.
TEST_F(JobQueueTest, CancelOnAVolumeWithNamedTemporariesLeavesNoHiddenFile)
{
    if (FaultChild::InChild()) {
        const std::string volume = FaultChild::Root() + "volume/";
        std::string why;
        if (!MountFuseImage(FaultChild::Root() + "exfat.img", volume, "mount.exfat-fuse", &why)) {
            FaultChild::Report("unavailable: " + why);
            return;
        }
        FaultChild::Report("mounted");
        std::filesystem::create_directory(volume + "dst");
        InsideTheFile(1, [](FileJob& job) { job.Cancel(); }, 80u << 20);
        const int id = queue.Add(CopyPlan(FaultChild::Root() + "src/large", volume + "dst/"), silent);
        ASSERT_TRUE(log.WaitFor(id, JobState::Cancelled));
        EXPECT_GT(bytesWhenActed.load(), 80u << 20);
        EXPECT_TRUE(NamesIn(volume + "dst").empty());
        return;
    }
    if (const std::string missing = FuseImageMissing(); !missing.empty())
        GTEST_SKIP() << "no exFAT volume can be mounted through FUSE here: " << missing;
    MakeLarge(tree.Path("src/large"), 128u << 20);
    std::filesystem::create_directories(tree.Path("volume"));
    std::string why;
    ASSERT_TRUE(MakeImage(tree.Path("exfat.img"), 256u << 20, { "mkfs.exfat" }, &why)) << why;
    FaultChild child(tree.Root());
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.NextLine(), "mounted");
    child.Wait();
    EXPECT_TRUE(child.ExitedCleanly()) << "the child's checks failed (its output is above)";
}

// A job's question says which job asks, and the job shows that it waits for the answer.
TEST_F(JobQueueTest, AQuestionNamesTheJobAndItsRowWaitsForTheAnswer)
{
    DirCache cache { 4 };
    DirFrame frame { cache };
    tree.Make("src/a", "new");
    tree.Make("dst/a", "old");
    frame.prompts.AnswerErrorPrompt(kAnswerOk);  // Overwrite
    const int id = queue.Add(CopyPlan(tree.Path("src/a"), tree.Path("dst/")), silent);
    ASSERT_TRUE(queue.WaitAll(kLimit));  // answers the question meanwhile
    const std::vector<ErrorQuestion> asked = frame.prompts.ErrorQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Error Copying a (job " + std::to_string(id) + ")");
    EXPECT_GE(log.At(id, JobState::Waiting), 0);
    EXPECT_LT(log.At(id, JobState::Waiting), log.At(id, JobState::Done));
    EXPECT_EQ(tree.Read("dst/a"), "new");
}
