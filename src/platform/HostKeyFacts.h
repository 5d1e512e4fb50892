// An SSH server's host key as the user is asked about it (a host not known yet) or warned about (a
// host whose recorded key differs), and the answers.
#pragma once

#include <string>

namespace moraine {

struct HostKeyFacts {
    std::string site;         // "host:port"
    std::string keyType;      // as known_hosts names it: "ssh-ed25519", "ecdsa-sha2-nistp256", ...
    std::string fingerprint;  // "SHA256:" and the digest in unpadded base64, as OpenSSH shows it
    std::string knownHosts;   // the known_hosts file that was read (and that accepting writes)
    // A key of this host is recorded already and it is not this one: the connection is refused,
    // and the facts are shown as a warning. The recorded key's type and fingerprint.
    bool changed = false;
    std::string knownType;
    std::string knownFingerprint;
    // The host is recorded only with keys of other types (their names, comma-separated).
    std::string otherTypes;
};
enum HostKeyAnswer : int { kHostKeyRefuse = 0, kHostKeyAcceptOnce = 1, kHostKeyAcceptAndSave = 2 };

}  // namespace moraine
