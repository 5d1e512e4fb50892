// A transfer job's row as the main frame sees it: the messages in order with 64-bit sizes, one end
// only, the end a forgotten row still gets, and nothing at all without a frame.
#include "ftp/FTPTransferRow.h"

#include "core/Report.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moraine {
namespace {

// Stands in for the main frame: answers UM_FTP_ADDROW with ids from 7 and keeps the rest.
class FrameRecorder : public Window {
public:
    struct Received {
        unsigned message;
        WPARAM wparam;
        LPARAM lparam;
        FTPRowProgress progress;
    };

    FrameRecorder() { SetMainFrame(Handle()); }
    ~FrameRecorder() override { SetMainFrame(0); }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        Received r { message, wparam, lparam, {} };
        if (message == UM_FTP_ADDROW) {
            auto* info = reinterpret_cast<RowInfo*>(lparam);
            names.push_back(info->name);
            totals.push_back(info->total);
            abort = info->abort;
            info->id = m_next++;
            r.lparam = 0;
        }
        if (message == UM_FTP_PROGRESS)
            r.progress = *reinterpret_cast<const FTPRowProgress*>(lparam);
        received.push_back(r);
        return 1;
    }
    std::vector<Received> received;
    std::vector<std::string> names;
    std::vector<std::int64_t> totals;
    std::shared_ptr<FTPRowAbort> abort;

private:
    int m_next = 7;
};

constexpr std::int64_t kFiveGiB = 5LL << 30;

TEST(FTPTransferRow, SendsTheRowsMessagesInOrderAndEndsItOnce)
{
    FrameRecorder frame;
    {
        FTPTransferRow row("big.iso", kFiveGiB);
        ASSERT_TRUE(row.Shown());
        EXPECT_EQ(row.Id(), 7);
        row.SetState(FTPRowState::Receiving);
        row.SetProgress(kFiveGiB / 2, kFiveGiB, 2048 * 1024, "0:00:10");
        row.SetProgress(kFiveGiB / 2 + 1, kFiveGiB, -1, "");
        row.End(FTPRowEnd::Aborted, kFiveGiB / 2 + 1);
        row.End(FTPRowEnd::Complete, kFiveGiB); // too late: the row has ended
        row.SetProgress(kFiveGiB, kFiveGiB, 1, "");
        row.SetState(FTPRowState::Sending);
        EXPECT_TRUE(row.Ended());
    } // the destructor adds nothing to an ended row
    ProcessMessages();
    EXPECT_EQ(frame.names, std::vector<std::string> { "big.iso" });
    EXPECT_EQ(frame.totals, std::vector<std::int64_t> { kFiveGiB });
    ASSERT_EQ(frame.received.size(), 6u);
    EXPECT_EQ(frame.received[1].message, UM_FTP_STATE);
    EXPECT_EQ(frame.received[1].lparam, static_cast<LPARAM>(FTPRowState::Receiving));
    EXPECT_EQ(frame.received[2].progress.done, kFiveGiB / 2);
    EXPECT_EQ(frame.received[2].progress.rate, "2048.00");
    EXPECT_EQ(frame.received[2].progress.remaining, "0:00:10");
    EXPECT_EQ(frame.received[3].progress.rate, "stalled");
    // The end: the real byte count, the remaining time emptied, then the end.
    EXPECT_EQ(frame.received[4].message, UM_FTP_PROGRESS);
    EXPECT_EQ(frame.received[4].progress.done, kFiveGiB / 2 + 1);
    EXPECT_EQ(frame.received[4].progress.total, kFiveGiB);
    EXPECT_EQ(frame.received[4].progress.remaining, "");
    EXPECT_EQ(frame.received[5].message, UM_FTP_DONE);
    EXPECT_EQ(frame.received[5].wparam, 7u);
    EXPECT_EQ(frame.received[5].lparam, static_cast<LPARAM>(FTPRowEnd::Aborted));
}

TEST(FTPTransferRow, ARowNeverEndedEndsAsFailedWithTheLastBytes)
{
    FrameRecorder frame;
    {
        FTPTransferRow row("a.txt", 100);
        row.SetProgress(40, 100, 10, "0:00:06");
    }
    ProcessMessages();
    ASSERT_GE(frame.received.size(), 2u);
    const auto& done = frame.received.back();
    EXPECT_EQ(done.message, UM_FTP_DONE);
    EXPECT_EQ(done.lparam, static_cast<LPARAM>(FTPRowEnd::Failed));
    EXPECT_EQ(frame.received[frame.received.size() - 2].progress.done, 40);
}

TEST(FTPTransferRow, TheWindowsAbortReachesTheJobAndStays)
{
    FrameRecorder frame;
    FTPTransferRow row("a.txt", 1);
    EXPECT_FALSE(row.AbortRequested());
    ASSERT_TRUE(frame.abort);
    frame.abort->Request();
    EXPECT_TRUE(row.AbortRequested());
    EXPECT_TRUE(row.AbortEvent().TryConsume()); // the connection's attention event
    EXPECT_TRUE(row.AbortRequested()); // still, after the connection took the event
    // The connection clears its attention event as a request begins: the next progress report
    // of the running transfer asks again.
    row.SetProgress(1, 10, 1, "");
    EXPECT_TRUE(row.AbortEvent().TryConsume());
    row.End(FTPRowEnd::Aborted, 0);
}

TEST(FTPTransferRow, WithoutAFrameNothingIsShownButAbortStillWorks)
{
    ASSERT_EQ(MainFrame(), 0u);
    FTPTransferRow row("a.txt", 1);
    EXPECT_FALSE(row.Shown());
    EXPECT_EQ(row.Id(), -1);
    row.SetState(FTPRowState::Sending);
    row.SetProgress(1, 1, 1, "");
    row.RequestAbort();
    EXPECT_TRUE(row.AbortRequested());
    row.End(FTPRowEnd::Complete, 1);
    EXPECT_TRUE(row.Ended());
}

TEST(FTPTransferRow, RateTexts)
{
    const struct {
        std::int64_t rate;
        const char* text;
    } cases[] = { { -1, "stalled" }, { 0, "0.00" }, { 512, "0.50" }, { 1536, "1.50" },
        { kFiveGiB, "5242880.00" } };
    for (const auto& c : cases)
        EXPECT_EQ(FTPRateText(c.rate), c.text) << c.rate;
}

} // namespace
} // namespace moraine
