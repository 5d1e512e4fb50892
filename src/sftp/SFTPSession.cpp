// The SSH connection of an SFTP site: connect, host key, login, SFTP, commands, watchdog.
#include "sftp/SFTPSession.h"

#include "core/Report.h"
#include "settings/FTPSettings.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine {

namespace {

using Clock = std::chrono::steady_clock;

// The key files tried, in OpenSSH's order.
constexpr const char* kKeyFiles[] = {"id_ed25519", "id_ecdsa", "id_rsa"};

// The name comes from the password database by user id, not from the environment. It is empty when
// the id has no entry there, and Connect uses it just when the login names no user.
std::string LocalUserName()
{
    if (const passwd* user = ::getpwuid(::getuid()))
        return user->pw_name;
    return {};
}

// libssh's own strings, freed.
std::string Take(char* text)
{
    // A null pointer gives an empty string, so callers need no check of their own for a
    // fingerprint that libssh could not make.
    std::string result = text ? text : "";
    ssh_string_free_char(text);
    return result;
}

// Gives the form OpenSSH prints, "SHA256:" and base64 text, or an empty string when libssh cannot
// hash the key. The raw hash is libssh's memory and goes back through its own free call.
std::string KeyFingerprint(ssh_key key)
{
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
        return {};
    std::string text = Take(ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length));
    ssh_clean_pubkey_hash(&hash);
    return text;
}

std::string KeyType(ssh_key key)
{
    const char* name = ssh_key_type_to_char(ssh_key_type(key));
    return name ? name : "unknown";
}

// Read to show what is recorded for a host. A key the user accepts for good goes to the
// known_hosts file in the user's own folder instead.
constexpr const char* kGlobalKnownHosts = "/etc/ssh/ssh_known_hosts";

struct RecordedKey {
    std::string type, fingerprint;
};

// The keys the known_hosts `files` record for host and port (hashed names too), as OpenSSH
// names the host: "host" on port 22, else "[host]:port".
std::vector<RecordedKey> RecordedKeys(const std::string& host, uint16_t port, const std::vector<std::string>& files)
{
    const std::string name = port == 22 ? host : "[" + host + "]:" + std::to_string(port);
    std::vector<RecordedKey> keys;
    for (const std::string& file : files) {
        FILE* in = std::fopen(file.c_str(), "re");
        if (!in)
            continue;
        // getline allocates and enlarges this one buffer for the whole file, so it is freed once
        // after the loop and not per line.
        char* line = nullptr;
        size_t capacity = 0;
        while (::getline(&line, &capacity, in) > 0) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            if (text.empty() || text[0] == '#')
                continue;
            ssh_knownhosts_entry* entry = nullptr;
            // Parsing succeeds just for a line whose host pattern matches `name`, so the lines of
            // other hosts drop out here. The entry stays null for those, which the free call below
            // accepts.
            if (ssh_known_hosts_parse_line(name.c_str(), text.c_str(), &entry) == SSH_OK && entry && entry->publickey)
                keys.push_back({KeyType(entry->publickey), KeyFingerprint(entry->publickey)});
            ssh_knownhosts_entry_free(entry);
        }
        std::free(line);
        std::fclose(in);
    }
    return keys;
}

// A session made without a host key callback still asks: the question then goes to the user
// through the report functions.
int WithDefaultAnswer(const std::function<int(const HostKeyFacts&)>& ask, const HostKeyFacts& facts)
{
    return ask ? ask(facts) : AskHostKeyQuestion(facts);
}

// Turns a bare SFTP status, without kSftpStatusBase, into words. A status that is not listed keeps
// its number in the text, so that the user can still report it.
std::string StatusText(int status)
{
    switch (status) {
    case SSH_FX_EOF: return "End of file";
    case SSH_FX_NO_SUCH_FILE: return "No such file or folder";
    case SSH_FX_PERMISSION_DENIED: return "Permission denied";
    case SSH_FX_FAILURE: return "The server could not do it";
    case SSH_FX_BAD_MESSAGE: return "The server did not understand the request";
    case SSH_FX_OP_UNSUPPORTED: return "The server does not offer this";
    case SSH_FX_INVALID_HANDLE: return "Invalid handle";
    case SSH_FX_NO_SUCH_PATH: return "No such path";
    case SSH_FX_FILE_ALREADY_EXISTS: return "The name is taken";
    case SSH_FX_WRITE_PROTECT: return "The server's file system is read-only";
    case SSH_FX_NO_MEDIA: return "No medium";
    default: return "The server answered status " + std::to_string(status);
    }
}

// Copies what the server sent and works out the kind of the entry. A server may leave attributes
// out, so size, mode and times are taken just when their flag is set; the two times then keep what
// `entry` held before.
void Fill(sftp_attributes attributes, SFTPEntry& entry)
{
    entry.name = attributes->name ? attributes->name : "";
    entry.size = attributes->flags & SSH_FILEXFER_ATTR_SIZE ? attributes->size : 0;
    entry.mode = attributes->flags & SSH_FILEXFER_ATTR_PERMISSIONS ? attributes->permissions : 0;
    // Some servers send permissions without the file type bits. The type that libssh found fills
    // them in: permissions 0755 with type directory become 040755, and S_ISDIR below then holds.
    if (!(entry.mode & S_IFMT)) {
        switch (attributes->type) {
        case SSH_FILEXFER_TYPE_DIRECTORY: entry.mode |= S_IFDIR; break;
        case SSH_FILEXFER_TYPE_SYMLINK: entry.mode |= S_IFLNK; break;
        case SSH_FILEXFER_TYPE_REGULAR: entry.mode |= S_IFREG; break;
        default: break;
        }
    }
    if (attributes->flags & SSH_FILEXFER_ATTR_ACMODTIME) {
        entry.modified = attributes->mtime;
        entry.accessed = attributes->atime;
    }
    entry.uid = attributes->uid;
    entry.gid = attributes->gid;
    entry.owner = attributes->owner ? attributes->owner : "";
    entry.group = attributes->group ? attributes->group : "";
    // A link to a folder is a link and no folder at this point. List follows it later and sets
    // isFolder from the target.
    entry.isLink = S_ISLNK(entry.mode);
    entry.isFolder = S_ISDIR(entry.mode);
}

}  // namespace

// Result codes come in three families: the session's own codes, server statuses shifted up by
// kSftpStatusBase, and local errno values. Each is turned back into its own number before the text
// is looked up.
std::string SFTPResultText(int result)
{
    if (IsSftpStatus(result))
        return StatusText(result - kSftpStatusBase);
    switch (result) {
    case kSftpOk: return "";
    case kSftpAborted: return "Stopped";
    case kSftpServerClosed: return "The server closed the connection";
    case kSftpAuthDenied: return "The server accepted none of the ways of logging in";
    case kSftpNoConnection: return "Not connected";
    case kSftpTimedOut: return "The server did not answer in time";
    case kSftpConnectionRefused: return "The connection was refused";
    case kSftpHostNotFound: return "The host was not found";
    case kSftpHostKeyRefused: return "The server's host key was not accepted; nothing was sent";
    case kSftpHostKeyChanged: return "The server's host key has changed; nothing was sent";
    case kSftpKnownHostsError: return "The known hosts file could not be read or written";
    case kSftpNoSubsystem: return "The server offers no SFTP";
    case kSftpLinkLeadsOut: return "A link that leads out of the folder is not made";
    default:
        if (IsLocalError(result))
            return std::strerror(LocalErrno(result));
        return "The connection failed";
    }
}

// Nothing is connected yet. `settings` is kept as a pointer and read at each Connect, so it must
// outlive the session; null means 30 seconds to connect, 60 for a reply and 60 between
// keep-alives.
SFTPSession::SFTPSession(SFTPCallbacks callbacks, const FTPSettings* settings)
    : m_callbacks(std::move(callbacks)), m_settings(settings)
{
}

// Close joins the watchdog thread. A std::thread destroyed while still joinable would end the
// program.
SFTPSession::~SFTPSession()
{
    Close();
}

void SFTPSession::Log(const std::string& text) const
{
    if (m_callbacks.log)
        m_callbacks.log(text);
}

// The text of the last failure. Connect clears it, but a command that succeeds leaves it as it
// was, so it means something just after a result other than kSftpOk.
std::string SFTPSession::Error() const
{
    return m_error;
}

std::string SFTPSession::AuthMethod() const
{
    return m_authMethod;
}

bool SFTPSession::Connected() const
{
    // Atomics only: the lister's thread asks while a worker uses the session.
    return m_ready && !m_lost && !m_aborted;
}

// Blocks until the site is logged in and SFTP is open, or the attempt has failed. On success the
// watchdog keeps running for the commands; on failure thread, handles and socket are gone again
// and another Connect may follow.
int SFTPSession::Connect(const SFTPLogin& login)
{
    // The old connection goes before the flags below are reset, because Free reads them to choose
    // between a proper SSH goodbye and just closing the socket.
    Close();
    m_login = login;
    if (m_login.user.empty())
        m_login.user = LocalUserName();
    m_error.clear();
    m_authMethod.clear();
    m_aborted = false;
    m_timedOut = false;
    m_lost = false;
    // A setting of 0 or less counts as one second and does not switch the limit off. The
    // keep-alive differs: there 0 or less means none is sent.
    const int connectSeconds = m_settings ? std::max(1, m_settings->ConnectTimeout()) : 30;
    m_replySeconds = m_settings ? std::max(1, m_settings->ReplyTimeout()) : 60;
    m_keepAliveSeconds = m_settings ? m_settings->KeepAlive() : 60;
    m_sshDir = QDir::homePath().toStdString() + "/.ssh";

    // Everything up to SFTP runs under the connect time limit.
    const int reply = m_replySeconds;
    // Call reads m_replySeconds each time it starts, so swapping the value puts the connect limit
    // on the steps below without passing it along. The limit counts per Call: with 30 seconds, the
    // SSH handshake gets 30 and a password try gets 30 of its own.
    m_replySeconds = connectSeconds;
    StartWatchdog();
    int result = ConnectSteps();
    m_replySeconds = reply;
    if (result != kSftpOk) {
        // The watchdog must be gone before Free closes the descriptor, since it may shut that
        // descriptor down at any moment.
        StopWatchdog();
        m_lost = true;  // a failed connect just closes the socket: nothing more is sent
        Free();
        return result;
    }
    return kSftpOk;
}

// Common exit for the failing steps. A cut socket makes libssh report some ordinary error, so the
// flags decide first: an Abort during the handshake arrives here as kSftpFailed and leaves as
// kSftpAborted with the text "Stopped". Abort outranks the time limit.
int SFTPSession::FailConnect(int result, const std::string& text)
{
    if (m_aborted)
        result = kSftpAborted;
    else if (m_timedOut)
        result = kSftpTimedOut;
    m_error = result == kSftpAborted || result == kSftpTimedOut || text.empty() ? SFTPResultText(result) : text;
    Log(m_error);
    return result;
}

// Resolves the host, connects the socket, then runs handshake, host key check, login and SFTP
// start in that order. It holds m_mutex throughout, questions included, so Abort has to work
// without that mutex.
int SFTPSession::ConnectSteps()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::string site = m_login.host + ", port " + std::to_string(m_login.port);
    Log("Connecting to " + site);

    // Our own socket, so that Abort and the time limit reach the connect itself.
    addrinfo hints{};
    // IPv4 and IPv6 addresses both count and are tried in the order the resolver gives them.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(m_login.port);
    if (::getaddrinfo(m_login.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        return FailConnect(kSftpHostNotFound, "The host " + m_login.host + " was not found");
    int fd = -1;
    int lastError = ECONNREFUSED;
    {
        // One Call spans the whole loop, so the addresses share a single limit: with 30 seconds, a
        // first address that fails after 20 leaves 10 for the rest.
        Call call(*this);
        for (addrinfo* a = found; a && fd < 0 && !m_aborted && !m_timedOut; a = a->ai_next) {
            int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (s < 0)
                continue;
            // Published before connect starts, because CutConnection can shut down just the
            // descriptor it finds in m_fd.
            m_fd = s;
            if (::connect(s, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
                lastError = errno;
                // m_fd is cleared before the close. The system may hand the same number to another
                // file at once, and a late CutConnection would then hit that one.
                m_fd = -1;
                ::close(s);
                continue;
            }
            // The watchdog shuts the socket down at the deadline or on Abort, which ends the poll.
            pollfd p{s, POLLOUT, 0};
            // A signal interrupts poll without saying anything about the connection, so the wait
            // starts again.
            while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
            // A non-blocking connect reports its outcome through SO_ERROR once poll returns. A
            // shutdown by the watchdog may leave no error there, hence the look at the poll flags
            // and at both session flags as well.
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0 && !(p.revents & (POLLERR | POLLHUP)) && !m_aborted && !m_timedOut) {
                fd = s;
                break;
            }
            // No error code means that the wait was cut short, which is reported as a time-out
            // unless FailConnect finds an Abort.
            lastError = error ? error : ETIMEDOUT;
            m_fd = -1;
            ::close(s);
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        if (lastError == ECONNREFUSED)
            return FailConnect(kSftpConnectionRefused, "The connection to " + site + " was refused");
        if (lastError == ETIMEDOUT)
            return FailConnect(kSftpTimedOut, {});
        return FailConnect(kSftpFailed, "Could not reach " + site + ": " + std::strerror(lastError));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Requests go out at once: a request that waits for its answer must not wait for an ACK.
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);

    m_ssh = ssh_new();
    if (!m_ssh) {
        ::close(fd);
        // The descriptor is already closed here. Left in m_fd, it would be closed a second time by
        // Free, which does so when there is no SSH session.
        m_fd = -1;
        return FailConnect(kSftpFailed, "libssh could not start a session");
    }
    // ssh_options_set takes untyped pointers and reads them by option: unsigned int for the port,
    // long for the time-out, bool for the config switch. Another width here would compile and be
    // misread.
    unsigned int portNumber = m_login.port;
    long timeout = m_replySeconds;
    // Keeps libssh from reading the user's and the system's ssh_config, so host aliases, ports or
    // key files set there do not change this connection.
    bool processConfig = false;
    const std::string knownHosts = m_sshDir + "/known_hosts";
    ssh_options_set(m_ssh, SSH_OPTIONS_FD, &fd);  // libssh closes it with the session
    ssh_options_set(m_ssh, SSH_OPTIONS_HOST, m_login.host.c_str());
    ssh_options_set(m_ssh, SSH_OPTIONS_PORT, &portNumber);
    ssh_options_set(m_ssh, SSH_OPTIONS_USER, m_login.user.c_str());
    ssh_options_set(m_ssh, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(m_ssh, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    ssh_options_set(m_ssh, SSH_OPTIONS_SSH_DIR, m_sshDir.c_str());
    ssh_options_set(m_ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
    // AES-GCM first: with the processor's AES instructions it costs far less than ChaCha20 here.
    const char* ciphers = "aes128-gcm@openssh.com,aes256-gcm@openssh.com,chacha20-poly1305@openssh.com,"
                          "aes256-ctr,aes192-ctr,aes128-ctr";
    // SSH negotiates the cipher for each direction separately, so the list is set twice.
    ssh_options_set(m_ssh, SSH_OPTIONS_CIPHERS_C_S, ciphers);
    ssh_options_set(m_ssh, SSH_OPTIONS_CIPHERS_S_C, ciphers);
    {
        Call call(*this);
        if (ssh_connect(m_ssh) != SSH_OK)
            return FailConnect(kSftpFailed, "The SSH connection to " + site + " failed: " + ssh_get_error(m_ssh));
    }
    // The host key is settled before any login step. Were the order turned round, a password could
    // reach a server that the user has not accepted.
    if (int result = CheckHostKey(); result != kSftpOk)
        return result;
    if (int result = Authenticate(); result != kSftpOk)
        return result;
    Log("Logged in as " + m_login.user + " (" + m_authMethod + ")");
    return OpenSftp();
}

// Compares the server's key with the known hosts files. A known key passes silently, a changed one
// ends the attempt, and for the other states the user is asked. The facts collected here are what
// the question and the log show.
int SFTPSession::CheckHostKey()
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_ssh, &key) != SSH_OK)
        return FailConnect(kSftpFailed, std::string("The server sent no host key: ") + ssh_get_error(m_ssh));
    HostKeyFacts facts;
    facts.site = m_login.host + ":" + std::to_string(m_login.port);
    facts.keyType = KeyType(key);
    facts.fingerprint = KeyFingerprint(key);
    facts.knownHosts = m_sshDir + "/known_hosts";
    // The key is no longer needed once its type and fingerprint are text; libssh does the
    // comparison below from the session itself.
    ssh_key_free(key);

    const ssh_known_hosts_e state = ssh_session_is_known_server(m_ssh);
    if (state == SSH_KNOWN_HOSTS_OK) {
        Log("Host key " + facts.keyType + " " + facts.fingerprint + " is known");
        return kSftpOk;
    }
    // An unreadable file is a failure and not an unknown host; otherwise a recorded key that could
    // not be read would pass as a first visit.
    if (state == SSH_KNOWN_HOSTS_ERROR)
        return FailConnect(kSftpKnownHostsError, facts.knownHosts + " could not be read: " + ssh_get_error(m_ssh));
    if (state == SSH_KNOWN_HOSTS_CHANGED || state == SSH_KNOWN_HOSTS_OTHER) {
        // What is recorded for the host: the key of the server's type (changed), or the types of
        // the other keys.
        for (const RecordedKey& recorded : RecordedKeys(m_login.host, m_login.port, {facts.knownHosts, kGlobalKnownHosts})) {
            // The first record of the server's key type is the one shown as known; further records
            // of that type are passed over.
            if (recorded.type == facts.keyType && facts.knownType.empty()) {
                facts.knownType = recorded.type;
                facts.knownFingerprint = recorded.fingerprint;
            } else if (recorded.type != facts.keyType &&
                       (", " + facts.otherTypes + ",").find(", " + recorded.type + ",") == std::string::npos) {
                // Each type is listed once. The separators on both sides make the search match
                // whole names: with "ssh-rsa" listed, ", ssh-ed25519," is not found in ",
                // ssh-rsa," and the list becomes "ssh-rsa, ssh-ed25519".
                facts.otherTypes += (facts.otherTypes.empty() ? "" : ", ") + recorded.type;
            }
        }
        // libssh saw a change, but neither file gave a record of this type here. The text then
        // still has something to name, with an empty fingerprint.
        if (state == SSH_KNOWN_HOSTS_CHANGED && facts.knownType.empty()) {
            facts.knownType = "another key";
        }
    }
    if (state == SSH_KNOWN_HOSTS_CHANGED) {
        facts.changed = true;
        Log("WARNING: the host key of " + facts.site + " has changed: " + facts.keyType + " " + facts.fingerprint +
            ", recorded " + facts.knownType + " " + facts.knownFingerprint);
        // The callback serves to tell the user and its answer is dropped: a changed key cannot be
        // accepted from here, whatever is returned.
        WithDefaultAnswer(m_callbacks.hostKey, facts);
        return FailConnect(kSftpHostKeyChanged, "The host key of " + facts.site + " has changed (" +
                                                    facts.knownType + " " + facts.knownFingerprint + " is recorded in " +
                                                    facts.knownHosts + ", the server showed " + facts.keyType + " " +
                                                    facts.fingerprint + "); nothing was sent");
    }
    // Unknown: the user decides; the time limit waits meanwhile.
    int answer;
    {
        std::lock_guard<std::mutex> watch(m_watchMutex);
        // An empty time point means no limit, so the user may think for as long as needed. The
        // next Call sets a new deadline.
        m_deadline = {};
    }
    answer = WithDefaultAnswer(m_callbacks.hostKey, facts);
    // Abort may come while the question is open, so it is looked at before the answer; an accepted
    // key must not be saved for a connection that was stopped.
    if (m_aborted)
        return FailConnect(kSftpAborted, {});
    if (answer != kHostKeyAcceptOnce && answer != kHostKeyAcceptAndSave)
        return FailConnect(kSftpHostKeyRefused, "The host key of " + facts.site + " was not accepted; nothing was sent");
    // Accepting once writes nothing here. For saving, the folder is made first, readable by the
    // user alone; the result of mkdir is not needed, since an existing folder is fine and a
    // missing one makes the next call fail.
    if (answer == kHostKeyAcceptAndSave) {
        ::mkdir(m_sshDir.c_str(), 0700);
        if (ssh_session_update_known_hosts(m_ssh) != SSH_OK)
            return FailConnect(kSftpKnownHostsError, facts.knownHosts + " could not be written: " + ssh_get_error(m_ssh));
        Log("Host key " + facts.keyType + " " + facts.fingerprint + " added to " + facts.knownHosts);
    }
    return kSftpOk;
}

// Tries the agent, the key files, the password and keyboard-interactive in turn, as far as the
// server offers them. kSftpAuthDenied from one way means go on with the next; another result,
// success or failure, ends the login.
int SFTPSession::Authenticate()
{
    int rc;
    {
        Call call(*this);
        // Besides logging in where a server wants no proof, this request brings back the list of
        // methods. ssh_userauth_list has nothing to report before it.
        rc = ssh_userauth_none(m_ssh, nullptr);
    }
    if (rc == SSH_AUTH_SUCCESS) {
        m_authMethod = "none";
        return kSftpOk;
    }
    if (rc == SSH_AUTH_ERROR)
        return FailConnect(kSftpFailed, std::string("The login failed: ") + ssh_get_error(m_ssh));
    // The methods may change after a partial success (a server that wants two).
    auto methods = [this] { return ssh_userauth_list(m_ssh, nullptr); };
    if (methods() & SSH_AUTH_METHOD_PUBLICKEY) {
        int result = TryAgent();
        if (result == kSftpOk || (result != kSftpAuthDenied))
            return result;
        result = TryKeyFiles();
        if (result == kSftpOk || (result != kSftpAuthDenied))
            return result;
    }
    // The list is read again here and not kept from above: after an accepted key a server that
    // wants two proofs may offer the password just now.
    if (methods() & SSH_AUTH_METHOD_PASSWORD) {
        int result = TryPassword(methods());
        if (result != kSftpAuthDenied)
            return result;
    }
    if (methods() & SSH_AUTH_METHOD_INTERACTIVE) {
        int result = TryKeyboardInteractive();
        if (result != kSftpAuthDenied)
            return result;
    }
    return FailConnect(kSftpAuthDenied, "The server accepted none of the ways of logging in as " + m_login.user);
}

// kSftpOk, kSftpAuthDenied (go on with the next way) or a failure of the connection.
int SFTPSession::TryAgent()
{
    const char* socket = std::getenv("SSH_AUTH_SOCK");
    // Without an agent, or with the variable set but empty, there is nothing to ask and the key
    // files come next.
    if (!socket || !*socket)
        return kSftpAuthDenied;
    int rc;
    {
        Call call(*this);
        rc = ssh_userauth_agent(m_ssh, nullptr);
    }
    if (rc == SSH_AUTH_SUCCESS) {
        m_authMethod = "publickey (agent)";
        return kSftpOk;
    }
    // An error can also come from the agent itself, with the server still there. It is final just
    // when the connection is gone, stopped or timed out; else the next way gets its turn.
    if (rc == SSH_AUTH_ERROR && (m_aborted || m_timedOut || !ssh_is_connected(m_ssh)))
        return FailConnect(kSftpFailed, std::string("The login failed: ") + ssh_get_error(m_ssh));
    return kSftpAuthDenied;
}

namespace {

// Carried through libssh to AskPassphrase. `asked` tells an encrypted key from a file that failed
// without a question, and `cancelled` tells a refusal to answer from a wrong passphrase.
struct PassphraseAsk {
    const SFTPCallbacks* callbacks;
    std::string path;
    bool asked = false;
    bool cancelled = false;
};

// libssh calls this when a key file turns out to be encrypted. It returns 0 with the passphrase in
// `buffer`, or -1 when there is none to give.
int AskPassphrase(const char* prompt, char* buffer, size_t length, int echo, int verify, void* userdata)
{
    auto* ask = static_cast<PassphraseAsk*>(userdata);
    ask->asked = true;
    std::string passphrase;
    bool given = ask->callbacks->passphrase
                     ? ask->callbacks->passphrase(ask->path, passphrase)
                     : AskPasswordBox("Key passphrase", "Passphrase for " + ask->path + ":", passphrase);
    // The closing zero byte must fit too: a buffer of 128 bytes takes 127 characters. A passphrase
    // that is too long counts as a failed try and not as a cancel, so the user is asked again.
    if (!given || passphrase.size() + 1 > length) {
        ask->cancelled = !given;
        return -1;
    }
    std::memcpy(buffer, passphrase.c_str(), passphrase.size() + 1);
    // The local copy is overwritten once libssh has its own in the buffer.
    std::fill(passphrase.begin(), passphrase.end(), '\0');
    return 0;
}

}  // namespace

// Goes through the key files in the folder one by one. A key that is missing, not wanted or not
// unlocked is passed over; an authentication error ends the whole login.
int SFTPSession::TryKeyFiles()
{
    for (const char* name : kKeyFiles) {
        const std::string path = m_sshDir + "/" + name;
        if (::access(path.c_str(), R_OK) != 0)
            continue;
        // The public half first, where there is one: a key the server does not take is not
        // unlocked for nothing.
        ssh_key publicKey = nullptr;
        // Without a readable ".pub" file this step is left out and the private key is tried
        // directly, which may ask for a passphrase before the server has said whether it wants the
        // key.
        if (ssh_pki_import_pubkey_file((path + ".pub").c_str(), &publicKey) == SSH_OK) {
            int rc;
            {
                Call call(*this);
                rc = ssh_userauth_try_publickey(m_ssh, nullptr, publicKey);
            }
            ssh_key_free(publicKey);
            if (rc == SSH_AUTH_ERROR)
                return FailConnect(kSftpFailed, std::string("The login failed: ") + ssh_get_error(m_ssh));
            if (rc != SSH_AUTH_SUCCESS)
                continue;
        }
        ssh_key privateKey = nullptr;
        PassphraseAsk ask{&m_callbacks, path};
        // The passphrase question stops the time limit; three tries, as OpenSSH gives.
        {
            std::lock_guard<std::mutex> watch(m_watchMutex);
            m_deadline = {};
        }
        int imported = SSH_ERROR;
        for (int attempt = 0; attempt < 3 && !ask.cancelled && !m_aborted; ++attempt) {
            // Reset for each try, so that the check below speaks of this import alone.
            ask.asked = false;
            imported = ssh_pki_import_privkey_file(path.c_str(), nullptr, AskPassphrase, &ask, &privateKey);
            // A failure without a question is no matter of the passphrase, for example a damaged
            // file, and would fail the same way again.
            if (imported == SSH_OK || !ask.asked)
                break;
            Log("Wrong passphrase for " + path);
        }
        if (m_aborted)
            return FailConnect(kSftpAborted, {});
        // Reached after three wrong passphrases, a cancelled question or an unreadable key. None
        // of these ends the login; the next key file follows.
        if (imported != SSH_OK) {
            Log("The key " + path + " was not used");
            continue;
        }
        int rc;
        {
            Call call(*this);
            rc = ssh_userauth_publickey(m_ssh, nullptr, privateKey);
        }
        // Freed before the result is looked at, so that each way out below leaves no key behind.
        ssh_key_free(privateKey);
        if (rc == SSH_AUTH_SUCCESS) {
            m_authMethod = "publickey (" + path + ")";
            return kSftpOk;
        }
        if (rc == SSH_AUTH_ERROR)
            return FailConnect(kSftpFailed, std::string("The login failed: ") + ssh_get_error(m_ssh));
    }
    return kSftpAuthDenied;
}

// The password that came with the login is tried first, without a question, and counts as one of
// the three tries. If it is refused, the user is asked twice more; with none given, the user is
// asked up to three times.
int SFTPSession::TryPassword(int methods)
{
    const std::string prompt = "Password for " + m_login.user + "@" + m_login.host + ":";
    std::string password = m_login.password;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (password.empty() || attempt > 0) {
            {
                std::lock_guard<std::mutex> watch(m_watchMutex);
                m_deadline = {};
            }
            password.clear();
            bool given = m_callbacks.password ? m_callbacks.password(prompt, password)
                                              : AskPasswordBox("SFTP login", prompt, password);
            // A cancelled question ends the whole login: the result is not kSftpAuthDenied, so
            // Authenticate does not go on to keyboard-interactive.
            if (!given || m_aborted)
                return FailConnect(kSftpAborted, "The login was cancelled");
        }
        int rc;
        {
            Call call(*this);
            rc = ssh_userauth_password(m_ssh, nullptr, password.c_str());
        }
        if (rc == SSH_AUTH_SUCCESS) {
            // Stored just after the server took it. Refused entries never reach m_login, so
            // keyboard-interactive still starts from the password the caller gave.
            m_login.password = password;
            m_authMethod = "password";
            return kSftpOk;
        }
        if (rc == SSH_AUTH_ERROR)
            return FailConnect(kSftpFailed, std::string("The login failed: ") + ssh_get_error(m_ssh));
        Log("The password was refused");
    }
    return kSftpAuthDenied;
}

// Here the server sends prompts and the client answers them, in as many rounds as the server
// likes. SSH_AUTH_INFO means another round of prompts is waiting; the other results end the
// attempt.
int SFTPSession::TryKeyboardInteractive()
{
    std::string password = m_login.password;
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool usedPassword = false;
        int rc;
        {
            Call call(*this);
            rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
        }
        while (rc == SSH_AUTH_INFO) {
            const int prompts = ssh_userauth_kbdint_getnprompts(m_ssh);
            for (int i = 0; i < prompts; ++i) {
                char echo = 0;
                const char* text = ssh_userauth_kbdint_getprompt(m_ssh, i, &echo);
                std::string prompt = text ? text : "";
                std::string answer;
                // The stored password goes to one hidden prompt of the first attempt. With the
                // prompts "Password:" and "Code:", both hidden, the first is answered from the
                // site and the second goes to the user. A prompt with visible input is always put
                // to the user.
                if (!echo && !password.empty() && !usedPassword && attempt == 0) {
                    answer = password;  // the site's password answers the server's password prompt
                } else {
                    {
                        std::lock_guard<std::mutex> watch(m_watchMutex);
                        m_deadline = {};
                    }
                    const std::string asked = m_login.user + "@" + m_login.host + ": " + prompt;
                    bool given = m_callbacks.password ? m_callbacks.password(asked, answer)
                                                      : AskPasswordBox("SFTP login", asked, answer);
                    if (!given || m_aborted)
                        return FailConnect(kSftpAborted, "The login was cancelled");
                }
                if (!echo) {
                    usedPassword = true;
                    password = answer;
                }
                ssh_userauth_kbdint_setanswer(m_ssh, i, answer.c_str());
            }
            Call call(*this);
            // Sends the answers of this round and fetches the server's reply. It runs for a round
            // without prompts too, since the server waits for an answer even then.
            rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
        }
        if (rc == SSH_AUTH_SUCCESS) {
            if (usedPassword)
                m_login.password = password;
            m_authMethod = "keyboard-interactive";
            return kSftpOk;
        }
        if (rc == SSH_AUTH_ERROR)
            return FailConnect(kSftpFailed, std::string("The login failed: ") + ssh_get_error(m_ssh));
        Log("The answers were refused");
        password.clear();
    }
    return kSftpAuthDenied;
}

// Last step of the connect: opens the SFTP channel, agrees on the protocol version and asks for
// the folder the login starts in.
int SFTPSession::OpenSftp()
{
    Call call(*this);
    m_sftp = sftp_new(m_ssh);
    if (!m_sftp)
        return FailConnect(kSftpNoSubsystem, std::string("The server offers no SFTP: ") + ssh_get_error(m_ssh));
    if (sftp_init(m_sftp) != SSH_OK) {
        // m_sftp is cleared along with the free, since Free releases whatever it still points to.
        sftp_free(m_sftp);
        m_sftp = nullptr;
        return FailConnect(kSftpNoSubsystem, std::string("The server offers no SFTP: ") + ssh_get_error(m_ssh));
    }
    char* home = sftp_canonicalize_path(m_sftp, ".");
    // A server that does not resolve "." still gets a usable start folder, the root.
    m_home = home && *home ? home : "/";
    ssh_string_free_char(home);
    Log("SFTP version " + std::to_string(sftp_server_version(m_sftp)) + ", home " + m_home);
    // Set last: from here Connected answers true and the watchdog may send keep-alives, both of
    // which need the finished SFTP session.
    m_ready = true;
    return kSftpOk;
}

// Takes m_mutex, so it waits for a command still running on another thread. It may be called again
// when nothing is open.
void SFTPSession::Free()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ready = false;
    // The SFTP session goes before the SSH session, because its channel belongs to the latter.
    if (m_sftp) {
        sftp_free(m_sftp);
        m_sftp = nullptr;
    }
    if (m_ssh) {
        // ssh_disconnect still sends a message to the server. On a connection that was lost,
        // stopped or timed out nothing more is sent.
        if (!m_lost && !m_aborted && !m_timedOut)
            ssh_disconnect(m_ssh);
        ssh_free(m_ssh);
        m_ssh = nullptr;
    } else if (m_fd >= 0) {
        ::close(m_fd);
    }
    // libssh closed the descriptor along with its session, or the branch above did. The number
    // must not stay, as CutConnection would act on it.
    m_fd = -1;
}

// The thread is joined first, since it uses the handles that Free is about to release.
void SFTPSession::Close()
{
    StopWatchdog();
    Free();
}

// May come from another thread while a command blocks, and so takes no mutex. The flag is set
// before the cut, so the woken call finds the reason. It stays set until the next Connect; until
// then commands return kSftpAborted.
void SFTPSession::Abort()
{
    m_aborted = true;
    CutConnection();
    m_watchWake.notify_all();
}

// A shutdown wakes a thread blocked on the socket but keeps the descriptor number taken. Closing
// it here could let the number pass to another file while libssh still uses it.
void SFTPSession::CutConnection()
{
    const int fd = m_fd;
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// Answers false without a connection, as the list of extensions arrives with the SFTP handshake.
bool SFTPSession::HasExtension(const char* name, const char* version) const
{
    return m_sftp && sftp_extension_supported(m_sftp, name, version);
}

// --- The watchdog: time limits and keep-alive

void SFTPSession::StartWatchdog()
{
    // An earlier thread must be joined first: assigning to a std::thread that is still joinable
    // ends the program.
    StopWatchdog();
    std::lock_guard<std::mutex> watch(m_watchMutex);
    m_watchStop = false;
    m_deadline = {};
    m_lastUse = Clock::now();
    m_watchdog = std::thread([this] { Watch(); });
}

void SFTPSession::StopWatchdog()
{
    {
        std::lock_guard<std::mutex> watch(m_watchMutex);
        // Set under the mutex, so that the watchdog cannot check the flag, miss the change and
        // then sleep through the wake-up.
        m_watchStop = true;
    }
    m_watchWake.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

// Runs on its own thread and holds m_watchMutex except while it waits or sends. A deadline means a
// call is in progress and is to be cut when late; without one, idle time is measured for the
// keep-alive. Each wake-up works everything out afresh, so a needless one does no harm.
void SFTPSession::Watch()
{
    std::unique_lock<std::mutex> watch(m_watchMutex);
    while (!m_watchStop) {
        const auto now = Clock::now();
        const bool busy = m_deadline != Clock::time_point{};
        if (busy && now >= m_deadline) {
            // The reason is noted before the cut, so that the call woken by it reports a time-out.
            // Clearing the deadline afterwards keeps the cut from being repeated in a tight loop.
            m_timedOut = true;
            CutConnection();
            m_deadline = {};
            continue;
        }
        const bool keepAlive = m_keepAliveSeconds > 0 && m_ready && !busy;
        // Counted from the end of the last call or the last keep-alive: with 60 seconds and a call
        // that ended at 12:00:00, the next message is due at 12:01:00.
        const auto idleUntil = m_lastUse + std::chrono::seconds(std::max(1, m_keepAliveSeconds));
        if (keepAlive && now >= idleUntil) {
            // Moved on even if the connection turns out to be busy, so the next try is a full
            // interval away. Commands take m_mutex first and m_watchMutex second; this thread goes
            // the other way round, so it may just try the lock, as waiting could block both for
            // ever.
            m_lastUse = now;
            // Only while nobody uses the connection; the caller's call comes first.
            std::unique_lock<std::mutex> handles(m_mutex, std::try_to_lock);
            if (handles.owns_lock() && m_ssh && m_sftp && !m_lost) {
                // Released while libssh works, so that StopWatchdog and others that need this
                // mutex are not held up. m_mutex stays held and keeps commands off the handles.
                watch.unlock();
                // Not blocking: an ignored message keeps the connection (and what lies between)
                // alive, and reading what came answers the server's own keep-alive requests.
                ssh_set_blocking(m_ssh, 0);
                const bool sent = ssh_send_ignore(m_ssh, "") == SSH_OK;
                const int polled = ssh_channel_poll(m_sftp->channel, 0);
                // Back to blocking before the handles are released, since the commands count on
                // calls that wait for their answer.
                ssh_set_blocking(m_ssh, 1);
                if (!sent || polled == SSH_ERROR || polled == SSH_EOF || !ssh_is_connected(m_ssh))
                    m_lost = true;
                handles.unlock();
                watch.lock();
            }
            continue;
        }
        // Sleeps until the nearest event: the deadline, the end of the idle time, or just a
        // wake-up when neither applies. Call, Abort and StopWatchdog wake it early.
        if (busy)
            m_watchWake.wait_until(watch, m_deadline);
        else if (keepAlive)
            m_watchWake.wait_until(watch, idleUntil);
        else
            m_watchWake.wait(watch);
    }
}

// Put around a blocking libssh call to place it under the time limit. With a limit of 60 seconds,
// a call begun at 12:00:00 is cut at 12:01:00. Calls must not be nested: the inner one's end would
// clear the outer one's deadline.
SFTPSession::Call::Call(SFTPSession& session) : m_session(session)
{
    {
        std::lock_guard<std::mutex> watch(session.m_watchMutex);
        session.m_deadline = Clock::now() + std::chrono::seconds(session.m_replySeconds);
    }
    session.m_inCall = true;
    session.m_watchWake.notify_all();
    // An Abort may have come before there was a socket to cut. Repeating the cut makes the coming
    // call return at once instead of waiting for the limit.
    if (session.m_aborted)
        session.CutConnection();
}

SFTPSession::Call::~Call()
{
    m_session.m_inCall = false;
    {
        std::lock_guard<std::mutex> watch(m_session.m_watchMutex);
        m_session.m_deadline = {};
        // Idle time counts from the end of a call, so a site in steady use gets no keep-alives.
        m_session.m_lastUse = Clock::now();
    }
    // The watchdog waits for the next deadline or the idle time from here.
    m_session.m_watchWake.notify_all();
}

// Even a call that succeeded counts as failed if the connection was stopped or timed out
// meanwhile, because the socket has then been shut down.
int SFTPSession::Call::Finish(bool ok)
{
    if (ok && !m_session.m_aborted && !m_session.m_timedOut)
        return kSftpOk;
    return m_session.FailureResult();
}

// Finds out why a call failed and sets m_error to match. The order matters: Abort and time-out cut
// the socket and would look like a server that hung up, and a dead connection leaves no server
// status worth reading. Call it with m_mutex held, right after the failing call.
int SFTPSession::FailureResult()
{
    if (m_aborted) {
        m_error = SFTPResultText(kSftpAborted);
        return kSftpAborted;
    }
    if (m_timedOut) {
        // The watchdog has shut the socket down, so later commands must not use this connection.
        m_lost = true;
        m_error = SFTPResultText(kSftpTimedOut);
        return kSftpTimedOut;
    }
    if (!m_ssh || !m_sftp) {
        m_error = SFTPResultText(kSftpNoConnection);
        return kSftpNoConnection;
    }
    if (m_lost || !ssh_is_connected(m_ssh) || ssh_channel_is_closed(m_sftp->channel) ||
        ssh_channel_is_eof(m_sftp->channel)) {
        m_lost = true;
        m_error = SFTPResultText(kSftpServerClosed);
        return kSftpServerClosed;
    }
    const int status = sftp_get_error(m_sftp);
    // No SFTP status means the server did not refuse anything; the fault lies lower, and libssh's
    // own error text says more.
    if (status == SSH_FX_OK) {
        m_error = std::string("The request failed: ") + ssh_get_error(m_ssh);
        return kSftpFailed;
    }
    m_error = StatusText(status);
    // Shifted so that it cannot be taken for one of the session's codes: SSH_FX_NO_SUCH_FILE,
    // which is 2, is returned as kSftpStatusBase + 2, and SFTPResultText takes the base off again.
    return kSftpStatusBase + status;
}

// --- Commands

int SFTPSession::Status(bool ok, const std::string& what, const std::string& path)
{
    // Success leaves m_error alone. A failure puts the action and the path in front of the reason,
    // as in "Deleting /a/b: Permission denied".
    if (ok)
        return kSftpOk;
    int result = FailureResult();
    m_error = what + " " + path + ": " + m_error;
    return result;
}

// Opens each command that uses the handles. It is a macro because the lock has to live in the
// caller's scope until the command ends, and because it returns from the caller when there is no
// connection.
#define MORAINE_SFTP_NEEDS_CONNECTION()                                     \
    std::lock_guard<std::mutex> handles(m_mutex);                           \
    if (!m_sftp || m_lost || m_aborted) {                                   \
        m_error = SFTPResultText(m_aborted ? kSftpAborted : kSftpNoConnection); \
        return m_aborted ? kSftpAborted : kSftpNoConnection;                \
    }

// Reads the folder to its end first and looks up the links afterwards. Each request runs under a
// Call of its own, so the time limit applies to a single answer and a large folder may take longer
// as a whole.
int SFTPSession::List(const std::string& folder, std::vector<SFTPEntry>& entries)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    entries.clear();
    sftp_dir dir;
    {
        Call call(*this);
        dir = sftp_opendir(m_sftp, folder.c_str());
        if (int result = Status(dir != nullptr && !m_timedOut && !m_aborted, "Listing", folder); result != kSftpOk)
            return result;
    }
    int result = kSftpOk;
    for (;;) {
        sftp_attributes attributes;
        {
            Call call(*this);
            attributes = sftp_readdir(m_sftp, dir);
            if (!attributes) {
                // A null entry is the normal end just when the server reported the end of the
                // folder; otherwise the listing broke off and the result says so.
                if (!sftp_dir_eof(dir) || m_timedOut || m_aborted)
                    result = Status(false, "Listing", folder);
                break;
            }
        }
        SFTPEntry entry;
        Fill(attributes, entry);
        sftp_attributes_free(attributes);
        // The folder's own two entries are left out. So is a name that is empty or holds a slash,
        // because names are appended to the folder's path and such a name would lead to another
        // place.
        if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
            entry.name.find('/') != std::string::npos)
            continue;
        entries.push_back(std::move(entry));
    }
    {
        // The folder's handle on the server is closed after a failed read too, before the result
        // is returned.
        Call call(*this);
        sftp_closedir(dir);
    }
    if (result != kSftpOk)
        return result;
    // Links: where they point, and whether that is a folder (followed once, never listed).
    for (SFTPEntry& entry : entries) {
        if (!entry.isLink)
            continue;
        // The root already ends in a slash: "/" and "etc" give "/etc", while "/home" and "etc"
        // give "/home/etc".
        const std::string path = (folder == "/" ? "" : folder) + "/" + entry.name;
        Call call(*this);
        if (char* target = sftp_readlink(m_sftp, path.c_str())) {
            entry.linkTarget = target;
            ssh_string_free_char(target);
        }
        // A link whose target is missing, or may not be read, is no error: the row stays, as a
        // link that is no folder.
        if (sftp_attributes followed = sftp_stat(m_sftp, path.c_str())) {
            entry.isFolder = followed->type == SSH_FILEXFER_TYPE_DIRECTORY ||
                             S_ISDIR(followed->permissions);
            sftp_attributes_free(followed);
        }
        // Stop here when the connection is the cause, or each remaining link would fail in turn.
        if (m_timedOut || m_aborted || m_lost)
            return call.Finish(false);
    }
    return kSftpOk;
}

int SFTPSession::Lstat(const std::string& path, SFTPEntry& entry)
{
    return StatPath(path, entry, false);
}

int SFTPSession::Stat(const std::string& path, SFTPEntry& entry)
{
    return StatPath(path, entry, true);
}

// With `follow` a link is replaced by what it points to, without it the link itself is described.
// `entry` is written just on success.
int SFTPSession::StatPath(const std::string& path, SFTPEntry& entry, bool follow)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    Call call(*this);
    sftp_attributes attributes = follow ? sftp_stat(m_sftp, path.c_str()) : sftp_lstat(m_sftp, path.c_str());
    if (int result = Status(attributes != nullptr && !m_timedOut, "Reading", path); result != kSftpOk) {
        if (attributes)
            sftp_attributes_free(attributes);
        return result;
    }
    Fill(attributes, entry);
    sftp_attributes_free(attributes);
    const auto slash = path.find_last_of('/');
    // The answer to a stat carries no name, so it is taken from the path: "/a/b" gives "b", and
    // "/" gives an empty name.
    entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
    return kSftpOk;
}

// The server does the resolving, so "." and relative paths start from the folder of the login.
// `resolved` keeps its value on failure.
int SFTPSession::RealPath(const std::string& path, std::string& resolved)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    Call call(*this);
    char* text = sftp_canonicalize_path(m_sftp, path.c_str());
    if (int result = Status(text != nullptr && !m_timedOut, "Resolving", path); result != kSftpOk) {
        ssh_string_free_char(text);
        return result;
    }
    resolved = text;
    ssh_string_free_char(text);
    return kSftpOk;
}

int SFTPSession::MakeDir(const std::string& path, std::uint32_t mode)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    Call call(*this);
    // A reply that arrives just as the limit strikes still counts as failed, since the socket has
    // been cut. The folder may then exist on the server all the same.
    return Status(sftp_mkdir(m_sftp, path.c_str(), mode) == 0 && !m_timedOut, "Creating", path);
}

// On a link this removes the link and leaves its target alone.
int SFTPSession::RemoveFile(const std::string& path)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    Call call(*this);
    return Status(sftp_unlink(m_sftp, path.c_str()) == 0 && !m_timedOut, "Deleting", path);
}

// Takes an empty folder; the caller has to delete what it holds first.
int SFTPSession::RemoveDir(const std::string& path)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    Call call(*this);
    return Status(sftp_rmdir(m_sftp, path.c_str()) == 0 && !m_timedOut, "Deleting", path);
}

int SFTPSession::Rename(const std::string& from, const std::string& to)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    Call call(*this);
    return Status(sftp_rename(m_sftp, from.c_str(), to.c_str()) == 0 && !m_timedOut, "Renaming", from);
}

namespace {

// The SFTP protocol sends numbers with the highest byte first: 258 becomes the bytes 0, 0, 1, 2.
// GetUint32 reads them back the same way.
void PutUint32(std::string& packet, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        packet.push_back(static_cast<char>((value >> shift) & 0xff));
}

// A string goes out as its length in four bytes followed by its bytes, with no closing zero.
void PutString(std::string& packet, const std::string& text)
{
    PutUint32(packet, static_cast<uint32_t>(text.size()));
    packet += text;
}

uint32_t GetUint32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Reads exactly `length` bytes of the SFTP channel; false when it ended first.
bool ReadExactly(ssh_channel channel, unsigned char* into, uint32_t length)
{
    uint32_t done = 0;
    // One read may return less than was asked for, for example 13 of 20 bytes, so the loop goes on
    // for the remaining 7.
    while (done < length) {
        const int got = ssh_channel_read(channel, into + done, length - done, 0);
        if (got <= 0)
            return false;
        done += static_cast<uint32_t>(got);
    }
    return true;
}

}  // namespace

int SFTPSession::PosixRename(const std::string& from, const std::string& to)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    // Checked before anything is sent; the caller gets the same status as from a server that
    // refuses the operation and can choose another way.
    if (!sftp_extension_supported(m_sftp, "posix-rename@openssh.com", "1")) {
        m_error = StatusText(SSH_FX_OP_UNSUPPORTED);
        return kSftpStatusBase + SSH_FX_OP_UNSUPPORTED;
    }
    // This libssh has no call for the extension: the request is one SSH_FXP_EXTENDED packet, and
    // its answer one SSH_FXP_STATUS. Made between libssh's own requests (none is outstanding while
    // we hold the handles), so the next packet on the channel is the answer; its id is taken from
    // libssh's counter, so no later request of libssh's shares it.
    const uint32_t id = ++m_sftp->id_counter;
    std::string body;
    body.push_back(static_cast<char>(SSH_FXP_EXTENDED));
    PutUint32(body, id);
    PutString(body, "posix-rename@openssh.com");
    PutString(body, from);
    PutString(body, to);
    std::string packet;
    // The length in front does not count its own four bytes. Renaming "/a" to "/b" gives a body of
    // 1 + 4 + 28 + 6 + 6 = 45 bytes and a packet of 49.
    PutUint32(packet, static_cast<uint32_t>(body.size()));
    packet += body;
    Call call(*this);
    if (ssh_channel_write(m_sftp->channel, packet.data(), static_cast<uint32_t>(packet.size())) !=
        static_cast<int>(packet.size()))
        return Status(false, "Renaming", from);
    unsigned char header[4];
    if (!ReadExactly(m_sftp->channel, header, 4))
        return Status(false, "Renaming", from);
    const uint32_t length = GetUint32(header);
    // A status answer has at least nine bytes: type (1), request id (4) and status (4), which the
    // reads below rely on. The upper bound keeps a garbled length from claiming a huge buffer.
    // Either way the stream can no longer be followed, so the connection is given up.
    if (length < 9 || length > 256 * 1024) {
        m_lost = true;
        return Status(false, "Renaming", from);
    }
    std::string reply(length, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(reply.data());
    if (!ReadExactly(m_sftp->channel, bytes, length))
        return Status(false, "Renaming", from);
    if (bytes[0] != SSH_FXP_STATUS || GetUint32(bytes + 1) != id) {
        // Not our answer: the channel's order is lost, so is the connection.
        m_lost = true;
        return Status(false, "Renaming", from);
    }
    const uint32_t status = GetUint32(bytes + 5);
    if (status == SSH_FX_OK)
        return kSftpOk;
    // Built here and not through Status, because libssh did not see this answer and its last error
    // would belong to an earlier request.
    m_error = "Renaming " + from + ": " + StatusText(static_cast<int>(status));
    return kSftpStatusBase + static_cast<int>(status);
}

// Just the permission bits and the setuid, setgid and sticky bits are sent. A full mode such as
// 0100644 goes out as 0644.
int SFTPSession::SetPermissions(const std::string& path, std::uint32_t mode)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    Call call(*this);
    return Status(sftp_chmod(m_sftp, path.c_str(), mode & 07777) == 0 && !m_timedOut, "Changing", path);
}

// A negative time means keep the present one. The protocol sends both times together, so the one
// to keep is read from the server first: with modified -1 and accessed 1000, the current
// modification time goes back along with 1000.
int SFTPSession::SetTimes(const std::string& path, std::int64_t modified, std::int64_t accessed)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    if (modified < 0 || accessed < 0) {
        Call call(*this);
        sftp_attributes current = sftp_stat(m_sftp, path.c_str());
        if (int result = Status(current != nullptr && !m_timedOut, "Reading", path); result != kSftpOk)
            return result;
        if (modified < 0)
            modified = current->mtime;
        if (accessed < 0)
            accessed = current->atime;
        sftp_attributes_free(current);
    }
    sftp_attributes_struct attributes{};
    attributes.flags = SSH_FILEXFER_ATTR_ACMODTIME;
    attributes.mtime = static_cast<uint32_t>(modified);
    attributes.atime = static_cast<uint32_t>(accessed);
    // The Call of the lookup above has ended with its block, so this request gets a full time
    // limit of its own.
    Call call(*this);
    return Status(sftp_setstat(m_sftp, path.c_str(), &attributes) == 0 && !m_timedOut, "Changing", path);
}

// Gives the target as the link stores it, which may be relative to the link's folder; RealPath is
// the way to a resolved path.
int SFTPSession::ReadLink(const std::string& path, std::string& target)
{
    MORAINE_SFTP_NEEDS_CONNECTION();
    Call call(*this);
    char* text = sftp_readlink(m_sftp, path.c_str());
    if (int result = Status(text != nullptr && !m_timedOut, "Reading", path); result != kSftpOk)
        return result;
    target = text;
    ssh_string_free_char(text);
    return kSftpOk;
}

}  // namespace moraine
