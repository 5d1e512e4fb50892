// What the SFTP session, the handler and the transfers share: the login, the result codes and a
// folder entry.
#pragma once

#include "ftp/FTPTypes.h"
#include "platform/HostKeyFacts.h"

#include <cstdint>
#include <functional>
#include <string>

namespace moraine {

// Results of SFTPSession's calls. Where an FTP result says the same (no connection, time limit,
// refused, host not found, a local error) the FTP code is used, so that the messages and the retry
// rules of FTP sites hold here too; SFTP's own start at 30, and a status the server answered is
// kSftpStatusBase + its SSH_FX_ code.
enum SFTPResult : int {
    kSftpOk = kFtpOk,
    kSftpFailed = kFtpFailed,              // the connection failed in another way: Error() says how
    kSftpAborted = kFtpAborted,            // Abort(), or the user cancelled a question
    kSftpServerClosed = kFtpServerClosed,  // the connection ended (the server went away)
    kSftpAuthDenied = kFtpNotLoggedIn,     // no way of logging in was accepted
    kSftpNoConnection = kFtpNoConnection,
    kSftpTimedOut = kFtpTimedOut,
    kSftpConnectionRefused = kFtpConnectionRefused,
    kSftpHostNotFound = kFtpHostNotFound,
    kSftpHostKeyRefused = 30,   // an unknown host key the user did not accept: nothing was sent
    kSftpHostKeyChanged = 31,   // the host's key differs from the recorded one: nothing was sent
    kSftpKnownHostsError = 32,  // known_hosts could not be read or written
    kSftpNoSubsystem = 33,      // logged in, but the server offers no SFTP
    kSftpLinkLeadsOut = 34,     // a link from the site would point out of the copied folder: not made
    kSftpStatusBase = 40000,    // + SSH_FX_NO_SUCH_FILE (2), SSH_FX_PERMISSION_DENIED (3), ...
};
inline constexpr int kSftpNoSuchFile = kSftpStatusBase + 2;
inline constexpr int kSftpPermissionDenied = kSftpStatusBase + 3;
inline constexpr int kSftpStatusFailure = kSftpStatusBase + 4;
inline constexpr int kSftpFileExists = kSftpStatusBase + 11;

inline bool IsSftpStatus(int result)
{
    return result >= kSftpStatusBase && result < kSftpStatusBase + 100;
}

// One site login. `password` may be empty: it is asked for when the server wants one.
struct SFTPLogin {
    std::string host;
    std::uint16_t port = 22;
    std::string user;      // empty: the local user's name
    std::string password;  // a secret: never logged
};

// How the session reaches the user. Each is called on the thread that called Connect; an unset one
// asks through core/Report.h (the main frame's dialogs).
struct SFTPCallbacks {
    // An unknown host key (answers a HostKeyAnswer), or a changed one (facts.changed: shown as a
    // warning, the answer is not used: the connection is refused).
    std::function<int(const HostKeyFacts& facts)> hostKey;
    // The passphrase of the key file `path`; false when the user cancelled.
    std::function<bool(const std::string& path, std::string& passphrase)> passphrase;
    // A password for `prompt` ("Password for user@host:"); false when the user cancelled.
    std::function<bool(const std::string& prompt, std::string& password)> password;
    // What the connection does (no secret ever).
    LogCallback log;
};

// One entry of a remote folder.
struct SFTPEntry {
    std::string name;
    std::string linkTarget;   // of a link: where it points (not followed)
    std::uint64_t size = 0;
    std::uint32_t mode = 0;   // the st_mode bits: type and permissions
    std::int64_t modified = -1;  // seconds since 1970 UTC; -1 unknown
    std::int64_t accessed = -1;
    std::uint32_t uid = 0, gid = 0;
    std::string owner, group;  // as the server names them; empty when it does not
    bool isFolder = false;     // a folder, or a link to one (isLink says which)
    bool isLink = false;
};

}  // namespace moraine
