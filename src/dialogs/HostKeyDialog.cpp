/*
 * Turns the facts about an SSH server's host key into a message box and reduces the user's answer
 * to one return code. The wording is built apart from the box, and the changed flag picks between
 * two courses: a warning that can only be acknowledged, or a question with three buttons. Both the
 * text and the box branch on that same flag, so they have to stay in step. Refusal is the result
 * of every path except a click on one of the two accept buttons.
 */
#include "dialogs/HostKeyDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace moraine {

namespace {

// How OpenSSH names a host in known_hosts, for the command that removes the old key.
std::string KnownHostsName(const std::string& site)
{
    const auto colon = site.rfind(':');
    // The default port is left out of the name: "host:22" and plain "host" both give "host". With
    // no colon, substr(0, npos) returns the whole string.
    if (colon == std::string::npos || site.substr(colon + 1) == "22")
        return site.substr(0, colon);
    // Other ports need the bracketed form, so "host:2222" becomes "[host]:2222".
    return "[" + site.substr(0, colon) + "]:" + site.substr(colon + 1);
}

}  // namespace

QString HostKeyQuestionText(const HostKeyFacts& facts)
{
    std::string text;
    if (facts.changed) {
        text = "WARNING: the host key of " + facts.site + " has changed!\n"
               "Someone may be listening in (a man-in-the-middle attack), or the server's key was replaced.\n\n"
               "Recorded in " + facts.knownHosts + ":\n    " + facts.knownType + " " + facts.knownFingerprint + "\n"
               "Shown by the server now:\n    " + facts.keyType + " " + facts.fingerprint + "\n\n"
               "The connection was refused; nothing was sent. If you know the key was replaced, remove the old "
               "one (ssh-keygen -R \"" + KnownHostsName(facts.site) + "\") and connect again.";
        return QString::fromStdString(text);
    }
    text = "The host key of " + facts.site + " is not known (not in " + facts.knownHosts + ").\n\n"
           "Key type: " + facts.keyType + "\nFingerprint: " + facts.fingerprint + "\n";
    if (!facts.otherTypes.empty())
        text += "\nKeys of other types are recorded for this host: " + facts.otherTypes + ".\n";
    text += "\nConnect only if this is the server's fingerprint. Accept the key?";
    return QString::fromStdString(text);
}

int ShowHostKeyQuestion(QWidget* parent, const HostKeyFacts& facts)
{
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);  // the server's names are no markup
    box.setText(HostKeyQuestionText(facts));
    // A changed key offers no way to accept it here: whatever closes the box, the answer is
    // refusal.
    if (facts.changed) {
        box.setWindowTitle(QStringLiteral("Host key changed"));
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return kHostKeyRefuse;
    }
    box.setWindowTitle(QStringLiteral("Unknown host key"));
    box.setIcon(QMessageBox::Question);
    QPushButton* save = box.addButton(QStringLiteral("Accept and &save"), QMessageBox::AcceptRole);
    QPushButton* once = box.addButton(QStringLiteral("Accept &once"), QMessageBox::AcceptRole);
    QPushButton* refuse = box.addButton(QStringLiteral("&Do not connect"), QMessageBox::RejectRole);
    save->setObjectName(QStringLiteral("AcceptAndSave"));
    once->setObjectName(QStringLiteral("AcceptOnce"));
    refuse->setObjectName(QStringLiteral("Refuse"));
    // Enter and Escape both land on the refusing button, so a key is not accepted by a reflex
    // keystroke.
    box.setDefaultButton(refuse);
    box.setEscapeButton(refuse);
    box.exec();
    if (box.clickedButton() == save)
        return kHostKeyAcceptAndSave;
    if (box.clickedButton() == once)
        return kHostKeyAcceptOnce;
    return kHostKeyRefuse;
}

}  // namespace moraine
