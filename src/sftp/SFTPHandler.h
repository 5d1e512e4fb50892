// SFTPHandler: an SFTP site as a lister location ("sftp://[user@]host[:port]/folder"). It logs in
// through an SFTPSession (host key, agent, keys, password; a password typed is kept in the desktop
// keyring), connects with retries as an FTP site does, lists remote folders into the lister's
// table with the columns of an FTP site, moves through the remote tree, and creates, renames,
// deletes (trees; links as links) and changes the permissions and times of remote entries.
//
// Threads: the operations run on job workers and block in the session's calls; CanHandle,
// Activate, UpdateStatus and the mode answers run on the lister's thread. Questions go to the user
// through core/Report.h. Every step of the connection goes to the connection log, no secret ever.
#pragma once

#include "handlers/BaseHandler.h"
#include "sftp/SFTPSession.h"
#include "sftp/SFTPTransferJob.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine {

class FTPSettings;
struct ConnectDefaults;
struct ConnectForm;

// How a connect attempt ended, as the user is told ("" for success), and whether another attempt
// could help (a refused login, a refused or changed host key, a cancelled question are final).
std::string SFTPConnectFailureText(int result, const std::string& detail);
bool SFTPWorthRetrying(int result);

// Permissions typed by the user: octal ("644", "0755") or nine letters ("rw-r--r--"); -1 when it
// reads as neither.
int ParsePermissions(const std::string& text);

class SFTPHandler : public BaseHandler {
public:
    // `settings` (time limits, retries, keep-alive) and `defaults` (the connect dialog) are not
    // owned and outlive the handler; null gives private ones. Lister's thread.
    SFTPHandler(Lister* lister, ListControl* list, FTPSettings* settings = nullptr,
                ConnectDefaults* defaults = nullptr);
    ~SFTPHandler() override;

    void Activate() override;
    // 1 for "sftp://..." in any letter case.
    int CanHandle(const std::string& path) override;
    // Stops a connect attempt, its retry wait, or the call in progress (which closes the
    // connection: the next command asks to reconnect).
    void Abort() override;

    void OpenInOther(Lister* otherLister) override;
    // A folder row (a link to a folder too) is entered, ".." goes up; a file does nothing.
    void OpenItem(int row) override;
    // Backspace: the parent folder (nothing at the server's root).
    void GoParent() override;
    void NewFolder() override;
    void Rename() override;
    // Always asks first, then deletes the selection: folders with all they hold, links as links.
    void Delete() override;
    // The permissions of the selected entries, typed as octal or as letters.
    void SetAttributes() override;
    // The modification and access times of the selected entries (SFTP's setstat).
    void TimeStamp() override;
    // Transfers: see SFTPHandlerCopy.cpp.
    void Copy(Lister* otherLister) override;
    void CopyAs(Lister* otherLister) override;
    int CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override;
    int AcceptsDrop() const override;
    int GetReceiveKind() const override { return 2; }
    int GetReceiveKind2() const override { return 2; }
    int addSourceEntry(const std::string& path, int ignored, int show) override;
    void RemoveRow(int row) override;
    void StopBackgroundJobs() override;

    // Shows an address: a folder of the site shown (relative, "..", or an absolute path), the same
    // site at another folder, another site, or the connect dialog for "sftp://" alone.
    void Refresh(const std::string& path, int reread) override;
    // Opens a site record (a bookmark, the connect dialog's SFTP choice, the other lister).
    void OpenSite(const SiteRecord& site) override;
    // "host, port N" while connected, else "Not connected".
    void UpdateStatus() override;
    bool Offers(int code) const override;

    // --- State, any thread ------------------------------------------------------------------------
    bool Connected() const;
    SFTPLogin Login() const;
    std::string RemoteFolder() const;
    // The host key the user accepted "once" for this site (its SHA256 fingerprint), "" when none:
    // the connections of the transfers accept it without asking again.
    std::string AcceptedHostKey() const;
    // The callbacks a further connection to this site uses: the questions of this handler's
    // login (the key accepted once, the keyring's password).
    SFTPCallbacks Callbacks();
    FTPSettings* Settings() const { return m_settings; }
    SFTPSession& Session() { return m_session; }

private:
    struct Site {
        SFTPLogin login;
        int retryCount = 15;
        int retryDelay = 30;
    };
    enum class Connect { Connected, Failed, Cancelled };

    void RefreshRelative(const std::string& path, int reread);
    void RefreshAddress(const std::string& path, int reread);
    bool AskConnectDialog(Site& site, std::string& folder);
    Connect ConnectWithRetries(const Site& site);
    void ShowSite(const Site& site, const std::string& folder, int reread);
    bool ListFolder(const std::string& folder, int reread);
    void LeaveSite(const std::string& notice);
    bool EnsureConnected();
    bool Reconnect();
    // A command of the lister's connection; a lost connection asks to reconnect and runs it once
    // more on Yes.
    int Command(const std::function<int()>& command);
    bool Lost(int result);
    void ReportFailure(const std::string& what, int result);
    void KeepPassword(const SFTPLogin& login);
    std::string FolderOf(const std::string& name) const;
    // Whether Copy from and to the site works (SFTPHandlerCopy.cpp).
    static bool OffersTransfers();

    struct Picked {
        std::string name;
        std::uint16_t flags = 0;
        int row = -1;
    };
    std::vector<Picked> PickSelection() const;
    bool DeleteEntry(const std::string& path, bool folder, int& answer);
    bool DeleteTree(const std::string& folder, int& answer);

    std::unique_ptr<FTPSettings> m_ownSettings;
    std::unique_ptr<ConnectDefaults> m_ownDefaults;
    FTPSettings* m_settings;      // not owned (or m_ownSettings)
    ConnectDefaults* m_defaults;  // not owned (or m_ownDefaults)

    mutable std::mutex m_mutex;  // guards the fields below
    Site m_site;
    std::string m_remoteFolder;
    std::string m_acceptedKey;      // "host:port SHA256:..." accepted once
    bool m_keyringTried = false;    // this login asked the keyring already
    bool m_passwordFromKeyring = false;
    bool m_reconnectDeclined = false;

    SFTPSession m_session;

    // --- Transfers (SFTPHandlerCopy.cpp) ----------------------------------------------------------
    struct TransferJobs;
    struct CommandAnswers;
    void Download(Lister* otherLister, bool askNames);
    // Runs a job in the lister's background workers (on the calling thread without them);
    // `localFolder` is a download's destination (with its trailing slash); `answers` are the
    // command's batch answers so far, which the job's questions go on with.
    void RunTransfer(SFTPTransferJob::Direction direction, std::vector<SFTPTransferJob::Item> items,
                     const std::string& localFolder, std::shared_ptr<CommandAnswers> answers);
    std::shared_ptr<TransferJobs> m_transfers;  // made with the first job
};

}  // namespace moraine
