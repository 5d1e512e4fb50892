// Copy, Move and Delete of a lister's selection as background jobs: the command is taken on the
// lister's thread and neither lister is busy while the job runs; the lists hear of its changes.
#include "handlers/BulkFixture.h"
#include "handlers/DirFixture.h"
#include "handlers/jobs/JobQueue.h"
#include "support/EmptiedTrash.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace moraine;
using namespace moraine::test;

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

struct BackgroundJob : testing::Test {
    BackgroundJob()
        : frame(source.cache)
    {
        frame.relay.SetListViews({ source.list.Handle(), target.list.Handle() });
        std::filesystem::create_directories(tree.Path("src"));
        std::ofstream(tree.Path("src/large"), std::ios::binary) << std::string(24u << 20, 'x');
        tree.Make("src/small", "small");
        tree.Make("src/other", "other");
        tree.Make("dst/");
        source.Refresh(tree.Path("src"));
        target.Refresh(tree.Path("dst"));
    }
    int Queue(int code, bool startPaused = false)
    {
        return source.Handler().QueueJob(code, &target, queue, startPaused);
    }

    EmptiedTrash emptied;
    TempTree tree;
    DirLister source;
    DirLister target;
    BulkFrame frame;
    JobQueue queue;  // after the listers: its jobs end before the lists go
};

}  // namespace

// A copy paused inside its large file: both listers are free, another folder can be shown and a
// command of their own runs; once resumed the copy ends and the target's list shows it.
TEST_F(BackgroundJob, NeitherListerIsBusyWhileACopyRuns)
{
    queue.SetGateHook([this, once = std::make_shared<bool>(false)](FileJob& job) {
        const ProgressFigures now = job.FiguresNow();
        if (!*once && now.bytes > 0 && now.bytes < now.bytesTotal) {
            *once = true;
            job.Pause();
        }
    });
    SelectRows(source, { "large" });
    ASSERT_EQ(Queue(JobCode::Copy), 1);
    const std::shared_ptr<FileJob> job = queue.Job(1);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Plan().targetFolder, tree.Path("dst/"));
    EXPECT_TRUE(SelectedKeys(source).empty()) << "the job took the selection";
    ASSERT_TRUE(job->WaitHeld(kLimit));

    EXPECT_EQ(source.Handler().Busy(), 0);
    EXPECT_EQ(target.Handler().Busy(), 0);
    target.Refresh(tree.Path("src"));
    target.Refresh(tree.Path("dst"));
    SelectRows(source, { "small" });
    source.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&target)));
    EXPECT_EQ(tree.Read("dst/small"), "small");

    queue.Resume(1);
    ASSERT_TRUE(queue.WaitAll(kLimit));
    target.WaitForJobs();
    EXPECT_EQ(job->State(), JobState::Done);
    EXPECT_EQ(std::filesystem::file_size(tree.Path("dst/large")), 24u << 20);
    EXPECT_GE(target.Row("large"), 0);
}

// A move takes its rows from the source's list and gives them to the target's; a delete asks its
// question first (No queues nothing) and then empties the rows into the Trash.
TEST_F(BackgroundJob, MoveAndDeleteTellBothListsAndTheDeleteAsksFirst)
{
    SelectRows(source, { "small" });
    ASSERT_EQ(Queue(JobCode::Move), 1);
    ASSERT_TRUE(queue.WaitAll(kLimit));
    source.WaitForJobs();
    target.WaitForJobs();
    EXPECT_EQ(tree.Read("dst/small"), "small");
    EXPECT_FALSE(tree.Exists("src/small"));
    EXPECT_GE(target.Row("small"), 0);
    EXPECT_EQ(source.list.Table().DisplayIndexOf("small"), -1);

    source.Handler().SetDeleteConfirmations([] { return DeleteConfirmations { true, true, true, true }; });
    SelectRows(source, { "other" });
    frame.prompts.AnswerNext(IDNO);
    EXPECT_EQ(Queue(JobCode::Delete), -1);
    EXPECT_EQ(queue.Rows().size(), 1u) << "only the move";
    EXPECT_TRUE(tree.Exists("src/other"));

    frame.prompts.AnswerNext(IDYES);
    ASSERT_EQ(Queue(JobCode::Delete), 1);
    ASSERT_TRUE(queue.WaitAll(kLimit));
    source.WaitForJobs();
    EXPECT_FALSE(tree.Exists("src/other"));
    EXPECT_EQ(source.list.Table().DisplayIndexOf("other"), -1);
    EXPECT_EQ(queue.Job(2)->State(), JobState::Done);
    ASSERT_EQ(frame.prompts.Questions().size(), 2u);
    EXPECT_EQ(frame.prompts.Questions()[0].text.rfind("You are about to delete a file! Are you sure?", 0), 0u);
}

// What stays with the foreground command: other codes, a target that is not a folder, the same
// folder on both sides (said, and nothing queued).
TEST_F(BackgroundJob, WhatIsNotForTheBackgroundIsLeftToTheCommand)
{
    SelectRows(source, { "small" });
    EXPECT_EQ(Queue(JobCode::CopyAs), 0);
    EXPECT_EQ(Queue(JobCode::Rename), 0);
    target.Refresh("");  // the device list
    EXPECT_EQ(Queue(JobCode::Copy), 0);
    target.Refresh(tree.Path("src"));
    EXPECT_EQ(Queue(JobCode::Copy), -1);
    EXPECT_TRUE(queue.Rows().empty());
    EXPECT_EQ(SelectedKeys(source), std::vector<std::string> { "small" });
}
