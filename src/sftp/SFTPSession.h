// SFTPSession: one SSH connection to a site and the SFTP channel on it, through libssh.
//
// Connect reaches the server within the connect time limit, checks the host key against
// ~/.ssh/known_hosts as OpenSSH does (hashed entries too; an unknown key is put to the user, a
// changed one refused with a warning, in both cases before anything of ours is sent), logs in
// (the SSH agent, then ~/.ssh/id_ed25519, id_ecdsa, id_rsa with their passphrase asked, then
// password or keyboard-interactive) and opens SFTP.
//
// Threads: one thread at a time makes calls (the lister's job worker, or a transfer's thread).
// Abort may be called from any thread; it makes the call in progress (and every later one) fail
// with kSftpAborted: the connection is closed under it. A watchdog thread of the session gives
// every blocking call the reply time limit (kSftpTimedOut, the connection closed) and, while the
// connection is idle, keeps it alive. Callers that use the raw libssh handles hold Lock() and
// wrap each blocking libssh call in a Call (below), so that the limit and Abort cover them too.
#pragma once

#include "sftp/SFTPTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssh_session_struct;
struct sftp_session_struct;

namespace moraine {

class FTPSettings;

// The text of a result for the user ("" for kSftpOk).
std::string SFTPResultText(int result);

class SFTPSession {
public:
    // `settings` (not owned; null for the defaults) gives the connect and reply time limits and
    // the keep-alive interval, read at each Connect.
    explicit SFTPSession(SFTPCallbacks callbacks = {}, const FTPSettings* settings = nullptr);
    ~SFTPSession();  // Close
    SFTPSession(const SFTPSession&) = delete;
    SFTPSession& operator=(const SFTPSession&) = delete;

    // Connects, checks the host key, logs in and opens SFTP; kSftpOk, or a result with Error()
    // saying why. A session already connected is closed first.
    int Connect(const SFTPLogin& login);
    // Ends SFTP and the connection. Nothing without one.
    void Close();
    // Connected and not failed since (a failure that lost the connection closes it).
    bool Connected() const;
    // Any thread: the call in progress fails with kSftpAborted and the connection is closed.
    void Abort();
    // Any thread: a blocking call waits for the server now.
    bool CallInProgress() const { return m_inCall; }

    // What the last failure was, as a sentence for the user ("" after success).
    std::string Error() const;
    // How the login succeeded: "publickey (agent)", "publickey (/root/.ssh/id_ed25519)",
    // "password", "keyboard-interactive"; empty before.
    std::string AuthMethod() const;
    // The login as it worked: the password typed (when one was) is there, for the keyring.
    const SFTPLogin& Login() const { return m_login; }
    // Whether the server's SFTP offers an extension ("posix-rename@openssh.com", "1").
    bool HasExtension(const char* name, const char* version) const;
    // The path the server gives for "." after the login (the home folder), "/" when it gives none.
    const std::string& HomeFolder() const { return m_home; }

    // --- Commands: kSftpOk or a result; a status the server answered is kSftpStatusBase + code.
    // Every path is absolute on the server.
    int List(const std::string& folder, std::vector<SFTPEntry>& entries);
    int Lstat(const std::string& path, SFTPEntry& entry);
    int Stat(const std::string& path, SFTPEntry& entry);
    int RealPath(const std::string& path, std::string& resolved);
    int MakeDir(const std::string& path, std::uint32_t mode = 0755);
    int RemoveFile(const std::string& path);  // a file or a link (never what it points to)
    int RemoveDir(const std::string& path);   // an empty folder
    // Renames; never replaces `to` (SFTP's plain rename refuses an existing target).
    int Rename(const std::string& from, const std::string& to);
    // Renames over an existing `to` atomically where the server offers posix-rename@openssh.com;
    // else kSftpStatusBase + SSH_FX_OP_UNSUPPORTED (8).
    int PosixRename(const std::string& from, const std::string& to);
    int SetPermissions(const std::string& path, std::uint32_t mode);
    // Sets the modification and access times (seconds since 1970 UTC; -1 keeps the current one).
    int SetTimes(const std::string& path, std::int64_t modified, std::int64_t accessed);
    int ReadLink(const std::string& path, std::string& target);

    // --- For code that uses libssh directly (the transfers) ---------------------------------
    // Hold while using the handles; the keep-alive waits meanwhile.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(m_mutex); }
    ssh_session_struct* Ssh() const { return m_ssh; }
    sftp_session_struct* Sftp() const { return m_sftp; }
    // Around one blocking libssh call: the reply time limit runs while it lives (a call that
    // takes longer has its connection closed under it, and Finish answers kSftpTimedOut).
    class Call {
    public:
        explicit Call(SFTPSession& session);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        // The result of the call, from libssh's answer `ok` and the session's state: kSftpOk when
        // `ok`; else kSftpAborted / kSftpTimedOut when that is what ended it, else the SFTP status
        // or the connection's error (the connection then counts as lost).
        int Finish(bool ok);

    private:
        SFTPSession& m_session;
    };

    // The result of a failed libssh/SFTP call that was not wrapped in a Call, from the session's
    // state (sets Error()).
    int FailureResult();

private:
    int ConnectSteps();
    int CheckHostKey();
    int Authenticate();
    int TryAgent();
    int TryKeyFiles();
    int TryPassword(int methods);
    int TryKeyboardInteractive();
    int OpenSftp();
    int FailConnect(int result, const std::string& text);
    void Free();
    void Log(const std::string& text) const;
    void StartWatchdog();
    void StopWatchdog();
    void Watch();
    void CutConnection();
    int Status(bool ok, const std::string& what, const std::string& path);
    int StatPath(const std::string& path, SFTPEntry& entry, bool follow);

    SFTPCallbacks m_callbacks;
    const FTPSettings* m_settings;
    SFTPLogin m_login;
    std::string m_error;
    std::string m_authMethod;
    std::string m_home = "/";
    std::string m_sshDir;

    ssh_session_struct* m_ssh = nullptr;
    sftp_session_struct* m_sftp = nullptr;
    std::mutex m_mutex;  // the handles, between the caller and the keep-alive

    // The watchdog: the deadline of the call in progress, the keep-alive's idle time.
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    std::thread m_watchdog;
    bool m_watchStop = false;
    std::chrono::steady_clock::time_point m_deadline{};  // of the call in progress; epoch: none
    std::chrono::steady_clock::time_point m_lastUse{};
    int m_replySeconds = 60;
    int m_keepAliveSeconds = 60;
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_timedOut{false};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_inCall{false};  // SFTP is open (the keep-alive's business)
};

}  // namespace moraine
