// The FTP engine of one connection. It lives on its own thread with its own Qt event loop and
// owns the control connection, the data connection (or the listener that waits for it), the
// local file of a running transfer and the progress timers. Everything here runs on that thread;
// FTPConnection hands it requests and waits for their completion.
#pragma once

#include "ftp/FTPListParser.h"
#include "ftp/FTPProtocol.h"
#include "ftp/FTPReply.h"
#include "ftp/FTPTypes.h"
#include "platform/Event.h"
#include "platform/TransferFile.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QSocketNotifier;
class QSslSocket;
class QSslError;
class QTcpServer;
class QTcpSocket;

namespace moraine {

// One request and its result. The caller and the engine both hold it; only the first
// completion counts.
struct FTPRequest {
    int code = 0;
    std::string host, user, password;
    uint16_t port = 21;
    std::string local, remote;  // a transfer's two paths; a command's argument(s) in remote/local
    int64_t size = -1;
    std::string text;           // GetCurrentDir's path
    int id = 0;                 // StartList's list id
    bool plainList = false;     // StartList: LIST even where MLSD is offered
    int encryption = kFtpExplicitWhenOffered;  // Connect: FTPEncryption

    int result = kFtpFailed;
    std::atomic<bool> completed{false};
    Event done{Event::Reset::Manual};
};

// A fetched listing: its text and the read position (VFTPFileListData).
struct VFTPFileListData {
    VFTPFileListData(int id, std::string text, bool mlsd) : id(id), listing(std::move(text), mlsd) {}
    int id;
    ListingText listing;
    bool reported = false;
};

// What the proxy and the engine share.
struct FTPShared {
    LogCallback log;
    ProgressCallback progress;
    std::atomic<int> userValue{0};
    std::atomic<bool> loggedIn{false};
    std::atomic<int> kind{0};
    std::string host;  // of the current connection; set before the engine starts

    bool passive = true;
    int connectSeconds = 30, replySeconds = 60, dataSeconds = 120;
    int abortMilliseconds = 2000;
    int keepAliveSeconds = 0;  // NOOP after this much idle time while logged in; 0 never

    // Certificates that could not be checked: the fingerprint trusted for "host:port" ("" none),
    // the place it is kept when the user trusts it always, and the question.
    std::function<std::string(const std::string& site)> trustedFingerprint;
    std::function<void(const std::string& site, const std::string& fingerprint)> trustAlways;
    CertificateCallback askCertificate;
    bool keepTimes = true;  // downloads take the remote time (MDTM), uploads set it (MFMT)
    std::atomic<bool> encrypted{false};     // the control connection is TLS, data protected too
    std::atomic<bool> plainFallback{false}; // TLS was asked for when offered and the server refused it

    // The text of the last final reply that answered a request (for the user's messages).
    std::mutex replyMutex;
    std::string lastReply;  // guarded by replyMutex

    std::mutex listingsMutex;
    std::map<int, std::shared_ptr<VFTPFileListData>> listings;
    int nextListId = 0;
};

// The result code of a socket error.
int SocketResult(QAbstractSocket::SocketError error);

class VFTPThread : public QObject {
public:
    explicit VFTPThread(std::shared_ptr<FTPShared> shared);
    ~VFTPThread() override;

    // Starts `request` (any code but Disconnect). Engine thread only.
    void Start(std::shared_ptr<FTPRequest> request);
    // Stops the running transfer (the proxy's AbortTransfer).
    void AbortTransfer();
    // QUIT with a short limit, close everything, complete `request`, end the event loop.
    void Shutdown(std::shared_ptr<FTPRequest> request);

private:
    enum class Phase { Idle, Connecting, Greeting, User, Pass, Feat, Help, Syst, Opts, Auth, Handshake, Pbsz, Prot, Simple, Mdtm, Mfmt, Pwd, Rnfr, Rnto,
                       Type, Size, Epsv, Pasv, Eprt, Port, Rest, Transfer };
    enum class Kind { None, List, Download, Upload };
    // Where a download writes: a new partial file beside the target ("<target>.part", renamed over
    // the target when complete), a partial file left by an earlier attempt, or the target itself
    // when the user resumes a shorter file of that name.
    enum class Target { None, Part, ResumePart, ResumeInPlace };

    // Requests.
    void StartConnect();
    void StartCommand(const char* verb, const std::string& argument, Phase phase);
    void StartTransfer(Kind kind);

    // Control connection.
    bool Send(const char* verb, const std::string& argument, bool masked = false);
    void OnControlReadable();
    void OnReply(const FTPReply& reply);
    void OnFinal(const FTPReply& reply);
    void OnLoginReply(const FTPReply& reply);
    void OnSecurityReply(const FTPReply& reply);
    void SendUser();
    void OnControlEncrypted();
    // The handshake's objections to a certificate: trusted before, trusted now, or refused.
    void OnSslErrors(QSslSocket* socket, const QList<QSslError>& errors);
    void StartDataTls(QSslSocket* socket);
    void OnTransferReply(const FTPReply& reply);
    void OnControlClosed(int result);
    void ProtocolError(const std::string& why);
    void DropControl();
    void Complete(int result);
    int ResultOf(int code) const;
    void ArmKeepAlive();
    void OnKeepAlive();

    // Data connections.
    void AfterType();
    bool PrepareDownload();
    void KeepRemoteTime(const std::string& path);
    bool SetRemoteTime();
    void OpenDataConnection();
    void ConnectPassive(uint16_t port);
    bool ListenActive();
    void OnAccepted();
    void UseDataSocket(QTcpSocket* socket);
    void AfterDataReady();
    void SendTransferCommand();
    void OnDataReadable();
    void OnDataEnded(bool reset);
    void PumpUpload();
    void PumpUploadTls();
    void CloseUploadTls(QSslSocket* tls);
    void UploadChangedSize();
    void WaitWritable(bool on);
    void TryFinishTransfer();
    void FailTransfer(int result);
    void AbortWith(int result, bool resetData);
    void FinishAbort();
    void CloseData(bool reset);
    void ReleaseFile(bool complete);
    void LocalError(const platform::SystemError& error);
    void DataMoved(int64_t bytes);
    void ArmDataLimit();
    int64_t Rate(int64_t now);
    void StartProgress();
    void StopTimers();
    void OnProgressTick();
    void OnStallTick();

    std::shared_ptr<FTPShared> m_shared;
    std::shared_ptr<FTPRequest> m_request;
    Phase m_phase = Phase::Idle;

    QSslSocket* m_control = nullptr;
    int m_encryption = kFtpExplicitWhenOffered;
    bool m_protected = false;     // PROT P: data connections are TLS
    bool m_ticketSeen = false;    // the data connection's TLS 1.3 session ticket came
    bool m_closePending = false;  // an encrypted upload's close is on its way
    bool m_certRefused = false;   // the user refused the certificate of this handshake
    QByteArray m_certAccepted;    // the control connection's certificate (DER) as checked or trusted
    FTPReplyReader m_reader;
    int m_outstanding = 0;  // final replies still owed to commands sent
    int m_keepAliveOwed = 0;  // of those, the NOOPs of the keep-alive (always the oldest)
    std::string m_user, m_password;
    std::string m_currentDir;
    ServerFeatures m_features;
    char m_type = 0;  // the representation type the server last accepted ('A', 'I'); 0 unknown

    // The transfer in progress.
    Kind m_kind = Kind::None;
    QTcpServer* m_listener = nullptr;
    QTcpSocket* m_data = nullptr;
    QSocketNotifier* m_sendNotifier = nullptr;  // an upload waiting for room on m_data
    bool m_dataReady = false;      // connected (passive) or accepted (active)
    bool m_dataEnded = false;      // the server closed it (or we did, after an upload)
    bool m_dataReset = false;      // it ended with an error
    bool m_started = false;        // a 1yz reply to the transfer command came
    bool m_finalOk = false;        // 226 or 250 came
    bool m_commandSent = false;
    bool m_aborting = false;
    int m_abortResult = 0;
    Target m_target = Target::None;
    std::string m_targetPath, m_partPath;
    platform::TransferFile m_file;
    int64_t m_bytes = 0, m_total = -1, m_resumeFrom = 0, m_localSize = 0;
    int64_t m_expected = -1;   // the size the server gave, -1 unknown
    int64_t m_remoteTime = -1; // a download's remote modification time (MDTM), -1 unknown
    int64_t m_readTotal = 0;   // of an upload's local file
    std::string m_listText;
    bool m_mlsd = false;
    std::vector<char> m_buffer;
    bool m_eof = false;

    bool m_quiet = true;
    int64_t m_startMs = 0;
    int64_t m_sinceArm = 0;  // bytes moved since the data limit was last restarted
    struct RateSample {
        int64_t ms, bytes;
    };
    std::deque<RateSample> m_samples;  // the last few seconds of progress, for the rate
    QTimer m_connectTimer, m_replyTimer, m_dataTimer, m_abortTimer, m_progressTimer, m_stallTimer;
    QTimer m_keepAliveTimer;
};

}  // namespace moraine
