// A transfer job's row in the transfer window: the messages to the main frame, sent in order and
// ended exactly once.
#include "ftp/FTPTransferRow.h"

#include "core/Report.h"
#include "platform/Window.h"

#include <cstdio>

namespace moraine {

std::string FTPRateText(std::int64_t bytesPerSecond)
{
    if (bytesPerSecond < 0)
        return "stalled";
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytesPerSecond) / 1024.0);
    return text;
}

FTPTransferRow::FTPTransferRow(std::string name, std::int64_t total)
    : FTPTransferRow(std::move(name), total, nullptr)
{
}

FTPTransferRow::FTPTransferRow(std::string name, std::int64_t total, std::shared_ptr<FTPRowAbort> abort)
    : m_abort(abort ? std::move(abort) : std::make_shared<FTPRowAbort>())
    , m_total(total)
{
    const WindowHandle frame = MainFrame();
    if (!frame)
        return;
    RowInfo info;
    info.name = std::move(name);
    info.total = total;
    info.abort = m_abort;
    if (Send(frame, UM_FTP_ADDROW, 0, reinterpret_cast<LPARAM>(&info)) && info.id >= 0) {
        m_frame = frame;
        m_id = info.id;
    }
}

FTPTransferRow::~FTPTransferRow()
{
    std::int64_t done;
    {
        std::lock_guard lock(m_mutex);
        done = m_done;
    }
    End(FTPRowEnd::Failed, done);
}

void FTPTransferRow::SetState(FTPRowState state)
{
    std::lock_guard lock(m_mutex);
    if (m_ended || m_id < 0)
        return;
    Send(m_frame, UM_FTP_STATE, static_cast<WPARAM>(m_id), static_cast<LPARAM>(state));
}

void FTPTransferRow::SetProgress(
    std::int64_t done, std::int64_t total, std::int64_t bytesPerSecond, const std::string& remaining)
{
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    // An abort asked for while the transfer was starting may have been cleared with the
    // connection's attention event as the request began: while the transfer runs, it is asked again.
    if (m_abort->requested) {
        m_abort->event.Set();
        m_abort->second.Set();
    }
    m_total = total;
    m_rate = FTPRateText(bytesPerSecond);
    SendProgress(done, remaining);
}

void FTPTransferRow::SendProgress(std::int64_t done, const std::string& remaining)
{
    m_done = done;
    if (m_id < 0)
        return;
    FTPRowProgress progress { done, m_total, m_rate, remaining };
    Send(m_frame, UM_FTP_PROGRESS, static_cast<WPARAM>(m_id), reinterpret_cast<LPARAM>(&progress));
}

void FTPTransferRow::End(FTPRowEnd end, std::int64_t bytes)
{
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    m_ended = true;
    // The real byte count goes first, so that the row keeps it when it ends. The end is sent like
    // the rest: a posted one would wait behind a message box the job shows next ("Receiving"
    // under a failure's message).
    SendProgress(bytes, {});
    if (m_id >= 0)
        Send(m_frame, UM_FTP_DONE, static_cast<WPARAM>(m_id), static_cast<LPARAM>(end));
}

bool FTPTransferRow::Ended() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

} // namespace moraine
