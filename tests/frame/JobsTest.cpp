// The frame's side of the background jobs, with the program's own listers: what runs in the
// background (the preference, Shift with a function's key), Window > Jobs, and the quit's
// questions about the jobs.
#include "frame/JobsWindow.h"
#include "frame/ListerFrame.h"
#include "frame/MainMenu.h"
#include "handlers/HandlerJob.h"
#include "handlers/jobs/JobQueue.h"
#include "support/SilentAnnouncer.h"
#include "lister/ListView.h"
#include "platform/VirtualKeys.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace moraine;
using namespace moraine::test;

namespace {

// A journal that only keeps what it was told.
class ToldJournal : public JobJournalSink {
public:
    void JobStarted(int id, const FileJobPlan&) override { started.push_back(id); }
    void ItemDone(int, std::size_t) override { }
    void JobEnded(int id, JobState) override { ended.push_back(id); }
    std::vector<int> started;
    std::vector<int> ended;
};

class Jobs : public TwoFolderFrame {
protected:
    void SetUp() override
    {
        folders.Make("left/a.txt", "a");
        folders.Make("right/");
    }
    void Open(bool background)
    {
        ZKServerWnd& frame = t.OpenWithListers([this, background](Preferences& p) {
            SetStartupDir(p.profile(), 0, folders.Path("left/"));
            SetStartupDir(p.profile(), 1, folders.Path("right/"));
            p.BackgroundFileOps = background ? 1 : 0;
        });
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        ASSERT_TRUE(Idle(0));
        ASSERT_TRUE(Idle(1));
    }
    void Select(const char* name)
    {
        ListControl& list = Lister(0).List();
        const int row = list.Table().DisplayIndexOf(name);
        ASSERT_GE(row, 0);
        list.SetRowSelected(row, true);
    }
    JobQueue& Queue() { return *t.Frame().Jobs(); }
    FileJobPlan CopyPlan()
    {
        FileJobPlan plan;
        plan.operation = JobCode::Copy;
        plan.sources = { folders.Path("left/a.txt") };
        plan.targetFolder = folders.Path("right/");
        return plan;
    }
};

}  // namespace

// With the preference on, Copy is queued as a job: the file arrives, the other lister shows it,
// and Window > Jobs lists the job with its figures and state.
TEST_F(Jobs, WithThePreferenceCopyRunsAsAJobThatTheJobsWindowShows)
{
    Open(true);
    Select("a.txt");
    t.Frame().OnCommand(JobCode::Copy);
    Deliver();
    ASSERT_EQ(Queue().Rows().size(), 1u);
    ASSERT_TRUE(Queue().WaitAll(std::chrono::seconds(30)));
    ASSERT_TRUE(Idle(1));
    EXPECT_EQ(ReadFile(folders.Path("right/a.txt")), "a");
    EXPECT_TRUE(QTest::qWaitFor([&] { Deliver(); return Lister(1).List().Table().DisplayIndexOf("a.txt") >= 0; }, 5000));

    ASSERT_TRUE(t.Frame().MainMenu().Find(ID_JOBS));
    EXPECT_FALSE(t.Frame().MainMenu().Find(ID_JOBS)->grayed);
    t.Frame().OnCommand(ID_JOBS);
    JobsWindow* window = t.Frame().JobsView();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    const ItemTable& rows = window->List().Table();
    ASSERT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(std::string(rows.GetText(0, "Operation")), "Copy");
    EXPECT_EQ(std::string(rows.GetText(0, "Source")), folders.Path("left/a.txt"));
    EXPECT_EQ(std::string(rows.GetText(0, "Target")), folders.Path("right/"));
    EXPECT_EQ(std::string(rows.GetText(0, "Files")), "1 of 1");
    EXPECT_EQ(std::string(rows.GetText(0, "Bytes")), "1 B of 1 B");
    EXPECT_EQ(std::string(rows.GetText(0, "State")), "Done");
    window->Button(JobsWindow::kClear)->click();
    EXPECT_EQ(rows.RowCount(), 0);

    // A job the frame queues itself (one taken up from the journal) tells the lists as well.
    folders.Make("left/b.txt", "b");
    FileJobPlan plan = CopyPlan();
    plan.sources = { folders.Path("left/b.txt") };
    const std::shared_ptr<JobAnnouncer> announcer = t.Frame().AnnouncerForJobs();
    ASSERT_TRUE(announcer);
    Queue().Add(plan, announcer);
    ASSERT_TRUE(Queue().WaitAll(std::chrono::seconds(30)));
    EXPECT_TRUE(QTest::qWaitFor([&] { Deliver(); return Lister(1).List().Table().DisplayIndexOf("b.txt") >= 0; }, 5000));
}

// The window's buttons act on the selected rows: Move up reorders the queue (the selection goes
// along), Resume lets only the selected job go, Cancel ends a job that waits; "Start paused" is the
// queue's.
TEST_F(Jobs, TheWindowsButtonsActOnTheSelectedRows)
{
    Open(false);
    folders.Make("left/b.txt", "b");
    t.Frame().OnCommand(ID_JOBS);
    JobsWindow& window = *t.Frame().JobsView();
    // It opens within its screen, its last button and box in sight.
    const QRect room = window.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(window.geometry())) << window.width() << " on " << room.width();
    EXPECT_LE(window.StartPausedBox()->geometry().right(), window.width());
    window.StartPausedBox()->click();
    EXPECT_TRUE(Queue().StartPaused());
    FileJobPlan second = CopyPlan();
    second.sources = { folders.Path("left/b.txt") };
    const int a = Queue().Add(CopyPlan(), std::make_shared<SilentAnnouncer>());
    const int b = Queue().Add(second, std::make_shared<SilentAnnouncer>());
    window.Refresh();
    ListView& list = window.List();
    ASSERT_EQ(list.Table().RowCount(), 2);
    EXPECT_EQ(std::string(list.Table().GetText(0, "State")), "Paused");
    EXPECT_EQ(std::string(list.Table().GetText(0, "Files")), "") << "not counted before it runs";

    list.SetRowSelected(1, true);
    window.Button(JobsWindow::kMoveUp)->click();
    EXPECT_EQ(Queue().Rows().front().id, b);
    EXPECT_TRUE(list.Table().IsSelected(0));
    EXPECT_FALSE(list.Table().IsSelected(1));
    window.Button(JobsWindow::kResume)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return JobEnded(Queue().Job(b)->State()); }, 10000));
    EXPECT_EQ(Queue().Job(b)->State(), JobState::Done);
    EXPECT_EQ(Queue().Job(a)->State(), JobState::Paused);
    EXPECT_FALSE(folders.Exists("right/a.txt"));

    list.SetRowSelected(0, false);
    list.SetRowSelected(1, true);
    window.Button(JobsWindow::kCancel)->click();
    EXPECT_EQ(Queue().Job(a)->State(), JobState::Cancelled);
    EXPECT_EQ(std::string(list.Table().GetText(1, "State")), "Cancelled");
    EXPECT_FALSE(folders.Exists("right/a.txt"));
    window.Button(JobsWindow::kHide)->click();
    EXPECT_FALSE(window.isVisible());
}

// Without the preference Copy runs as ever; Shift with its key sends it to the background.
TEST_F(Jobs, ShiftWithTheKeyOfCopySendsItToTheBackground)
{
    Open(false);
    t.Prefs().hotkeys.SetKey(JobCode::Copy - 101, 0x78 /* F9 */, 0);
    Send(&t.Frame(), UM_RELOAD_HOTKEYS);
    Select("a.txt");
    QTest::keyClick(&t.Frame(), Qt::Key_F9, Qt::ShiftModifier);
    Deliver();
    ASSERT_EQ(Queue().Rows().size(), 1u);
    ASSERT_TRUE(Queue().WaitAll(std::chrono::seconds(30)));
    EXPECT_EQ(ReadFile(folders.Path("right/a.txt")), "a");

    folders.Make("left/b.txt", "b");
    const std::string left = folders.Path("left/");
    Send(&Lister(0), UM_GOTOPATH, kGotoReread, reinterpret_cast<LPARAM>(&left));
    ASSERT_TRUE(Idle(0));
    Select("b.txt");
    QTest::keyClick(&t.Frame(), Qt::Key_F9);
    Deliver();
    ASSERT_TRUE(Idle(0));
    EXPECT_EQ(Queue().Rows().size(), 1u) << "the key alone copies in the foreground";
    EXPECT_EQ(ReadFile(folders.Path("right/b.txt")), "b");
}

// The quit question counts the background jobs; with jobs waiting (and a journal to keep them)
// a second question asks whether to keep them for the next start: kept, they stay in the journal;
// not kept, nothing of them is left. No to the first question keeps the program running.
TEST_F(Jobs, TheQuitQuestionCountsTheJobsAndOffersToKeepTheWaitingOnes)
{
    for (const bool keep : { true, false }) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        Open(false);
        ToldJournal journal;
        Queue().SetJournal(&journal);
        const int id = Queue().Add(CopyPlan(), std::make_shared<SilentAnnouncer>(), true);
        const std::size_t before = t.prompts.Questions().size();

        t.prompts.AnswerNext(IDNO);
        t.Frame().close();
        EXPECT_TRUE(t.Frame().isVisible());
        EXPECT_EQ(Queue().Job(id)->State(), JobState::Paused);

        t.prompts.AnswerNext(IDYES);
        t.prompts.AnswerNext(keep ? IDYES : IDNO);
        t.Frame().close();
        const auto all = t.prompts.Questions();
        const std::vector<ScriptedPrompts::Asked> asked(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[0].text, std::string(ZKServerWnd::kBusyQuitText) + "\n\n1 background job has not ended.");
        EXPECT_EQ(asked[1].text, asked[0].text);
        EXPECT_EQ(asked[2].text, ZKServerWnd::kKeepJobsText);
        EXPECT_EQ(Queue().Job(id)->State(), JobState::Cancelled);
        EXPECT_EQ(journal.started, keep ? std::vector<int> { id } : std::vector<int> {});
        EXPECT_TRUE(journal.ended.empty());
        EXPECT_FALSE(folders.Exists("right/a.txt"));
        t.Close();
    }
}
