// The engine's TLS: AUTH TLS, PBSZ and PROT on the control connection, the certificate check and
// the user's trust, the data connections' handshakes (resuming the control connection's session)
// and the upload pump of an encrypted data connection.
#include "ftp/VFTPThread.h"

#include "core/Trace.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

namespace moraine {

namespace {

constexpr int kTicketWaitMs = 500;  // how long an upload's close waits for a TLS 1.3 ticket

constexpr const char* kTraceSource = "VFTPThread";
constexpr qint64 kTlsQueue = 1024 * 1024;  // an encrypted upload's data queued in the socket at most

std::string Names(const QSslCertificate& certificate, bool issuer)
{
    std::string text;
    for (QSslCertificate::SubjectInfo field : {QSslCertificate::CommonName, QSslCertificate::Organization,
                                               QSslCertificate::OrganizationalUnitName, QSslCertificate::CountryName}) {
        const QStringList values = issuer ? certificate.issuerInfo(field) : certificate.subjectInfo(field);
        for (const QString& value : values) {
            if (!text.empty())
                text += ", ";
            text += value.toStdString();
        }
    }
    return text.empty() ? std::string("(none)") : text;
}

std::string When(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")).toStdString();
}

}  // namespace

std::string CertificateFingerprint(const QSslCertificate& certificate)
{
    return certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper().toStdString();
}

void VFTPThread::SendUser()
{
    m_phase = Phase::User;
    Send("USER", m_user);
}

void VFTPThread::OnSecurityReply(const FTPReply& reply)
{
    const int code = reply.code;
    const bool positive = code >= 200 && code < 300;
    switch (m_phase) {
    case Phase::Auth:
        if (code == 234) {
            m_phase = Phase::Handshake;
            m_replyTimer.start(m_shared->replySeconds * 1000);  // the handshake's limit
            m_control->startClientEncryption();
            return;
        }
        if (m_encryption == kFtpRequireExplicit) {
            if (m_shared->log)
                m_shared->log("The server refused TLS, which this site requires; nothing more was sent\r\n");
            Complete(kFtpTlsRefused);
            DropControl();
            return;
        }
        if (m_shared->log)
            m_shared->log("The server does not offer TLS: this connection goes on in plain FTP\r\n");
        m_shared->plainFallback = true;
        SendUser();
        return;
    case Phase::Pbsz:
        if (!positive) {
            Complete(kFtpTlsRefused);
            DropControl();
            return;
        }
        m_phase = Phase::Prot;
        Send("PROT", "P");
        return;
    case Phase::Prot:
        if (!positive) {
            if (m_shared->log)
                m_shared->log("The server refused to protect the data connections; nothing more was sent\r\n");
            Complete(kFtpTlsRefused);
            DropControl();
            return;
        }
        m_protected = true;
        m_shared->encrypted = true;
        SendUser();
        return;
    default:
        // A reply during the handshake: the server is out of step.
        ProtocolError("a reply while the TLS handshake ran");
        return;
    }
}

void VFTPThread::OnControlEncrypted()
{
    if (m_certAccepted.isEmpty())
        m_certAccepted = m_control->peerCertificate().toDer();  // checked against the system's store
    if (m_shared->log)
        m_shared->log("TLS connection established (" + m_control->sessionCipher().name().toStdString() + ")\r\n");
    if (m_phase == Phase::Handshake) {
        m_replyTimer.stop();
        m_phase = Phase::Pbsz;
        Send("PBSZ", "0");
    }
}

void VFTPThread::OnSslErrors(QSslSocket* socket, const QList<QSslError>& errors)
{
    const QSslCertificate certificate = socket->peerCertificate();
    if (socket != m_control) {
        // A data connection: the certificate the control connection showed, and no other.
        if (socket == m_data && !certificate.isNull() && certificate.toDer() == m_certAccepted)
            socket->ignoreSslErrors();
        return;
    }
    if (certificate.isNull())
        return;  // nothing to show or trust: the handshake fails
    FTPRequest* request = m_request.get();
    CertificateFacts facts;
    facts.site = (request ? request->host : m_shared->host) + ":" + std::to_string(request ? request->port : 0);
    facts.subject = Names(certificate, false);
    facts.issuer = Names(certificate, true);
    facts.validFrom = When(certificate.effectiveDate());
    facts.validUntil = When(certificate.expiryDate());
    facts.fingerprint = CertificateFingerprint(certificate);
    for (const QSslError& error : errors) {
        if (!facts.problems.empty())
            facts.problems += "\n";
        facts.problems += error.errorString().toStdString();
    }
    const std::string stored = m_shared->trustedFingerprint ? m_shared->trustedFingerprint(facts.site) : std::string();
    if (!stored.empty() && stored == facts.fingerprint) {
        socket->ignoreSslErrors();
        m_certAccepted = certificate.toDer();
        return;
    }
    facts.storedFingerprint = stored;
    // The handshake waits for the answer: nothing is sent on this connection meanwhile.
    m_replyTimer.stop();
    m_connectTimer.stop();
    const int answer = m_shared->askCertificate ? m_shared->askCertificate(facts) : kCertRefuse;
    if (socket != m_control)
        return;
    if (answer == kCertRefuse) {
        TRACE("Certificate refused");
        if (m_shared->log)
            m_shared->log("The server's certificate was not trusted; the connection was closed\r\n");
        m_certRefused = true;
        return;
    }
    if (answer == kCertTrustAlways && m_shared->trustAlways)
        m_shared->trustAlways(facts.site, facts.fingerprint);
    socket->ignoreSslErrors();
    m_certAccepted = certificate.toDer();
    m_replyTimer.start(m_shared->replySeconds * 1000);
}

void VFTPThread::StartDataTls(QSslSocket* socket)
{
    QSslConfiguration tls = m_control->sslConfiguration();
    // Resuming the control connection's session shows the server that the data come from us.
    tls.setSessionTicket(m_control->sslConfiguration().sessionTicket());
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    socket->setSslConfiguration(tls);
    socket->setPeerVerifyName(m_control->peerVerifyName());
    connect(socket, &QSslSocket::sslErrors, this,
            [this, socket](const QList<QSslError>& errors) { OnSslErrors(socket, errors); });
    connect(socket, &QSslSocket::newSessionTicketReceived, this, [this, socket] {
        if (socket == m_data)
            m_ticketSeen = true;
    });
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->startClientEncryption();
}

// The end of an encrypted upload. A TLS 1.3 server sends its session ticket once the handshake is
// done; closing while that message is still being read makes the socket close without
// close_notify, which the server takes for an upload cut short ("426 Failure reading network
// stream"). So the close waits for the ticket (a server that sends none gets it after a moment),
// and goes from the event loop, outside the socket's own processing.
void VFTPThread::CloseUploadTls(QSslSocket* tls)
{
    if (m_closePending)
        return;
    m_closePending = true;
    auto close = [this, tls] {
        if (tls == m_data && tls->state() == QAbstractSocket::ConnectedState)
            tls->disconnectFromHost();
    };
    if (m_ticketSeen || tls->sessionProtocol() != QSsl::TlsV1_3) {
        QMetaObject::invokeMethod(this, close, Qt::QueuedConnection);
        return;
    }
    connect(tls, &QSslSocket::newSessionTicketReceived, this,
            [this, close] { QMetaObject::invokeMethod(this, close, Qt::QueuedConnection); });
    QTimer::singleShot(kTicketWaitMs, this, close);
}

// The upload pump of an encrypted data connection: the file is read in chunks into the socket's
// queue (TLS needs the bytes in the process), at most kTlsQueue ahead of what has gone out; the
// socket's bytesWritten brings the next chunk.
void VFTPThread::PumpUploadTls()
{
    auto* tls = static_cast<QSslSocket*>(m_data);
    // Qt encrypts what is written at once: the plain and the encrypted queues together are the
    // data held in the process.
    const auto queued = [tls] { return tls->bytesToWrite() + tls->encryptedBytesToWrite(); };
    while (!m_eof && queued() < kTlsQueue) {
        platform::SystemError error;
        const long n = m_file.Read(m_buffer.data(), m_buffer.size(), error);
        if (n < 0)
            return LocalError(error);
        if (n == 0) {
            if (m_readTotal != m_localSize)
                return UploadChangedSize();
            m_eof = true;
            m_file.Close();
            break;
        }
        m_readTotal += n;
        if (m_readTotal > m_localSize)
            return UploadChangedSize();
        tls->write(m_buffer.data(), n);
        DataMoved(n);
    }
    // The TLS close goes out once everything before it has.
    if (m_eof && queued() == 0 && tls->state() == QAbstractSocket::ConnectedState)
        CloseUploadTls(tls);
}

}  // namespace moraine
