// The question about a server certificate that could not be checked: its subject, issuer,
// validity and SHA-256 fingerprint, the reasons, and a warning when the site was trusted with
// another certificate. Buttons "Trust always", "This time only", "Do not connect" (the default and
// Escape).
#pragma once

#include "platform/CertificateFacts.h"

#include <QString>

class QWidget;

namespace moraine {

QString CertificateQuestionText(const CertificateFacts& facts);
// Modal, main thread only; answers a CertificateAnswer.
int ShowCertificateQuestion(QWidget* parent, const CertificateFacts& facts);

}  // namespace moraine
