// The engine: control connection, login, plain commands and the data transfers.
#include "ftp/VFTPThread.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "platform/Messages.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <chrono>
#include <cstdio>

namespace moraine {

namespace {

// Runs one FTP control connection as a state machine on Qt's event loop. Start takes a request,
// sets the phase and sends the first command; OnReply counts the replies off against the commands
// sent and passes each final one to the handler of the current phase, which sends the next command
// or calls Complete. Complete hands the result to the waiting caller and makes room for the next
// request. Timers limit the waits, and DropControl resets the connection's state, so that late
// signals of an old socket find nothing to act on.
constexpr const char* kTraceSource = "VFTPThread";
// 262144 bytes, the size the constructor gives m_buffer and so the most an encrypted upload reads
// from its file in one turn.
constexpr std::size_t kDataChunk = 256 * 1024;

}  // namespace

// The bare numbers lie between kFtpSocketErrorBase and kFtpLocalErrorBase, so IsLocalError is
// false for them and they cannot be mistaken for a server's reply code. Errors without a case of
// their own share 10053.
int SocketResult(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return kFtpConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError: return kFtpServerClosed;
    case QAbstractSocket::HostNotFoundError: return kFtpHostNotFound;
    case QAbstractSocket::SocketTimeoutError: return kFtpTimedOut;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return kFtpTlsFailed;
    default: return 10053;
    }
}


VFTPThread::VFTPThread(std::shared_ptr<FTPShared> shared) : m_shared(std::move(shared))
{
    // These run out once for each start; m_progressTimer is not among them and ticks every 500 ms
    // until it is stopped.
    for (QTimer* timer : {&m_connectTimer, &m_replyTimer, &m_dataTimer, &m_abortTimer, &m_stallTimer, &m_keepAliveTimer})
        timer->setSingleShot(true);
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &VFTPThread::OnKeepAlive);
    m_progressTimer.setInterval(500);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        TRACE("Connect time limit");
        // The socket goes first: once Complete has woken the caller, a new request may come, and
        // it must not meet the old connection.
        DropControl();
        Complete(kFtpTimedOut);
    });
    connect(&m_replyTimer, &QTimer::timeout, this, [this] {
        TRACE("Reply time limit");
        if (m_shared->log)
            m_shared->log("No reply in time; closing the connection\r\n");
        DropControl();
        // Only a running transfer has data and a file to give up. The Complete below returns at
        // once if no request is left by then, so it can follow in either case.
        if (m_kind != Kind::None)
            FailTransfer(kFtpTimedOut);
        Complete(kFtpTimedOut);
    });
    connect(&m_dataTimer, &QTimer::timeout, this, [this] {
        TRACE("Data time limit");
        AbortWith(kFtpTimedOut, true);
    });
    connect(&m_abortTimer, &QTimer::timeout, this, [this] {
        // The server stays silent after ABOR: without its replies the connection is out of step.
        TRACE("No reply to ABOR");
        // Dropped before the abort is finished, so a late reply cannot be taken for the answer to
        // the next command.
        DropControl();
        FinishAbort();
    });
    connect(&m_progressTimer, &QTimer::timeout, this, &VFTPThread::OnProgressTick);
    connect(&m_stallTimer, &QTimer::timeout, this, &VFTPThread::OnStallTick);
    m_buffer.resize(kDataChunk);
}

VFTPThread::~VFTPThread()
{
    CloseData(false);
    ReleaseFile(false);
    // The socket is a child of this object, so it is deleted with it even if the deferred deletion
    // never gets its turn.
    DropControl();
}

// --- Requests

void VFTPThread::Start(std::shared_ptr<FTPRequest> request)
{
    if (m_request) {
        // Requests are serialised by the proxy; a second one while one runs is a fault of ours.
        request->result = kFtpFailed;
        // Result first, then `completed`, and `done` last, since it wakes the caller. The request
        // already running is not touched.
        request->completed = true;
        request->done.Set();
        return;
    }
    m_request = std::move(request);
    FTPRequest& r = *m_request;
    if (r.code == kFtpConnect) {
        StartConnect();
        return;
    }
    // Answered before the login test, because having no connection is a proper answer here. The
    // result is 1 or 0, not an FTPResult.
    if (r.code == kFtpIsConnected) {
        Complete(m_shared->loggedIn ? 1 : 0);
        return;
    }
    if (!m_shared->loggedIn || !m_control) {
        Complete(kFtpNoConnection);
        return;
    }
    bool localIsArgument = r.code == kFtpRename;  // RNTO's name; a transfer's local path is no argument
    if (!IsSafeArgument(r.remote) || (localIsArgument && !IsSafeArgument(r.local))) {
        TRACE("Refused an argument with a line end or NUL, or too long");
        Complete(kFtpInvalidArgument);
        return;
    }
    switch (r.code) {
    case kFtpChangeDir:
        // Forgotten before the server answers: even after a refusal the next kFtpGetCurrentDir
        // asks with PWD instead of trusting an old path.
        m_currentDir.clear();
        StartCommand("CWD", r.remote, Phase::Simple);
        break;
    case kFtpParentDir:
        m_currentDir.clear();
        StartCommand("CDUP", "", Phase::Simple);
        break;
    case kFtpGetCurrentDir:
        // Filled by an earlier PWD and valid until a change of folder or a new connect; the answer
        // then costs no command.
        if (!m_currentDir.empty()) {
            r.text = m_currentDir;
            Complete(kFtpOk);
        } else {
            StartCommand("PWD", "", Phase::Pwd);
        }
        break;
    case kFtpMakeDir: StartCommand("MKD", r.remote, Phase::Simple); break;
    case kFtpDelete: StartCommand("DELE", r.remote, Phase::Simple); break;
    case kFtpRemoveDir: StartCommand("RMD", r.remote, Phase::Simple); break;
    case kFtpRename: StartCommand("RNFR", r.remote, Phase::Rnfr); break;
    case kFtpStartList: StartTransfer(Kind::List); break;
    case kFtpDownload: StartTransfer(Kind::Download); break;
    case kFtpUpload: StartTransfer(Kind::Upload); break;
    default: Complete(kFtpFailed); break;
    }
}

// Drops the connection there was, resets all that belonged to it and starts the new one. It
// returns before anything is connected: the signals wired up here carry the login on, and the
// request stays open until the login ends.
void VFTPThread::StartConnect()
{
    FTPRequest& r = *m_request;
    TRACE("Connect()");
    DropControl();
    m_user = r.user;
    m_password = r.password;
    m_features = {};
    m_currentDir.clear();
    m_shared->kind = 0;
    // A line end in the name or password would end the command early and make the rest a command
    // of its own, so this is settled before a socket exists.
    if (!IsSafeArgument(r.user) || !IsSafeArgument(r.password)) {
        Complete(kFtpInvalidArgument);
        return;
    }
    // A new reader, so that half a reply from the old connection is not joined to the new
    // greeting.
    m_reader = FTPReplyReader();
    m_encryption = BoundedEncryption(r.encryption);
    m_protected = false;
    m_certRefused = false;
    m_certAccepted.clear();
    m_shared->encrypted = false;
    m_shared->plainFallback = false;
    m_control = new QSslSocket(this);
    // The handlers capture this pointer and compare it with m_control, which tells them whether
    // their socket is still the current one.
    QSslSocket* control = m_control;
    {
        QSslConfiguration tls = control->sslConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::SecureProtocols);
        // The session is kept so that the data connections can resume it (servers demand that
        // the data come from the client that logged in).
        tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        control->setSslConfiguration(tls);
    }
    // The name the certificate is checked against; StartDataTls passes the same one on to the data
    // connections.
    control->setPeerVerifyName(QString::fromStdString(r.host));
    connect(control, &QTcpSocket::readyRead, this, &VFTPThread::OnControlReadable);
    connect(control, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        m_phase = Phase::Greeting;
        // The greeting is a reply that no command asked for. Counting it here keeps OnReply from
        // dropping it as unexpected.
        m_outstanding = 1;
        m_replyTimer.start(m_shared->replySeconds * 1000);
    });
    connect(control, &QTcpSocket::disconnected, this, [this, control] {
        if (control == m_control)
            OnControlClosed(m_certRefused ? kFtpCertificateRefused : kFtpServerClosed);
    });
    connect(control, &QTcpSocket::errorOccurred, this, [this, control](QAbstractSocket::SocketError error) {
        if (control != m_control)
            return;
        // On an unencrypted connection `disconnected` follows and reports the close, so acting
        // here too would be one report too many.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            if (control->isEncrypted())
                OnControlClosed(kFtpServerClosed);  // close_notify: no disconnected follows
            return;
        }
        // The user's refusal makes the handshake fail; this reports the refusal instead of a
        // general TLS error.
        if (m_certRefused)
            return OnControlClosed(kFtpCertificateRefused);
        if (m_shared->log && error == QAbstractSocket::SslHandshakeFailedError)
            m_shared->log("TLS handshake failed: " + control->errorString().toStdString() + "\r\n");
        OnControlClosed(SocketResult(error));
    });
    connect(control, &QSslSocket::sslErrors, this,
            [this, control](const QList<QSslError>& errors) { OnSslErrors(control, errors); });
    connect(control, &QSslSocket::encrypted, this, [this, control] {
        if (control == m_control)
            OnControlEncrypted();
    });
    m_phase = Phase::Connecting;
    // Covers the name lookup and every address tried; the `connected` handler stops it and starts
    // the reply limit.
    m_connectTimer.start(m_shared->connectSeconds * 1000);
    // Qt resolves the name and tries each of its addresses in turn, IPv6 and IPv4 alike.
    if (m_encryption == kFtpImplicit)
        control->connectToHostEncrypted(QString::fromStdString(r.host), r.port);
    else
        control->connectToHost(QString::fromStdString(r.host), r.port);
}

// For requests that begin with a single command. The phase is set before sending, so the reply
// finds its handler; a command that cannot go out ends the request at once.
void VFTPThread::StartCommand(const char* verb, const std::string& argument, Phase phase)
{
    m_phase = phase;
    if (!Send(verb, argument))
        Complete(kFtpServerClosed);
}

// --- Control connection

bool VFTPThread::Send(const char* verb, const std::string& argument, bool masked)
{
    if (!m_control || m_control->state() != QAbstractSocket::ConnectedState)
        return false;
    std::string line = CommandLine(verb, argument);
    if (m_shared->log)
        m_shared->log(masked ? std::string(verb) + " ******\r\n" : line);
    m_control->write(line.data(), static_cast<qint64>(line.size()));
    ++m_outstanding;
    m_keepAliveTimer.stop();
    m_replyTimer.start(m_shared->replySeconds * 1000);
    return true;
}

// Handling a reply may drop the socket or put another in its place, so m_control is compared with
// the local pointer before each use. DropControl defers the deletion, which keeps the local
// pointer valid until this returns.
void VFTPThread::OnControlReadable()
{
    QSslSocket* control = m_control;
    std::vector<FTPReply> replies;
    char buffer[4096];
    while (control == m_control && control->bytesAvailable() > 0) {
        qint64 n = control->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        replies.clear();
        bool ok = m_reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), replies);
        for (const FTPReply& reply : replies) {
            if (control != m_control)
                return;
            OnReply(reply);
        }
        // Replies that were complete before the faulty bytes have been handled by now; only then
        // is the connection given up.
        if (!ok && control == m_control) {
            ProtocolError(m_reader.Error());
            return;
        }
    }
}

void VFTPThread::OnReply(const FTPReply& reply)
{
    if (m_shared->log)
        m_shared->log(reply.text);
    // A 1xx reply announces that a final one will follow, so it takes nothing off m_outstanding.
    if (reply.IsPreliminary()) {
        if (m_phase == Phase::Transfer && !m_aborting) {
            m_started = true;
            m_replyTimer.stop();  // the data connection's own limit governs now
            ArmDataLimit();
            if (m_kind == Kind::Upload) {
                StartProgress();  // an upload's data begins now
                PumpUpload();
            }
        }
        return;
    }
    if (m_outstanding == 0) {
        TRACE("A reply nobody waits for, dropped");
        // A server may send 421 unasked when it closes the connection, for instance after a long
        // idle time.
        if (reply.code == 421)
            OnControlClosed(kFtpServerClosed);
        return;
    }
    --m_outstanding;
    // With more replies due, each one that arrives gives the next the full time again.
    if (m_outstanding == 0)
        m_replyTimer.stop();
    else
        m_replyTimer.start(m_shared->replySeconds * 1000);
    // A request may start while the NOOP is still unanswered. With NOOP and CWD sent, two replies
    // are due: the first stops here, the second goes to the CWD.
    if (m_keepAliveOwed > 0) {
        // Replies come in order: the oldest owed one answers the keep-alive's NOOP.
        --m_keepAliveOwed;
        if (reply.code == 421)
            OnControlClosed(kFtpServerClosed);
        else
            ArmKeepAlive();
        return;
    }
    if (m_request) {
        // The caller reads this text from another thread. Replies to a keep-alive never get this
        // far, so they do not replace the text of the last real one.
        std::lock_guard lock(m_shared->replyMutex);
        m_shared->lastReply = reply.text;
    }
    OnFinal(reply);
}

// Three codes have names of their own; others go to the caller as they are, so a 553 is returned
// as 553.
int VFTPThread::ResultOf(int code) const
{
    switch (code) {
    case 530: return kFtpNotLoggedIn;
    case 550: return kFtpUnavailable;
    case 426: return kFtpAborted;
    default: return code;
    }
}

void VFTPThread::OnFinal(const FTPReply& reply)
{
    // The aborted command and the abort may each get a reply. With two due, a 426 leaves one and
    // the 226 after it leaves none; finishing on the first would let the second answer the next
    // command.
    if (m_aborting) {
        if (m_outstanding == 0)
            FinishAbort();
        return;
    }
    int code = reply.code;
    bool positive = code >= 200 && code < 300;
    switch (m_phase) {
    case Phase::Greeting:
    case Phase::User:
    case Phase::Pass:
    case Phase::Feat:
    case Phase::Help:
    case Phase::Syst:
    case Phase::Opts:
        OnLoginReply(reply);
        return;
    case Phase::Mfmt:
        // The file itself has arrived by then, so a refused time is only logged and the request
        // still succeeds.
        if (!positive && m_shared->log)
            m_shared->log("The server did not take the file's time\r\n");
        Complete(kFtpOk);
        return;
    case Phase::Auth:
    case Phase::Handshake:
    case Phase::Pbsz:
    case Phase::Prot:
        OnSecurityReply(reply);
        return;
    case Phase::Simple:
        Complete(positive ? kFtpOk : ResultOf(code));
        return;
    case Phase::Pwd:
        if (code == 257) {
            // A 257 without a readable quoted path cannot be used, and the request fails without
            // the connection being dropped.
            if (auto path = QuotedPath(reply.text)) {
                m_currentDir = *path;
                m_request->text = *path;
                Complete(kFtpOk);
            } else {
                Complete(kFtpProtocolError);
            }
        } else {
            Complete(ResultOf(code));
        }
        return;
    case Phase::Rnfr:
        // Here 350 is the only good answer: the server has accepted the old name and waits for the
        // new one. A 2xx would not mean that.
        if (code == 350) {
            m_phase = Phase::Rnto;
            if (!Send("RNTO", m_request->local))
                Complete(kFtpServerClosed);
        } else {
            Complete(ResultOf(code));
        }
        return;
    case Phase::Rnto:
        Complete(positive ? kFtpOk : ResultOf(code));
        return;
    case Phase::Type:
    case Phase::Size:
    case Phase::Mdtm:
    case Phase::Epsv:
    case Phase::Pasv:
    case Phase::Eprt:
    case Phase::Port:
    case Phase::Rest:
    case Phase::Transfer:
        OnTransferReply(reply);
        return;
    case Phase::Idle:
    case Phase::Connecting:
        TRACE("I'm lost.. at the wrong place at the wrong time..");
        return;
    }
}

// Carries the login from step to step: greeting, TLS if wanted, USER, PASS if asked for, FEAT,
// OPTS if UTF-8 is offered, HELP, and SYST if HELP named no known kind. The connect request
// completes only at the end of this chain or at the first step that fails.
void VFTPThread::OnLoginReply(const FTPReply& reply)
{
    int code = reply.code;
    switch (m_phase) {
    case Phase::Greeting:
        if (code != 220) {
            Complete(ResultOf(code));
            DropControl();
            return;
        }
        if (m_encryption == kFtpImplicit) {
            // The handshake is done: the greeting came through it.
            m_phase = Phase::Pbsz;
            Send("PBSZ", "0");
        } else if (m_encryption == kFtpPlain) {
            SendUser();
        } else {
            m_phase = Phase::Auth;
            Send("AUTH", "TLS");
        }
        return;
    case Phase::User:
    case Phase::Pass:
        // Only after USER: a 331 in answer to PASS falls through to the failure below, so the
        // password is not sent twice. A server that answers USER with 230 is never sent a
        // password.
        if (code == 331 && m_phase == Phase::User) {
            m_phase = Phase::Pass;
            Send("PASS", m_password, true);
            return;
        }
        if (code != 230 && code != 202) {
            Complete(ResultOf(code));
            return;
        }
        // Set before the remaining questions, so a refused FEAT, OPTS or SYST does not undo the
        // login.
        m_shared->loggedIn = true;
        // The password has done its work; it is not kept for the life of the connection.
        m_password.assign(m_password.size(), '\0');
        m_password.clear();
        m_phase = Phase::Feat;
        Send("FEAT", "");
        return;
    case Phase::Feat:
        if (code == 211)
            m_features = ParseFeatures(reply.text);
        if (m_features.utf8) {
            m_phase = Phase::Opts;
            Send("OPTS", "UTF8 ON");
            return;
        }
        m_phase = Phase::Help;
        Send("HELP", "");
        return;
    case Phase::Opts:
        // Refused or not, the names are bytes as they come.
        m_phase = Phase::Help;
        Send("HELP", "");
        return;
    case Phase::Help:
        if (code == 500) {
            m_shared->kind = kServerNoHelp;
            Complete(kFtpOk);
            return;
        }
        // A server that has no HELP (502 and the like) is a server all the same.
        if (int kind = code == 214 ? KindFromHelp(reply.text) : 0) {
            m_shared->kind = kind;
            Complete(kFtpOk);
            return;
        }
        // A default that SYST may refine: without a 215 reply the server counts as Unix.
        m_shared->kind = kServerUnix;
        m_phase = Phase::Syst;
        Send("SYST", "");
        return;
    case Phase::Syst:
        if (code == 215)
            m_shared->kind = KindFromSyst(reply.text, m_shared->kind);
        Complete(kFtpOk);
        return;
    default:
        return;
    }
}

// Ends whatever was running with `result`. DropControl clears m_control, so a second signal about
// the same close is ignored by the handlers' comparison.
void VFTPThread::OnControlClosed(int result)
{
    TRACE("Control connection closed");
    bool transfer = m_kind != Kind::None;
    DropControl();
    if (transfer)
        FailTransfer(result);
    Complete(result);
}

void VFTPThread::ProtocolError(const std::string& why)
{
    TRACE("Protocol error: " + why);
    if (m_shared->log)
        m_shared->log("Protocol error: " + why + "; closing the connection\r\n");
    bool transfer = m_kind != Kind::None;
    DropControl();
    if (transfer)
        FailTransfer(kFtpProtocolError);
    Complete(kFtpProtocolError);
}

// Starts the idle clock only when logged in, with no request running and no reply due; a setting
// of 0 turns the keep-alive off.
void VFTPThread::ArmKeepAlive()
{
    if (m_shared->keepAliveSeconds > 0 && m_shared->loggedIn && m_control && !m_request && m_outstanding == 0)
        m_keepAliveTimer.start(m_shared->keepAliveSeconds * 1000);
}

void VFTPThread::OnKeepAlive()
{
    // Tested again because things may have changed since the timer was started; a NOOP in the
    // middle of a request would add a reply its handlers do not expect.
    if (m_request || m_outstanding != 0 || !m_shared->loggedIn || !m_control)
        return;
    // Counted only if it really went out; otherwise the next command's reply would be swallowed as
    // the answer to it.
    if (Send("NOOP", ""))
        ++m_keepAliveOwed;
}

// Does not complete the request: callers do that themselves. It can be called without a connection
// and then just resets the counters and timers.
void VFTPThread::DropControl()
{
    m_shared->loggedIn = false;
    m_type = 0;
    m_keepAliveTimer.stop();
    m_keepAliveOwed = 0;
    m_connectTimer.stop();
    m_replyTimer.stop();
    m_outstanding = 0;
    if (m_control) {
        QSslSocket* control = m_control;
        // Cleared before abort(), so whatever runs as a result already sees no current socket;
        // disconnect(this) also keeps abort() from calling the handlers here.
        m_control = nullptr;
        control->disconnect(this);
        control->abort();
        // Deferred, because this is often reached from a signal of that very socket, which must
        // outlive its own handler.
        control->deleteLater();
    }
}

// Ends the current request, or does nothing without one, which lets the failure paths call it
// without checking. Data connection, file and timers are released before the caller is woken.
void VFTPThread::Complete(int result)
{
    if (!m_request)
        return;
    // Taken out of m_request first: ArmKeepAlive below starts the idle clock only when no request
    // is set.
    std::shared_ptr<FTPRequest> request = std::move(m_request);
    m_request.reset();
    m_phase = Phase::Idle;
    if (m_kind != Kind::None) {
        CloseData(false);
        ReleaseFile(false);
        StopTimers();
        m_kind = Kind::None;
    }
    m_aborting = false;
    m_abortTimer.stop();
    ArmKeepAlive();
    // If the request was already marked completed elsewhere, its result is left alone and nobody
    // is woken again; the engine has been reset all the same.
    if (request->completed.exchange(true))
        return;
    request->result = result;
    request->done.Set();
}

}  // namespace moraine
