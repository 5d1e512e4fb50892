// The connect dialog: eight fields in a form, OK and Cancel.
#include "dialogs/ConnectDialog.h"

#include "core/Report.h"
#include "dialogs/DialogButtons.h"

#include "ftp/FTPTypes.h"
#include "settings/FTPSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstdlib>

namespace moraine {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string Bytes(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

// The pattern lets typing produce at most five digits or nothing. It can't check the range, as
// 99999 fits too, so the port's limits are left to Refusal(). The edit owns its validator.
QLineEdit* DigitsEdit(const std::string& value, const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(Text(value), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
    return edit;
}

}  // namespace

// Fills the fields from the form, then applies the Anonymous and SFTP rules to them. A form that
// starts anonymous leaves m_typedUser and m_typedPassword empty, so clearing the box later gives
// two blank fields and not the form's stored login.
ConnectDialog::ConnectDialog(const ConnectForm& form, QWidget* parent)
    : QDialog(parent)
    , m_form(form)
    , m_host(new QLineEdit(Text(form.host), this))
    , m_anonymous(new QCheckBox(QStringLiteral("Anonymous"), this))
    , m_user(new QLineEdit(Text(form.userName), this))
    , m_password(new QLineEdit(Text(form.password), this))
    , m_port(DigitsEdit(form.port, "Port", this))
    , m_proxy(new QCheckBox(QStringLiteral("Use configured proxy"), this))
    , m_retries(DigitsEdit(form.retries, "Retries", this))
    , m_delay(DigitsEdit(form.retryDelay, "RetryDelay", this))
    , m_encryption(new QComboBox(this))
    , m_protocol(new QComboBox(this))
    , m_typedUser(form.anonymous ? std::string() : form.userName)
    , m_typedPassword(form.anonymous ? std::string() : form.password)
{
    setWindowTitle(QStringLiteral("Open FTP connection"));
    m_host->setObjectName(QStringLiteral("Host"));
    m_anonymous->setObjectName(QStringLiteral("Anonymous"));
    m_user->setObjectName(QStringLiteral("Username"));
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_proxy->setObjectName(QStringLiteral("UseProxy"));
    m_encryption->setObjectName(QStringLiteral("Encryption"));
    for (const char* name : kEncryptionNames)
        m_encryption->addItem(QString::fromUtf8(name));
    // An index outside the list, such as -1, falls back to the first choice, so an entry is always
    // selected at the start.
    m_encryption->setCurrentIndex(form.encryption >= 0 && form.encryption < kEncryptionChoices ? form.encryption : 0);
    m_protocol->setObjectName(QStringLiteral("Protocol"));
    // The list position is used as the protocol value, here and in Form(), so these names must
    // stay in the order of the kProtocol constants.
    for (const char* name : {"FTP", "FTP over TLS", "SFTP"})
        m_protocol->addItem(QString::fromUtf8(name));
    m_protocol->setCurrentIndex(form.protocol >= kProtocolFtp && form.protocol <= kProtocolSftp ? form.protocol : kProtocolFtp);
    m_proxy->setChecked(form.proxyAvailable && form.useProxy);
    m_proxy->setEnabled(form.proxyAvailable);
    m_anonymous->setChecked(form.anonymous != 0);
    // The box was set before its signal is connected, so the handler has to be called by hand
    // here.
    if (form.anonymous) {
        m_user->setEnabled(false);  // nothing typed yet to keep for when Anonymous is cleared
        AnonymousToggled(true);
    }
    // This must be connected before the SFTP step below: for an anonymous SFTP form that step
    // clears the box, and only this handler then empties and enables the two login fields.
    connect(m_anonymous, &QCheckBox::toggled, this, [this](bool on) { AnonymousToggled(on); });
    if (m_protocol->currentIndex() == kProtocolSftp)
        ProtocolChosen(kProtocolSftp);
    connect(m_protocol, &QComboBox::currentIndexChanged, this, [this](int protocol) { ProtocolChosen(protocol); });

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Pro&tocol"), m_protocol);
    fields->addRow(QStringLiteral("&Host"), m_host);
    fields->addRow(QString(), m_anonymous);
    fields->addRow(QStringLiteral("&Username"), m_user);
    fields->addRow(QStringLiteral("&Password"), m_password);
    fields->addRow(QStringLiteral("P&ort"), m_port);
    fields->addRow(QString(), m_proxy);
    fields->addRow(QStringLiteral("&Encryption"), m_encryption);
    fields->addRow(QStringLiteral("&Retries"), m_retries);
    fields->addRow(QStringLiteral("Retry &delay"), m_delay);
    QHBoxLayout* buttons = OkCancelRow(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    m_host->setFocus();
}

// Swaps the login fields between the user's own text and the anonymous login, keeping the former
// in m_typedUser and m_typedPassword meanwhile.
void ConnectDialog::AnonymousToggled(bool on)
{
    if (on) {
        // An enabled user field still holds the user's own text. Once it is disabled it shows
        // "anonymous", which must not overwrite the saved name.
        if (m_user->isEnabled()) {
            m_typedUser = Bytes(m_user);
            m_typedPassword = Bytes(m_password);
        }
        m_user->setText(QStringLiteral("anonymous"));
        m_password->setText(Text(m_form.email));
    } else {
        m_user->setText(Text(m_typedUser));
        m_password->setText(Text(m_typedPassword));
    }
    m_user->setEnabled(!on);
    m_password->setEnabled(!on);
}

// Fits the other fields to the chosen protocol. It runs on each change of the list, and once from
// the constructor when the form starts with SFTP.
void ConnectDialog::ProtocolChosen(int protocol)
{
    const bool sftp = protocol == kProtocolSftp;
    const QString port = m_port->text();
    // Only an empty port or a usual one is replaced: 21 or 990 becomes 22 for SFTP, and 22 becomes
    // 21 on the way back, while a port such as 2121 is kept.
    if (sftp && (port.isEmpty() || port == QStringLiteral("21") || port == QStringLiteral("990")))
        m_port->setText(QStringLiteral("22"));
    else if (!sftp && (port.isEmpty() || port == QStringLiteral("22")))
        m_port->setText(QStringLiteral("21"));
    // Clearing the box fires toggled, so AnonymousToggled() puts the typed name and password back
    // before the box is disabled.
    if (sftp && m_anonymous->isChecked())
        m_anonymous->setChecked(false);
    m_anonymous->setEnabled(!sftp);
    // Leaving SFTP makes the box usable again if there is a proxy, but it stays clear: the earlier
    // tick is not remembered.
    m_proxy->setEnabled(!sftp && m_form.proxyAvailable);
    if (sftp)
        m_proxy->setChecked(false);
    m_encryption->setEnabled(!sftp);
    // Only the two choices that allow plain FTP are raised to required TLS; another choice stays.
    // Going back to FTP does not undo this.
    if (protocol == kProtocolFtpTls &&
        (m_encryption->currentIndex() == kFtpExplicitWhenOffered || m_encryption->currentIndex() == kFtpPlain))
        m_encryption->setCurrentIndex(kFtpRequireExplicit);
}

ConnectForm ConnectDialog::Form() const
{
    // Starting from the form passed in carries along what has no field here, such as the e-mail
    // address and proxyAvailable.
    ConnectForm form = m_form;
    // The limit counts bytes of UTF-8, not characters.
    form.host = Bytes(m_host).substr(0, 4096);
    form.anonymous = m_anonymous->isChecked() ? 1 : 0;
    form.userName = Bytes(m_user);
    form.password = Bytes(m_password);
    form.port = Bytes(m_port);
    form.useProxy = m_proxy->isChecked() ? 1 : 0;
    form.retries = Bytes(m_retries);
    form.retryDelay = Bytes(m_delay);
    form.encryption = m_encryption->currentIndex();
    form.protocol = m_protocol->currentIndex();
    return form;
}

// Being static, it judges a form without a dialog. The port is checked first, so only one reason
// is given at a time.
const char* ConnectDialog::Refusal(const ConnectForm& form)
{
    // An empty port passes, while 0 and 65536 are refused. Text without leading digits reads as 0
    // and is refused as well.
    if (!form.port.empty()) {
        // Five digits would wrap: 99999 is no port.
        const long port = std::strtol(form.port.c_str(), nullptr, 10);
        if (port < 1 || port > 65535)
            return "Port takes a whole number from 1 to 65535; left empty it is 21.";
    }
    // The dialog's own box can't be ticked without a proxy, so this catches forms that come from
    // elsewhere.
    if (form.useProxy && !form.proxyAvailable)
        return "Proxy host is empty";
    return nullptr;
}

// OK arrives here through the virtual slot. A refusal returns without closing, so the entries stay
// for correction.
void ConnectDialog::accept()
{
    if (const char* refusal = Refusal(Form())) {
        ReportMessage(refusal, MB_OK | MB_ICONSTOP);
        m_port->setFocus();
        return;
    }
    QDialog::accept();
}

// The caller's form is overwritten only after OK; Cancel leaves it as it was.
bool ShowConnectDialog(QWidget* parent, ConnectForm& form)
{
    ConnectDialog dialog(form, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    form = dialog.Form();
    return true;
}

// The field opens empty whatever `password` holds, and `password` is written only after OK. An
// empty entry is accepted, so true does not mean that something was typed.
bool ShowPasswordBox(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& password)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(Text(caption));
    auto* label = new QLabel(Text(prompt), &dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Password"));
    edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    QHBoxLayout* buttons = OkCancelRow(dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addLayout(buttons);
    edit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = edit->text().toStdString();
    return true;
}

}  // namespace moraine
