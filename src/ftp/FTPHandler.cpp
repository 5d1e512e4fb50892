// The FTP handler: its state, connecting with retries, and showing remote folders.
#include "ftp/FTPHandler.h"

#include "core/ConnectionLog.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPAddress.h"
#include "ftp/FTPHandlerParts.h"
#include "ftp/FTPListParser.h"
#include "ftp/FTPTransferRow.h"
#include "ftp/RemoteListing.h"
#include "handlers/Folded.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "settings/BookmarkStore.h"
#include "settings/ConnectDefaults.h"
#include "settings/FTPSettings.h"

#include <QTimer>

#include <array>
#include <charconv>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "FTPHandler";

// Accepts the text only if all of it is a number that fits an int. "21" gives 21, while "", " 21",
// "21x" and a number too large give the fallback.
int Number(const std::string& text, int fallback)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end ? value : fallback;
}

}  // namespace

// --- The failure texts --------------------------------------------------------------------------------

std::string ConnectFailureText(int result)
{
    // Some texts end in a line break and some don't, and ConnectWithRetries relies on it: the
    // first kind goes to the connection log between attempts, the second is shown in a message
    // box.
    switch (result) {
    case kFtpOk: return {};
    case kFtpFailed: return "Connection timed out\n";
    case kFtpAborted: return "User abort\n";
    case kFtpProtocolError: return "Command failed\n";
    case kFtpServerClosed: return "Login failed\n";
    case kFtpNotLoggedIn: return "Not logged in\n";
    case kFtpUnavailable: return "Access denied\n";
    case kFtpInvalidArgument: return "Invalid argument\n";
    case 10035: return "WSAEWOULDBLOCK";
    case 10036: return "WSAEINPROGRESS";
    case 10038: return "WSAENOTSOCK";
    case 10040: return "WSAEMSGSIZE";
    case 10045: return "Operation not supported\n";
    case 10050: return "Network unreachable\n";
    case 10053: return "Connection aborted\n";
    case 10054: return "Connection reset by remote host\n";
    case 10057: return "Not connected\n";
    case 10058: return "WSAESHUTDOWN";
    case kFtpTimedOut: return "Connection timed out\n";
    case kFtpConnectionRefused: return "Connection refused\n";
    case 10093: return "WSANOTINITIALISED";
    case kFtpHostNotFound: return "Host not found\n";
    case kFtpTlsRefused: return "The server refused TLS, which this site requires; the login was not sent\n";
    case kFtpTlsFailed: return "The TLS handshake failed\n";
    case kFtpCertificateRefused: return "The server's certificate was not trusted; the login was not sent\n";
    default: return "Unknown error\n";
    }
}

// Decides whether ConnectWithRetries makes another attempt after this result. What is not ruled
// out here counts as passing trouble, such as a timeout or a refused connection.
bool WorthRetrying(int result)
{
    // A refused login and the other permanent replies answer the same way every time.
    if (result == kFtpNotLoggedIn || result == kFtpUnavailable || result == kFtpInvalidArgument)
        return false;
    // The 5xx replies of FTP are permanent refusals; a 4xx reply such as 421 is temporary and is
    // tried again.
    if (result >= 500 && result < 600)
        return false;
    if (result == kFtpTlsRefused || result == kFtpTlsFailed || result == kFtpCertificateRefused)
        return false;  // the same server answers the same way; a refused certificate is the user's no
    // A stop by the user and an unknown host name end the attempts as well.
    return result != kFtpAborted && result != kFtpHostNotFound;
}

// Runs a job's request on the thread that made the handler (the lister's), where the settings the
// main thread owns are read; the job waits, and that thread answers even while it waits.
class FTPHandler::UiThread : public Window {
public:
    // Passes the address of the caller's function object, which works only because Send returns
    // after OnMessage has run it. A posted message would leave the pointer dangling.
    void Run(const std::function<void()>& call) { Send(this, UM_THREAD_CALL, 0, reinterpret_cast<LPARAM>(&call)); }

    LRESULT OnMessage(unsigned message, WPARAM, LPARAM lparam) override
    {
        if (message == UM_THREAD_CALL && lparam)
            (*reinterpret_cast<const std::function<void()>*>(lparam))();
        return 0;
    }
};

// --- Construction ---------------------------------------------------------------------------------------

FTPHandler::FTPHandler(Lister* lister, ListControl* list, FTPSettings* settings, ConnectDefaults* defaults)
    : BaseHandler(lister, list)
    , m_settings(settings)
    , m_defaults(defaults)
    , m_connection(LogToView(), ProgressTo(m_progress), settings)
    , m_uiThread(std::make_unique<UiThread>())
    , m_jobs(std::make_shared<Jobs>())
{
    if (!m_settings) {
        m_ownSettings = std::make_unique<FTPSettings>();
        m_settings = m_ownSettings.get();
    }
    if (!m_defaults) {
        m_ownDefaults = std::make_unique<ConnectDefaults>();
        m_defaults = m_ownDefaults.get();
    }
    // The connection watches the same event that Abort sets and that ConnectWithRetries waits on
    // between attempts, so one Abort reaches whichever of them is active.
    m_connection.SetAttentionEvent(&AbortEvent());
}

FTPHandler::~FTPHandler()
{
    // The order matters: background jobs are stopped and transfers waited for, without a time
    // limit, before the connection and the members they may use go away.
    StopBackgroundJobs();
    WaitForTransfers(std::chrono::milliseconds::max());
    m_connection.Disconnect();
}

void FTPHandler::OnListerThread(const std::function<void()>& call)
{
    m_uiThread->Run(call);
}

LogCallback FTPHandler::LogToView() const
{
    return [](const std::string& text) { AppendToConnectionLog(text); };
}

ProgressCallback FTPHandler::ProgressTo(FTPProgressSink& sink)
{
    // The sink is captured by reference and must outlive the connection that holds this callback.
    return [&sink](int, int64_t done, int64_t total, int64_t rate, const std::string& remaining) {
        sink.done = done;
        // The row is loaded once, so the test and the call use the same pointer. With no row
        // attached, only the count of bytes done is kept.
        if (FTPTransferRow* row = sink.row.load())
            row->SetProgress(done, total, rate, remaining);
    };
}

// --- Small slots ------------------------------------------------------------------------------------------

void FTPHandler::Activate()
{
    UpdateStatus();
}

int FTPHandler::CanHandle(const std::string& path)
{
    return path.size() > 5 && IsFTPAddress(path) ? 1 : 0;
}

void FTPHandler::Abort()
{
    AbortEvent().Set();
}

bool FTPHandler::Offers(int code) const
{
    // The jobs listed first are refused whatever the base class says, and View is offered whatever
    // it says; the base class decides about the rest.
    switch (code) {
    case JobCode::Move:
    case JobCode::MoveAs:
    case JobCode::SetAttributes:
    case JobCode::GroupAttributes:
    case JobCode::GroupRename:
    case JobCode::TimeStamp:
        return false;
    case JobCode::View:
        return true;
    default:
        return BaseHandler::Offers(code);
    }
}

int FTPHandler::AcceptsDrop() const
{
    // A drop needs a folder to go to, and an empty path means that none is shown yet.
    return CurrentPath().empty() ? 0 : 1;
}

int FTPHandler::addSourceEntry(const std::string&, int, int)
{
    return 0;
}

void FTPHandler::RemoveRow(int row)
{
    if (List())
        List()->RemoveRowAt(row);
}

void FTPHandler::UpdateStatus()
{
    std::string text = "Not connected";
    if (m_connection.IsConnected()) {
        // The lock covers the reading of m_login and ends before the status text is set.
        std::lock_guard lock(m_mutex);
        text = m_login.host + ", port " + std::to_string(m_login.port);
        if (m_connection.Encrypted())
            text += ", TLS";
        else if (m_connection.FellBackToPlain())
            text += ", plain FTP: the server does not offer TLS";
    }
    SetStatusText(text, {});
}

bool FTPHandler::Connected()
{
    return m_connection.IsConnected() != 0;
}

std::string FTPHandler::Host() const
{
    // This and the three getters below return copies made under the lock, so a caller on another
    // thread never holds a reference to a string that is being changed.
    std::lock_guard lock(m_mutex);
    return m_login.host;
}

std::uint16_t FTPHandler::Port() const
{
    std::lock_guard lock(m_mutex);
    return m_login.port;
}

std::string FTPHandler::UserName() const
{
    std::lock_guard lock(m_mutex);
    return m_login.user;
}

std::string FTPHandler::RemoteFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_remoteFolder;
}

// --- Refresh ------------------------------------------------------------------------------------------------

void FTPHandler::Refresh(const std::string& path, int reread)
{
    TRACE("FTPHandler::Refresh()");
    if (!List())
        return;
    // A full address may mean another site and a new login; anything else is a folder of the site
    // shown.
    if (IsFTPAddress(path))
        RefreshAddress(path, reread);
    else
        RefreshRelative(path, reread);
    TRACE("FTPHandler::Refresh() done");
}

// Opens a folder given relative to the one shown. ".." means its parent, while "." and an empty
// path mean the folder itself, which is only listed again.
void FTPHandler::RefreshRelative(const std::string& path, int reread)
{
    if (!EnsureConnected())
        return;
    // Read after EnsureConnected, since a reconnect may have listed another folder.
    const std::string here = RemoteFolder();
    std::string target = path == ".." ? RemoteParent(here) : path == "." || path.empty() ? here : path;
    // The target is made absolute, so the command means the same folder if Command has to repeat
    // it after a reconnect.
    if (!target.starts_with('/'))
        target = RemoteJoin(here, target);
    if (target != here) {
        const int result = Command([&] { return m_connection.ChangeDir(target); });
        if (Failed(result)) {
            ReportFailure("Cannot open the folder", target, result);
            return;
        }
        // The reread value was meant for the folder shown before, so it is dropped once another
        // folder has been opened.
        reread = 0;
    }
    ListFolder(reread);
}

void FTPHandler::RefreshAddress(const std::string& path, int reread)
{
    std::optional<FTPAddress> address;
    const bool dialog = EqualsFolded(path, "ftp://");
    Login login;
    std::string folder;
    if (dialog) {
        {
            std::lock_guard lock(m_mutex);
            login = m_login;
        }
        if (!AskConnectDialog(login, folder))
            return;
    } else {
        address = ParseFTPAddress(path);
        if (!address) {
            ReportMessage("\"" + path + "\" is not an FTP address: ftp://[user@]host[:port][/folder]",
                          MB_OK | MB_ICONSTOP);
            LeaveSite({});
            return;
        }
        folder = address->folder;
        // The site shown already, at another folder: only the folder changes.
        if (Connected()) {
            std::lock_guard lock(m_mutex);
            // An address without a user matches whoever is logged in. A different port, another
            // named user or a change to or from implicit TLS makes it another site.
            const bool sameSite = address->host == m_login.host && address->port == m_login.port
                && address->implicitTls == (m_login.encryption == kFtpImplicit)
                && (address->user.empty() || address->user == m_login.user);
            if (sameSite)
                login = m_login;
        }
        // The login is still empty here unless the test above found the same site, so its host
        // serves as the answer to that test.
        if (!login.host.empty()) {
            // An address without a folder means the root here, not the folder the server happens
            // to stand in.
            const int result = m_connection.ChangeDir(folder.empty() ? "/" : folder);
            if (Failed(result)) {
                ReportFailure("Cannot open the folder", folder, result);
                // If a folder is already shown it stays in view after the failure; only a lister
                // that shows nothing yet goes back.
                if (CurrentPath().empty())
                    LeaveSite({});
                return;
            }
            ListFolder(reread);
            return;
        }
        if (!LoginForAddress(*address, login)) {
            LeaveSite({});
            return;
        }
    }
    ShowSite(login, folder, reread);
}

// A typed address logs in as the user it names, or anonymously; the password of the site shown
// before is never offered to another site.
bool FTPHandler::LoginForAddress(const FTPAddress& address, Login& login)
{
    // Works on a copy, because the password box below may stay open long and the lock must not be
    // held meanwhile.
    Login previous;
    {
        std::lock_guard lock(m_mutex);
        previous = m_login;
    }
    login.host = address.host;
    login.port = address.port;
    login.useProxy = m_settings->UseProxy();
    login.retryCount = m_settings->RetryCount();
    login.retryDelay = m_settings->RetryDelay();
    login.encryption = address.implicitTls ? kFtpImplicit : m_settings->Encryption();
    // Host and port must both match, and so must the user if the address names one; otherwise the
    // old password is not used.
    const bool sameSite = previous.host == address.host && previous.port == address.port
        && (address.user.empty() || address.user == previous.user);
    // An empty password counts as unknown, except for the anonymous user. ShowSite and Reconnect
    // empty it after a refused login, which is what makes the password box appear the next time.
    const bool known = !previous.password.empty() || previous.user == kAnonymousUser;
    if (sameSite && !previous.user.empty() && known) {
        // The site this handler logged in to (a reconnect, a folder of the history).
        login.user = previous.user;
        login.password = previous.password;
        login.useProxy = previous.useProxy;
        login.retryCount = previous.retryCount;
        login.retryDelay = previous.retryDelay;
        // The scheme of an implicit TLS address has already decided the encryption; otherwise the
        // choice made for the earlier login is kept.
        if (!address.implicitTls)
            login.encryption = previous.encryption;
        return true;
    }
    if (address.user.empty() || address.user == kAnonymousUser) {
        login.user = kAnonymousUser;
        // Anonymous logins give the e-mail address from the settings as their password, as is the
        // custom in FTP.
        login.password = m_settings->Email();
        return true;
    }
    login.user = address.user;
    return AskPasswordBox("Password", "Password for " + address.user + " at " + address.host + ":", login.password);
}

// Fills the form from the stored defaults, shows it, stores what was entered and turns it into a
// login. False means that there is nothing for the caller to connect to: the dialog was cancelled,
// the host can't be used or the site was passed on as SFTP.
bool FTPHandler::AskConnectDialog(Login& login, std::string& folder)
{
    ConnectForm form;
    // The defaults are read on the lister's thread and copied into the form, so the dialog itself
    // runs without touching them.
    OnListerThread([&] {
        const ConnectDefaults& d = *m_defaults;
        form.host = d.host;
        form.anonymous = d.anonymous;
        form.userName = d.userName;
        form.password = d.password;
        form.port = d.port;
        form.useProxy = d.useProxy;
        form.retries = d.retryCount;
        form.retryDelay = d.retryDelay;
        form.encryption = d.encryption;
        form.protocol = d.protocol;
    });
    form.proxyAvailable = !m_settings->ProxyHost().empty();
    // With no proxy host configured, a stored wish to use one is switched off before the form is
    // shown.
    if (!form.proxyAvailable)
        form.useProxy = 0;
    form.email = m_settings->Email();
    if (!moraine::AskConnectDialog(form)) {
        LeaveSite({});
        return false;
    }
    // Stored before the host is checked, so the entries come back in the next dialog even if this
    // address turns out to be unusable.
    OnListerThread([&] {
        ConnectDefaults& d = *m_defaults;
        d.host = form.host;
        d.anonymous = form.anonymous;
        d.userName = form.userName;
        d.password = form.password;
        d.port = form.port;
        d.useProxy = form.useProxy;
        d.retryCount = form.retries;
        d.retryDelay = form.retryDelay;
        d.encryption = form.encryption;
        d.protocol = form.protocol;
    });
    if (form.protocol == kProtocolSftp) {
        // An SFTP site: the lister's SFTP handler opens it once this job has ended.
        auto site = std::make_unique<SiteRecord>();
        site->address = "sftp://" + form.host;
        site->userName = form.userName;
        site->password = form.password;
        site->port = Number(form.port, 22);
        // Once the message is posted, the record belongs to its receiver and is released here. If
        // posting fails, the unique_ptr still owns it and frees it.
        if (Post(ListerWindow(), UM_OPENSITE, reinterpret_cast<WPARAM>(site.get()), kGotoFromJob))
            site.release();
        return false;
    }
    std::string host = form.host;
    // A host typed without a scheme gets one, so the same parser also handles a user, port or
    // folder typed into the host field.
    if (!IsFTPAddress(host))
        host = "ftp://" + host;
    std::optional<FTPAddress> address = ParseFTPAddress(host);
    if (!address || address->host.empty()) {
        LeaveSite({});
        return false;
    }
    // The caller passed in the login of the site shown; clearing it keeps any part of that out of
    // the new one.
    login = {};
    login.host = address->host;
    // An implicit TLS address overrides the encryption chosen in the form.
    login.encryption = address->implicitTls ? kFtpImplicit : BoundedEncryption(form.encryption);
    const int defaultPort = login.encryption == kFtpImplicit ? 990 : 21;
    // A port in the address wins over the form's port field, and a field that is not a number
    // gives the usual port: 990 for implicit TLS, else 21.
    login.port = address->portGiven ? address->port : static_cast<std::uint16_t>(Number(form.port, defaultPort));
    if (login.port == 0)
        login.port = static_cast<std::uint16_t>(defaultPort);
    if (login.port == 21 && login.encryption == kFtpImplicit && !address->portGiven)
        login.port = 990;  // the dialog's port left at 21 means "the usual one" 
    login.user = form.anonymous ? std::string(kAnonymousUser) : form.userName;
    login.password = form.anonymous ? form.email : form.password;
    // The form's proxy choice counts only while a proxy host is configured.
    login.useProxy = form.proxyAvailable ? form.useProxy : 0;
    login.retryCount = Number(form.retries, m_settings->RetryCount());
    login.retryDelay = Number(form.retryDelay, m_settings->RetryDelay());
    folder = address->folder;
    return true;
}

int FTPHandler::ConnectOnce(FTPConnection& connection, const Login& login)
{
    // Without a proxy the login goes to the site as it is.
    if (!login.useProxy)
        return connection.Connect(login.host, login.port, login.user, login.password, login.encryption);
    // The proxy logs in to the site for us: "user@host", with ":port" when it is not 21.
    std::string proxyLogin = login.user + "@" + login.host;
    if (login.port != 21)
        proxyLogin += ":" + std::to_string(login.port);
    // The connection is made to the proxy's host and port, and the site appears only inside the
    // user name. The password is still the one for the site.
    return connection.Connect(m_settings->ProxyHost(), m_settings->ProxyPort(), proxyLogin, login.password,
                              login.encryption);
}

// Tries until it is connected, the user stops it, the failure is permanent or the attempts are
// used up. With `report` false it says nothing and makes a single attempt. `refused` may be null;
// it is set to true on a refused login and otherwise left alone, so the caller has to start it at
// false.
FTPHandler::Connect FTPHandler::ConnectWithRetries(FTPConnection& connection, const Login& login, bool report,
                                                   bool* refused)
{
    const std::string where = login.host + ", port " + std::to_string(login.port);
    if (login.useProxy && m_settings->ProxyHost().empty()) {
        // A setting from before the preferences refused it: no connection to an empty host.
        if (report)
            ReportMessage("Proxy host is empty", MB_OK | MB_ICONSTOP);
        return Connect::Failed;
    }
    if (report)
        SetStatusText("Connecting to " + where, {});
    for (int attempt = 0;; ++attempt) {
        const int result = ConnectOnce(connection, login);
        if (result == kFtpOk)
            return Connect::Connected;
        if (result == kFtpAborted)
            return Connect::Cancelled;
        // Noted separately because the result Failed alone doesn't tell a refused login from other
        // failures, and the callers forget the password only for the former.
        if (refused && result == kFtpNotLoggedIn)
            *refused = true;
        const std::string text = ConnectFailureText(result);
        // After a TLS failure the last reply is the one that invited the handshake: no news.
        const bool tls = result == kFtpTlsFailed || result == kFtpCertificateRefused;
        const std::string reply = tls ? std::string() : connection.LastReply();
        // The count includes the first attempt: with 3, the attempts numbered 0, 1 and 2 are made
        // and the third is the last. With 0 or less no attempt ever matches, and only success, a
        // stop or a permanent failure ends the loop.
        const bool last = attempt + 1 == login.retryCount || !WorthRetrying(result);
        // Comes before the messages and the waiting, so a silent caller gets its answer after the
        // first failure.
        if (!report)
            return Connect::Failed;
        if (last) {
            // The last attempt's failure is said too: the user learns why the site is not shown.
            std::string message = "Could not connect to " + where + ":\n" + text;
            if (!reply.empty())
                message += reply;
            ReportMessage(message, MB_OK | MB_ICONSTOP);
            return Connect::Failed;
        }
        if (text.ends_with('\n'))
            AppendToConnectionLog(text);
        else
            ReportMessage(text, MB_OK | MB_ICONSTOP);
        SetStatusText("Waiting " + std::to_string(login.retryDelay) + " seconds (retry " + std::to_string(attempt + 1)
                          + ")",
                      {});
        // Waits on the abort event instead of sleeping, so a stop ends the delay at once. A
        // negative delay counts as none.
        if (AbortEvent().Wait(std::chrono::seconds(std::max(0, login.retryDelay))))
            return Connect::Cancelled;
        SetStatusText("Retrying to " + where, {});
    }
}

// Leaves the site shown before, logs in to the new one and lists the folder asked for. The new
// login is stored before the attempt, so it is remembered even if connecting fails.
void FTPHandler::ShowSite(const Login& login, const std::string& folder, int reread)
{
    // The old session is closed before m_login changes, so that the status never names the new
    // host for the old connection.
    m_connection.Disconnect();
    {
        std::lock_guard lock(m_mutex);
        m_login = login;
        m_remoteFolder = folder;
        m_address = FTPLocation(login.host, login.port, folder, login.encryption == kFtpImplicit);
    }
    bool refused = false;
    const Connect outcome = ConnectWithRetries(m_connection, login, true, &refused);
    if (refused) {
        // A refused password is forgotten: the next try of this site asks again.
        std::lock_guard lock(m_mutex);
        m_login.password.clear();
    }
    if (outcome != Connect::Connected) {
        UpdateStatus();
        LeaveSite({});
        return;
    }
    // A fresh session needs no command for an empty folder or the root; it lists the folder in
    // which the server starts.
    if (!folder.empty() && folder != "/") {
        const int result = m_connection.ChangeDir(folder);
        // This failure is reported but doesn't end the visit: the folder the server stands in is
        // listed instead.
        if (Failed(result))
            ReportFailure("Cannot open the folder", folder, result);
    }
    ListFolder(reread);
}

// The folder the server stands in, into the list.
bool FTPHandler::ListFolder(int reread)
{
    std::string folder;
    // The server is asked for the folder's name, so the path shown is its own and not the one that
    // was requested.
    int result = m_connection.GetCurrentDir(folder);
    if (Failed(result)) {
        ReportFailure("Cannot read the folder's name", {}, result);
        return false;
    }
    Login login;
    {
        std::lock_guard lock(m_mutex);
        // Has to be set before ProbeLinks runs, which builds the links' paths from it and returns
        // to it.
        m_remoteFolder = folder;
        login = m_login;
    }
    const std::string location = FTPLocation(login.host, login.port, folder, login.encryption == kFtpImplicit);
    SetStatusText("Retrieving filelist", {});
    // `result` is passed by reference and now holds the outcome of the listing. If that failed
    // there are no entries, and the folder is shown empty after the message.
    std::vector<ListEntry> entries = ReadListing(result);
    if (result != kFtpOk && Failed(result))
        ReportFailure("Cannot list the folder", folder, result);
    SetStatusText("Loading FTP directory", {});
    ProbeLinks(entries);

    std::vector<RemoteRow> rows;
    rows.reserve(entries.size());
    for (const ListEntry& entry : entries)
        rows.push_back({entry.name, static_cast<std::uint64_t>(std::max<int64_t>(0, entry.size)), entry.permissions,
                        entry.time, entry.date, entry.linkTarget, entry.isFolder != 0, entry.isLink != 0});
    FillRemoteList(*List(), location, folder, rows, reread);
    {
        std::lock_guard lock(m_mutex);
        m_address = location;
    }
    // Set after the rows are in the list, so the path changes together with what is shown.
    SetPath(location);
    UpdateStatus();
    Send(ListerWindow(), UM_ADDHISTORY, static_cast<WPARAM>(TextArg(location)));
    Post(ListerWindow(), UM_RECOUNT);
    return true;
}

// The whole listing first: the link probes below send commands of their own.
std::vector<ListEntry> FTPHandler::ReadListing(int& result)
{
    std::vector<ListEntry> entries;
    int id = -1;
    // LIST: it shows links as links, which MLSD does not (its facts are those of the target).
    result = m_connection.StartList(id, true);
    // Without a listing there is nothing to read or free, and the caller reports the result.
    if (result != kFtpOk)
        return entries;
    SetStatusText("Parsing filelist", {});
    ListEntry entry;
    entry.listId = id;
    // Ends at the first answer that is not an entry. `result` keeps the outcome of StartList, so
    // reaching the end doesn't count as a failure.
    while (m_connection.NextEntry(entry) == kFtpOk) {
        // The entries for the folder itself and its parent are left out of the rows.
        if (entry.name != "." && entry.name != "..")
            entries.push_back(entry);
        // A fresh entry each time keeps values such as a link target from carrying over to the
        // next line. The id has to be put back, because NextEntry finds the listing by it.
        entry = ListEntry{};
        entry.listId = id;
    }
    // The entries have been copied, so the connection's copy of the listing can go before the
    // probes begin.
    m_connection.FreeList(id);
    return entries;
}

// A link is shown as a folder when the server can change into it. The probe goes to the link's
// own absolute path and straight back to the listed folder, so the server never stays elsewhere
// (going up from a link's target would land in the target's parent).
void FTPHandler::ProbeLinks(std::vector<ListEntry>& entries)
{
    const std::string here = RemoteFolder();
    // True while the server may still stand in a link's target. If the way back from one link
    // fails and the way back from the next succeeds, it is false again and the last ChangeDir is
    // not needed.
    bool moved = false;
    for (ListEntry& entry : entries) {
        // Plain entries and links already known to be folders cost no command.
        if (!entry.isLink || entry.isFolder)
            continue;
        const int result = m_connection.ChangeDir(RemoteJoin(here, entry.name));
        if (result == kFtpOk) {
            entry.isFolder = 1;
            moved = true;
            if (m_connection.ChangeDir(here) == kFtpOk)
                moved = false;
        } else if (Failed(result) && !Connected()) {
            return;
        }
    }
    // One more try to get back, since later commands may depend on the server standing in the
    // listed folder.
    if (moved)
        m_connection.ChangeDir(here);
}

void FTPHandler::LeaveSite(const std::string& notice)
{
    // Sends the lister back from a site that can't be shown; an empty notice is passed as 0.
    Send(ListerWindow(), UM_GOBACK, 0, notice.empty() ? 0 : TextArg(notice));
}

// --- Lost connections ---------------------------------------------------------------------------------

// A result that says the session is gone: the server closed it (421 or a dropped connection), or
// it was not logged in. The connection is closed cleanly so that the next command asks to
// reconnect. Answers whether `result` is a failure at all.
bool FTPHandler::Failed(int result)
{
    if (result == kFtpOk)
        return false;
    // Asking has an effect: for a result that means a lost session, Lost disconnects, and
    // Connected answers false from then on.
    Lost(result);
    return true;
}

bool FTPHandler::Lost(int result)
{
    // An ordinary refusal such as 550 is not in this list, so the session survives it.
    if (result == 421 || result == kFtpServerClosed || result == kFtpNoConnection || result == kFtpProtocolError
        || result == kFtpTimedOut) {
        ConnectionLost(result);
        return true;
    }
    return false;
}

// A command of the lister's connection. When it finds the session gone (the server closed it, or
// said 421), the user is asked to reconnect, and on Yes it runs once more.
int FTPHandler::Command(const std::function<int()>& command)
{
    // Cleared at the start, so an earlier No doesn't silence the report of this command's failure.
    m_reconnectDeclined = false;
    int result = command();
    // The command is repeated only if the session was lost and Reconnect brought back both the
    // login and the folder. It can therefore run twice and must bear that. A second failure is
    // returned without another question.
    if (result != kFtpOk && Lost(result) && Reconnect())
        result = command();
    return result;
}

void FTPHandler::ConnectionLost(int result)
{
    TRACE("Connection lost: " + std::to_string(result));
    // Ends the engine thread as well, so the next request gets kFtpNoConnection instead of going
    // to a dead session.
    m_connection.Disconnect();
    UpdateStatus();
}

void FTPHandler::ReportFailure(const std::string& what, const std::string& path, int result)
{
    // Whether the session was found gone before or during the command, No to reconnecting is the
    // whole answer: no second message about the command it stopped.
    if (m_reconnectDeclined && !Connected())
        return;
    std::string message = what;
    if (!path.empty())
        message += " " + path;
    message += ":\n";
    const std::string reply = m_connection.LastReply();
    // The server's own words are preferred; the text for the result code is used when it sent no
    // reply.
    if (!reply.empty())
        message += reply;
    else
        message += ConnectFailureText(result);
    ReportMessage(message, MB_OK | MB_ICONSTOP);
}

bool FTPHandler::EnsureConnected()
{
    // Cleared for the same reason as in Command, as RefreshRelative calls this first.
    m_reconnectDeclined = false;
    if (Connected())
        return true;
    return Reconnect();
}

bool FTPHandler::Reconnect()
{
    Login login;
    std::string folder;
    {
        // Copied under the lock and used outside it, because the question and the connection
        // attempts can take long.
        std::lock_guard lock(m_mutex);
        login = m_login;
        folder = m_remoteFolder;
    }
    // No site has been opened yet, so there is nothing to reconnect to and no question is asked.
    if (login.host.empty())
        return false;
    if (ReportMessage("You are no longer connected to " + login.host + ". Reconnect?", MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        // Remembered so that ReportFailure stays silent about the command that this answer
        // stopped.
        m_reconnectDeclined = true;
        return false;
    }
    m_connection.Disconnect();
    bool refused = false;
    if (ConnectWithRetries(m_connection, login, true, &refused) != Connect::Connected) {
        if (refused) {
            std::lock_guard lock(m_mutex);
            // The next address for this site then finds no known password and LoginForAddress asks
            // for one.
            m_login.password.clear();
        }
        UpdateStatus();
        return false;
    }
    UpdateStatus();
    // The new session starts in the server's own start folder, so the folder shown before is
    // opened again before any command relies on it.
    if (!folder.empty() && folder != "/" && Failed(m_connection.ChangeDir(folder))) {
        // The folder shown is gone: show where the server stands instead.
        ListFolder(0);
        // Although connected, this answers false: the interrupted command was meant for the old
        // folder and must not run in another one.
        return false;
    }
    return true;
}

}  // namespace moraine
