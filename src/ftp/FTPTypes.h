// What the FTP engine and its callers share: result codes, request codes, server kinds and the
// two callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/CertificateFacts.h"

namespace moraine {

// Result codes of FTPConnection's requests.
enum FTPResult : int {
    kFtpOk = 0,
    kFtpFailed = 1,          // end of a listing, unknown list id, the wait failed
    kFtpAborted = 2,         // the user gave up (abort confirmed, resume cancelled) or reply 426
    kFtpProtocolError = 3,   // the server's replies broke the protocol; the connection was dropped
    kFtpServerClosed = 4,    // the server closed the control connection
    kFtpNotLoggedIn = 5,     // reply 530
    kFtpUnavailable = 6,     // reply 550
    kFtpNoConnection = 7,    // the request needs a logged-in connection and there is none
    kFtpShortTransfer = 8,   // the data ended before the whole file had moved
    kFtpDeclined = 9,        // the user cancelled the question whether to resume: nothing moved
    kFtpOverrun = 10,        // the server sent more than the size it announced; the rest was refused
    kFtpTlsRefused = 11,     // the site requires TLS and the server refused AUTH TLS (or PBSZ/PROT)
    kFtpTlsFailed = 12,      // the TLS handshake failed (or the data connection's did)
    kFtpCertificateRefused = 13,  // the user did not trust the server's certificate
    kFtpUserAbort = 23,      // the transfer was aborted by the user
    kFtpSocketErrorBase = 10000,
    kFtpInvalidArgument = 10022,  // an argument holding CR, LF or NUL, or an overlong command
    kFtpTimedOut = 10060,         // a time limit of the FTP settings ran out
    kFtpConnectionRefused = 10061,
    kFtpHostNotFound = 11001,
    kFtpLocalErrorBase = 20000,   // 20000 + errno: a local file operation failed
};
// Every other result is a reply code of the server (100 to 599) that the request did not expect.

inline bool IsLocalError(int result)
{
    return result > kFtpLocalErrorBase;
}
inline int LocalErrno(int result)
{
    return result - kFtpLocalErrorBase;
}

// The request messages posted to the engine thread.
enum FTPRequestCode : int {
    kFtpConnect = 1025,
    kFtpDisconnect,
    kFtpChangeDir,
    kFtpGetCurrentDir,
    kFtpParentDir,
    kFtpDownload,
    kFtpUpload,
    kFtpStartList,
    kFtpNextEntry,
    kFtpFreeList,
    kFtpIsConnected,
    kFtpMakeDir,
    kFtpDelete,
    kFtpRemoveDir,
    kFtpRename,
    kFtpAbortTransfer,
};

// How a site's connection is encrypted (store value "Encryption" of a site and of the FTP page).
enum FTPEncryption : int {
    kFtpExplicitWhenOffered = 0,  // AUTH TLS; plain FTP where the server refuses it (the default)
    kFtpRequireExplicit = 1,      // AUTH TLS or no login at all
    kFtpImplicit = 2,             // TLS from the first byte (its own port, 990 by default)
    kFtpPlain = 3,                // never TLS
};
inline int BoundedEncryption(int value)
{
    return value >= kFtpExplicitWhenOffered && value <= kFtpPlain ? value : kFtpExplicitWhenOffered;
}

using CertificateCallback = std::function<int(const CertificateFacts& facts)>;

// Server kinds, set at login from the replies to HELP and SYST.
enum ServerKind : int {
    kServerNoHelp = 5,        // HELP answered with 500
    kServerNcsa = 6,          // HELP names NCSA or CUTCP
    kServerUnix = 10,         // the default
    kServerMultiNet = 11,
    kServerVms = 12,
    kServerPc = 13,           // HELP names "PC FTP server" or QVT
    kServerWindowsNt = 14,
    kServerWindowsNtL8 = 16,
    kServerPcL8 = 17,
};

// Every command sent (the password masked) and every reply received, on the engine thread.
using LogCallback = std::function<void(const std::string& text)>;
// Progress of the running transfer, on the engine thread: rate in bytes per second or -1 when
// nothing moved for five seconds; `remaining` is "h:mm:ss", empty when the rate is 0.
using ProgressCallback = std::function<void(int userValue, int64_t done, int64_t total, int64_t rate,
                                            const std::string& remaining)>;

}  // namespace moraine
