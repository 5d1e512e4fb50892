// A server certificate that could not be checked, as the user is asked about it, and the answers.
#pragma once

#include <string>

namespace moraine {

// What the user is shown of a server certificate that could not be checked, and the answer.
struct CertificateFacts {
    std::string site;         // "host:port"
    std::string subject, issuer;
    std::string validFrom, validUntil;  // "2027-01-03 23:50 UTC"
    std::string fingerprint;  // SHA-256, "AB:CD:..."
    std::string problems;     // why it could not be checked, one reason a line
    std::string storedFingerprint;  // not empty: the site was trusted with this other certificate
};
enum CertificateAnswer : int { kCertRefuse = 0, kCertTrustOnce = 1, kCertTrustAlways = 2 };

}  // namespace moraine
