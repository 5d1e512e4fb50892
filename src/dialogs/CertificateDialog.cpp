/*
 * Asks the user whether to accept a server certificate and turns the pressed button into an answer
 * code. The stored fingerprint picks one of two cases: empty means the certificate failed its
 * check, filled means the site was trusted before with another one, and both title and text follow
 * that choice. The text is composed apart from the box, without touching a widget. Leaving by
 * anything but the two trust buttons counts as refusal.
 */
#include "dialogs/CertificateDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace moraine {

QString CertificateQuestionText(const CertificateFacts& facts)
{
    std::string text;
    // The reasons in facts.problems appear only when nothing was stored. After a change the old
    // fingerprint is shown instead, to compare with the new one below.
    if (!facts.storedFingerprint.empty())
        text += "WARNING: the certificate of " + facts.site
                + " has changed since you trusted it. Someone may be listening in; connect only if you know why it "
                  "changed.\n\nTrusted before: " + facts.storedFingerprint + "\n\n";
    else
        text += "The certificate of " + facts.site + " could not be checked:\n" + facts.problems + "\n\n";
    text += "Subject: " + facts.subject + "\nIssuer: " + facts.issuer + "\nValid from " + facts.validFrom + " until "
            + facts.validUntil + "\nSHA-256 fingerprint: " + facts.fingerprint + "\n\nTrust this certificate?";
    return QString::fromStdString(text);
}

int ShowCertificateQuestion(QWidget* parent, const CertificateFacts& facts)
{
    QMessageBox box(parent);
    box.setWindowTitle(facts.storedFingerprint.empty() ? QStringLiteral("Certificate not trusted")
                                                       : QStringLiteral("Certificate changed"));
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);  // the server's names are no markup
    box.setText(CertificateQuestionText(facts));
    QPushButton* always = box.addButton(QStringLiteral("Trust &always"), QMessageBox::AcceptRole);
    QPushButton* once = box.addButton(QStringLiteral("This &time only"), QMessageBox::AcceptRole);
    QPushButton* refuse = box.addButton(QStringLiteral("&Do not connect"), QMessageBox::RejectRole);
    always->setObjectName(QStringLiteral("TrustAlways"));
    once->setObjectName(QStringLiteral("TrustOnce"));
    refuse->setObjectName(QStringLiteral("Refuse"));
    box.setDefaultButton(refuse);
    box.setEscapeButton(refuse);
    box.exec();
    // With custom buttons the result of exec() is opaque, so the answer comes from comparing
    // button pointers.
    if (box.clickedButton() == always)
        return kCertTrustAlways;
    if (box.clickedButton() == once)
        return kCertTrustOnce;
    return kCertRefuse;
}

}  // namespace moraine
