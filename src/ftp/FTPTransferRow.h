// One file of an FTP transfer job as a row of the main frame's transfer window, and the messages
// behind it. Jobs run on their own threads and never touch the window: the main frame receives
// these messages on its thread, creates the window on the first row and passes them on.
//
//   UM_FTP_ADDROW   (sent)   wparam 0,      lparam RowInfo*         adds a "Waiting" row; writes its
//                                                                   id into RowInfo::id, answers 1
//                                                                   (0: no window could take it)
//   UM_FTP_STATE    (sent)   wparam row id, lparam FTPRowState      "Receiving" / "Sending"
//   UM_FTP_PROGRESS (sent)   wparam row id, lparam FTPRowProgress*  bytes so far, total, rate, time left
//   UM_FTP_DONE     (sent)   wparam row id, lparam FTPRowEnd        ends the row; after the last
//                                                                   running row the window closes
//
// A row's id is unique while its window lives; once a row has ended, later messages for it are
// ignored. Sizes are 64-bit throughout (files past 4 GiB).
#pragma once

#include "platform/Event.h"
#include "platform/MessageQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace moraine {

// What a row shares with its job: the only state the window and a job have in common. The window
// calls Request() on the main thread (Abort, Abort All); the job and its connection read it.
struct FTPRowAbort {
    // Auto-reset, so that it can be the connection's attention event for this file's transfer.
    Event event { Event::Reset::Auto };
    // The same for a job's second connection: rows that share one abort move on two connections
    // at once, and each connection takes its attention event for itself.
    Event second { Event::Reset::Auto };
    // Stays set once asked (the connection resets its attention event when a request starts).
    std::atomic<bool> requested { false };

    void Request()
    {
        requested = true;
        event.Set();
        second.Set();
    }
};

// UM_FTP_ADDROW's argument, valid while the message is handled.
struct RowInfo {
    std::string name; // the file name shown in "Url"
    std::int64_t done = 0; // bytes so far
    std::int64_t total = 0; // file size; 0 or less when unknown
    std::string rate = "0"; // the "KB/sec" text
    std::shared_ptr<FTPRowAbort> abort; // kept by the window while the row exists
    int id = -1; // out: the new row's id
};

// UM_FTP_STATE's lparam.
enum class FTPRowState : int { Sending = 0, Receiving = 1 };

// UM_FTP_PROGRESS's argument, valid while the message is handled.
struct FTPRowProgress {
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::string rate; // "%.2f" kilobytes per second, or "stalled"
    std::string remaining; // "h:mm:ss", or empty
};

// UM_FTP_DONE's lparam: how the row ended, shown as "Complete", "Aborted" or "Failed".
enum class FTPRowEnd : int { Complete = 0, Aborted = 1, Failed = 2 };

// The "KB/sec" text of a rate in bytes per second: "stalled" for -1 (nothing moved for a while),
// else "%.2f" of rate / 1024.
std::string FTPRateText(std::int64_t bytesPerSecond);

// A transfer job's handle on its row. Every member may be called from any thread (the job's, and
// the connection's engine thread for SetProgress); each message is sent under the row's own mutex,
// so the window sees them in order and nothing follows the end. Without a main frame (headless
// use) no row is shown and every member but the abort ones does nothing.
//
// Typical job:
//     std::vector<std::unique_ptr<FTPTransferRow>> rows;      // one per file, all added first
//     ...
//     if (row.AbortRequested()) { row.End(FTPRowEnd::Aborted, 0); continue; }
//     row.SetState(FTPRowState::Receiving);
//     connection.SetUserValue(row.Id());
//     connection.SetAttentionEvent(&row.AbortEvent());
//     result = connection.Download(...);                      // progress: row.SetProgress(...)
//     row.End(aborted ? FTPRowEnd::Aborted : ok ? FTPRowEnd::Complete : FTPRowEnd::Failed, bytes);
class FTPTransferRow {
public:
    // Adds a "Waiting" row named `name` with `total` bytes (0 when unknown) to the transfer window
    // of the current main frame, creating and showing the window first if there is none. Blocks
    // until the main thread has added it.
    FTPTransferRow(std::string name, std::int64_t total);
    // As above, the row's abort shared with other rows (`abort` null: one of its own): an Abort of
    // any of them asks them all, as one command.
    FTPTransferRow(std::string name, std::int64_t total, std::shared_ptr<FTPRowAbort> abort);
    // Ends the row as "Failed" (with the last bytes reported) if End was never called, so that no
    // job can leave a row running and its window open.
    ~FTPTransferRow();
    FTPTransferRow(const FTPTransferRow&) = delete;
    FTPTransferRow& operator=(const FTPTransferRow&) = delete;

    // The row's id (the connection's user value for progress callbacks); -1 when no row is shown.
    int Id() const { return m_id; }
    bool Shown() const { return m_id >= 0; }

    // Whether the user aborted this file (Abort, Abort All) or RequestAbort was called; stays true.
    bool AbortRequested() const { return m_abort->requested.load(); }
    // The event the window signals on abort: give it to the connection as its attention event
    // while this file moves. Lives as long as this object (and the row).
    Event& AbortEvent() { return m_abort->event; }
    // The one a job's second connection waits on.
    Event& SecondAbortEvent() { return m_abort->second; }
    // What the window's Abort does, for a job's own use (quitting) and headless tests.
    void RequestAbort() { m_abort->Request(); }

    // "Receiving" for a download, "Sending" for an upload. Nothing after End.
    void SetState(FTPRowState state);
    // Bytes so far and the total, the rate in bytes per second (-1: stalled) and the remaining time
    // text ("h:mm:ss" or empty), exactly as the connection's ProgressCallback gives them. Nothing
    // after End. Once an abort was requested, each call signals the abort event again, so that an
    // abort the connection cleared when its request began still stops the transfer.
    void SetProgress(std::int64_t done, std::int64_t total, std::int64_t bytesPerSecond,
        const std::string& remaining);
    // Ends the row once: "Complete", "Aborted" or "Failed", with `bytes` the bytes that really
    // moved. Later calls do nothing. The window shows the end before this returns.
    void End(FTPRowEnd end, std::int64_t bytes);
    bool Ended() const;

private:
    void SendProgress(std::int64_t done, const std::string& remaining); // m_mutex held

    const std::shared_ptr<FTPRowAbort> m_abort;
    WindowHandle m_frame = 0;
    int m_id = -1;
    mutable std::mutex m_mutex; // guards what follows, held while a message goes out
    bool m_ended = false;
    std::int64_t m_done = 0;
    std::int64_t m_total = 0;
    std::string m_rate = "0";
};

} // namespace moraine
