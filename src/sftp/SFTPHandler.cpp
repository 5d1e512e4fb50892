// The SFTP handler: its state, connecting with retries, and showing remote folders.
#include "sftp/SFTPHandler.h"

#include "core/ConnectionLog.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPAddress.h"
#include "ftp/RemoteListing.h"
#include "handlers/Folded.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "handlers/SiteRecord.h"
#include "platform/EntryProperties.h"
#include "platform/Secrets.h"
#include "settings/ConnectDefaults.h"
#include "settings/FTPSettings.h"
#include "sftp/SFTPAddress.h"

#include <array>
#include <charconv>
#include <ctime>
#include <sys/stat.h>

namespace moraine {

namespace {

// Connects the handler's session to a site and fills the lister with its folders. Refresh sends an
// address to RefreshAddress and other paths to RefreshRelative; a new site goes through ShowSite,
// which stores it, connects with retries and lists a folder. While connecting, the session calls
// back for host keys and passwords, and those callbacks read the stored site, so it has to be in
// place first. The mutex guards the site, the remote folder, the accepted key and the keyring
// flags; it is released before a user is asked or the server is called. Command wraps single calls
// and offers one reconnect when the connection is lost.
constexpr const char* kTraceSource = "SFTPHandler";

// The whole text has to be one number that fits an int: "22" gives 22, while "", "22x" and " 22"
// give the fallback.
int Number(const std::string& text, int fallback)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end ? value : fallback;
}

// The Time and Date columns as "ls -l" fills them, on the local clock: "Jan 12" and "14:05" for
// the last half year, the year in place of the time for anything older or in the future.
void TimeColumns(std::int64_t modified, std::string& time, std::string& date)
{
    time.clear();
    date.clear();
    // A negative time leaves both columns empty.
    if (modified < 0)
        return;
    const std::time_t when = static_cast<std::time_t>(modified);
    std::tm local{};
    if (!::localtime_r(&when, &local))
        return;
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[32];
    std::snprintf(text, sizeof text, "%s %2d", kMonths[local.tm_mon], local.tm_mday);
    date = text;
    const std::time_t now = std::time(nullptr);
    // One hour of grace keeps a file recent when the server's clock runs slightly ahead. The other
    // bound is 182 days, or 15,724,800 seconds: a file 181 days old shows its time, one 183 days
    // old its year.
    const bool recent = when <= now + 3600 && now - when < 182 * 24 * 3600;
    if (recent)
        std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    else
        std::snprintf(text, sizeof text, "%d", local.tm_year + 1900);
    time = text;
}

// The FTP site the connect dialog describes, for the FTP handler.
SiteRecord ConnectFormSite(const ConnectForm& form)
{
    SiteRecord site;
    site.address = form.host;
    site.userName = form.anonymous ? std::string() : form.userName;
    site.password = form.anonymous ? std::string() : form.password;
    site.port = Number(form.port, 21);
    // Choosing the TLS protocol raises "explicit when offered" to "explicit required", so a server
    // without encryption is refused and not quietly used in the clear. Other settings pass through
    // within their bounds.
    site.encryption = form.protocol == kProtocolFtpTls && BoundedEncryption(form.encryption) == kFtpExplicitWhenOffered
        ? kFtpRequireExplicit
        : BoundedEncryption(form.encryption);
    return site;
}

}  // namespace

// Reads octal digits or letters and returns the mode bits, or -1 for anything else, empty text
// included. Spaces around the text are ignored.
int ParsePermissions(const std::string& typed)
{
    std::string text = typed;
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // Four digits at most keep the value within 07777. "644" runs 6, then 6*8+4 = 52, then 52*8+4
    // = 420, which is 0644.
    if (!text.empty() && text.size() <= 4 && text.find_first_not_of("01234567") == std::string::npos) {
        int mode = 0;
        for (char c : text)
            mode = mode * 8 + (c - '0');
        return mode;
    }
    if (text.size() == 10)
        text.erase(0, 1);  // "-rw-r--r--" as "ls -l" shows it
    if (text.size() != 9)
        return -1;
    int mode = 0;
    const char letters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        const char c = text[i];
        const bool execute = i % 3 == 2;
        // The nine places run from 0400 for the owner's read bit down to 1 for the others' execute
        // bit, so place i is 0400 shifted right by i.
        if (c == letters[i])
            mode |= 0400 >> i;
        else if (execute && (c == 's' || c == 't'))
            mode |= (0400 >> i) | (i == 2 ? S_ISUID : i == 5 ? S_ISGID : S_ISVTX);
        else if (execute && (c == 'S' || c == 'T'))
            mode |= i == 2 ? S_ISUID : i == 5 ? S_ISGID : S_ISVTX;
        else if (c != '-')
            return -1;
    }
    return mode;
}

std::string SFTPConnectFailureText(int result, const std::string& detail)
{
    // The session's sentence names the cause; the code's text where there is none.
    return detail.empty() ? SFTPResultText(result) : detail;
}

// Tells whether another attempt could end differently. The listed results come from the user, the
// credentials, the host key or the server's setup and would be the same again; results not listed
// count as passing trouble.
bool SFTPWorthRetrying(int result)
{
    switch (result) {
    case kSftpAborted:
    case kSftpAuthDenied:
    case kSftpHostKeyRefused:
    case kSftpHostKeyChanged:
    case kSftpKnownHostsError:
    case kSftpNoSubsystem:
    case kSftpHostNotFound:
        return false;
    default:
        return true;
    }
}

// --- Construction -------------------------------------------------------------------------------------

SFTPHandler::SFTPHandler(Lister* lister, ListControl* list, FTPSettings* settings, ConnectDefaults* defaults)
    : BaseHandler(lister, list)
    , m_ownSettings(settings ? nullptr : std::make_unique<FTPSettings>())
    , m_ownDefaults(defaults ? nullptr : std::make_unique<ConnectDefaults>())
    , m_settings(settings ? settings : m_ownSettings.get())
    , m_defaults(defaults ? defaults : m_ownDefaults.get())
    , m_session(Callbacks(), m_settings)
{
}

// Background jobs are stopped before the session is closed, so that none of them is still at work
// when it goes.
SFTPHandler::~SFTPHandler()
{
    StopBackgroundJobs();
    m_session.Close();
}

// Builds the functions the session calls while it connects. They capture this handler, and each
// lets go of the mutex before it asks the user: the question may stand for minutes, and Login,
// RemoteFolder and UpdateStatus need the same mutex meanwhile.
SFTPCallbacks SFTPHandler::Callbacks()
{
    SFTPCallbacks callbacks;
    callbacks.log = [](const std::string& text) { AppendToConnectionLog(text + "\n"); };
    callbacks.hostKey = [this](const HostKeyFacts& facts) {
        const std::string key = facts.site + " " + facts.fingerprint;
        {
            std::lock_guard lock(m_mutex);
            // A key accepted once is not asked about again on a reconnect of this handler. It must
            // match in both site and fingerprint, and a key reported as changed is always put to
            // the user.
            if (!facts.changed && m_acceptedKey == key)
                return static_cast<int>(kHostKeyAcceptOnce);
        }
        const int answer = AskHostKeyQuestion(facts);
        if (answer == kHostKeyAcceptOnce) {
            std::lock_guard lock(m_mutex);
            m_acceptedKey = key;
        }
        return answer;
    };
    callbacks.password = [this](const std::string& prompt, std::string& password) {
        // The keyring first, once for each login; then the user.
        SFTPLogin login;
        bool tried;
        {
            std::lock_guard lock(m_mutex);
            // Read and set under one lock. The first request of an attempt tries the keyring; a
            // further one goes to the user, so a stored password that was refused is not offered
            // again.
            tried = m_keyringTried;
            m_keyringTried = true;
            login = m_site.login;
        }
        if (!tried) {
            std::string found;
            if (platform::LookupFtpPassword(SFTPKeyringHost(login.host, login.port), login.user, found)
                == platform::SecretStatus::Ok) {
                password = found;
                std::lock_guard lock(m_mutex);
                m_passwordFromKeyring = true;
                return true;
            }
        }
        {
            std::lock_guard lock(m_mutex);
            // Marks the password as typed, which lets KeepPassword store it if the login succeeds.
            m_passwordFromKeyring = false;
        }
        return AskPasswordBox("Password", prompt, password);
    };
    return callbacks;
}

// A password that worked and that the keyring does not hold yet goes there; it is never written
// anywhere else.
void SFTPHandler::KeepPassword(const SFTPLogin& login)
{
    bool fromKeyring;
    {
        std::lock_guard lock(m_mutex);
        fromKeyring = m_passwordFromKeyring;
        // The login that worked goes into the stored site, so that Reconnect and OpenInOther carry
        // its password along.
        m_site.login.password = login.password;
        m_site.login.user = login.user;
    }
    // Nothing to store for a login without a password, and no need to write back what came from
    // the keyring.
    if (login.password.empty() || fromKeyring)
        return;
    // A keyring that refuses costs only a log line; the connection stays usable.
    if (platform::StoreFtpPassword(SFTPKeyringHost(login.host, login.port), login.user, login.password)
        != platform::SecretStatus::Ok)
        AppendToConnectionLog("The password could not be kept in the keyring\n");
}

// --- Small slots --------------------------------------------------------------------------------------------

void SFTPHandler::Activate()
{
    UpdateStatus();
}

int SFTPHandler::CanHandle(const std::string& path)
{
    return path.size() > 6 && IsSFTPAddress(path) ? 1 : 0;
}

void SFTPHandler::Abort()
{
    // The event ends a wait between two attempts as well as a running deletion; the session's own
    // abort below is for a call that is blocked on the server.
    AbortEvent().Set();
    // Only a call in progress is cut: an idle connection stays.
    if (Busy() && m_session.CallInProgress())
        m_session.Abort();
}

// Moves and the group commands are refused outright, copying depends on OffersTransfers, and codes
// not listed are left to the base handler.
bool SFTPHandler::Offers(int code) const
{
    switch (code) {
    case JobCode::Move:
    case JobCode::MoveAs:
    case JobCode::GroupAttributes:
    case JobCode::GroupRename:
        return false;
    case JobCode::SetAttributes:
    case JobCode::TimeStamp:
        return true;
    case JobCode::Copy:
    case JobCode::CopyAs:
        return OffersTransfers();
    default:
        return BaseHandler::Offers(code);
    }
}

int SFTPHandler::addSourceEntry(const std::string&, int, int)
{
    return 0;
}

void SFTPHandler::RemoveRow(int row)
{
    if (List())
        List()->RemoveRowAt(row);
}

void SFTPHandler::UpdateStatus()
{
    std::string text = "Not connected";
    if (m_session.Connected()) {
        std::lock_guard lock(m_mutex);
        text = m_site.login.host + ", port " + std::to_string(m_site.login.port);
    }
    SetStatusText(text, {});
}

bool SFTPHandler::Connected() const
{
    return m_session.Connected();
}

// Returns a copy, since the stored login can be replaced once the lock is released.
SFTPLogin SFTPHandler::Login() const
{
    std::lock_guard lock(m_mutex);
    return m_site.login;
}

std::string SFTPHandler::RemoteFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_remoteFolder;
}

// The accepted key is kept as site, space, fingerprint; the part after the first space is
// returned, or "" while no key has been accepted for once.
std::string SFTPHandler::AcceptedHostKey() const
{
    std::lock_guard lock(m_mutex);
    const auto space = m_acceptedKey.find(' ');
    return space == std::string::npos ? std::string() : m_acceptedKey.substr(space + 1);
}

std::string SFTPHandler::FolderOf(const std::string& name) const
{
    return RemoteJoin(RemoteFolder(), name);
}

// --- Refresh ---------------------------------------------------------------------------------------------------

void SFTPHandler::Refresh(const std::string& path, int reread)
{
    TRACE("SFTPHandler::Refresh()");
    if (!List())
        return;
    if (IsSFTPAddress(path))
        RefreshAddress(path, reread);
    else
        RefreshRelative(path, reread);
}

void SFTPHandler::RefreshRelative(const std::string& path, int reread)
{
    if (!EnsureConnected())
        return;
    const std::string here = RemoteFolder();
    // From "/home/ann", ".." gives "/home", "." or an empty path stays, "docs" gives
    // "/home/ann/docs", and a path that begins with a slash is taken as it is.
    std::string target = path == ".." ? RemoteParent(here) : path == "." || path.empty() ? here : path;
    if (!target.starts_with('/'))
        target = RemoteJoin(here, target);
    // The reread value counts only for the folder already shown; entering another one passes 0.
    ListFolder(target, target == here ? reread : 0);
}

void SFTPHandler::RefreshAddress(const std::string& path, int reread)
{
    Site site;
    std::string folder;
    // The bare scheme names no site, so the connect dialog asks for one.
    if (EqualsFolded(path, "sftp://")) {
        {
            std::lock_guard lock(m_mutex);
            site = m_site;
        }
        if (!AskConnectDialog(site, folder))
            return;
    } else {
        std::optional<SFTPAddress> address = ParseSFTPAddress(path);
        if (!address) {
            ReportMessage("\"" + path + "\" is not an SFTP address: sftp://[user@]host[:port][/folder]",
                          MB_OK | MB_ICONSTOP);
            LeaveSite({});
            return;
        }
        folder = address->folder;
        {
            std::lock_guard lock(m_mutex);
            // An address without a user matches whichever user is logged in at that host and port.
            // On a match the stored site is taken whole, password included, so a dropped
            // connection can be restored without asking for it.
            const bool sameSite = address->host == m_site.login.host && address->port == m_site.login.port
                && (address->user.empty() || address->user == m_site.login.user);
            if (sameSite)
                site = m_site;
        }
        // The site shown already, at another folder: only the folder changes.
        if (!site.login.host.empty() && Connected()) {
            ListFolder(folder.empty() ? m_session.HomeFolder() : folder, reread);
            // An empty current path means the lister has no folder to fall back on after a failed
            // listing, so it is sent back.
            if (CurrentPath().empty())
                LeaveSite({});
            return;
        }
        // A different site starts with what the address gives and no password; the session's
        // callback finds one if the server wants it.
        if (site.login.host.empty()) {
            site.login.host = address->host;
            site.login.port = address->port;
            site.login.user = address->user;
        }
        site.retryCount = m_settings->RetryCount();
        site.retryDelay = m_settings->RetryDelay();
    }
    ShowSite(site, folder, reread);
}

bool SFTPHandler::AskConnectDialog(Site& site, std::string& folder)
{
    ConnectForm form;
    const ConnectDefaults& d = *m_defaults;
    form.host = d.host;
    form.anonymous = 0;
    form.userName = d.userName == "anonymous" ? std::string() : d.userName;
    // The remembered port is used only if it was last saved for SFTP; a port saved for FTP would
    // be wrong here.
    form.port = d.protocol == kProtocolSftp ? d.port : "22";
    form.retries = d.retryCount;
    form.retryDelay = d.retryDelay;
    form.encryption = d.encryption;
    form.protocol = kProtocolSftp;
    form.email = m_settings->Email();
    // The namespace is written out because the plain name would find this class's own method and
    // not the dialog function.
    if (!moraine::AskConnectDialog(form)) {
        LeaveSite({});
        return false;
    }
    // Remembered even if connecting fails later, so the next dialog starts from these entries. The
    // password is not among them.
    ConnectDefaults& saved = *m_defaults;
    saved.host = form.host;
    saved.userName = form.userName;
    saved.port = form.port;
    saved.retryCount = form.retries;
    saved.retryDelay = form.retryDelay;
    saved.protocol = form.protocol;
    if (form.protocol != kProtocolSftp) {
        // An FTP site after all: the lister's FTP handler opens it once this job has ended.
        auto record = std::make_unique<SiteRecord>(ConnectFormSite(form));
        // The record travels as a raw pointer in the message. Only when the post succeeds is
        // ownership given up; otherwise the unique_ptr frees it.
        if (Post(ListerWindow(), UM_OPENSITE, reinterpret_cast<WPARAM>(record.get()), kGotoFromJob))
            record.release();
        // False without LeaveSite, because the lister is about to open the FTP site and must not
        // go back first.
        return false;
    }
    std::string host = form.host;
    // The host field may hold a whole address: "ann@host:2200/srv" is parsed too, and its port and
    // user then win over the dialog's separate fields.
    if (!IsSFTPAddress(host))
        host = "sftp://" + host;
    std::optional<SFTPAddress> address = ParseSFTPAddress(host);
    if (!address || address->host.empty()) {
        ReportMessage("\"" + form.host + "\" is not a host name.", MB_OK | MB_ICONSTOP);
        LeaveSite({});
        return false;
    }
    site = {};
    site.login.host = address->host;
    site.login.port = address->portGiven ? address->port : static_cast<std::uint16_t>(Number(form.port, 22));
    if (site.login.port == 0)
        site.login.port = 22;
    site.login.user = address->user.empty() ? form.userName : address->user;
    site.login.password = form.password;
    // Fields that are no numbers fall back to the general settings.
    site.retryCount = Number(form.retries, m_settings->RetryCount());
    site.retryDelay = Number(form.retryDelay, m_settings->RetryDelay());
    folder = address->folder;
    return true;
}

void SFTPHandler::OpenSite(const SiteRecord& record)
{
    TRACE("SFTPHandler::OpenSite()");
    std::string address = record.address;
    if (!IsSFTPAddress(address))
        address = "sftp://" + address;
    std::optional<SFTPAddress> parsed = ParseSFTPAddress(address);
    if (!parsed) {
        ReportMessage("\"" + record.address + "\" is not an SFTP address.", MB_OK | MB_ICONSTOP);
        LeaveSite({});
        return;
    }
    Site site;
    site.login.host = parsed->host;
    // A record's port of 21 is the FTP default of a bookmark that names none.
    site.login.port = parsed->portGiven ? parsed->port
                                        : static_cast<std::uint16_t>(record.port > 0 && record.port != 21 ? record.port : 22);
    // Here the record's user name wins over one in the address, the reverse of the connect dialog.
    site.login.user = record.userName.empty() ? parsed->user : record.userName;
    site.login.password = record.password;
    site.retryCount = m_settings->RetryCount();
    site.retryDelay = m_settings->RetryDelay();
    ShowSite(site, parsed->folder, 0);
}

void SFTPHandler::OpenInOther(Lister* otherLister)
{
    if (!otherLister)
        return;
    SiteRecord record;
    {
        std::lock_guard lock(m_mutex);
        if (m_site.login.host.empty())
            return;
        // The address includes the remote folder, so the other lister opens at the same place with
        // a connection of its own.
        record.address = SFTPLocation(m_site.login.user, m_site.login.host, m_site.login.port, m_remoteFolder);
        record.userName = m_site.login.user;
        record.password = m_site.login.password;
        record.port = m_site.login.port;
    }
    auto site = std::make_unique<SiteRecord>(std::move(record));
    // As with the dialog's record, the receiver owns it only once the post has succeeded.
    if (Post(otherLister->Handle(), UM_OPENSITE, reinterpret_cast<WPARAM>(site.get()), kGotoFromJob))
        site.release();
}

// --- Connecting ------------------------------------------------------------------------------------------------

SFTPHandler::Connect SFTPHandler::ConnectWithRetries(const Site& site)
{
    const std::string where = site.login.host + ", port " + std::to_string(site.login.port);
    SetStatusText("Connecting to " + where, {});
    // Drops an abort meant for something earlier, which would cancel the first wait.
    AbortEvent().TryConsume();
    for (int attempt = 0;; ++attempt) {
        {
            std::lock_guard lock(m_mutex);
            // Reset for each attempt, so every one may try the keyring once before it asks the
            // user.
            m_keyringTried = false;
            m_passwordFromKeyring = false;
        }
        const int result = m_session.Connect(site.login);
        if (result == kSftpOk) {
            // The session's login is kept and not the one passed in, since the password may have
            // come in through the callback.
            KeepPassword(m_session.Login());
            return Connect::Connected;
        }
        if (result == kSftpAborted)
            return Connect::Cancelled;
        const std::string text = SFTPConnectFailureText(result, m_session.Error());
        // With a count of 3, attempts 0, 1 and 2 are made and the last one reports the failure. A
        // count of 0 sets no limit: attempts go on until one succeeds, the user aborts or the
        // cause is not worth retrying.
        const bool last = (site.retryCount > 0 && attempt + 1 >= site.retryCount) || !SFTPWorthRetrying(result);
        if (result == kSftpHostKeyChanged)
            return Connect::Failed;  // the warning said all of it
        if (last) {
            ReportMessage("Could not connect to " + where + ":\n" + text, MB_OK | MB_ICONSTOP);
            return Connect::Failed;
        }
        AppendToConnectionLog(text + "\n");
        SetStatusText("Waiting " + std::to_string(site.retryDelay) + " seconds (retry " + std::to_string(attempt + 1) + ")",
                      {});
        // The wait ends early when the abort event is set, and the connecting ends with it. A
        // negative delay counts as 0.
        if (AbortEvent().Wait(std::chrono::seconds(std::max(0, site.retryDelay))))
            return Connect::Cancelled;
        SetStatusText("Retrying to " + where, {});
    }
}

void SFTPHandler::ShowSite(const Site& site, const std::string& folder, int reread)
{
    // The old connection is closed before the stored site changes, so the session is never
    // connected to one site while the status line names another.
    m_session.Close();
    {
        std::lock_guard lock(m_mutex);
        // Must come before connecting: the password callback looks up the keyring by the host,
        // port and user stored here.
        m_site = site;
        m_remoteFolder.clear();
    }
    if (ConnectWithRetries(site) != Connect::Connected) {
        UpdateStatus();
        LeaveSite({});
        return;
    }
    // An empty folder stands for the login's home, which is known only once connected. If listing
    // fails while an earlier path is still shown, the lister stays on it.
    if (!ListFolder(folder.empty() ? m_session.HomeFolder() : folder, reread) && CurrentPath().empty())
        LeaveSite({});
}

bool SFTPHandler::ListFolder(const std::string& folder, int reread)
{
    SetStatusText("Retrieving filelist", {});
    std::vector<SFTPEntry> entries;
    // The remote folder, path and rows change only after this succeeds, so a failed listing leaves
    // the previous folder in place and commands keep working on it.
    const int result = Command([&] { return m_session.List(folder, entries); });
    if (result != kSftpOk) {
        ReportFailure("Cannot list the folder " + folder, result);
        UpdateStatus();
        return false;
    }
    SFTPLogin login;
    {
        std::lock_guard lock(m_mutex);
        m_remoteFolder = folder;
        login = m_site.login;
    }
    const std::string location = SFTPLocation(login.user, login.host, login.port, folder);
    std::vector<RemoteRow> rows;
    rows.reserve(entries.size());
    for (const SFTPEntry& entry : entries) {
        // The two empty fields are the time and date, filled by TimeColumns on the next line.
        RemoteRow row{entry.name, entry.size, platform::ModeText(entry.mode), {}, {}, entry.linkTarget, entry.isFolder, entry.isLink};
        TimeColumns(entry.modified, row.time, row.date);
        rows.push_back(std::move(row));
    }
    FillRemoteList(*List(), location, folder, rows, reread);
    SetPath(location);
    UpdateStatus();
    Send(ListerWindow(), UM_ADDHISTORY, static_cast<WPARAM>(TextArg(location)));
    Post(ListerWindow(), UM_RECOUNT);
    return true;
}

void SFTPHandler::LeaveSite(const std::string& notice)
{
    Send(ListerWindow(), UM_GOBACK, 0, notice.empty() ? 0 : TextArg(notice));
}

// --- Lost connections --------------------------------------------------------------------------------------

bool SFTPHandler::Lost(int result)
{
    // A status is the server's own answer, such as a refusal, and not a lost line. Other failures
    // count as lost only if the session is no longer connected.
    return !IsSftpStatus(result) && result != kSftpOk && !m_session.Connected();
}

int SFTPHandler::Command(const std::function<int()>& command)
{
    // Cleared on each call, so that an earlier "no" does not silence the report of a new failure.
    m_reconnectDeclined = false;
    int result = command();
    // The command runs at most twice, so it must be fit to repeat. A call the user aborted is not
    // taken for a lost connection, even if the abort closed it.
    if (result != kSftpOk && result != kSftpAborted && Lost(result) && Reconnect())
        result = command();
    return result;
}

void SFTPHandler::ReportFailure(const std::string& what, int result)
{
    // The user has just declined to reconnect and knows why nothing happened, so a second message
    // is spared.
    if (m_reconnectDeclined && !Connected())
        return;
    if (result == kSftpAborted)
        return;  // the user stopped it
    const std::string detail = m_session.Error();
    ReportMessage(what + ":\n" + (detail.empty() ? SFTPResultText(result) : detail), MB_OK | MB_ICONSTOP);
}

bool SFTPHandler::EnsureConnected()
{
    m_reconnectDeclined = false;
    if (Connected())
        return true;
    return Reconnect();
}

bool SFTPHandler::Reconnect()
{
    Site site;
    {
        std::lock_guard lock(m_mutex);
        site = m_site;
    }
    // No site was ever stored, so there is nothing to reconnect to and nothing to ask.
    if (site.login.host.empty())
        return false;
    if (ReportMessage("You are no longer connected to " + site.login.host + ". Reconnect?", MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        // ReportFailure reads this to stay quiet about the call that failed.
        m_reconnectDeclined = true;
        m_session.Close();
        UpdateStatus();
        return false;
    }
    // The dead session is closed before a new connection is made on the same object. The remote
    // folder is left as it was, so relative paths go on from there.
    m_session.Close();
    const bool connected = ConnectWithRetries(site) == Connect::Connected;
    UpdateStatus();
    return connected;
}

}  // namespace moraine
