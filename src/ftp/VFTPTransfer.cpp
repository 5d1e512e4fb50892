// The engine's data transfers: listings, downloads with resume, uploads, aborts and progress.
#include "ftp/VFTPThread.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "platform/Messages.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QSslSocket>
#include <QTcpSocket>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace moraine {

namespace {

// Carries a listing, a download or an upload from its TYPE command to the completed request, as a
// state machine driven by socket events. StartTransfer resets the transfer's state, then replies
// move m_phase on in OnTransferReply until SendTransferCommand asks for the data. Passive mode
// connects before that command; active mode listens, announces its port and lets OnAccepted pick
// up the server's connection. Success needs both a 226 or 250 reply and the end of the data
// connection, in either order, and TryFinishTransfer waits for the pair. Failures leave through
// FailTransfer, which ends at once, or AbortWith, which sends ABOR while replies are still owed.
constexpr const char* kTraceSource = "VFTPTransfer";
constexpr qint64 kReadBufferCap = 1024 * 1024;  // a slow disk holds the server back
constexpr std::size_t kUploadChunk = 1024 * 1024;  // what one send of an upload may take
constexpr int64_t kUploadTurn = 8 * 1024 * 1024;   // sent before the event loop gets a turn
constexpr std::size_t kMaxListing = 256u * 1024 * 1024;
constexpr int64_t kStallFloor = 1024;       // bytes that must move within the data limit
constexpr int64_t kRateWindowMs = 5000;     // the rate is measured over this much time
constexpr int64_t kRateMinimumMs = 250;     // below this the rate is not known yet

// Taken from the steady clock, so a change of the system's date cannot bend a rate; the value only
// means something as a difference.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Turns an IPv4 address wrapped in IPv6 form, as a dual-stack socket reports it, back into plain
// IPv4. Without this the same peer could compare unequal in OnAccepted, and the IPv4 fallbacks to
// PASV and PORT would not be chosen.
QHostAddress Plain(const QHostAddress& address)
{
    bool ok = false;
    quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

// Time left as h:mm:ss: 7322000 bytes at 2000 bytes per second are 3661 seconds, "1:01:01". The
// text is empty while the rate is not known, and also for an unknown total, because -1 minus the
// bytes moved is negative.
std::string Remaining(int64_t left, int64_t rate)
{
    if (rate <= 0 || left < 0)
        return {};
    int64_t seconds = left / rate;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

// The partial file of a download in progress, beside its target.
std::string PartialName(const std::string& target)
{
    return target + ".part";
}

// Local errors share the result code range above kFtpLocalErrorBase with the system's error number
// added. An error without a number becomes EIO, so the result is never the bare base.
int LocalResult(const platform::SystemError& error)
{
    return kFtpLocalErrorBase + (error.code ? error.code : EIO);
}

}  // namespace

// Needs m_request set. Everything a previous transfer left in the members is cleared here, so a
// new per-transfer member has to be reset here too.
void VFTPThread::StartTransfer(Kind kind)
{
    FTPRequest& r = *m_request;
    m_kind = kind;
    m_dataReady = m_dataEnded = m_dataReset = m_started = m_finalOk = m_commandSent = false;
    m_aborting = false;
    m_eof = false;
    m_target = Target::None;
    m_bytes = m_resumeFrom = m_localSize = 0;
    // The caller's size is only a first guess for the progress display: a usable SIZE reply
    // replaces it for a download and the opened file's size for an upload. It is not used to check
    // completeness.
    m_total = r.size;
    m_listText.clear();
    m_mlsd = false;
    m_readTotal = 0;
    m_expected = -1;
    m_remoteTime = -1;
    if (kind == Kind::Upload) {
        TRACE("Upload()");
        // A folder or a file we cannot read is refused before the server hears of it.
        platform::SystemError error;
        m_file = platform::TransferFile::OpenForReading(r.local, error);
        if (error) {
            if (m_shared->log)
                m_shared->log(r.local + ": " + error.text + "\r\n");
            // m_kind goes back to None before the request completes, so the engine no longer
            // counts as transferring; an abort arriving later then does nothing.
            m_kind = Kind::None;
            Complete(LocalResult(error));
            return;
        }
        m_localSize = m_file.Size();
        m_total = m_localSize;
    } else if (kind == Kind::Download) {
        TRACE("Download()");
    } else {
        TRACE("StartList()");
        std::lock_guard lock(m_shared->listingsMutex);
        // The id is taken before the server is asked, so a listing that fails uses up its number
        // and ids can have gaps. The lock covers the counter as well as the map.
        r.id = m_shared->nextListId++;
    }
    // The type is said once for as long as it stays: a folder's files go one after the other.
    if (m_type == (kind == Kind::List ? 'A' : 'I'))
        return AfterType();
    m_phase = Phase::Type;
    if (!Send("TYPE", kind == Kind::List ? "A" : "I"))
        FailTransfer(kFtpServerClosed);
}

// A download first asks for the size, since the resume offer, the overrun check and the final
// length check all depend on it. SIZE comes after TYPE because a server's answer may differ
// between text and binary.
void VFTPThread::AfterType()
{
    if (m_kind == Kind::Download) {
        m_phase = Phase::Size;
        Send("SIZE", m_request->remote);
        return;
    }
    OpenDataConnection();
}

void VFTPThread::OnTransferReply(const FTPReply& reply)
{
    int code = reply.code;
    FTPRequest& r = *m_request;
    switch (m_phase) {
    case Phase::Type:
        if (code != 200)
            return FailTransfer(ResultOf(code));
        // Remembered only after the server accepted it; a refused TYPE leaves the old value, and
        // the next transfer asks again.
        m_type = m_kind == Kind::List ? 'A' : 'I';
        return AfterType();
    case Phase::Size:
        // A refused or unreadable SIZE is no failure: m_expected stays -1, which rules out
        // resuming and turns off the length checks. For "213 5000" the digits start at offset 4,
        // after the code and its separator.
        if (code == 213) {
            std::string digits = reply.text.size() > 4 ? reply.text.substr(4) : std::string();
            char* end = nullptr;
            long long size = std::strtoll(digits.c_str(), &end, 10);
            if (end != digits.c_str() && size >= 0)
                m_expected = size;
        }
        if (m_expected >= 0)
            m_total = m_expected;
        if (m_shared->keepTimes && m_features.mdtm) {
            m_phase = Phase::Mdtm;
            Send("MDTM", r.remote);
            return;
        }
        if (PrepareDownload())
            OpenDataConnection();
        return;
    // Whatever the reply, the download goes on; without a readable time m_remoteTime stays -1 and
    // the local file keeps the time it was written.
    case Phase::Mdtm:
        if (auto time = ModificationTime(reply.text))
            m_remoteTime = *time;
        if (PrepareDownload())
            OpenDataConnection();
        return;
    case Phase::Epsv:
        if (code == 229) {
            if (auto port = ExtendedPassivePort(reply.text))
                return ConnectPassive(*port);
            return ProtocolError("a 229 reply without a port");
        }
        // PASV can only express an IPv4 address, so it is tried after a refused EPSV only when the
        // control connection runs over IPv4. On real IPv6 there is nothing left to try.
        if (m_control->peerAddress().protocol() == QAbstractSocket::IPv4Protocol ||
            Plain(m_control->peerAddress()).protocol() == QAbstractSocket::IPv4Protocol) {
            m_phase = Phase::Pasv;
            Send("PASV", "");
            return;
        }
        return FailTransfer(ResultOf(code));
    case Phase::Pasv:
        if (code != 227)
            return FailTransfer(ResultOf(code));
        if (auto port = PassivePort(reply.text))
            return ConnectPassive(*port);
        return ProtocolError("a 227 reply without an address");
    case Phase::Eprt:
        if (code == 200)
            return SendTransferCommand();
        // PORT has the same IPv4 limit as PASV. The listener opened for EPRT is still waiting and
        // its port is announced again.
        if (Plain(m_control->localAddress()).protocol() == QAbstractSocket::IPv4Protocol && m_listener) {
            m_phase = Phase::Port;
            Send("PORT", PortArgument(Plain(m_control->localAddress()).toIPv4Address(), m_listener->serverPort()));
            return;
        }
        return FailTransfer(ResultOf(code));
    case Phase::Port:
        if (code != 200)
            return FailTransfer(ResultOf(code));
        return SendTransferCommand();
    // Anything but 350 means the server will not restart at the offset. Going on would append the
    // file's beginning to the part already on disk, so the download fails instead.
    case Phase::Rest:
        if (code != 350)
            return FailTransfer(ResultOf(code));
        return SendTransferCommand();
    case Phase::Transfer:
        // The reply may overtake the last data still in flight, so it is only noted here; the
        // transfer ends once the data connection has ended too.
        if (code == 226 || code == 250) {
            m_finalOk = true;
            return TryFinishTransfer();
        }
        return FailTransfer(ResultOf(code));
    default:
        return;
    }
}

// Decides where the download writes and opens that file, before any data connection exists. False
// means the request has already been completed or is gone, or an abort is under way, so the caller
// must simply return.
bool VFTPThread::PrepareDownload()
{
    FTPRequest& r = *m_request;
    m_targetPath = r.local;
    m_partPath = PartialName(r.local);
    int64_t localSize = 0, partSize = 0;
    const platform::LocalKind kind = platform::LocalFileKind(r.local, &localSize);
    const platform::LocalKind partKind = platform::LocalFileKind(m_partPath, &partSize);
    platform::SystemError error;
    if (kind == platform::LocalKind::Folder) {
        FailTransfer(kFtpLocalErrorBase + EISDIR);
        return false;
    }
    // Resuming only makes sense for a shorter local file, and only where the server restarts. A
    // partial file of an earlier attempt comes first; a shorter file of the real name is offered too.
    auto resumable = [this](platform::LocalKind k, int64_t size) {
        // With 1000 bytes announced, a local file of 400 qualifies, while one of 1000 or more does
        // not. An unknown size is -1 and never exceeds a positive one, so nothing is offered then.
        return k == platform::LocalKind::File && size > 0 && m_expected > size && m_features.restStream;
    };
    const Target offer = resumable(partKind, partSize) ? Target::ResumePart
                         : resumable(kind, localSize)  ? Target::ResumeInPlace
                                                       : Target::None;
    if (offer != Target::None) {
        const int answer = ReportMessage("The file already exists. Resume?", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (!m_request)
            return false;  // the connection went away while the user was asked
        if (answer == IDCANCEL) {
            FailTransfer(kFtpDeclined);
            return false;
        }
        if (answer == IDYES) {
            m_target = offer;
            m_file = platform::TransferFile::OpenForAppend(offer == Target::ResumePart ? m_partPath : r.local, error);
            // Counting starts at the offset: with 400 of 1000 bytes present, m_bytes begins at 400
            // and the 600 that follow bring it to m_expected. Starting at 0 would make each
            // resumed download look short.
            m_resumeFrom = m_bytes = offer == Target::ResumePart ? partSize : localSize;
        }
    }
    if (m_target == Target::None) {
        // A new partial file; the target stays as it is until that is complete. A partial file of
        // an earlier attempt goes first (a link of that name as a link, never what it points to).
        if (partKind == platform::LocalKind::File || partKind == platform::LocalKind::Other)
            platform::RemoveFile(m_partPath);
        // Reached when nothing could be resumed and also when the user answered No, so in the
        // latter case the old partial file is replaced by an empty one.
        m_target = Target::Part;
        m_file = platform::TransferFile::CreateNew(m_partPath, error);
    }
    if (error) {
        // Cleared before LocalError so that ReleaseFile does not act on a file that was never
        // opened.
        m_target = Target::None;
        LocalError(error);
        return false;
    }
    // Must follow the choice of m_bytes, which becomes the base of the first rate sample.
    StartProgress();
    return true;
}

void VFTPThread::OpenDataConnection()
{
    if (m_shared->passive) {
        m_phase = Phase::Epsv;
        Send("EPSV", "");
        return;
    }
    // The listener must exist before EPRT, because the command carries the port the system picked
    // for it. On failure ListenActive has already ended the request.
    if (!ListenActive())
        return;
    QHostAddress local = Plain(m_control->localAddress());
    m_phase = Phase::Eprt;
    Send("EPRT", EprtArgument(local.protocol() == QAbstractSocket::IPv6Protocol, local.toString().toStdString(),
                              m_listener->serverPort()));
}

// Returns at once; the transfer continues in the connected handler, or in the error handler of
// UseDataSocket if the connection fails.
void VFTPThread::ConnectPassive(uint16_t port)
{
    // Whatever address the server names, the data goes to the host we are talking to.
    QTcpSocket* socket = m_protected ? new QSslSocket(this) : new QTcpSocket(this);
    UseDataSocket(socket);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket != m_data)
            return;
        // The command follows without waiting for the handshake to finish. A server may begin its
        // side of TLS only after it has received the command, and waiting here could leave both
        // ends waiting.
        if (m_protected)
            StartDataTls(static_cast<QSslSocket*>(socket));
        m_dataReady = true;
        SendTransferCommand();
    });
    // Armed before connecting, so the data limit also covers a connection attempt that gets no
    // answer.
    ArmDataLimit();
    socket->connectToHost(m_control->peerAddress(), port);
}

namespace {

// A listener whose connections can turn to TLS.
class TlsReadyListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // An encrypted socket type is created even when data is not protected; it behaves as plain
        // TCP until a handshake starts. OnAccepted relies on this for its cast to QSslSocket.
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        addPendingConnection(socket);
    }
};

}  // namespace

bool VFTPThread::ListenActive()
{
    m_listener = new TlsReadyListener(this);
    m_listener->setMaxPendingConnections(1);
    // Bound to the local address of the control connection, which is the one EPRT or PORT
    // announces. Port 0 lets the system choose a free port.
    if (!m_listener->listen(Plain(m_control->localAddress()), 0)) {
        int result = 10048;
        TRACE("Data listener failed: " + m_listener->errorString().toStdString());
        FailTransfer(result);
        return false;
    }
    connect(m_listener, &QTcpServer::newConnection, this, &VFTPThread::OnAccepted);
    return true;
}

void VFTPThread::OnAccepted()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        if (!m_control || Plain(socket->peerAddress()) != Plain(m_control->peerAddress()) || m_data) {
            // Only the server we talk to may bring us data.
            if (m_shared->log)
                m_shared->log("Refused a data connection from " + socket->peerAddress().toString().toStdString() + "\r\n");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A pending connection is a child of its listener and would be destroyed with it, so it
        // changes parent before the listener goes. One transfer needs one connection, hence the
        // listener closes right after.
        socket->setParent(this);
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
        UseDataSocket(socket);
        if (m_protected)
            StartDataTls(static_cast<QSslSocket*>(socket));
        m_dataReady = true;
        // The server's 1yz reply may have come before its connection was accepted. PumpUpload had
        // no socket then, so it is called again here and returns by itself if that reply is still
        // missing.
        if (m_kind == Kind::Upload)
            PumpUpload();
        // Data may have come with the connection already.
        OnDataReadable();
        // The signals were connected only just now, so a short file's connection that had already
        // closed would give no further notice. Its end is handled here, after its data has been
        // read.
        if (m_data && m_data->state() != QAbstractSocket::ConnectedState)
            OnDataEnded(false);
        return;
    }
}

// Each handler first compares its socket with m_data, so late signals of a connection already
// given up cannot touch the current transfer.
void VFTPThread::UseDataSocket(QTcpSocket* socket)
{
    m_data = socket;
    m_ticketSeen = m_closePending = false;
    socket->setReadBufferSize(kReadBufferCap);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == m_data)
            OnDataReadable();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == m_data)
            OnDataEnded(false);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (socket != m_data)
            return;
        // On a plain connection this is the normal end of data and the disconnected signal
        // follows, which handles it; treating it as an error would fail good downloads.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            // A TLS connection closed by the peer's close_notify ends here (no disconnected follows).
            if (m_protected)
                OnDataEnded(false);
            return;
        }
        // Before the connection is ready no data can have moved, and a failed handshake never lets
        // any through, so the request fails now. Later errors go to OnDataEnded as a reset, where
        // the server's final reply is still awaited.
        if (!m_dataReady || error == QAbstractSocket::SslHandshakeFailedError) {
            if (m_shared->log && error == QAbstractSocket::SslHandshakeFailedError)
                m_shared->log("TLS handshake of the data connection failed: " + socket->errorString().toStdString()
                              + "\r\n");
            return FailTransfer(SocketResult(error));
        }
        OnDataEnded(true);
    });
    if (m_protected) {
        connect(static_cast<QSslSocket*>(socket), &QSslSocket::encryptedBytesWritten, this, [this, socket] {
            if (socket == m_data && m_kind == Kind::Upload)
                PumpUpload();
        });
    }
}

// Runs twice for a resumed download: the first call sends REST and stops, and the 350 reply calls
// it again with m_phase at Rest, which lets RETR through. REST must come directly before RETR to
// apply to it.
void VFTPThread::SendTransferCommand()
{
    if (m_commandSent)
        return;
    FTPRequest& r = *m_request;
    if ((m_target == Target::ResumePart || m_target == Target::ResumeInPlace) && m_resumeFrom > 0 && m_phase != Phase::Rest) {
        m_phase = Phase::Rest;
        Send("REST", std::to_string(m_resumeFrom));
        return;
    }
    m_phase = Phase::Transfer;
    m_commandSent = true;
    if (m_kind == Kind::List) {
        m_mlsd = m_features.mlst && !m_request->plainList;
        Send(m_mlsd ? "MLSD" : "LIST", "");
    } else if (m_kind == Kind::Download) {
        Send("RETR", r.remote);
    } else {
        Send("STOR", r.remote);
    }
}

void VFTPThread::OnDataReadable()
{
    // m_data is tested on each round because writing or aborting inside the loop can close the
    // connection and clear it.
    while (m_data && m_data->bytesAvailable() > 0 && !m_aborting) {
        qint64 n = m_data->read(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
        if (n <= 0)
            return;
        if (m_kind == Kind::List) {
            if (m_listText.size() + static_cast<std::size_t>(n) > kMaxListing)
                return AbortWith(kFtpProtocolError, true);
            m_listText.append(m_buffer.data(), static_cast<std::size_t>(n));
        } else if (m_kind == Kind::Download) {
            // Never more than the server announced: a server that goes on past it could fill the disk.
            const bool over = m_expected >= 0 && m_bytes + n > m_expected;
            // With 100 bytes announced, 90 written and 20 arriving, 10 are still taken and
            // counted; the rest is dropped.
            const int64_t take = over ? std::max<int64_t>(0, m_expected - m_bytes) : n;
            platform::SystemError error;
            if (take > 0 && !m_file.Write(m_buffer.data(), static_cast<std::size_t>(take), error))
                return LocalError(error);
            if (over) {
                DataMoved(take);
                TRACE("More data than announced");
                if (m_shared->log)
                    m_shared->log("The server sent more than the " + std::to_string(m_expected)
                                  + " bytes it announced; the transfer was stopped\r\n");
                return AbortWith(kFtpOverrun, true);
            }
        } else {
            continue;  // an upload's server has nothing to say on the data connection
        }
        DataMoved(n);
    }
}

void VFTPThread::OnDataEnded(bool reset)
{
    if (!m_data)
        return;
    // Bytes received before the close may still be queued in the socket, and CloseData would
    // discard them. Reading them can itself abort the transfer, which is why m_data is checked
    // again.
    OnDataReadable();
    if (!m_data)
        return;
    m_dataEnded = true;
    m_dataReset = reset;
    CloseData(false);
    m_dataTimer.stop();
    // From here only the final reply is missing, so the reply limit takes over from the data limit
    // stopped above.
    if (!m_finalOk && m_outstanding > 0)
        m_replyTimer.start(m_shared->replySeconds * 1000);
    TryFinishTransfer();
}

// The upload pump: the file goes to the data connection as fast as the socket takes it, without
// the socket's own queue in between; after a few MiB the event loop gets a turn (aborts, timers,
// the control connection), and a full socket waits for its write notification.
void VFTPThread::PumpUpload()
{
    // Called from several events, in whatever order they come; it sends nothing until the
    // connection is ready and the server has announced with a 1yz reply that it accepts the file.
    if (m_kind != Kind::Upload || !m_data || !m_dataReady || !m_started || m_aborting)
        return;
    if (m_protected)
        return PumpUploadTls();
    if (m_eof)
        return;
    const intptr_t socket = m_data->socketDescriptor();
    for (int64_t turn = 0; turn < kUploadTurn;) {
        platform::TransferFile::Sent sent = m_file.SendTo(socket, kUploadChunk);
        if (sent.wouldBlock)
            return WaitWritable(true);
        if (sent.bytes > 0) {
            m_readTotal += sent.bytes;
            turn += sent.bytes;
            DataMoved(sent.bytes);
            // Compared after each send, so a file that keeps growing is stopped soon after it
            // passes its opening size rather than followed forever.
            if (m_readTotal > m_localSize)
                return UploadChangedSize();
            continue;
        }
        if (sent.error) {
            if (!sent.socketFailed)
                return LocalError(sent.error);  // the server must not take what it has as the whole file
            // The server's reply ends the request.
            TRACE("Data send error: " + sent.error.text);
            return OnDataEnded(true);
        }
        // No bytes, no error and no full socket mean the end of the file. Fewer bytes than at the
        // start mean it shrank, and closing normally would pass the stump off as complete.
        if (m_readTotal != m_localSize)
            return UploadChangedSize();
        m_eof = true;
        WaitWritable(false);
        m_file.Close();
        m_data->disconnectFromHost();  // after what the system still holds has gone out
        return;
    }
    WaitWritable(true);  // writable still: the notification comes at the loop's next turn
}

void VFTPThread::UploadChangedSize()
{
    if (m_shared->log)
        m_shared->log("The local file changed size while it was sent\r\n");
    // Ends with a reset and ABOR, since in stream mode an orderly close tells the server that the
    // file is complete.
    AbortWith(kFtpShortTransfer, true);
}

void VFTPThread::WaitWritable(bool on)
{
    if (!m_data)
        return;
    // The notifier is made the first time the socket is full and kept for the rest of the upload.
    // It reports as long as there is room, so each notification switches it off and PumpUpload
    // switches it on again only when it has more to send.
    if (!m_sendNotifier && on) {
        m_sendNotifier = new QSocketNotifier(m_data->socketDescriptor(), QSocketNotifier::Write, this);
        connect(m_sendNotifier, &QSocketNotifier::activated, this, [this] {
            m_sendNotifier->setEnabled(false);
            PumpUpload();
        });
    }
    if (m_sendNotifier)
        m_sendNotifier->setEnabled(on);
}

// Called after each of the two closing events; the first call finds the other one missing and
// returns.
void VFTPThread::TryFinishTransfer()
{
    if (!m_finalOk || !m_dataEnded || !m_request)
        return;
    FTPRequest& r = *m_request;
    if (m_dataReset)
        return FailTransfer(kFtpShortTransfer);
    if (m_kind == Kind::List) {
        auto data = std::make_shared<VFTPFileListData>(r.id, std::move(m_listText), m_mlsd);
        {
            // Stored before the request completes, so the caller can find the listing under its id
            // as soon as it wakes.
            std::lock_guard lock(m_shared->listingsMutex);
            m_shared->listings[r.id] = std::move(data);
        }
        m_kind = Kind::None;
        StopTimers();
        return Complete(kFtpOk);
    }
    int64_t expected = m_kind == Kind::Upload ? m_localSize : m_expected;
    // An upload is measured against the size at opening, a download against the SIZE reply. With
    // neither known, expected is -1 and any number of bytes is accepted.
    if (expected >= 0 && m_bytes != expected) {
        TRACE("Short transfer");
        if (m_shared->log)
            m_shared->log("Short transfer: " + std::to_string(m_bytes) + " of " + std::to_string(expected) + " bytes\r\n");
        return FailTransfer(kFtpShortTransfer);
    }
    platform::SystemError error;
    // Closing can report a write error that was held back until now, so it has to succeed before
    // the partial file replaces the target. Swapping the steps could destroy a good old file for a
    // damaged new one.
    if (!m_file.Close(&error))
        return LocalError(error);
    if (m_target == Target::Part || m_target == Target::ResumePart) {
        error = platform::ReplaceFile(m_partPath, m_targetPath);
        if (error) {
            if (m_shared->log)
                m_shared->log(m_targetPath + ": " + error.text + "\r\n");
            return FailTransfer(LocalResult(error));
        }
    }
    m_target = Target::None;
    StopTimers();
    OnProgressTick();
    const Kind kind = m_kind;
    m_kind = Kind::None;
    // Done after the rename, because the path given is the final name.
    if (kind == Kind::Download)
        KeepRemoteTime(r.local);
    if (kind == Kind::Upload && SetRemoteTime())
        return;  // MFMT's reply completes the request
    Complete(kFtpOk);
}

// Only the modification time is set; UTIME_OMIT keeps the access time. A failure is logged and
// does not spoil a download that is already complete.
void VFTPThread::KeepRemoteTime(const std::string& path)
{
    if (m_remoteTime < 0)
        return;
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(m_remoteTime), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 && m_shared->log)
        m_shared->log(path + ": the remote time could not be set\r\n");
}

// True means MFMT is on its way and its reply will complete the request. Each false, including a
// failed send, lets TryFinishTransfer report success, since the file itself has arrived.
bool VFTPThread::SetRemoteTime()
{
    if (!m_shared->keepTimes || !m_features.mfmt || !m_request)
        return false;
    struct stat status {};
    if (::stat(m_request->local.c_str(), &status) != 0)
        return false;
    m_phase = Phase::Mfmt;
    return Send("MFMT", MfmtTime(status.st_mtim.tv_sec) + " " + m_request->remote);
}

// Ends the request without ABOR, for cases where no further answer to the transfer has to be
// collected. ReleaseFile has to run while m_target and m_bytes still describe this transfer.
void VFTPThread::FailTransfer(int result)
{
    CloseData(true);
    ReleaseFile(false);
    StopTimers();
    m_kind = Kind::None;
    Complete(result);
}

void VFTPThread::AbortTransfer()
{
    if (m_kind != Kind::None && !m_aborting)
        AbortWith(kFtpUserAbort, true);
}

// Stops a transfer while the control connection stays usable. m_kind remains set and m_aborting
// blocks a second abort until the owed replies have come or the abort limit passes; completing
// earlier could let those replies be taken for answers to the next request.
void VFTPThread::AbortWith(int result, bool resetData)
{
    if (m_kind == Kind::None || m_aborting)
        return;
    TRACE("Abort");
    CloseData(resetData);
    ReleaseFile(false);
    StopTimers();
    if (m_outstanding == 0) {
        // The server has answered everything already.
        m_kind = Kind::None;
        return Complete(result);
    }
    m_aborting = true;
    m_abortResult = result;
    // Without a working control connection no answers can come, so it is dropped and the request
    // completes at once.
    if (!Send("ABOR", "")) {
        DropControl();
        return FinishAbort();
    }
    // Both the transfer's closing reply and ABOR's own may come, in any order; FinishAbort runs
    // once every command sent has had its answer.
    m_abortTimer.start(m_shared->abortMilliseconds);
}

void VFTPThread::FinishAbort()
{
    m_abortTimer.stop();
    m_aborting = false;
    m_kind = Kind::None;
    Complete(m_abortResult);
}

// Handles each stage of a data connection, from a listener still waiting to a running upload, and
// does nothing where none exists.
void VFTPThread::CloseData(bool reset)
{
    if (m_sendNotifier) {
        m_sendNotifier->setEnabled(false);
        delete m_sendNotifier;  // before its socket goes
        m_sendNotifier = nullptr;
    }
    if (m_data) {
        QTcpSocket* data = m_data;
        // Cleared before abort(), and the signals are cut, so that closing the socket cannot lead
        // back into OnDataEnded. Deletion is deferred because this may be running inside one of
        // the socket's own signals.
        m_data = nullptr;
        data->disconnect(this);
        // Has to precede abort(), after which the descriptor is no longer available.
        if (reset && data->socketDescriptor() >= 0)
            platform::ResetOnClose(data->socketDescriptor());
        data->abort();
        data->deleteLater();
    }
    if (m_listener) {
        m_listener->disconnect(this);
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
}

// Files being resumed are always kept, even if nothing new arrived, since they hold the bytes of
// an earlier attempt.
void VFTPThread::ReleaseFile(bool complete)
{
    m_file.Close();
    switch (m_target) {
    case Target::Part:
        // A refused or empty-handed download leaves no empty file; a partial one stays, under its
        // partial name, for resume.
        if (!complete && m_bytes == 0)
            platform::RemoveFile(m_partPath);
        break;
    case Target::ResumePart:
    case Target::ResumeInPlace:
    case Target::None:
        break;
    }
    m_target = Target::None;
}

void VFTPThread::LocalError(const platform::SystemError& error)
{
    std::string text = error.text.substr(0, 200);
    TRACE("Local file error: " + text);
    if (m_shared->log)
        m_shared->log(text + "\r\n");
    // Without a transfer there is nothing to abort, and AbortWith would return without completing
    // the request.
    if (m_kind == Kind::None)
        return Complete(LocalResult(error));
    AbortWith(LocalResult(error), true);
}

void VFTPThread::DataMoved(int64_t bytes)
{
    m_bytes += bytes;
    m_quiet = false;
    // A trickle below the floor does not keep the transfer alive: it ends at the data limit.
    m_sinceArm += bytes;
    // Small amounts add up: 1000 bytes leave the limit running, 24 more reach 1024 and restart it,
    // which also sets the sum back to 0.
    if (m_sinceArm >= kStallFloor)
        ArmDataLimit();
}

void VFTPThread::ArmDataLimit()
{
    m_sinceArm = 0;
    m_dataTimer.start(m_shared->dataSeconds * 1000);
}

void VFTPThread::StartProgress()
{
    m_startMs = NowMs();
    m_quiet = true;
    m_samples.clear();
    // This first sample holds the bytes already present when resuming, so they are not counted as
    // speed.
    m_samples.push_back({m_startMs, m_bytes});
    m_progressTimer.start();
    m_stallTimer.start(5000);
}

void VFTPThread::StopTimers()
{
    m_progressTimer.stop();
    m_stallTimer.stop();
    m_dataTimer.stop();
}

// Bytes per second over the last few seconds, from the bytes counted as they moved.
int64_t VFTPThread::Rate(int64_t now)
{
    m_samples.push_back({now, m_bytes});
    // Drops the front while the next sample is itself old enough. With samples each second from 0
    // to 6000 ms, the one at 0 goes and the one at 1000 stays, giving a span of exactly 5000. Two
    // samples are always kept, so a long pause still has a start to measure from.
    while (m_samples.size() > 2 && now - m_samples[1].ms >= kRateWindowMs)
        m_samples.pop_front();
    const RateSample& first = m_samples.front();
    const int64_t span = now - first.ms;
    if (span < kRateMinimumMs)
        return 0;
    return std::max<int64_t>(0, (m_bytes - first.bytes) * 1000 / span);
}

void VFTPThread::OnProgressTick()
{
    // Sampled before the quiet check, so ticks without data count as well and the rate sinks
    // during a pause.
    const int64_t rate = Rate(NowMs());
    if (m_quiet || !m_shared->progress)
        return;
    m_shared->progress(m_shared->userValue, m_bytes, m_total, rate, Remaining(m_total - m_bytes, rate));
    // Each report pushes the stall notice back to five seconds from now.
    m_stallTimer.start(5000);
    m_quiet = true;
}

void VFTPThread::OnStallTick()
{
    // Reports the unchanged byte count with a rate of -1 and no remaining time, which sets a stall
    // apart from a rate of 0 that is merely not known yet.
    if (m_quiet && m_shared->progress)
        m_shared->progress(m_shared->userValue, m_bytes, m_total, -1, "");
    m_stallTimer.start(5000);
}

void VFTPThread::Shutdown(std::shared_ptr<FTPRequest> request)
{
    TRACE("Disconnect()");
    if (m_kind != Kind::None) {
        CloseData(true);
        ReleaseFile(false);
        StopTimers();
        m_kind = Kind::None;
    }
    // Completes the request that was still running, so its caller does not wait forever; the
    // disconnect request takes its place further down.
    Complete(kFtpAborted);
    if (m_control && m_control->state() == QAbstractSocket::ConnectedState && m_shared->loggedIn) {
        // The signals are cut so that the reply is read right here and not by the engine's usual
        // handlers. Blocking is acceptable at this point because the event loop is about to end.
        m_control->disconnect(this);
        std::string line = CommandLine("QUIT", "");
        if (m_shared->log)
            m_shared->log(line);
        m_control->write(line.data(), static_cast<qint64>(line.size()));
        // A short farewell: the server's 221, or a second at most.
        if (m_control->waitForReadyRead(1000) && m_shared->log)
            m_shared->log(m_control->readAll().toStdString());
    }
    DropControl();
    m_request = std::move(request);
    Complete(kFtpOk);
    // Comes last, once the request has its result, because the event loop ends with it and no
    // later event would be handled.
    QThread::currentThread()->quit();
}

}  // namespace moraine
