// One Copy between an SFTP site and a local folder: on a connection of its own (connected with the
// retry loop of the FTP settings), every file a row of the transfer window with its progress and
// Abort. When the connection goes in the middle, the user is asked whether to reconnect, and the
// file that was moving goes on from its partial copy.
#pragma once

#include "sftp/SFTPSession.h"
#include "sftp/SFTPTransfer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Event.h"

namespace moraine {

class FTPSettings;
class FTPTransferRow;

class SFTPTransferJob {
public:
    enum class Direction { Download, Upload };
    // A selected entry and where it goes: a file, a folder (its whole tree) or a link.
    struct Item {
        std::string from, to;
    };
    struct Options {
        SFTPLogin login;
        SFTPCallbacks callbacks;
        const FTPSettings* settings = nullptr;  // not owned; null for the defaults
        // The reconnect question; unset: "You are no longer connected to <host>. Reconnect?".
        std::function<bool(const std::string& host)> askReconnect;
        // The resume question (see SFTPTransferHooks); unset: asks the user.
        std::function<SFTPResume(const std::string& path)> askResume;
        // Before each connection attempt after the first, for the user ("Waiting 30 seconds
        // (retry 1)"); may be unset.
        std::function<void(const std::string& text)> status;
        // A file inside a folder of the command whose target is there already, as long or longer
        // (a shorter one gets the resume question): 1 replaces it, 0 leaves it out, -1 stops the
        // whole command. Unset: replaced. Asked before the first file moves.
        std::function<int(const std::string& target)> askReplace;
        // Each file's progress as its row gets it (`name` as the row shows it); may be unset.
        std::function<void(const std::string& name, std::int64_t done, std::int64_t total)> progress;
    };

    SFTPTransferJob(Direction direction, std::vector<Item> items, Options options);
    ~SFTPTransferJob();
    SFTPTransferJob(const SFTPTransferJob&) = delete;
    SFTPTransferJob& operator=(const SFTPTransferJob&) = delete;

    // Runs the job on the calling thread: connects, walks the items, moves every file. Answers the
    // failures, one line each ("name: why"), "" when everything arrived.
    std::string Run();
    // Any thread: every file that has not ended is aborted, a wait between attempts ends.
    void Stop();

    Direction GetDirection() const { return m_direction; }
    // The paths of the files that arrived (for the listers that show them).
    const std::vector<std::string>& Arrived() const { return m_arrived; }
    // The connection the job made (for tests: how it logged in).
    SFTPSession& Session() { return *m_session; }

private:
    int ConnectWithRetries();
    void AskReplacements(std::vector<SFTPCopyStep>& steps);
    int MoveFile(const SFTPCopyStep& step, FTPTransferRow& row, bool resumePartial, std::int64_t& done);
    std::string FailureText(int result) const;

    const Direction m_direction;
    const std::vector<Item> m_items;
    Options m_options;
    std::unique_ptr<SFTPSession> m_session;
    std::vector<std::string> m_arrived;

    std::mutex m_mutex;  // guards m_rows and m_stopped
    std::vector<FTPTransferRow*> m_rows;
    std::atomic<bool> m_stopped{false};
    Event m_stopEvent{Event::Reset::Manual};

    // The file moving now and when it last moved (ms since m_epoch), for the abort watcher.
    std::atomic<FTPTransferRow*> m_current{nullptr};
    std::atomic<std::int64_t> m_lastMove{0};
    const std::chrono::steady_clock::time_point m_epoch = std::chrono::steady_clock::now();
    Event m_watchEnd{Event::Reset::Manual};
};

}  // namespace moraine
