// Login and plain commands against real pyftpdlib and vsftpd servers.
#include "FTPTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace moraine {
namespace {

using namespace moraine::test;

// The parameter is the server's name, handed to StartSite, so the same expectations hold for both
// servers.
class FTPLogin : public ::testing::TestWithParam<std::string> {};

// Walks one session from login to QUIT. The steps depend on each other: relative paths are
// resolved against the folder that the previous ChangeDir or ParentDir left, so inserting or
// moving a step can change what later ones refer to.
TEST_P(FTPLogin, LogsInRunsCommandsAndMasksThePassword)
{
    TempTree tree;
    tree.Make("site/docs/readme.txt", "hello");
    tree.Make("site/upload/");
    // Full permissions let the server create folders here even if its process runs under another
    // account.
    std::filesystem::permissions(tree.Path("site/upload"), std::filesystem::perms::all);
    std::string why;
    auto site = StartSite(GetParam(), tree.Path("site"), why);
    // Must stand before the first use of site, which is dereferenced from here on.
    MORAINE_REQUIRE_SITE(site, why);

    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    EXPECT_EQ(connection.IsConnected(), 0);
    ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk) << recorder.All();
    EXPECT_EQ(connection.IsConnected(), 1);
    EXPECT_EQ(connection.Kind(), kServerUnix);
    EXPECT_TRUE(recorder.Sent("PASS ******\r\n"));
    // Searches the whole log, not just the PASS line, so the password may not turn up in any other
    // message either.
    EXPECT_EQ(recorder.All().find(site->password), std::string::npos);

    std::string cwd;
    ASSERT_EQ(connection.GetCurrentDir(cwd), kFtpOk);
    EXPECT_EQ(cwd, "/");
    EXPECT_EQ(connection.ChangeDir("docs"), kFtpOk);
    ASSERT_EQ(connection.GetCurrentDir(cwd), kFtpOk);
    EXPECT_EQ(cwd, "/docs");
    EXPECT_EQ(connection.ChangeDir("no such folder"), kFtpUnavailable);
    EXPECT_EQ(connection.ParentDir(), kFtpOk);
    ASSERT_EQ(connection.GetCurrentDir(cwd), kFtpOk);
    EXPECT_EQ(cwd, "/");

    // Blanks and quotes in one name test both directions: the path goes out in MKD and comes back
    // quoted in the 257 reply. It is relative to the site root, hence the "/" and "site/" put
    // before it below.
    std::string folder = site->writable + "new \"quoted\" folder";
    EXPECT_EQ(connection.MakeDir(folder), kFtpOk);
    EXPECT_TRUE(std::filesystem::is_directory(tree.Path("site/" + folder)));
    EXPECT_EQ(connection.ChangeDir(folder), kFtpOk);
    ASSERT_EQ(connection.GetCurrentDir(cwd), kFtpOk);
    EXPECT_EQ(cwd, "/" + folder) << "257 unquoted, a doubled quote standing for one";
    // Back to the root first, because Rename and RemoveDir below use paths relative to it.
    EXPECT_EQ(connection.ChangeDir("/"), kFtpOk);
    EXPECT_EQ(connection.Rename(folder, site->writable + "renamed"), kFtpOk);
    EXPECT_TRUE(std::filesystem::is_directory(tree.Path("site/" + site->writable + "renamed")));
    EXPECT_EQ(connection.RemoveDir(site->writable + "renamed"), kFtpOk);
    EXPECT_FALSE(std::filesystem::exists(tree.Path("site/" + site->writable + "renamed")));
    EXPECT_EQ(connection.Delete("no-such-file"), kFtpUnavailable);

    // Arguments that would smuggle a second command are refused before anything is sent.
    std::size_t sentBefore = recorder.Lines().size();
    EXPECT_EQ(connection.MakeDir("x\r\nDELE docs/readme.txt"), kFtpInvalidArgument);
    // The explicit length of 3 keeps the NUL and the b; without it the string would end after the
    // a.
    EXPECT_EQ(connection.ChangeDir(std::string("a\0b", 3)), kFtpInvalidArgument);
    EXPECT_EQ(connection.ChangeDir(std::string(5000, 'a')), kFtpInvalidArgument);
    // An unchanged number of log lines shows that none of the three calls got as far as logging a
    // command.
    EXPECT_EQ(recorder.Lines().size(), sentBefore);
    EXPECT_TRUE(std::filesystem::exists(tree.Path("site/docs/readme.txt")));
    EXPECT_EQ(connection.ChangeDir("docs"), kFtpOk) << "the connection is still in step";

    EXPECT_EQ(connection.Disconnect(), kFtpOk);
    EXPECT_TRUE(recorder.Sent("QUIT\r\n"));
    EXPECT_EQ(connection.IsConnected(), 0);
    EXPECT_EQ(connection.ChangeDir("docs"), kFtpNoConnection);
}

// A refused login must leave the object unconnected, and the rejected password must stay out of
// the log as well.
TEST_P(FTPLogin, RefusedLoginFailsWithNotLoggedIn)
{
    TempTree tree;
    tree.Make("site/file", "x");
    std::string why;
    auto site = StartSite(GetParam(), tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    // vsftpd here takes anonymous logins only; pyftpdlib one user with one password.
    std::string user = GetParam() == "vsftpd" ? std::string("someone") : site->user;
    EXPECT_EQ(connection.Connect("127.0.0.1", site->Port(), user, "wrong-password"), kFtpNotLoggedIn)
        << recorder.All();
    EXPECT_EQ(connection.IsConnected(), 0);
    EXPECT_EQ(recorder.All().find("wrong-password"), std::string::npos);
}

// Runs each FTPLogin test once per server name.
INSTANTIATE_TEST_SUITE_P(Servers, FTPLogin, ::testing::Values("pyftpdlib", "vsftpd"));

// Uses one connection object for a refused attempt and then a good login, so a failed Connect must
// leave it usable.
TEST(FTPLoginFailure, RefusedConnectionAndServerWithoutHelp)
{
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    uint16_t closedPort;
    {
        // The probe lives only for this block. It supplies a port number that was just free, and
        // nothing listens there once it is destroyed.
        ScriptedFtpServer probe({}, {});
        closedPort = probe.Port();
    }
    EXPECT_EQ(connection.Connect("127.0.0.1", closedPort, "u", "p"), kFtpConnectionRefused);

    TempTree tree;
    tree.Make("site/file", "x");
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--no-help"});
    MORAINE_REQUIRE_SITE(site, why);
    ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk) << recorder.All();
    EXPECT_EQ(connection.Kind(), kServerNoHelp) << "HELP answered with 500";
    // The 500 to HELP already settles the kind, so SYST is not asked.
    EXPECT_FALSE(recorder.Sent("SYST"));
}

}  // namespace
}  // namespace moraine
