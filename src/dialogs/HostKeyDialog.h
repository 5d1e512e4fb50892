// The question about an SSH server's host key that known_hosts does not record (its type and
// SHA256 fingerprint; buttons "Accept and save", "Accept once", "Do not connect", the default and
// Escape), and the warning about one that differs from the recorded key (OK only: the connection
// is refused).
#pragma once

#include "platform/HostKeyFacts.h"

#include <QString>

class QWidget;

namespace moraine {

QString HostKeyQuestionText(const HostKeyFacts& facts);
// Modal, main thread only; answers a HostKeyAnswer (kHostKeyRefuse for a changed key).
int ShowHostKeyQuestion(QWidget* parent, const HostKeyFacts& facts);

}  // namespace moraine
