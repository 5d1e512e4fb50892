// The SSH session against a real sshd: host keys as known_hosts records them (unknown, accepted
// once or for good, hashed, changed), each way of logging in in its order, time limits and Abort.
#include "SftpTestSupport.h"

#include "platform/ChildProcess.h"
#include "settings/FTPSettings.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace moraine {
namespace {

using namespace moraine::test;
namespace fs = std::filesystem;

SFTPLogin LoginTo(const SshServer& server, const std::string& user = {})
{
    SFTPLogin login;
    login.host = "127.0.0.1";
    login.port = server.Port();
    login.user = user;
    return login;
}

// A server that takes the key ~/.ssh/id_ed25519 made for the test.
class SftpSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ssh = FreshSshFolder();
        std::string why;
        ASSERT_TRUE(MakeSshKey(m_ssh + "/id_ed25519", "", why)) << why;
    }
    bool StartServer(SshServer::Options options = {})
    {
        if (!m_server.Start(options))
            return false;
        return m_server.Authorize(m_ssh + "/id_ed25519.pub");
    }
    std::string m_ssh;
    SshServer m_server;
    AskedQuestions m_asked;
};

#define START_SERVER(...)                                                             \
    do {                                                                              \
        if (!StartServer(__VA_ARGS__)) {                                              \
            if (ServersRequired())                                                    \
                FAIL() << "sshd: " << m_server.Error();                               \
            GTEST_SKIP() << "sshd: " << m_server.Error();                             \
        }                                                                             \
    } while (0)

TEST_F(SftpSession, AnUnknownHostKeyIsAskedAboutAndAcceptingRecordsIt)
{
    START_SERVER();
    const std::string knownHosts = m_ssh + "/known_hosts";

    // Refused: nothing of the login reaches the server.
    m_asked.hostKeyAnswer = kHostKeyRefuse;
    {
        SFTPSession session(m_asked.Callbacks());
        EXPECT_EQ(session.Connect(LoginTo(m_server)), kSftpHostKeyRefused);
        EXPECT_NE(session.Error().find("nothing was sent"), std::string::npos) << session.Error();
    }
    ASSERT_EQ(m_asked.hostKeys.size(), 1u);
    const HostKeyFacts& facts = m_asked.hostKeys[0];
    EXPECT_EQ(facts.site, "127.0.0.1:" + std::to_string(m_server.Port()));
    EXPECT_EQ(facts.keyType, m_server.HostKeyType());
    EXPECT_EQ(facts.fingerprint, m_server.HostKeyFingerprint());
    EXPECT_FALSE(facts.changed);
    EXPECT_EQ(facts.knownHosts, knownHosts);
    EXPECT_FALSE(fs::exists(knownHosts));
    // Closed before any login was tried.
    EXPECT_TRUE(m_server.WaitForLog("[preauth]")) << m_server.Log();
    EXPECT_EQ(m_server.Log().find("userauth-request"), std::string::npos) << m_server.Log();

    // Once: logged in, nothing recorded; asked again the next time.
    m_asked.hostKeyAnswer = kHostKeyAcceptOnce;
    {
        SFTPSession session(m_asked.Callbacks());
        ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
    }
    EXPECT_EQ(m_asked.hostKeys.size(), 2u);
    EXPECT_FALSE(fs::exists(knownHosts) && !ReadText(knownHosts).empty());

    // For good: the line OpenSSH would read; no more questions.
    m_asked.hostKeyAnswer = kHostKeyAcceptAndSave;
    {
        SFTPSession session(m_asked.Callbacks());
        ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
    }
    EXPECT_EQ(m_asked.hostKeys.size(), 3u);
    const std::string recorded = ReadText(knownHosts);
    const std::string expected = m_server.KnownHostsLine();
    EXPECT_NE(recorded.find(expected), std::string::npos) << recorded << "\nexpected " << expected;
    // OpenSSH's own tools find it there.
    auto found = platform::RunChild({"/usr/bin/ssh-keygen", {"-F", "[127.0.0.1]:" + std::to_string(m_server.Port()), "-f", knownHosts}});
    EXPECT_TRUE(found.status.Success()) << found.output << found.errors;
    {
        SFTPSession session(m_asked.Callbacks());
        ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
    }
    EXPECT_EQ(m_asked.hostKeys.size(), 3u);
}

TEST_F(SftpSession, AHashedKnownHostsEntryIsKnown)
{
    START_SERVER();
    const std::string knownHosts = m_ssh + "/known_hosts";
    std::ofstream(knownHosts) << m_server.KnownHostsLine() << "\n";
    auto hashed = platform::RunChild({"/usr/bin/ssh-keygen", {"-H", "-f", knownHosts}});
    ASSERT_TRUE(hashed.status.Success()) << hashed.errors;
    ASSERT_EQ(ReadText(knownHosts).rfind("|1|", 0), 0u) << ReadText(knownHosts);

    SFTPSession session(m_asked.Callbacks());
    ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
    EXPECT_TRUE(m_asked.hostKeys.empty());
}

TEST_F(SftpSession, AChangedHostKeyIsRefusedWithWhatChangedAndNoLogin)
{
    START_SERVER();
    // known_hosts holds another key of the same type for this host and port.
    std::string why;
    ASSERT_TRUE(MakeSshKey(m_server.Folder() + "/old_host_key", "", why)) << why;
    std::istringstream old(ReadText(m_server.Folder() + "/old_host_key.pub"));
    std::string type, key;
    old >> type >> key;
    std::ofstream(m_ssh + "/known_hosts") << "[127.0.0.1]:" << m_server.Port() << " " << type << " " << key << "\n";

    m_asked.hostKeyAnswer = kHostKeyAcceptAndSave;  // even an accepting answer changes nothing
    SFTPSession session(m_asked.Callbacks());
    EXPECT_EQ(session.Connect(LoginTo(m_server)), kSftpHostKeyChanged);
    ASSERT_EQ(m_asked.hostKeys.size(), 1u);
    const HostKeyFacts& facts = m_asked.hostKeys[0];
    EXPECT_TRUE(facts.changed);
    EXPECT_EQ(facts.fingerprint, m_server.HostKeyFingerprint());
    EXPECT_EQ(facts.knownType, type);
    EXPECT_EQ(facts.knownFingerprint, SshFingerprint(m_server.Folder() + "/old_host_key.pub"));
    EXPECT_NE(session.Error().find(facts.knownFingerprint), std::string::npos) << session.Error();
    EXPECT_NE(session.Error().find(facts.fingerprint), std::string::npos) << session.Error();
    // known_hosts is as it was, and the server saw no login.
    EXPECT_EQ(ReadText(m_ssh + "/known_hosts"), "[127.0.0.1]:" + std::to_string(m_server.Port()) + " " + type + " " + key + "\n");
    EXPECT_TRUE(m_server.WaitForLog("[preauth]")) << m_server.Log();
    EXPECT_EQ(m_server.Log().find("userauth-request"), std::string::npos) << m_server.Log();
}

// known_hosts records the host only with a key of another type: asked as a new key, naming the
// recorded type; accepting adds the new key beside the old one.
TEST_F(SftpSession, AKeyOfAnotherTypeIsAskedAboutNamingTheRecordedOne)
{
    START_SERVER();
    std::string why;
    ASSERT_TRUE(MakeSshKey(m_server.Folder() + "/other_key", "", why, "ecdsa")) << why;
    std::istringstream other(ReadText(m_server.Folder() + "/other_key.pub"));
    std::string type, key;
    other >> type >> key;
    const std::string recorded = "[127.0.0.1]:" + std::to_string(m_server.Port()) + " " + type + " " + key + "\n";
    std::ofstream(m_ssh + "/known_hosts") << recorded;

    SFTPSession session(m_asked.Callbacks());
    ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
    ASSERT_EQ(m_asked.hostKeys.size(), 1u);
    EXPECT_FALSE(m_asked.hostKeys[0].changed);
    EXPECT_EQ(m_asked.hostKeys[0].otherTypes, type);
    EXPECT_EQ(m_asked.hostKeys[0].fingerprint, m_server.HostKeyFingerprint());
    const std::string now = ReadText(m_ssh + "/known_hosts");
    EXPECT_EQ(now.rfind(recorded, 0), 0u) << now;
    EXPECT_NE(now.find(m_server.KnownHostsLine()), std::string::npos) << now;
}

// --- Logging in

TEST_F(SftpSession, TheAgentComesBeforeTheKeyFilesAndAKeyFileWorksAlone)
{
    START_SERVER();
    std::ofstream(m_ssh + "/known_hosts") << m_server.KnownHostsLine() << "\n";
    {
        ScopedEnv noAgent("SSH_AUTH_SOCK", nullptr);
        SFTPSession session(m_asked.Callbacks());
        ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
        EXPECT_EQ(session.AuthMethod(), "publickey (" + m_ssh + "/id_ed25519)");
    }
    // A second key, known to the server, only in an agent.
    std::string why;
    const std::string agentKey = m_server.Folder() + "/agent_key";
    ASSERT_TRUE(MakeSshKey(agentKey, "", why)) << why;
    ASSERT_TRUE(m_server.Authorize(agentKey + ".pub"));
    SshAgent agent;
    ASSERT_TRUE(agent.Ok()) << agent.Error();
    ASSERT_TRUE(agent.Add(agentKey)) << agent.Error();
    SFTPSession session(m_asked.Callbacks());
    ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
    EXPECT_EQ(session.AuthMethod(), "publickey (agent)");
    EXPECT_TRUE(m_asked.passwords.empty());
    EXPECT_TRUE(m_asked.passphrases.empty());
}

TEST_F(SftpSession, AProtectedKeyAsksItsPassphraseUntilRightAndCancelGoesOn)
{
    START_SERVER();
    ScopedEnv noAgent("SSH_AUTH_SOCK", nullptr);
    std::ofstream(m_ssh + "/known_hosts") << m_server.KnownHostsLine() << "\n";
    // The only key the server takes is protected (the id_ed25519 it knows is gone).
    fs::remove(m_ssh + "/id_ed25519");
    fs::remove(m_ssh + "/id_ed25519.pub");
    std::string why;
    ASSERT_TRUE(MakeSshKey(m_ssh + "/id_ecdsa", "correct horse", why, "ecdsa")) << why;
    ASSERT_TRUE(m_server.Authorize(m_ssh + "/id_ecdsa.pub"));

    m_asked.passphraseAnswers = {"wrong", "correct horse"};
    {
        SFTPSession session(m_asked.Callbacks());
        ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
        EXPECT_EQ(session.AuthMethod(), "publickey (" + m_ssh + "/id_ecdsa)");
    }
    EXPECT_EQ(m_asked.passphrases, (std::vector<std::string>{m_ssh + "/id_ecdsa", m_ssh + "/id_ecdsa"}));

    // Cancelled: the key is passed over, and without another way in the login fails.
    m_asked.passphrases.clear();
    m_asked.passphraseAnswers.clear();
    SFTPSession session(m_asked.Callbacks());
    EXPECT_EQ(session.Connect(LoginTo(m_server)), kSftpAuthDenied);
    EXPECT_EQ(m_asked.passphrases.size(), 1u);
}

// Password and keyboard-interactive logins need a user with a password: the unprivileged one.
class SftpPassword : public SftpSession {
protected:
    void SetUp() override
    {
        SftpSession::SetUp();
        if (!m_user.Ok()) {
            if (ServersRequired())
                FAIL() << m_user.Error();
            GTEST_SKIP() << m_user.Error();
        }
    }
    SshPasswordUser m_user;
};

TEST_F(SftpPassword, PasswordAndKeyboardInteractiveTakeTheGivenPasswordAndAskWhenItIsRefused)
{
    struct Case {
        const char* name;
        bool password, interactive;
        const char* method;
    };
    for (const Case& c : {Case{"password", true, false, "password"},
                          Case{"keyboard-interactive", false, true, "keyboard-interactive"}}) {
        SCOPED_TRACE(c.name);
        SshServer server;
        SshServer::Options options;
        options.password = c.password;
        options.keyboardInteractive = c.interactive;
        MORAINE_START_SSHD(server, options);
        std::ofstream(m_ssh + "/known_hosts") << server.KnownHostsLine() << "\n";
        ScopedEnv noAgent("SSH_AUTH_SOCK", nullptr);

        // The site's password, not asked.
        AskedQuestions asked;
        SFTPLogin login = LoginTo(server, m_user.Name());
        login.password = m_user.Password();
        {
            SFTPSession session(asked.Callbacks());
            ASSERT_EQ(session.Connect(login), kSftpOk) << session.Error() << server.Log();
            EXPECT_EQ(session.AuthMethod(), c.method);
        }
        EXPECT_TRUE(asked.passwords.empty());

        // A wrong one: asked, and the answer that worked is the login's now.
        login.password = "not-it";
        asked.passwordAnswers = {m_user.Password()};
        SFTPSession session(asked.Callbacks());
        ASSERT_EQ(session.Connect(login), kSftpOk) << session.Error();
        ASSERT_EQ(asked.passwords.size(), 1u);
        EXPECT_NE(asked.passwords[0].find(m_user.Name() + "@127.0.0.1"), std::string::npos) << asked.passwords[0];
        EXPECT_EQ(session.Login().password, m_user.Password());
        // The password is in no log line.
        for (const std::string& line : asked.log)
            EXPECT_EQ(line.find(m_user.Password()), std::string::npos) << line;

        // Cancelled: the login ends, reported as cancelled.
        AskedQuestions cancelled;
        login.password.clear();
        SFTPSession refused(cancelled.Callbacks());
        EXPECT_EQ(refused.Connect(login), kSftpAborted);
    }
}

// Two idle sessions of a server that gives up on silent clients (ClientAliveInterval): the one
// without keep-alive is dropped, the one with it is still there when that has happened.
TEST_F(SftpSession, TheKeepAliveKeepsAnIdleSessionThatTheServerWouldDrop)
{
    SshServer::Options options;
    options.extra = {"ClientAliveInterval 1", "ClientAliveCountMax 2"};
    START_SERVER(options);
    std::ofstream(m_ssh + "/known_hosts") << m_server.KnownHostsLine() << "\n";
    ScopedEnv noAgent("SSH_AUTH_SOCK", nullptr);
    FTPSettings silentSettings, keptSettings;
    silentSettings.SetKeepAlive(0);
    keptSettings.SetKeepAlive(1);
    SFTPSession silent(m_asked.Callbacks(), &silentSettings);
    SFTPSession kept(m_asked.Callbacks(), &keptSettings);
    ASSERT_EQ(silent.Connect(LoginTo(m_server)), kSftpOk) << silent.Error();
    ASSERT_EQ(kept.Connect(LoginTo(m_server)), kSftpOk) << kept.Error();

    EXPECT_TRUE(m_server.WaitForLog("Timeout, client not responding")) << m_server.Log();
    std::vector<SFTPEntry> entries;
    EXPECT_EQ(kept.List("/", entries), kSftpOk) << kept.Error();
    EXPECT_NE(silent.List("/", entries), kSftpOk);
    EXPECT_FALSE(silent.Connected());
    EXPECT_TRUE(kept.Connected());
}

// --- Failures on the way

TEST_F(SftpSession, RefusedPortStalledServerAndAbortEndTheCallWithTheirOwnResult)
{
    START_SERVER();
    std::ofstream(m_ssh + "/known_hosts") << m_server.KnownHostsLine() << "\n";
    ScopedEnv noAgent("SSH_AUTH_SOCK", nullptr);

    // Nothing listening.
    {
        SshServer gone;
        MORAINE_START_SSHD(gone, SshServer::Options{});
        SFTPLogin login = LoginTo(gone);
        gone.Kill();
        SFTPSession session(m_asked.Callbacks());
        EXPECT_EQ(session.Connect(login), kSftpConnectionRefused);
    }

    FTPSettings settings;
    // Limits short enough for the test, long enough for a loaded machine to log in within.
    settings.SetReplyTimeout(2);
    settings.SetConnectTimeout(20);
    // A server that stops answering in the middle of a session: the call ends at the time limit.
    {
        SFTPSession session(m_asked.Callbacks(), &settings);
        ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
        std::vector<SFTPEntry> entries;
        ASSERT_EQ(session.List("/", entries), kSftpOk) << session.Error();
        m_server.Signal(SIGSTOP);
        EXPECT_EQ(session.List("/", entries), kSftpTimedOut);
        EXPECT_FALSE(session.Connected());
        // A server that takes the connection but says nothing: the connect limit.
        FTPSettings shortConnect;
        shortConnect.SetConnectTimeout(2);
        SFTPSession late(m_asked.Callbacks(), &shortConnect);
        EXPECT_EQ(late.Connect(LoginTo(m_server)), kSftpTimedOut);
        m_server.Signal(SIGCONT);
    }
    // Abort from another thread while a call waits for the stopped server.
    {
        SFTPSession session(m_asked.Callbacks());
        ASSERT_EQ(session.Connect(LoginTo(m_server)), kSftpOk) << session.Error();
        m_server.Signal(SIGSTOP);
        std::thread stopper([&] {
            // Once the call waits for the server.
            while (!session.CallInProgress())
                std::this_thread::yield();
            session.Abort();
        });
        std::vector<SFTPEntry> entries;
        const int result = session.List("/", entries);
        stopper.join();
        EXPECT_EQ(result, kSftpAborted);
        EXPECT_EQ(session.List("/", entries), kSftpAborted);
        m_server.Signal(SIGCONT);
    }
}

}  // namespace
}  // namespace moraine
