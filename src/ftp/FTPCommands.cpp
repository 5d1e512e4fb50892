// The FTP handler's commands: opening rows and sites, new folders, renaming and deleting.
#include "ftp/FTPHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPAddress.h"
#include "ftp/FTPListParser.h"
#include "ftp/RemoteListing.h"
#include "handlers/ArchiveMembers.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "settings/BookmarkStore.h"
#include "settings/FTPSettings.h"

#include <filesystem>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "FTPHandler";

// The server's reply as the error prompt's second line.
platform::SystemError ReplyError(FTPConnection& connection, int result)
{
    platform::SystemError error;
    error.code = result ? result : 1;
    error.text = connection.LastReply();
    while (!error.text.empty() && (error.text.back() == '\n' || error.text.back() == '\r'))
        error.text.pop_back();
    if (error.text.empty()) {
        error.text = ConnectFailureText(result);
        if (!error.text.empty() && error.text.back() == '\n')
            error.text.pop_back();
    }
    return error;
}

}  // namespace

// "Delete "name" from host?" for one entry, the counts of files and folders for more.
std::string FTPHandler::RemoteDeleteQuestion(const std::vector<Picked>& picked, const std::string& host)
{
    std::vector<std::pair<std::string, bool>> entries;
    for (const Picked& entry : picked)
        entries.emplace_back(entry.name, (entry.flags & RowFlag::Folder) && !(entry.flags & RowFlag::OverlayA));
    return moraine::RemoteDeleteQuestion(entries, host);
}

std::vector<FTPHandler::Picked> FTPHandler::PickSelection(bool withParent) const
{
    std::vector<Picked> picked;
    const ItemTable& table = List()->Table();
    auto hold = table.Hold();
    for (int i = 0; i < table.RowCount(); ++i) {
        const std::uint16_t flags = table.GetFlags(i);
        if (!table.IsSelected(i) || ((flags & RowFlag::Parent) && !withParent))
            continue;
        const std::uint64_t* size = table.GetInt64(i, "Size");
        picked.push_back({table.GetText(i, "Name"), flags, size ? *size : 0, i});
    }
    return picked;
}

// --- Opening ---------------------------------------------------------------------------------------------

void FTPHandler::OpenItem(int row)
{
    TRACE("FTPHandler::OpenItem()");
    std::string name;
    std::uint16_t flags = 0;
    if (!NameAndFlags(row, name, flags))
        return;
    if (!(flags & RowFlag::Folder))
        return;
    if (!EnsureConnected())
        return;
    // A link's own name leads into it: the server follows it from there.
    RefreshRelative(flags & RowFlag::Parent ? std::string("..") : RemoteJoin(RemoteFolder(), name), 0);
}

void FTPHandler::View()
{
    TRACE("FTPHandler::View()");
    if (!List() || NothingSelected("View") || !EnsureConnected())
        return;
    const std::string folder = RemoteFolder();
    for (const Picked& entry : PickSelection()) {
        // A server's name goes into a local path only as one plain name.
        if ((entry.flags & RowFlag::Folder) || !platform::IsPlainName(entry.name))
            continue;
        const std::string opening = MakeOpeningFolder({}, entry.name);
        if (opening.empty())
            return;
        const std::string target = opening + entry.name;
        const int result
            = m_connection.Download(target, RemoteJoin(folder, entry.name), static_cast<std::int64_t>(entry.size));
        if (result != kFtpOk) {
            std::error_code ignored;
            std::filesystem::remove_all(opening, ignored);
            ReportMessage("\"" + entry.name + "\" could not be downloaded to be viewed:\n" + m_connection.LastReply(),
                          MB_OK | MB_ICONSTOP);
            continue;
        }
        UseExtractedMember(target, {}, "\"" + entry.name + "\" is not a file and is not shown.", opening, MemberUse::View);
    }
}

void FTPHandler::OpenSite(const SiteRecord& site)
{
    TRACE("FTPHandler::OpenSite()");
    std::string address = site.address;
    if (!IsFTPAddress(address))
        address = "ftp://" + address;
    std::optional<FTPAddress> parsed = ParseFTPAddress(address);
    if (!parsed) {
        ReportMessage("\"" + site.address + "\" is not an FTP address.", MB_OK | MB_ICONSTOP);
        LeaveSite({});
        return;
    }
    Login login;
    login.host = parsed->host;
    login.port = parsed->portGiven ? parsed->port : static_cast<std::uint16_t>(site.port > 0 ? site.port : 21);
    login.user = site.userName.empty() ? (parsed->user.empty() ? std::string(kAnonymousUser) : parsed->user)
                                       : site.userName;
    login.password = site.password;
    login.useProxy = site.useProxy;
    login.encryption = parsed->implicitTls ? kFtpImplicit : BoundedEncryption(site.encryption);
    if (login.encryption == kFtpImplicit && !parsed->portGiven && site.port == 21)
        login.port = 990;
    login.retryCount = m_settings->RetryCount();
    login.retryDelay = m_settings->RetryDelay();
    if (login.user == kAnonymousUser && login.password.empty())
        login.password = m_settings->Email();
    if (login.password.empty() && login.user != kAnonymousUser) {
        // The bookmark's password lives in the keyring; without one the user is asked.
        std::string found;
        if (platform::LookupFtpPassword(FtpSiteHost(address), login.user, found) == platform::SecretStatus::Ok)
            login.password = found;
        else if (!AskPasswordBox("Password", "Password for " + login.user + " at " + login.host + ":", login.password)) {
            LeaveSite({});
            return;
        }
    }
    ShowSite(login, parsed->folder, 0);
}

void FTPHandler::OpenInOther(Lister* otherLister)
{
    TRACE("FTPHandler::OpenInOther()");
    if (!otherLister)
        return;
    SiteRecord site;
    {
        std::lock_guard lock(m_mutex);
        if (m_login.host.empty())
            return;
        site.address = FTPLocation(m_login.host, m_login.port, m_remoteFolder, m_login.encryption == kFtpImplicit);
        site.userName = m_login.user;
        site.password = m_login.password;
        site.port = m_login.port;
        site.useProxy = m_login.useProxy;
        site.encryption = m_login.encryption;
    }
    // The other lister opens the site as a job of its own (its FTP handler, its connection): the
    // record is posted, and the lister owns it from there.
    auto record = std::make_unique<SiteRecord>(std::move(site));
    if (Post(otherLister->Handle(), UM_OPENSITE, reinterpret_cast<WPARAM>(record.get()), kGotoFromJob))
        record.release();
}

// --- New folder and Rename ---------------------------------------------------------------------------------

void FTPHandler::NewFolder()
{
    TRACE("FTPHandler::NewFolder()");
    if (!List() || !EnsureConnected())
        return;
    std::string name;
    if (!AskRemoteName("New folder", "Enter folder name:", name))
        return;
    const std::string path = RemoteJoin(RemoteFolder(), name);
    const int result = Command([&] { return m_connection.MakeDir(path); });
    if (result != kFtpOk) {
        const std::string reply = ReplyError(m_connection, result).text;
        Failed(result);
        ReportMessage("Error creating directory!\n" + reply, MB_OK | MB_ICONSTOP);
        return;
    }
    RefreshRelative(".", 1);
}

void FTPHandler::Rename()
{
    TRACE("FTPHandler::Rename()");
    if (!List() || NothingSelected("Rename") || !EnsureConnected())
        return;
    const std::string folder = RemoteFolder();
    bool renamed = false;
    for (const Picked& entry : PickSelection()) {
        std::string text = entry.name;
        int answer = IDCANCEL;
        for (;;) {
            answer = AskRenamePrompt("Rename " + entry.name, "To:", text, false);
            if (answer != IDOK || IsPlainRemoteName(text))
                break;
            ReportMessage(kNotARemoteName, MB_OK | MB_ICONEXCLAMATION);
        }
        if (answer != IDOK || text == entry.name)
            continue;
        const int result
            = Command([&] { return m_connection.Rename(RemoteJoin(folder, entry.name), RemoteJoin(folder, text)); });
        if (result != kFtpOk) {
            const std::string reply = ReplyError(m_connection, result).text;
            ReportMessage("Error renaming " + entry.name + "!\n" + reply, MB_OK | MB_ICONSTOP);
            if (Failed(result) && !Connected())
                break;
            continue;
        }
        renamed = true;
    }
    if (renamed && Connected())
        RefreshRelative(".", 1);
}

// --- Delete --------------------------------------------------------------------------------------------------

void FTPHandler::Delete()
{
    TRACE("FTPHandler::Delete()");
    if (!List() || NothingSelected("Delete") || !EnsureConnected())
        return;
    // A deletion on a server cannot be undone (there is no Trash): it is always asked about,
    // whatever the local delete confirmations say.
    const std::vector<Picked> picked = PickSelection();
    if (picked.empty() || ReportMessage(RemoteDeleteQuestion(picked, Host()), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    const std::string folder = RemoteFolder();
    static const std::string title = "Deleting: ";
    Send(ListerWindow(), UM_PROGRESS_BEGIN, picked.size(), TextArg(title));
    AbortEvent().TryConsume();
    int answer = 0;
    for (const Picked& entry : picked) {
        if ((answer & kAnswerAbort) || AbortEvent().TryConsume() || !Connected())
            break;
        Send(ListerWindow(), UM_PROGRESS_STEP, 1, TextArg(entry.name));
        // A link is removed as a link, whatever it points to.
        const bool folderEntry = (entry.flags & RowFlag::Folder) && !(entry.flags & RowFlag::OverlayA);
        if (DeleteEntry(RemoteJoin(folder, entry.name), folderEntry, answer))
            List()->RemoveRowByName(entry.name);
    }
    // The tree walks moved the server: back to the folder shown.
    if (Connected())
        m_connection.ChangeDir(folder);
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    UpdateStatus();
}

// Deletes one entry by its absolute path, putting each failure to the user with the server's
// reply (Retry tries again, Skip leaves it, Abort stops the command). True when it is gone.
bool FTPHandler::DeleteEntry(const std::string& path, bool folder, int& answer)
{
    for (;;) {
        if (folder) {
            const TreeOutcome emptied = DeleteTree(path, answer);
            if (emptied == TreeOutcome::Retry)
                continue;
            if (emptied != TreeOutcome::Emptied)
                return false;
        }
        const int result = folder ? m_connection.RemoveDir(path) : m_connection.Delete(path);
        if (result == kFtpOk)
            return true;
        const platform::SystemError error = ReplyError(m_connection, result);
        if (Failed(result) && !Connected()) {
            ReportMessage("Error deleting " + path + ":\n" + error.text, MB_OK | MB_ICONSTOP);
            answer |= kAnswerAbort;
            return false;
        }
        answer = AskErrorPrompt(MakeErrorQuestion(path, JobCode::Delete, ErrorCause::Other, error));
        if (!(answer & kAnswerOk) || (answer & kAnswerAbort))
            return false;
    }
}

// Empties the folder `folder`: its listing is read whole first (the deletions below send commands
// of their own), then each entry goes; links are deleted as links, never entered. A folder that
// cannot be entered is put to the user (Retry answers Retry).
FTPHandler::TreeOutcome FTPHandler::DeleteTree(const std::string& folder, int& answer)
{
    int result = m_connection.ChangeDir(folder);
    if (result != kFtpOk) {
        const platform::SystemError error = ReplyError(m_connection, result);
        if (Failed(result) && !Connected()) {
            answer |= kAnswerAbort;
            return TreeOutcome::Failed;
        }
        answer = AskErrorPrompt(MakeErrorQuestion(folder, JobCode::Delete, ErrorCause::Other, error));
        return (answer & kAnswerOk) && !(answer & kAnswerAbort) ? TreeOutcome::Retry : TreeOutcome::Failed;
    }
    std::vector<ListEntry> entries = ReadListing(result);
    if (result != kFtpOk) {
        Failed(result);
        answer |= kAnswerAbort;
        return TreeOutcome::Failed;
    }
    bool all = true;
    for (const ListEntry& entry : entries) {
        if ((answer & kAnswerAbort) || AbortEvent().TryConsume()) {
            answer |= kAnswerAbort;
            return TreeOutcome::Failed;
        }
        const bool sub = entry.isFolder && !entry.isLink;
        if (!DeleteEntry(RemoteJoin(folder, entry.name), sub, answer))
            all = false;
    }
    // Out of the folder before it is removed: some servers refuse to remove the folder they stand in.
    m_connection.ChangeDir(RemoteParent(folder));
    return all ? TreeOutcome::Emptied : TreeOutcome::Failed;
}

}  // namespace moraine
