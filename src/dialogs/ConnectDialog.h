// The "Open FTP connection" dialog and the password question of a login.
#pragma once

#include "platform/Prompts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace moraine {

// Modal, main thread only. Opens with a ConnectForm; Form() gives the fields as the user left them.
// Anonymous fills the user name and password with "anonymous" and the e-mail address and disables
// them; without a configured proxy the proxy box is cleared and disabled. Port, Retries and Retry
// delay take digits only. OK refuses, with a message, a port outside 1-65535 (empty is 21) and the
// proxy without a proxy host. The protocol (FTP, FTP over TLS, SFTP) sets the usual port when the
// port shown was the other protocol's; SFTP has no anonymous login, proxy or FTP encryption, and
// FTP over TLS asks for TLS where the encryption allowed plain FTP.
class ConnectDialog : public QDialog {
public:
    explicit ConnectDialog(const ConnectForm& form, QWidget* parent = nullptr);

    ConnectForm Form() const;
    void accept() override;

    // Why OK cannot take `form`, or null when it can.
    static const char* Refusal(const ConnectForm& form);

private:
    void AnonymousToggled(bool on);
    void ProtocolChosen(int protocol);

    ConnectForm m_form;
    QLineEdit* m_host;
    QCheckBox* m_anonymous;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_port;
    QCheckBox* m_proxy;
    QLineEdit* m_retries;
    QLineEdit* m_delay;
    QComboBox* m_encryption;
    QComboBox* m_protocol;
    std::string m_typedUser, m_typedPassword;  // what Anonymous replaced, back when it is cleared
};

bool ShowConnectDialog(QWidget* parent, ConnectForm& form);

// A password box: `prompt` above a hidden edit field, OK and Cancel.
bool ShowPasswordBox(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& password);

}  // namespace moraine
