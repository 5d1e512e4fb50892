// FTPHandler: an FTP site as a lister location ("ftp://[user@]host[:port]/folder"). It asks for the
// connection in the "Open FTP connection" dialog or takes it from a bookmark, connects with retries,
// lists remote folders into the lister's table, moves through the remote tree, creates, renames
// and deletes remote entries, downloads the selection into the other lister's folder and uploads
// files copied or dropped onto it. Transfers run on a connection of their own, on a thread of their
// own, when a second login works; otherwise on the lister's connection within the job. Every
// command and reply goes to the connection log (core/ConnectionLog.h), the password masked.
//
// Threads: the operations run on job workers (the lister's, or for CopyIn the worker of the lister
// that copies) and block in FTPConnection's waits; CanHandle, Activate, UpdateStatus and the mode
// answers run on the lister's thread. Questions go to the user through core/Report.h. Transfer
// jobs are owned by the handler: each runs in the lister's background workers (Lister::
// BackgroundJobs), counts as a running job for the main frame while it runs, and is asked to stop
// by StopBackgroundJobs; the lister waits for them before the handler goes.
#pragma once

#include "ftp/FTPConnection.h"
#include "handlers/BaseHandler.h"
#include "handlers/dir/DirHandler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine {

class FTPSettings;
class FTPTransferRow;
struct ConnectDefaults;
struct ListEntry;

// How a connect attempt ended, as the handler tells the user: the text for `result` (the failure
// table of the connection log; "" for success), and whether another attempt could help (a refused
// login or another permanent 5yz reply is not tried again).
std::string ConnectFailureText(int result);
bool WorthRetrying(int result);

// Where a connection's progress callback sends the progress of the file moving on it: the row of
// that file (null between files) and the bytes it last reported.
struct FTPProgressSink {
    std::atomic<FTPTransferRow*> row{nullptr};
    std::atomic<std::int64_t> done{0};
};

class FTPHandler : public BaseHandler {
public:
    // `settings` and `defaults` are not owned and outlive the handler; null gives private ones
    // with the default values. Lister's thread.
    FTPHandler(Lister* lister, ListControl* list, FTPSettings* settings = nullptr,
               ConnectDefaults* defaults = nullptr);
    // Disconnects. The lister has waited for the transfer jobs already (they run in its workers);
    // any still running without one are stopped and waited for here.
    ~FTPHandler() override;

    void Activate() override;
    // 1 for a path longer than five characters that begins with "ftp://" in any letter case.
    int CanHandle(const std::string& path) override;
    // Sets the abort event: stops a connect attempt or its wait, a listing or a command.
    void Abort() override;

    // Opens this site in the other lister (its own FTP handler and connection).
    void OpenInOther(Lister* otherLister) override;
    // A folder row (a link to a folder too) is entered, ".." goes up; a file does nothing.
    void OpenItem(int row) override;
    // The selected files (the lister selects the cursor row when nothing is), each downloaded into
    // a fresh private folder of the scratch folder and shown in a viewer window.
    void View() override;
    void NewFolder() override;
    void Rename() override;
    // Always asks first (naming the entry, or counting them: nothing deleted on a server comes
    // back), then deletes the selection; folders with everything in them, links as links (never
    // what they point to). Each failure is put to the user with the server's reply; Retry retries.
    void Delete() override;
    // Downloads the selected files and folders (whole, links made as links) into the other
    // lister's folder.
    void Copy(Lister* otherLister) override;
    void CopyAs(Lister* otherLister) override;
    // Shows an address: a folder of the site shown (relative to it, or ".."), the same site at
    // another folder, or a new site (the connect dialog for "ftp://" alone).
    void Refresh(const std::string& path, int reread) override;
    // Opens a bookmark's site; a login without a password takes it from the keyring or asks.
    void OpenSite(const SiteRecord& site) override;
    // "%s, port %d" while connected, else "Not connected".
    void UpdateStatus() override;
    // Uploads the files and folders (whole, creating remote folders; links are left out) into the
    // remote folder shown.
    int CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override;
    int AcceptsDrop() const override;
    int GetReceiveKind() const override { return 2; }
    int GetReceiveKind2() const override { return 2; }
    int addSourceEntry(const std::string& path, int ignored, int show) override;
    void RemoveRow(int row) override;
    void StopBackgroundJobs() override;
    // Moving, the attribute and time functions and Group Rename do nothing on a site.
    bool Offers(int code) const override;

    // --- State, any thread ------------------------------------------------------------------------
    bool Connected();
    std::string Host() const;
    std::uint16_t Port() const;
    std::string UserName() const;
    // The server's current folder as the last listing found it.
    std::string RemoteFolder() const;
    // Transfer jobs running on their own connections now.
    int RunningTransfers() const;
    // Waits until no transfer job of this handler runs; false when `limit` passed first. Not on
    // the lister's thread while jobs need it (they send to the main frame).
    bool WaitForTransfers(std::chrono::milliseconds limit);

    struct TransferJob;

private:
    // One login, as the attempt loop uses it.
    struct Login {
        std::string host;
        std::uint16_t port = 21;
        std::string user;
        std::string password;
        int useProxy = 0;
        int retryCount = 15;
        int retryDelay = 30;
        int encryption = kFtpExplicitWhenOffered;  // FTPEncryption
    };
    enum class Connect { Connected, Failed, Cancelled };

    // Refresh's branches.
    void RefreshRelative(const std::string& path, int reread);
    void RefreshAddress(const std::string& path, int reread);
    bool LoginForAddress(const struct FTPAddress& address, Login& login);
    bool AskConnectDialog(Login& login, std::string& folder);
    // `refused` (when given) is set when the server refused the login itself (530).
    Connect ConnectWithRetries(FTPConnection& connection, const Login& login, bool report, bool* refused = nullptr);
    int ConnectOnce(FTPConnection& connection, const Login& login);
    void ShowSite(const Login& login, const std::string& folder, int reread);
    bool ListFolder(int reread);
    std::vector<ListEntry> ReadListing(int& result);
    void ProbeLinks(std::vector<ListEntry>& entries);
    void LeaveSite(const std::string& notice);
    bool Reconnect();
    bool EnsureConnected();
    void ConnectionLost(int result);
    void ReportFailure(const std::string& what, const std::string& path, int result);
    bool Failed(int result);
    bool Lost(int result);
    int Command(const std::function<int()>& command);

    // Delete.
    struct Picked {
        std::string name;
        std::uint16_t flags = 0;
        std::uint64_t size = 0;
        int row = -1;
    };
    std::vector<Picked> PickSelection(bool withParent = false) const;
    static std::string RemoteDeleteQuestion(const std::vector<Picked>& picked, const std::string& host);
    enum class TreeOutcome { Emptied, Failed, Retry };
    TreeOutcome DeleteTree(const std::string& folder, int& answer);
    bool DeleteEntry(const std::string& path, bool folder, int& answer);

    // Transfers.
    void RunTransfer(std::shared_ptr<TransferJob> job);
    void Download(Lister* otherLister, bool askNames);
    LogCallback LogToView() const;
    static ProgressCallback ProgressTo(FTPProgressSink& sink);
    void OnListerThread(const std::function<void()>& call);

    FTPSettings* m_settings;       // not owned
    ConnectDefaults* m_defaults;   // not owned
    std::unique_ptr<FTPSettings> m_ownSettings;
    std::unique_ptr<ConnectDefaults> m_ownDefaults;

    mutable std::mutex m_mutex;  // guards the login fields below (read by the lister's thread)
    Login m_login;
    // The user answered No to the reconnect question of the command now running: its failure is
    // not reported again.
    bool m_reconnectDeclined = false;
    std::string m_remoteFolder;
    std::string m_address;       // the last "ftp://" address shown or tried

    FTPProgressSink m_progress;  // of a transfer on m_connection
    FTPConnection m_connection;

    class UiThread;
    std::unique_ptr<UiThread> m_uiThread;

    // Transfer jobs on their own connections; shared with their threads.
    struct Jobs;
    std::shared_ptr<Jobs> m_jobs;
};

}  // namespace moraine
