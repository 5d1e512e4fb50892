// The "Open FTP connection" dialog: it opens with the form it is given, Anonymous fills and locks
// the login and gives back what was typed when cleared, the proxy box needs a configured proxy,
// and the number fields take digits only.
#include "dialogs/ConnectDialog.h"

#include "core/Report.h"
#include "ftp/FTPTypes.h"
#include "support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace moraine;

namespace {

template <class W>
W* Child(QWidget& dialog, const char* name)
{
    W* widget = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST(ConnectDialog, AnonymousProxyAndDigits)
{
    ConnectForm form;
    form.host = "ftp.example.org";
    form.anonymous = 0;
    form.userName = "bob";
    form.password = "secret";
    form.port = "2121";
    form.useProxy = 1;
    form.email = "me@example.org";
    ConnectDialog dialog(form);
    EXPECT_EQ(dialog.windowTitle(), "Open FTP connection");
    auto* anonymous = Child<QCheckBox>(dialog, "Anonymous");
    auto* user = Child<QLineEdit>(dialog, "Username");
    auto* password = Child<QLineEdit>(dialog, "Password");
    auto* proxy = Child<QCheckBox>(dialog, "UseProxy");
    auto* port = Child<QLineEdit>(dialog, "Port");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(proxy->isEnabled()) << "no proxy is configured";
    EXPECT_FALSE(proxy->isChecked());

    anonymous->setChecked(true);
    EXPECT_FALSE(user->isEnabled());
    EXPECT_EQ(user->text(), "anonymous");
    EXPECT_EQ(password->text(), "me@example.org");
    EXPECT_EQ(dialog.Form().password, "me@example.org");
    anonymous->setChecked(false);
    EXPECT_TRUE(user->isEnabled());
    EXPECT_EQ(user->text(), "bob");
    EXPECT_EQ(password->text(), "secret");

    port->clear();
    QTest::keyClicks(port, "8a0-21");
    EXPECT_EQ(dialog.Form().port, "8021");
    EXPECT_EQ(dialog.Form().host, "ftp.example.org");

    form.anonymous = 1;
    form.proxyAvailable = true;
    ConnectDialog anonymousFirst(form);
    EXPECT_FALSE(Child<QLineEdit>(anonymousFirst, "Username")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(anonymousFirst, "UseProxy")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(anonymousFirst, "UseProxy")->isChecked());
    Child<QCheckBox>(anonymousFirst, "Anonymous")->setChecked(false);
    EXPECT_EQ(Child<QLineEdit>(anonymousFirst, "Username")->text(), "") << "nothing was typed before";
}

// The protocol choice: SFTP moves the usual port to 22 (a port typed stays) and locks what SFTP has
// no use for; FTP over TLS asks for TLS where plain FTP was allowed; back to FTP gives 21 again.
TEST(ConnectDialog, TheProtocolSetsThePortAndWhatApplies)
{
    ConnectForm form;
    form.anonymous = 1;
    form.proxyAvailable = true;
    form.useProxy = 1;
    form.encryption = kFtpPlain;
    ConnectDialog dialog(form);
    auto* protocol = Child<QComboBox>(dialog, "Protocol");
    auto* port = Child<QLineEdit>(dialog, "Port");
    auto* anonymous = Child<QCheckBox>(dialog, "Anonymous");
    auto* encryption = Child<QComboBox>(dialog, "Encryption");
    ASSERT_EQ(protocol->count(), 3);
    EXPECT_EQ(protocol->itemText(2), "SFTP");
    EXPECT_EQ(protocol->currentIndex(), kProtocolFtp);

    protocol->setCurrentIndex(kProtocolSftp);
    EXPECT_EQ(port->text(), "22");
    EXPECT_FALSE(anonymous->isChecked());
    EXPECT_FALSE(anonymous->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "UseProxy")->isEnabled());
    EXPECT_FALSE(encryption->isEnabled());
    EXPECT_EQ(dialog.Form().protocol, kProtocolSftp);
    EXPECT_EQ(dialog.Form().anonymous, 0);

    protocol->setCurrentIndex(kProtocolFtpTls);
    EXPECT_EQ(port->text(), "21");
    EXPECT_TRUE(encryption->isEnabled());
    EXPECT_EQ(encryption->currentIndex(), kFtpRequireExplicit);

    port->setText("2222");
    protocol->setCurrentIndex(kProtocolSftp);
    EXPECT_EQ(port->text(), "2222") << "a port typed is kept";

    form.protocol = kProtocolSftp;
    form.port = "22";
    ConnectDialog sftp(form);
    EXPECT_FALSE(Child<QCheckBox>(sftp, "Anonymous")->isEnabled());
    EXPECT_EQ(sftp.Form().anonymous, 0);
}

// OK takes ports 1 to 65535 only (five digits used to wrap: 99999 connected to 34463), and never
// the proxy without a proxy host; each refusal says why and leaves the dialog open.
TEST(ConnectDialog, OkRefusesAPortOutOfRangeAndAProxyWithoutHost)
{
    test::ScriptedPrompts prompts;
    SetFallbackPrompts(&prompts);
    struct Case {
        const char* port;
        bool accepted;
    };
    for (const Case& c : {Case{"99999", false}, Case{"0", false}, Case{"65536", false}, Case{"65535", true},
                          Case{"1", true}, Case{"", true}}) {
        SCOPED_TRACE(c.port);
        ConnectForm form;
        form.host = "127.0.0.1";
        ConnectDialog dialog(form);
        Child<QLineEdit>(dialog, "Port")->setText(QString::fromLatin1(c.port));
        const std::size_t asked = prompts.Questions().size();
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(prompts.Questions().size(), asked + (c.accepted ? 0 : 1));
        if (!c.accepted)
            EXPECT_EQ(prompts.Questions().back().text, "Port takes a whole number from 1 to 65535; left empty it is 21.");
    }
    SetFallbackPrompts(nullptr);
    ConnectForm proxy;
    proxy.useProxy = 1;
    proxy.proxyAvailable = false;
    EXPECT_STREQ(ConnectDialog::Refusal(proxy), "Proxy host is empty");
    proxy.proxyAvailable = true;
    EXPECT_EQ(ConnectDialog::Refusal(proxy), nullptr);
}

}  // namespace
