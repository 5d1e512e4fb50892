// FTP over TLS against real servers with a certificate the test makes: explicit (vsftpd demanding
// that data connections resume the control connection's session, pyftpdlib's TLS handler),
// implicit, a site that requires TLS on a server without it, one that takes it when offered, the
// certificate question and the trust kept for host and port.
#include "FTPTestSupport.h"

#include "core/Report.h"
#include "platform/Store.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace moraine {
namespace {

using namespace moraine::test;

// Each name is followed by ";", so "readme.txt;" matches only a listing with exactly that one
// entry. An empty folder gives "", which stays distinct from the "(no listing)" of a failed start.
std::string Listing(FTPConnection& connection)
{
    std::string names;
    int id = -1;
    if (connection.StartList(id) != kFtpOk)
        return "(no listing)";
    ListEntry entry;
    // NextEntry gets no other argument, so the id from StartList has to be in the entry before the
    // loop begins.
    entry.listId = id;
    while (connection.NextEntry(entry) == kFtpOk)
        names += entry.name + ";";
    connection.FreeList(id);
    return names;
}

// Where a line was sent first in the log, npos when never.
std::size_t SentAt(const FtpRecorder& recorder, const std::string& prefix)
{
    const std::vector<std::string> lines = recorder.Lines();
    // With position 0, rfind can match only at the very start of a line, so a command name quoted
    // in the middle of a reply doesn't count.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return i;
    // npos is the largest size_t, so in a comparison a line that was never sent counts as later
    // than any line that was.
    return std::string::npos;
}

// Each test gets a new fixture, and with it its own folder, trust store and scripted answers. The
// prompts and the trust store are installed globally, so connections use them without being handed
// them.
class FTPTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFallbackPrompts(&prompts);
        store = std::make_unique<platform::Store>(tree.Path("trust.conf"));
        // The connection class gets a bare pointer; the fixture stays the owner.
        FTPConnection::SetTrustStore(store.get());
        tree.Make("site/docs/readme.txt", "hello over TLS");
        tree.Make("site/upload/");
        // With every permission bit set, uploads don't depend on the account the server runs
        // under.
        std::filesystem::permissions(tree.Path("site/upload"), std::filesystem::perms::all);
        tree.Make("certs/");
        // A failure here shows as an empty fingerprint. SetUp doesn't skip on it, so the test
        // against a plain server runs without a certificate too.
        certificate = MakeCertificate(tree.Path("certs"), "one");
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so neither global is left pointing at a
        // dead object when the next test starts.
        FTPConnection::SetTrustStore(nullptr);
        SetFallbackPrompts(nullptr);
    }

    // A list, a download and an upload over the connection: the data connections are TLS too.
    void RoundTrip(FTPConnection& connection, const FtpSite& site, FtpRecorder& recorder)
    {
        EXPECT_TRUE(recorder.Sent("PBSZ 0\r\n"));
        EXPECT_TRUE(recorder.Sent("PROT P\r\n"));
        EXPECT_TRUE(connection.Encrypted());
        EXPECT_FALSE(connection.FellBackToPlain());
        // The listing and the download below are relative to this folder; the upload therefore
        // names its target from the root with a leading "/".
        EXPECT_EQ(connection.ChangeDir("docs"), kFtpOk);
        EXPECT_EQ(Listing(connection), "readme.txt;") << recorder.All();
        EXPECT_EQ(connection.Download(tree.Path("readme.txt"), "readme.txt", -1), kFtpOk) << recorder.All();
        EXPECT_EQ(tree.Read("readme.txt"), "hello over TLS");
        if (site.kind != "vsftpd")
            return;  // pyftpdlib's TLS handler loses the end of a TLS 1.3 upload (curl's too)
        // 3 * 1024 * 1024 + 17 is 3145745 bytes. The odd 17 keeps the size off any round block
        // boundary, so a lost last partial block shows in the size check below.
        tree.Make("big.bin", std::string(3 * 1024 * 1024 + 17, 'x'));
        EXPECT_EQ(connection.Upload(tree.Path("big.bin"), "/" + site.writable + "big.bin", -1), kFtpOk) << recorder.All();
        EXPECT_EQ(std::filesystem::file_size(tree.Path("site/upload/big.bin")), 3u * 1024 * 1024 + 17);
    }

    // Declared before the store, so destroyed after it: the folder holding trust.conf outlives the
    // store that uses the file.
    TempTree tree;
    ScriptedPrompts prompts;
    std::unique_ptr<platform::Store> store;
    TestCertificate certificate;
};

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in
// the test body; in a helper it would leave only the helper. The do/while makes it one statement.
#define MORAINE_REQUIRE_CERTIFICATE()                                        \
    do {                                                                     \
        if (certificate.fingerprint.empty())                                 \
            GTEST_SKIP() << "openssl could not make a certificate";          \
    } while (0)

TEST_F(FTPTls, ExplicitTlsAsksOnceTrustsAlwaysAndDataResumesTheSession)
{
    MORAINE_REQUIRE_CERTIFICATE();
    for (const std::string kind : {"vsftpd", "pyftpdlib"}) {
        SCOPED_TRACE(kind);
        std::string why;
        auto site = StartSite(kind, tree.Path("site"), why,
                              kind == "vsftpd" ? VsftpdTls(certificate, false)
                                               : std::vector<std::string>{"--tls", certificate.pem, "--tls-required"});
        MORAINE_REQUIRE_SITE(site, why);
        // Both passes share one prompts object, so questions are counted from here. If the first
        // pass showed one certificate, the second starts at 1 and expects 2 after its first
        // connection.
        const std::size_t asked = prompts.CertificatesShown().size();
        // The question comes up inside Connect, so the answer has to be ready beforehand.
        prompts.AnswerCertificate(kCertTrustAlways);
        {
            FtpRecorder recorder;
            FTPConnection connection(recorder.Log(), recorder.Progress());
            ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password, kFtpRequireExplicit),
                      kFtpOk)
                << recorder.All();
            // Fatal on purpose: back() on an empty vector would be undefined.
            ASSERT_EQ(prompts.CertificatesShown().size(), asked + 1);
            const CertificateFacts facts = prompts.CertificatesShown().back();
            EXPECT_EQ(facts.fingerprint, certificate.fingerprint);
            EXPECT_EQ(facts.site, "127.0.0.1:" + std::to_string(site->Port()));
            EXPECT_NE(facts.subject.find("moraine-test-one"), std::string::npos);
            EXPECT_NE(facts.issuer.find("moraine-test-one"), std::string::npos) << "self-signed";
            EXPECT_FALSE(facts.problems.empty());
            EXPECT_TRUE(facts.storedFingerprint.empty());
            // Nothing about the login goes out before the handshake.
            EXPECT_LT(SentAt(recorder, "AUTH TLS"), SentAt(recorder, "USER "));
            RoundTrip(connection, *site, recorder);
        }
        // Trusted always: the next connection asks nothing.
        FtpRecorder recorder;
        FTPConnection connection(recorder.Log(), recorder.Progress());
        // The mode differs from the first connection's, which shows that the kept trust goes by
        // host and port and not by mode.
        ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password, kFtpExplicitWhenOffered), kFtpOk) << recorder.All();
        EXPECT_EQ(prompts.CertificatesShown().size(), asked + 1);
        EXPECT_EQ(store->ReadString("FTPCertificates", "127.0.0.1:" + std::to_string(site->Port()), ""),
                  certificate.fingerprint);
        EXPECT_TRUE(connection.Encrypted());
        // Only the vsftpd pass uploads this file; for a missing file remove returns false and
        // doesn't throw.
        std::filesystem::remove(tree.Path("site/upload/big.bin"));
    }
}

TEST_F(FTPTls, ImplicitTlsFromTheFirstByte)
{
    MORAINE_REQUIRE_CERTIFICATE();
    std::string why;
    auto site = StartSite("vsftpd", tree.Path("site"), why, VsftpdTls(certificate, true));
    MORAINE_REQUIRE_SITE(site, why);
    prompts.AnswerCertificate(kCertTrustOnce);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password, kFtpImplicit), kFtpOk)
        << recorder.All();
    // The shorter prefix rules out every AUTH variant, while RoundTrip still expects PBSZ and PROT
    // on an implicit connection.
    EXPECT_FALSE(recorder.Sent("AUTH"));
    RoundTrip(connection, *site, recorder);
    // This time only: nothing kept.
    EXPECT_EQ(store->ReadString("FTPCertificates", "127.0.0.1:" + std::to_string(site->Port()), ""), "");
}

TEST_F(FTPTls, RequiredTlsOnAPlainServerSendsNoLoginAndWhenOfferedFallsBack)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    {
        FtpRecorder recorder;
        FTPConnection connection(recorder.Log(), recorder.Progress());
        // The refusal has its own result code, and the checks below show that neither user name
        // nor password went out in clear text.
        EXPECT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password, kFtpRequireExplicit),
                  kFtpTlsRefused);
        EXPECT_TRUE(recorder.Sent("AUTH TLS"));
        EXPECT_FALSE(recorder.Sent("USER")) << recorder.All();
        EXPECT_FALSE(recorder.Sent("PASS"));
    }
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password, kFtpExplicitWhenOffered),
              kFtpOk);
    EXPECT_TRUE(connection.FellBackToPlain());
    EXPECT_FALSE(connection.Encrypted());
    EXPECT_NE(recorder.All().find("goes on in plain FTP"), std::string::npos);
    EXPECT_EQ(connection.ChangeDir("docs"), kFtpOk);
    EXPECT_EQ(Listing(connection), "readme.txt;");

    // Plain FTP asks nothing of TLS at all.
    FtpRecorder plain;
    FTPConnection plainConnection(plain.Log(), plain.Progress());
    // The same server and an equally unencrypted session, but FellBackToPlain stays false because
    // TLS was never asked for.
    ASSERT_EQ(plainConnection.Connect("127.0.0.1", site->Port(), site->user, site->password, kFtpPlain), kFtpOk);
    EXPECT_FALSE(plain.Sent("AUTH"));
    EXPECT_FALSE(plainConnection.FellBackToPlain());
}

TEST_F(FTPTls, ARefusedOrChangedCertificateSendsNothing)
{
    MORAINE_REQUIRE_CERTIFICATE();
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--tls", certificate.pem, "--tls-required"});
    MORAINE_REQUIRE_SITE(site, why);
    const std::string where = "127.0.0.1:" + std::to_string(site->Port());
    {
        // Not trusted at all.
        prompts.AnswerCertificate(kCertRefuse);
        FtpRecorder recorder;
        FTPConnection connection(recorder.Log(), recorder.Progress());
        EXPECT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password, kFtpRequireExplicit), kFtpCertificateRefused);
        EXPECT_FALSE(recorder.Sent("USER")) << recorder.All();
        EXPECT_EQ(store->ReadString("FTPCertificates", where, ""), "");
    }
    // Trusted before with another certificate: the question says so, and a refusal sends nothing.
    const std::string other = "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF";
    // Written under the host:port key that a "trust always" answer uses, so the server's real
    // certificate now looks like a changed one.
    store->WriteString("FTPCertificates", where, other);
    prompts.AnswerCertificate(kCertRefuse);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    EXPECT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password, kFtpRequireExplicit), kFtpCertificateRefused);
    ASSERT_FALSE(prompts.CertificatesShown().empty());
    // The question carries both the kept and the presented fingerprint, so the two can be compared
    // before answering.
    EXPECT_EQ(prompts.CertificatesShown().back().storedFingerprint, other);
    EXPECT_EQ(prompts.CertificatesShown().back().fingerprint, certificate.fingerprint);
    EXPECT_FALSE(recorder.Sent("USER")) << recorder.All();
    EXPECT_EQ(store->ReadString("FTPCertificates", where, ""), other) << "a refusal keeps what was trusted";
}

}  // namespace
}  // namespace moraine
