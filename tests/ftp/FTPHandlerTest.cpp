// The FTP handler against real pyftpdlib and vsftpd servers and a scripted one: browsing a site,
// the connect dialog's defaults, logins that never reuse another site's password, the retries,
// bookmarks with keyring passwords, downloads and uploads with their rows, remote deletes that
// leave what links point to, reconnecting after the server ended the session, and transfer jobs
// that stop when asked.
#include "FTPHandlerFixture.h"

#include "ftp/FTPAddress.h"
#include "platform/Secrets.h"
#include "settings/BookmarkStore.h"
#include "support/KeyringSession.h"

#include <sys/stat.h>

using namespace moraine;
using namespace moraine::test;
namespace fs = std::filesystem;

namespace {

TEST(FTPAddress, SplitsAddressesAndRefusesBrokenOnes)
{
    struct Case {
        const char* address;
        bool ok;
        const char* host;
        int port;
        const char* user;
        const char* folder;
    };
    const Case cases[] = {
        {"ftp://host", true, "host", 21, "", ""},
        {"FTP://host:2121/a/b", true, "host", 2121, "", "/a/b"},
        {"ftp://bob@host/", true, "host", 21, "bob", "/"},
        {"ftp://bob:secret@host:21/x", true, "host", 21, "bob", "/x"},
        {"ftp://[::1]:2121/x", true, "::1", 2121, "", "/x"},
        {"ftp://host:0/", false, "", 0, "", ""},
        {"ftp://host:70000/", false, "", 0, "", ""},
        {"ftp://host:21x/", false, "", 0, "", ""},
        {"ftp:///folder", false, "", 0, "", ""},
        {"ftp://host/a\r\nDELE b", false, "", 0, "", ""},
        {"http://host/", false, "", 0, "", ""},
        {"ftps://host/x", true, "host", 990, "", "/x"},
        {"FTPS://bob@host:2990", true, "host", 2990, "bob", ""},
        {"ftps://", false, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<FTPAddress> parsed = ParseFTPAddress(c.address);
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
        EXPECT_EQ(parsed->user, c.user);
        EXPECT_EQ(parsed->folder, c.folder);
        EXPECT_EQ(parsed->implicitTls, std::string_view(c.address).substr(0, 4) != "ftp:"
                                           && std::string_view(c.address).substr(0, 4) != "FTP:");
    }
    EXPECT_EQ(FTPLocation("::1", 2121, "/x"), "ftp://[::1]:2121/x");
    EXPECT_EQ(FTPLocation("host", 990, "/x", true), "ftps://host/x");
    EXPECT_EQ(FTPLocation("host", 21, "/x", true), "ftps://host:21/x");
    EXPECT_EQ(FTPLocation("host", 21, "/"), "ftp://host/");
    EXPECT_EQ(RemoteParent("/a/b/"), "/a");
    EXPECT_EQ(RemoteParent("/a"), "/");
    EXPECT_EQ(RemoteJoin("/", "x"), "/x");
    EXPECT_EQ(RemoteJoin("/a", "x"), "/a/x");
    for (const char* bad : {"", ".", "..", "a/b", "a\nb", "a\rb"})
        EXPECT_FALSE(IsPlainRemoteName(bad)) << bad;
    EXPECT_TRUE(IsPlainRemoteName("new folder"));
}

class FtpHandlerTest : public FtpHandlerTestBase {};

class FtpBrowse : public FtpHandlerTestBase, public testing::WithParamInterface<std::string> {};

// The dialog's login shows the root with its links sorted out, folders are entered (a link to a
// folder too) and ".." leads back; the dialog's values come back the next time it opens; the log
// shows the session with the password masked.
TEST_P(FtpBrowse, ConnectDialogThenFoldersAndBack)
{
    std::string why;
    auto site = StartSite(GetParam(), tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    const std::string root = Site(site->Port());

    AnswerLogin(site->Port(), site->user, site->password);
    ftp.Refresh("ftp://");
    ASSERT_TRUE(ftp.Handler().Connected()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(ftp.LastText(UM_SETPATHTEXT), root);
    EXPECT_EQ(ftp.LastText(UM_ADDHISTORY), root);
    const std::vector<std::string> names = ftp.Names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"a.txt", "b.bin", "sub", "upload", "sublink", "alink"}))
        << "the root has no parent row";
    EXPECT_EQ(ftp.Flags("sublink") & (RowFlag::Folder | RowFlag::OverlayA), RowFlag::Folder | RowFlag::OverlayA);
    EXPECT_EQ(ftp.Flags("alink") & (RowFlag::Folder | RowFlag::OverlayA), RowFlag::OverlayA);
    EXPECT_EQ(ftp.Handler().RemoteFolder(), "/") << "probing the links left the server where it was";
    const std::vector<std::string> labels = ftp.Labels();
    for (const char* status : {"Connecting to 127.0.0.1, port ", "Retrieving filelist", "Loading FTP directory"})
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const std::string& l) { return l.starts_with(status); }))
            << status;
    // A new site asks for TLS when offered; a server without it is said to be plain.
    EXPECT_EQ(labels.back(), "127.0.0.1, port " + std::to_string(site->Port()) + ", plain FTP: the server does not offer TLS");

    ftp.Open("sub");
    EXPECT_EQ(ftp.Names(), (std::vector<std::string>{"..", "inner.txt"}));
    EXPECT_EQ(ftp.LastText(UM_SETPATHTEXT), root + "sub");
    ftp.Open("..");
    EXPECT_EQ(ftp.LastText(UM_SETPATHTEXT), root);
    ftp.Open("sublink");
    EXPECT_EQ(ftp.Names(), (std::vector<std::string>{"..", "inner.txt"}));
    ftp.Open("..");
    EXPECT_EQ(ftp.Names().size(), 6u);

    // The same site at another folder only changes the folder: no second login.
    const int logins = log.Count("USER " + site->user + "\r\n");
    ftp.Refresh(root + "sub");
    EXPECT_EQ(ftp.Names(), (std::vector<std::string>{"..", "inner.txt"}));
    EXPECT_EQ(log.Count("USER " + site->user + "\r\n"), logins);

    // Cancel in the dialog goes back; the dialog reopened with what OK left.
    ftp.Refresh("ftp://");
    const std::vector<ConnectForm> forms = frame.prompts.ConnectFormsShown();
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].host, "");
    EXPECT_EQ(forms[0].anonymous, 1);
    EXPECT_EQ(forms[1].host, "127.0.0.1");
    EXPECT_EQ(forms[1].anonymous, 0);
    EXPECT_EQ(forms[1].userName, site->user);
    EXPECT_EQ(forms[1].port, std::to_string(site->Port()));
    EXPECT_EQ(forms[1].retries, "1");
    EXPECT_FALSE(forms[1].proxyAvailable);
    EXPECT_EQ(ftp.Notes(UM_GOBACK).size(), 1u);

    const std::string text = log.Text();
    EXPECT_NE(text.find("PASS ******"), std::string::npos);
    EXPECT_EQ(text.find(site->password), std::string::npos) << text;
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpBrowse, testing::Values("pyftpdlib", "vsftpd"));

// After a login to one site, an address of another host logs in anonymously, or as the user it
// names with a password asked for: the first site's password never goes anywhere else.
TEST_F(FtpHandlerTest, AnotherHostNeverGetsThePreviousPassword)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ASSERT_TRUE(ftp.Handler().Connected());

    // A new site asks for TLS first; these servers have none.
    const std::vector<ScriptedFtpServer::Step> refuse = {
        {"AUTH", {"502 not here\r\n"}}, {"USER", {"331 password\r\n"}}, {"PASS", {"530 no\r\n"}}};
    {
        ScriptedFtpServer other({"220 other\r\n"}, refuse);
        ftp.Refresh("ftp://localhost:" + std::to_string(other.Port()) + "/");
        const std::vector<std::string> received = other.Received();
        ASSERT_GE(received.size(), 3u);
        EXPECT_EQ(received[0], "AUTH TLS\r\n");
        EXPECT_EQ(received[1], "USER anonymous\r\n");
        EXPECT_EQ(received[2], "PASS guest@example.org\r\n");
    }
    {
        ScriptedFtpServer other({"220 other\r\n"}, refuse);
        frame.prompts.AnswerPassword("typed");
        ftp.Refresh("ftp://bob@localhost:" + std::to_string(other.Port()) + "/");
        const std::vector<std::string> received = other.Received();
        ASSERT_GE(received.size(), 3u);
        EXPECT_EQ(received[0], "AUTH TLS\r\n");
        EXPECT_EQ(received[1], "USER bob\r\n");
        EXPECT_EQ(received[2], "PASS typed\r\n");
        ASSERT_EQ(frame.prompts.PasswordPrompts().size(), 1u);
        EXPECT_EQ(frame.prompts.PasswordPrompts()[0], "Password for bob at localhost:");
    }
    EXPECT_EQ(log.Text().find(kFtpPassword), std::string::npos);
}

// With the proxy chosen, the login goes to the configured proxy as "user@host:port".
TEST_F(FtpHandlerTest, TheProxyLogsInToTheSiteForUs)
{
    ScriptedFtpServer proxy({"220 proxy\r\n"},
                            {{"AUTH", {"502 not here\r\n"}}, {"USER", {"331 password\r\n"}}, {"PASS", {"530 no\r\n"}}});
    ftp.settings.SetProxyHost("127.0.0.1");
    ftp.settings.SetProxyPort(proxy.Port());
    frame.prompts.AnswerConnect([](ConnectForm& form) {
        EXPECT_TRUE(form.proxyAvailable);
        form.host = "ftp.example.org";
        form.port = "2121";
        form.anonymous = 0;
        form.userName = "bob";
        form.password = "pw";
        form.useProxy = 1;
        form.retries = "1";
    });
    ftp.Refresh("ftp://");
    const std::vector<std::string> received = proxy.Received();
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[0], "AUTH TLS\r\n");
    EXPECT_EQ(received[1], "USER bob@ftp.example.org:2121\r\n");
    EXPECT_EQ(received[2], "PASS pw\r\n");
}

// Open in the other lister hands it the site shown, login and folder, as a job's request.
TEST_F(FtpHandlerTest, OpenInOtherHandsTheSiteToTheOtherLister)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ftp.Open("sub");
    ftp.Run(JobCode::OpenInOther, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    ProcessMessages();
    ASSERT_EQ(dest.sites.size(), 1u);
    EXPECT_EQ(dest.sites[0]->address, Site(site->Port(), "/sub"));
    EXPECT_EQ(dest.sites[0]->userName, kFtpUser);
    EXPECT_EQ(dest.sites[0]->password, kFtpPassword);
    EXPECT_EQ(dest.Notes(UM_OPENSITE).back().lparam, static_cast<LPARAM>(kGotoFromJob));
}

// Failed attempts are retried as often as asked, with the waiting and retrying texts, unless the
// server refused the login; the last failure is told either way, and the lister goes back.
TEST_F(FtpHandlerTest, RetriesFailuresButNotARefusedLogin)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    uint16_t refused = 0;
    {
        auto gone = StartSite("pyftpdlib", tree.Path("site"), why);
        MORAINE_REQUIRE_SITE(gone, why);
        refused = gone->Port();
    }  // nothing listens there any more

    struct Case {
        const char* name;
        uint16_t port;
        const char* password;
        int attempts;
        const char* logged;   // the text of a retried failure in the log
        const char* told;     // in the last failure's message
    };
    const Case cases[] = {
        {"refused port", refused, kFtpPassword, 3, "Connection refused\n", "Connection refused"},
        {"wrong password", site->Port(), "wrong", 1, nullptr, "530"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = log.Count("Connection refused\n");
        const int users = log.Count("USER tester\r\n");
        const std::size_t messages = Messages().size();
        const std::size_t backs = ftp.Notes(UM_GOBACK).size();
        AnswerLogin(c.port, kFtpUser, c.password, "3");
        ftp.Refresh("ftp://");
        EXPECT_FALSE(ftp.Handler().Connected());
        if (c.logged) {
            EXPECT_EQ(log.Count(c.logged) - before, c.attempts - 1);
            const std::vector<std::string> labels = ftp.Labels();
            EXPECT_NE(std::find(labels.begin(), labels.end(), "Waiting 0 seconds (retry 2)"), labels.end());
            EXPECT_NE(std::find(labels.begin(), labels.end(), "Retrying to 127.0.0.1, port " + std::to_string(c.port)),
                      labels.end());
        } else {
            EXPECT_EQ(log.Count("USER tester\r\n") - users, c.attempts);
        }
        ASSERT_EQ(Messages().size(), messages + 1);
        EXPECT_NE(Messages().back().find(c.told), std::string::npos) << Messages().back();
        EXPECT_EQ(ftp.Notes(UM_GOBACK).size(), backs + 1);
        EXPECT_EQ(ftp.Labels().back(), "Not connected");
    }
}

// A bookmark without a password takes it from the keyring; one the keyring does not know asks.
TEST_F(FtpHandlerTest, BookmarkPasswordFromTheKeyringOrAsked)
{
    MORAINE_IN_KEYRING_SESSION();
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    const std::string address = "127.0.0.1:" + std::to_string(site->Port()) + "/sub";
    ASSERT_EQ(platform::StoreFtpPassword(FtpSiteHost(address), kFtpUser, kFtpPassword), platform::SecretStatus::Ok);

    SiteRecord bookmark{address, kFtpUser, "", site->Port(), 0};
    ftp.Open(bookmark);
    ASSERT_TRUE(ftp.Handler().Connected()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(ftp.Names(), (std::vector<std::string>{"..", "inner.txt"}));
    EXPECT_TRUE(frame.prompts.PasswordPrompts().empty());

    ASSERT_EQ(platform::ClearFtpPassword(FtpSiteHost(address), kFtpUser), platform::SecretStatus::Ok);
    frame.prompts.AnswerPassword(std::string(kFtpPassword));
    ftp.Open(bookmark);
    EXPECT_TRUE(ftp.Handler().Connected());
    EXPECT_EQ(frame.prompts.PasswordPrompts().size(), 1u);
}

// Downloads into the folder lister and uploads from it, on a connection of their own, each file a
// row that ends "Complete"; Copy As can skip a file, and an upload onto a
// name the site has asks first.
TEST_F(FtpHandlerTest, DownloadsAndUploadsWithTheirRows)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    dest.Refresh(tree.Path("local/"));
    ASSERT_TRUE(ftp.Handler().Connected());

    ftp.Select({"a.txt", "b.bin"});
    const int logins = log.Count("USER tester\r\n");
    ftp.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    EXPECT_EQ(ReadFile(tree.Path("local/a.txt")), "alpha");
    EXPECT_EQ(ReadFile(tree.Path("local/b.bin")), std::string(70000, 'b'));
    std::vector<FtpFrame::Row> rows = frame.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "b.bin");
    EXPECT_EQ(rows[1].total, 70000);
    EXPECT_EQ(rows[1].states, (std::vector<std::string>{"Receiving", "Complete"}));
    EXPECT_EQ(rows[1].done, 70000);
    EXPECT_EQ(log.Count("USER tester\r\n") - logins, 1) << "the transfer logged in on a connection of its own";
    EXPECT_EQ(std::count(frame.busyChanges.begin(), frame.busyChanges.end(), 1), 4)
        << "the transfer counted as a running job beside the three lister jobs";
    EXPECT_EQ(frame.busy, 0);
    ProcessMessages();
    const std::vector<std::string> local = dest.Keys();
    EXPECT_NE(std::find(local.begin(), local.end(), "b.bin"), local.end()) << "the folder lister shows the new file";

    // Copy As: the first file is skipped, the second gets a new name.
    frame.prompts.AnswerRenamePrompt(IDCANCEL);
    frame.prompts.AnswerRenamePrompt(IDOK, "renamed.bin");
    ftp.Select({"a.txt", "b.bin"});
    ftp.Run(JobCode::CopyAs, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    EXPECT_EQ(ReadFile(tree.Path("local/renamed.bin")), std::string(70000, 'b'));
    EXPECT_EQ(frame.Rows().size(), 3u);

    // Uploads: the folder lister copies onto the site; a name the site has already is asked about.
    tree.Make("local/up.txt", "uploaded");
    fs::remove(tree.Path("local/a.txt"));
    tree.Make("local/a.txt", "changed");
    dest.Refresh(tree.Path("local/"), 1);
    dest.list.SetRowSelected(dest.Row("up.txt"), true);
    dest.list.SetRowSelected(dest.Row("a.txt"), true);
    frame.prompts.AnswerErrorPrompt(kAnswerSkip);
    dest.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&ftp)));
    ftp.WaitForJobs();
    EXPECT_EQ(ReadFile(tree.Path("site/up.txt")), "uploaded");
    EXPECT_EQ(ReadFile(tree.Path("site/a.txt")), "alpha") << "Skip left the site's file alone";
    const std::vector<ErrorQuestion> asked = frame.prompts.ErrorQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Error Copying a.txt");
    EXPECT_EQ(asked[0].okText, "Overwrite");
    rows = frame.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].states, (std::vector<std::string>{"Sending", "Complete"}));
    // The site's lister is asked to show its folder again, with what the upload added.
    ASSERT_FALSE(ftp.Notes(UM_GOTOPATH).empty());
    EXPECT_EQ(ftp.LastText(UM_GOTOPATH), Site(site->Port()));
    EXPECT_EQ(ftp.Notes(UM_GOTOPATH).back().wparam, kGotoReread | kGotoFromJob);
}

// Uploads go to a partial name beside the target and are renamed over it when complete; an
// upload stopped by the user leaves nothing on the server, neither under the real name nor the
// partial one. A server that refuses renames gets the file under its real name.
TEST_F(FtpHandlerTest, UploadsGoThroughAPartialNameThatNeverStays)
{
    tree.Make("local/big.bin", std::string(4 * 1024 * 1024, 'u'));
    tree.Make("local/small.txt", "small");
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--rate", "200000"});
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ftp.Open("upload");
    dest.Refresh(tree.Path("local/"));
    dest.list.SetRowSelected(dest.Row("small.txt"), true);
    dest.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&ftp)));
    ftp.WaitForJobs();
    EXPECT_EQ(ReadFile(tree.Path("site/upload/small.txt")), "small");
    EXPECT_GE(log.Count("STOR /upload/small.txt.part\r\n"), 1);
    EXPECT_GE(log.Count("RNTO /upload/small.txt\r\n"), 1);
    EXPECT_FALSE(fs::exists(tree.Path("site/upload/small.txt.part")));

    // Stopped in the middle: the row ends "Aborted", the server keeps nothing, nothing is said.
    dest.list.SetRowSelected(dest.Row("big.bin"), true);
    const std::size_t said = Messages().size();
    frame.progress.ResetEvent();
    ASSERT_EQ(dest.StartJob(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&ftp))), 1);
    ASSERT_TRUE(PumpingWait(frame.progress, std::chrono::seconds(30)));
    frame.Rows().back().abort->Request();
    dest.WaitForJobs();
    ftp.WaitForJobs();
    EXPECT_EQ(frame.Rows().back().states.back(), "Aborted");
    EXPECT_FALSE(fs::exists(tree.Path("site/upload/big.bin")));
    if (!fs::exists(tree.Path("site/upload/big.bin.part"))) {
        EXPECT_EQ(Messages().size(), said) << Messages().back();
    } else {
        // A server too slow to answer ABOR in time: the connection went, and the message says what stays.
        ASSERT_EQ(Messages().size(), said + 1);
        EXPECT_NE(Messages().back().find("a partial copy stays on the server as big.bin.part"), std::string::npos);
    }

    auto noRename = StartSite("pyftpdlib", tree.Path("site"), why, {"--no-rename"});
    MORAINE_REQUIRE_SITE(noRename, why);
    AnswerLogin(noRename->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ftp.Open("upload");
    tree.Make("local/third.txt", "third");
    dest.Refresh(tree.Path("local/"), 1);
    dest.list.SetRowSelected(dest.Row("third.txt"), true);
    dest.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&ftp)));
    ftp.WaitForJobs();
    EXPECT_EQ(ReadFile(tree.Path("site/upload/third.txt")), "third");
    EXPECT_FALSE(fs::exists(tree.Path("site/upload/third.txt.part")));
    EXPECT_EQ(frame.Rows().back().states.back(), "Complete");
}

// An upload whose local file shrinks while it is sent fails and says so; the partial copy on the
// server goes, so nothing of it stays under either name.
TEST_F(FtpHandlerTest, UploadOfAShrinkingFileSaysSoAndLeavesNothing)
{
    // Far more than the socket buffers take at once: the file is still being sent when it shrinks.
    tree.Make("local/shrinks.bin", std::string(64 * 1024 * 1024, 's'));
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--rate", "200000"});
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ftp.Open("upload");
    dest.Refresh(tree.Path("local/"));
    dest.list.SetRowSelected(dest.Row("shrinks.bin"), true);
    const std::size_t mark = log.Mark();
    ASSERT_EQ(dest.StartJob(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&ftp))), 1);
    ASSERT_TRUE(log.WaitFor("STOR /upload/shrinks.bin.part", mark));
    fs::resize_file(tree.Path("local/shrinks.bin"), 1024 * 1024);
    dest.WaitForJobs();
    ftp.WaitForJobs();
    ASSERT_FALSE(Messages().empty());
    const std::string said = "These files were not uploaded:\nshrinks.bin: The local file changed size while it was sent";
    EXPECT_EQ(frame.Rows().back().states.back(), "Failed");
    EXPECT_FALSE(fs::exists(tree.Path("site/upload/shrinks.bin")));
    if (!fs::exists(tree.Path("site/upload/shrinks.bin.part")))
        EXPECT_EQ(Messages().back(), said + "\n");
    else  // a server too slow to answer ABOR in time: the connection went, and the message says what stays
        EXPECT_EQ(Messages().back(), said + "; a partial copy stays on the server as shrinks.bin.part\n");
}

// A download the user declines to resume says that the file was not downloaded; its row ends
// "Aborted" and the partial file stays.
TEST_F(FtpHandlerTest, CancelledResumeSaysTheFileWasNotDownloaded)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    tree.Make("local/b.bin.part", std::string(100, 'b'));
    dest.Refresh(tree.Path("local/"));
    ftp.Select({"b.bin"});
    frame.prompts.AnswerNext(IDCANCEL);
    ftp.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    ftp.WaitForJobs();
    const std::vector<std::string> said = Messages();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "The file already exists. Resume?");
    EXPECT_EQ(said[1], "These files were not downloaded:\nb.bin: Cancelled at the question whether to resume\n");
    EXPECT_EQ(frame.Rows().back().states.back(), "Aborted");
    EXPECT_FALSE(fs::exists(tree.Path("local/b.bin")));
    EXPECT_EQ(ReadFile(tree.Path("local/b.bin.part")), std::string(100, 'b'));
}

// A server that takes one session only: the transfer runs on the lister's own connection.
TEST_F(FtpHandlerTest, WithoutASecondLoginTheListersConnectionTransfers)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--max-per-ip", "1"});
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    dest.Refresh(tree.Path("local/"));
    ftp.Select({"a.txt"});
    const std::size_t before = frame.busyChanges.size();
    ftp.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    EXPECT_EQ(ReadFile(tree.Path("local/a.txt")), "alpha");
    EXPECT_EQ(frame.busyChanges.size() - before, 2u) << "only the lister's own job ran: it did the transfer";
    EXPECT_TRUE(ftp.Handler().Connected());
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

// Delete asks as a local Delete does, removes a whole tree, and takes a link for a link: what it
// points to is still there.
TEST_F(FtpHandlerTest, DeleteRemovesTreesButNotWhatLinksPointTo)
{
    tree.Make("site/keep/kept.txt", "kept");
    tree.Make("site/tree/one.txt", "1");
    tree.Make("site/tree/deep/two.txt", "2");
    fs::create_directory_symlink("../../keep", tree.Path("site/tree/deep/tokeep"));
    fs::create_symlink("../keep/kept.txt", tree.Path("site/tree/filelink"));
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--no-mlst"});
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");

    ftp.Select({"tree", "sublink"});
    frame.prompts.AnswerNext(IDYES);
    ftp.Run(JobCode::Delete);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages()[0], "Delete 1 file and 1 folder with all they hold from 127.0.0.1?\n"
                             "A deletion on the server cannot be undone.");
    EXPECT_FALSE(fs::exists(tree.Path("site/tree")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.Path("site/sublink"))));
    EXPECT_EQ(ReadFile(tree.Path("site/keep/kept.txt")), "kept");
    EXPECT_EQ(ReadFile(tree.Path("site/sub/inner.txt")), "inner");
    const std::vector<std::string> names = ftp.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "tree"), 0);
    EXPECT_EQ(ftp.Handler().RemoteFolder(), "/");

}

// Every remote Delete asks first, naming the entry, whatever the local confirmations say (nothing
// deleted on a server comes back): No keeps it, Yes deletes it. A folder that cannot be entered
// is put to the user, and Retry tries it again.
TEST_F(FtpHandlerTest, RemoteDeleteAlwaysAsksAndRetryRetries)
{
    tree.Make("site/stubborn/in.txt", "in");
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--refuse-cwd-once", "stubborn"});
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ftp.Select({"a.txt"});
    frame.prompts.AnswerNext(IDNO);
    ftp.Run(JobCode::Delete);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Delete \"a.txt\" from 127.0.0.1?\nA deletion on the server cannot be undone.");
    EXPECT_TRUE(fs::exists(tree.Path("site/a.txt")));
    frame.prompts.AnswerNext(IDYES);
    ftp.Run(JobCode::Delete);
    EXPECT_FALSE(fs::exists(tree.Path("site/a.txt")));

    ftp.Select({"stubborn"});
    frame.prompts.AnswerNext(IDYES);
    frame.prompts.AnswerErrorPrompt(kAnswerOk);  // Retry
    ftp.Run(JobCode::Delete);
    EXPECT_EQ(Messages().back(),
              "Delete the folder \"stubborn\" and all it holds from 127.0.0.1?\nA deletion on the server cannot be undone.");
    const std::vector<ErrorQuestion> asked = frame.prompts.ErrorQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].message.find("Cannot enter the folder just now"), std::string::npos) << asked[0].message;
    EXPECT_FALSE(fs::exists(tree.Path("site/stubborn"))) << "Retry entered it and deleted it";
}

// A typed address with a user: a refused password is forgotten, and typing the address again
// asks for it again instead of sending the same wrong one.
TEST_F(FtpHandlerTest, RefusedPasswordIsAskedAgain)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    const std::string address = "ftp://" + std::string(kFtpUser) + "@127.0.0.1:" + std::to_string(site->Port()) + "/";
    frame.prompts.AnswerPassword(std::string("wrong"));
    ftp.Refresh(address);
    EXPECT_FALSE(ftp.Handler().Connected());
    frame.prompts.AnswerPassword(std::string(kFtpPassword));
    ftp.Refresh(address);
    EXPECT_EQ(frame.prompts.PasswordPrompts().size(), 2u) << "asked again";
    EXPECT_TRUE(ftp.Handler().Connected());
    EXPECT_EQ(log.Count("PASS ******"), 2);
}

// A server that refuses a deletion: the error prompt shows its reply, Skip keeps the row.
TEST_F(FtpHandlerTest, RefusedDeleteShowsTheServersReply)
{
    std::string why;
    auto site = StartSite("vsftpd", tree.Path("site"), why, {"anon_other_write_enable=NO"});
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), site->user, site->password);
    ftp.Refresh("ftp://");
    ftp.Open("upload");
    tree.Make("site/upload/x.txt", "x");
    ftp.Refresh(Site(site->Port(), "/upload"), 1);
    ftp.Select({"x.txt"});
    frame.prompts.AnswerNext(IDYES);
    frame.prompts.AnswerErrorPrompt(kAnswerSkip);
    ftp.Run(JobCode::Delete);
    const std::vector<ErrorQuestion> asked = frame.prompts.ErrorQuestions();
    ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(asked[0].caption, "Error Deleting x.txt");
    EXPECT_NE(asked[0].message.find("550"), std::string::npos) << asked[0].message;
    EXPECT_TRUE(fs::exists(tree.Path("site/upload/x.txt")));
    const std::vector<std::string> names = ftp.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "x.txt"), names.end());
}

// New folders and new names are plain names: a line break is refused before anything is sent.
TEST_F(FtpHandlerTest, NewFolderAndRenameTakePlainNamesOnly)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");

    frame.prompts.AnswerInputBox("bad\r\nDELE a.txt");
    frame.prompts.AnswerInputBox("made");
    ftp.Run(JobCode::NewFolder);
    EXPECT_TRUE(fs::is_directory(tree.Path("site/made")));
    EXPECT_EQ(log.Count("DELE a.txt"), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].starts_with("A name may not be empty"));

    ftp.Select({"a.txt"});
    frame.prompts.AnswerRenamePrompt(IDOK, "b\nc");
    frame.prompts.AnswerRenamePrompt(IDOK, "c.txt");
    ftp.Run(JobCode::Rename);
    EXPECT_EQ(ReadFile(tree.Path("site/c.txt")), "alpha");
    const std::vector<std::string> names = ftp.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "c.txt"), names.end());
    EXPECT_EQ(frame.prompts.NameQuestions().back().caption, "Rename a.txt");
}

// The server goes away under a shown site: the next command asks to reconnect, and Yes carries
// on where the user was, with the server that is there now.
TEST_F(FtpHandlerTest, ReconnectsAfterTheServerClosedTheSession)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    const uint16_t port = site->Port();
    AnswerLogin(port, kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ASSERT_TRUE(ftp.Handler().Connected());
    site->server->Kill();
    PyFtpServer again;
    ASSERT_TRUE(again.Start(tree.Path("site"), {"--port", std::to_string(port)})) << again.Error();

    frame.prompts.AnswerNext(IDYES);
    ftp.Open("sub");
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "You are no longer connected to 127.0.0.1. Reconnect?");
    EXPECT_EQ(ftp.Names(), (std::vector<std::string>{"..", "inner.txt"}));
    EXPECT_EQ(log.Count("USER tester\r\n"), 2);

    // No: nothing happens, and the lister stays where it was.
    again.Kill();
    frame.prompts.AnswerNext(IDNO);
    ftp.Open("..");
    EXPECT_EQ(Messages().back(), "You are no longer connected to 127.0.0.1. Reconnect?");
    EXPECT_EQ(ftp.Names(), (std::vector<std::string>{"..", "inner.txt"}));
}

// With the keep-alive on, an idle site says NOOP now and then; the replies never get mixed up with
// those of the commands that follow.
TEST_F(FtpHandlerTest, KeepAliveSaysNoopWhileIdle)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    ftp.settings.SetKeepAlive(1);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(log.WaitFor("NOOP\r\n"));
    ftp.Open("sub");
    EXPECT_EQ(ftp.Names(), (std::vector<std::string>{"..", "inner.txt"}));
    EXPECT_EQ(ftp.Handler().RemoteFolder(), "/sub");
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

// Quitting stops a transfer job that is still moving a file: its row ends "Aborted", the file
// waiting behind it never starts, and the job is gone before the handler is.
// View downloads each selected file into a private folder of its own and hands that copy to a
// viewer window; folders are left out.
TEST_F(FtpHandlerTest, ViewShowsADownloadedCopyOfTheSelectedFile)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ASSERT_TRUE(ftp.Handler().Offers(JobCode::View));
    EXPECT_FALSE(ftp.Handler().Offers(JobCode::Edit));
    ftp.Select({"a.txt"});
    ftp.Run(JobCode::View);
    ProcessMessages();
    const std::vector<std::string> viewed = frame.Viewed();
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_TRUE(viewed.front().ends_with("/a.txt")) << viewed.front();
    EXPECT_EQ(ReadFile(viewed.front()), ReadFile(tree.Path("site/a.txt")));
    EXPECT_FALSE(fs::exists(viewed.front() + ".part"));
}

TEST_F(FtpHandlerTest, StoppedTransferEndsAbortedAndSkipsTheRest)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--rate", "20000"});
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    dest.Refresh(tree.Path("local/"));
    ftp.Select({"b.bin", "a.txt"});
    ASSERT_EQ(ftp.StartJob(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest))), 1);
    ASSERT_TRUE(PumpingWait(frame.progress, std::chrono::seconds(30)));
    EXPECT_EQ(ftp.Handler().RunningTransfers(), 1);
    ftp.Handler().StopBackgroundJobs();
    ftp.WaitForJobs();
    EXPECT_EQ(ftp.Handler().RunningTransfers(), 0);
    const std::vector<FtpFrame::Row> rows = frame.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].states.back(), "Aborted");
    EXPECT_EQ(rows[1].states, (std::vector<std::string>{"Aborted"})) << "the waiting file never started";
    // What arrived stays, under the partial name, for the resume question of the next download,
    // and is the file's beginning.
    EXPECT_FALSE(fs::exists(tree.Path("local/b.bin")));
    if (fs::exists(tree.Path("local/b.bin.part"))) {
        const std::string partial = ReadFile(tree.Path("local/b.bin.part"));
        EXPECT_LT(partial.size(), 70000u);
        EXPECT_EQ(partial, std::string(partial.size(), 'b'));
    }
    EXPECT_EQ(frame.busy, 0);
}

// A server that goes away in the middle of a file: the message names what happened, never the
// last reply the server sent before (which said all was well); a server that refuses a file has
// its own reply shown.
TEST_F(FtpHandlerTest, TransferCutByTheServerSaysSo)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--rate", "20000"});
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    dest.Refresh(tree.Path("local/"));
    ftp.Select({"b.bin"});
    ASSERT_EQ(ftp.StartJob(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest))), 1);
    ASSERT_TRUE(PumpingWait(frame.progress, std::chrono::seconds(30)));
    site->server->KillFromAnyThread();
    ftp.WaitForJobs();
    const std::vector<FtpFrame::Row> rows = frame.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].states.back(), "Failed");
    ASSERT_EQ(frame.statesAtReport.size(), 1u);
    EXPECT_EQ(frame.statesAtReport[0], (std::vector<std::string>{"Failed"})) << "the row said so before the message";
    EXPECT_FALSE(fs::exists(tree.Path("local/b.bin"))) << "only the partial name";
    const std::vector<std::string> said = Messages();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0] == "These files were not downloaded:\nb.bin: The server closed the connection\n"
                || said[0] == "These files were not downloaded:\nb.bin: The data ended before the whole file had come\n")
        << said[0];

    auto readOnly = StartSite("pyftpdlib", tree.Path("site"), why, {"--read-only"});
    MORAINE_REQUIRE_SITE(readOnly, why);
    AnswerLogin(readOnly->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ASSERT_TRUE(ftp.Handler().Connected());
    tree.Make("local/up.txt", "up");
    dest.Refresh(tree.Path("local/"), 1);
    dest.list.SetRowSelected(dest.Row("up.txt"), true);
    dest.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&ftp)));
    ftp.WaitForJobs();
    EXPECT_FALSE(fs::exists(tree.Path("site/up.txt")));
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1], "These files were not uploaded:\nup.txt: 550 Not enough privileges.\n");
}

// A command on a site that cannot do what it was asked says why on the status line and asks
// nothing: nothing selected, a destination that is no folder.
TEST_F(FtpHandlerTest, CommandsThatCannotRunSayWhyOnTheStatusLine)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    ASSERT_TRUE(ftp.Handler().Connected());
    struct Case {
        const char* label;
        int code;
        std::vector<std::string> selected;
        bool toDevices;
        const char* said;
    };
    const Case cases[] = {
        {"copy nothing", JobCode::Copy, {}, false, "Copy: nothing is selected"},
        {"copy as nothing", JobCode::CopyAs, {}, false, "Copy As: nothing is selected"},
        {"rename nothing", JobCode::Rename, {}, false, "Rename: nothing is selected"},
        {"delete nothing", JobCode::Delete, {}, false, "Delete: nothing is selected"},
        {"copy to the devices", JobCode::Copy, {"a.txt"}, true, "Target lister must be a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dest.Refresh(c.toDevices ? std::string() : tree.Path("local/"));
        ftp.Select(c.selected);
        const std::size_t before = frame.StatusTexts().size();
        ftp.Run(c.code, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
        const std::vector<std::string> texts = frame.StatusTexts();
        ASSERT_GT(texts.size(), before);
        EXPECT_EQ(texts.back(), c.said);
        EXPECT_TRUE(frame.prompts.Questions().empty());
        EXPECT_TRUE(frame.prompts.NameQuestions().empty());
        ftp.list.SelectRange(false, 0, ftp.list.Table().RowCount() - 1);
    }
    EXPECT_FALSE(fs::exists(tree.Path("local/a.txt")));
}

// A download onto a local file at least as long as the remote one asks before replacing it (a
// shorter one gets the resume question): Skip keeps the file, Overwrite replaces it.
TEST_F(FtpHandlerTest, DownloadAsksBeforeReplacingALocalFile)
{
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    AnswerLogin(site->Port(), kFtpUser, kFtpPassword);
    ftp.Refresh("ftp://");
    tree.Make("local/a.txt", "mine!");
    tree.Make("local/b.bin", std::string(80000, 'm'));
    dest.Refresh(tree.Path("local/"));
    frame.prompts.AnswerErrorPrompt(kAnswerSkip);
    frame.prompts.AnswerErrorPrompt(kAnswerOk);
    ftp.Select({"a.txt", "b.bin"});
    ftp.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    EXPECT_EQ(ReadFile(tree.Path("local/a.txt")), "mine!") << "skipped";
    EXPECT_EQ(ReadFile(tree.Path("local/b.bin")), std::string(70000, 'b')) << "overwritten";
    const std::vector<ErrorQuestion> asked = frame.prompts.ErrorQuestions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, "Error Copying a.txt");
    EXPECT_EQ(asked[0].okText, "Overwrite");
    EXPECT_EQ(frame.Rows().size(), 1u) << "the skipped file has no transfer row";
}

}  // namespace
