// The FTP transfer window as transfer jobs drive it: rows added, updated and ended from worker
// threads through the real main frame, Abort, Abort All, Hide and the close box, Window > FTP
// Progress, and the window's placement kept from one batch to the next.
#include "frame/FTPStatusPanel.h"
#include "frame/FTPStatusWindow.h"
#include "frame/MainMenu.h"
#include "frame/TestFrame.h"
#include "ftp/FTPTransferRow.h"
#include "lister/ListView.h"
#include "platform/Thread.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace moraine;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kFiveGiB = 5LL << 30;

class TransferWindow : public testing::Test {
protected:
    TransferWindow() { harness.Open(); }

    ZKServerWnd& Frame() { return harness.Frame(); }
    FTPStatusWindow* Window() { return Frame().TransferWindow(); }
    FTPStatusPanel& Panel() { return Window()->Panel(); }
    const ItemTable& Table() { return Panel().List().Table(); }

    // Runs `job` on a worker thread, as a transfer job runs, and delivers what it sent and posted.
    void OnWorker(const std::function<void()>& job)
    {
        Thread worker;
        worker.Start(job, "transfer job");
        ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));
        worker.Join();
        ProcessMessages(); // the posted ends
        QCoreApplication::processEvents();
    }
    // Adds one row per name from a worker; the rows stay with the test.
    void AddRows(std::initializer_list<std::pair<const char*, std::int64_t>> files)
    {
        OnWorker([&] {
            for (const auto& [name, size] : files)
                rows.push_back(std::make_unique<FTPTransferRow>(name, size));
        });
    }

    struct Shown {
        std::string status, url;
        std::uint64_t transferred, total;
        std::string rate, remaining;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown Row(int index)
    {
        const ItemTable& t = Table();
        auto number = [&](const char* column) {
            const std::uint64_t* value = t.GetInt64(index, column);
            return value ? *value : 0;
        };
        return { t.GetText(index, "Status"), t.GetText(index, "Url"), number("Transferred"), number("Total"),
            t.GetText(index, "KB/sec"), t.GetText(index, "Remaining") };
    }
    std::string Status(int index) { return Table().GetText(index, "Status"); }

    void Click(FTPStatusPanel::Command command)
    {
        QTest::mouseClick(Panel().Button(command), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void ClickRow(int index)
    {
        ListView& list = Panel().List();
        QTest::mouseClick(&list, Qt::LeftButton, {}, list.RowRect(index).center());
    }
    bool MenuItemGrayed() { return Frame().MainMenu().Find(ID_FTP_PROGRESS)->grayed; }

    test::TestFrame harness;
    std::vector<std::unique_ptr<FTPTransferRow>> rows;
};

TEST_F(TransferWindow, ABatchShowsItsRowsAndTheWindowGoesAfterTheLastOne)
{
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(MenuItemGrayed());
    AddRows({ { "big.iso", kFiveGiB }, { "small.txt", 120 } });
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->windowTitle(), "Moraine FTP status");
    EXPECT_FALSE(MenuItemGrayed());
    EXPECT_EQ(rows[0]->Id(), 0);
    EXPECT_EQ(rows[1]->Id(), 1);
    EXPECT_EQ(Row(1), (Shown { "Waiting", "small.txt", 0, 120, "0", "" }));

    OnWorker([&] {
        rows[0]->SetState(FTPRowState::Receiving);
        rows[0]->SetProgress(kFiveGiB - 1, kFiveGiB, 3 * 1024 * 1024, "0:00:01");
    });
    // Past 4 GiB the figures stay whole.
    EXPECT_EQ(Row(0), (Shown { "Receiving", "big.iso", kFiveGiB - 1, kFiveGiB, "3072.00", "0:00:01" }));
    OnWorker([&] {
        rows[0]->End(FTPRowEnd::Complete, kFiveGiB);
        rows[1]->SetState(FTPRowState::Sending);
        rows[1]->SetProgress(50, 120, -1, "");
    });
    EXPECT_EQ(Row(0), (Shown { "Complete", "big.iso", kFiveGiB, kFiveGiB, "3072.00", "" }));
    EXPECT_EQ(Row(1), (Shown { "Sending", "small.txt", 50, 120, "stalled", "" }));
    EXPECT_EQ(Panel().RunningRows(), 1);

    // An upload that broke off ends with the bytes that really went.
    OnWorker([&] { rows[1]->End(FTPRowEnd::Failed, 50); });
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(MenuItemGrayed());
}

TEST_F(TransferWindow, AbortSignalsTheSelectedWaitingRowsAndAbortAllTheRest)
{
    AddRows({ { "a", 10 }, { "b", 10 }, { "c", 10 }, { "d", 10 } });
    OnWorker([&] {
        rows[0]->SetState(FTPRowState::Receiving);
        rows[0]->End(FTPRowEnd::Complete, 10);
    });
    ClickRow(2);
    Click(FTPStatusPanel::kAbort);
    EXPECT_EQ(Status(2), "Aborted");
    EXPECT_TRUE(rows[2]->AbortRequested());
    EXPECT_TRUE(rows[2]->AbortEvent().TryConsume());
    EXPECT_FALSE(rows[1]->AbortRequested());
    EXPECT_EQ(Status(1), "Waiting");

    // When its turn comes the job skips the file; the row stays "Aborted".
    OnWorker([&] {
        if (rows[2]->AbortRequested())
            rows[2]->End(FTPRowEnd::Aborted, 0);
    });
    EXPECT_EQ(Row(2), (Shown { "Aborted", "c", 0, 10, "0", "" }));

    // Abort All: every running row, never one that has ended.
    ClickRow(0);
    Click(FTPStatusPanel::kAbortAll);
    EXPECT_EQ(Status(0), "Complete");
    EXPECT_FALSE(rows[0]->AbortRequested());
    EXPECT_FALSE(rows[2]->AbortEvent().IsSet()); // ended: not signalled again
    EXPECT_EQ(Status(1), "Aborted");
    EXPECT_EQ(Status(3), "Aborted");
    EXPECT_TRUE(rows[1]->AbortEvent().IsSet());
    EXPECT_TRUE(rows[3]->AbortEvent().IsSet());
    EXPECT_EQ(Panel().RunningRows(), 2); // aborted rows end through their jobs
    // A transfer that completed before the abort reached it is shown as it ended.
    OnWorker([&] {
        rows[1]->End(FTPRowEnd::Complete, 10);
        rows[3]->End(FTPRowEnd::Aborted, 4);
    });
    EXPECT_EQ(Window(), nullptr);
}

// Abort with no row clicked stops the transfer that is moving now, never one that waits or ended;
// between files it stops the next one.
TEST_F(TransferWindow, AbortWithNoRowSelectedStopsTheCurrentTransfer)
{
    AddRows({ { "done", 10 }, { "moving", 10 }, { "next", 10 } });
    OnWorker([&] {
        rows[0]->SetState(FTPRowState::Sending);
        rows[0]->End(FTPRowEnd::Complete, 10);
        rows[1]->SetState(FTPRowState::Sending);
    });
    Click(FTPStatusPanel::kAbort);
    EXPECT_TRUE(rows[1]->AbortRequested());
    EXPECT_EQ(Status(1), "Aborted");
    EXPECT_FALSE(rows[2]->AbortRequested());
    EXPECT_EQ(Status(2), "Waiting");
    EXPECT_EQ(Status(0), "Complete");
    OnWorker([&] { rows[1]->End(FTPRowEnd::Aborted, 3); });
    Click(FTPStatusPanel::kAbort);
    EXPECT_TRUE(rows[2]->AbortRequested()) << "between files: the next one";
    OnWorker([&] { rows[2]->End(FTPRowEnd::Aborted, 0); });
    EXPECT_EQ(Window(), nullptr);
}

TEST_F(TransferWindow, HiddenStaysHiddenWhileTheBatchRunsAndTheMenuShowsIt)
{
    AddRows({ { "a", 1 } });
    Click(FTPStatusPanel::kHide);
    EXPECT_FALSE(Window()->isVisible());
    AddRows({ { "b", 1 } });
    OnWorker([&] { rows[0]->End(FTPRowEnd::Complete, 1); });
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_EQ(Table().RowCount(), 2);

    Frame().OnCommand(ID_FTP_PROGRESS);
    EXPECT_TRUE(Window()->isVisible());
    // The close box hides too; the window goes only with its last row.
    Window()->close();
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(Window()->isVisible());
    OnWorker([&] { rows[1]->End(FTPRowEnd::Complete, 1); });
    EXPECT_EQ(Window(), nullptr);

    // The next batch has a new window, shown, with ids from 0 again.
    AddRows({ { "c", 1 } });
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(rows[2]->Id(), 0);
    rows.clear();
}

TEST_F(TransferWindow, AJobThatNeverEndsItsRowStillClosesIt)
{
    OnWorker([&] {
        FTPTransferRow row("lost.bin", 1000);
        row.SetState(FTPRowState::Receiving);
        row.SetProgress(300, 1000, 100, "0:00:07");
    });
    EXPECT_EQ(Window(), nullptr);
    // The row ended as failed with its bytes: visible while another row keeps the window open.
    AddRows({ { "keep", 1 } });
    OnWorker([&] {
        FTPTransferRow row("lost.bin", 1000);
        row.SetProgress(300, 1000, 100, "0:00:07");
    });
    EXPECT_EQ(Row(1), (Shown { "Failed", "lost.bin", 300, 1000, "0.10", "" }));
    rows.clear();
    ProcessMessages();
    EXPECT_EQ(Window(), nullptr);
}

TEST_F(TransferWindow, PlacementIsKeptWhenTheWindowGoesAndWhenTheFrameGoes)
{
    AddRows({ { "a", 1 } });
    // The first time: the default place, wide enough for every column.
    EXPECT_EQ(Window()->geometry(), QRect(61, 28, std::max(594 - 61, Panel().WidthForColumns()), 211 - 28));
    EXPECT_GE(Panel().List().VisibleWidth(), Table().TotalWidth());
    Window()->setGeometry(200, 150, 640, 300);
    OnWorker([&] { rows[0]->End(FTPRowEnd::Complete, 1); });
    ASSERT_EQ(Window(), nullptr);
    AddRows({ { "b", 1 } });
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->geometry(), QRect(200, 150, 640, 300));

    // The frame going takes the window with it and keeps its place too.
    Window()->setGeometry(300, 250, 500, 200);
    harness.Close();
    rows.clear(); // the frame is gone: the late end goes nowhere
    harness.Open();
    AddRows({ { "c", 1 } });
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->geometry(), QRect(300, 250, 500, 200));
    rows.clear();
}

} // namespace
