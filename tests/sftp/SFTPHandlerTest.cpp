// The SFTP handler in a lister against a real sshd: browsing with the columns of an FTP site, the
// first connection's host-key question, a changed key, the commands (New Folder, Rename, Delete of
// trees with links, permissions, times), reconnecting, and a password login kept in the keyring.
#include "SftpTestSupport.h"

#include "core/ConnectionLog.h"
#include "handlers/DirFixture.h"
#include "handlers/HandlerJob.h"
#include "handlers/SiteRecord.h"
#include "platform/EntryProperties.h"
#include "platform/Secrets.h"
#include "settings/ConnectDefaults.h"
#include "settings/FTPSettings.h"
#include "sftp/SFTPAddress.h"
#include "sftp/SFTPHandler.h"
#include "support/KeyringSession.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine {
namespace {

using namespace moraine::test;
namespace fs = std::filesystem;

// Drives the SFTP handler through a lister as a user would and checks the rows, the prompts and
// the files on disk, which the local sshd serves from the test's own tree. The fixture makes a key
// and a tree, starts the server, authorizes the key and records the host key before a lister
// connects. The frame gives prompts the answers queued beforehand, so an answer must be queued
// before the command that asks. It also keeps the questions, and their counts grow through a test.
// The password test builds its own server, and the last test checks the address and permission
// text functions without one.
struct SftpListerSettings {
    FTPSettings settings;
    ConnectDefaults defaults;
};

// SftpListerSettings must stay the first base: bases are constructed in the order they are
// declared, and NamedRowsLister is handed pointers to settings and defaults. Destruction runs
// backwards, so both also outlive it.
class SftpLister : public SftpListerSettings, public NamedRowsLister<SFTPHandler> {
public:
    SftpLister() : NamedRowsLister(&settings, &defaults) { settings.SetRetryDelay(0); }
    // The job takes a row number, looked up by name at the time of the call because a new listing
    // can move the rows.
    void Open(const std::string& name) { Run(JobCode::OpenItem, Row(name)); }
    std::string Text(const std::string& name, const char* column) const
    {
        auto hold = list.Table().Hold();
        return list.Table().GetText(Row(name), column);
    }
    std::uint16_t Flags(const std::string& name) const { return list.Table().GetFlags(Row(name)); }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> out;
        // Keeps the part before the first bar; without a bar, find gives npos and substr keeps the
        // whole text.
        for (const ListerNote& note : Notes(UM_SETLABELS))
            out.push_back(note.text.substr(0, note.text.find('|')));
        return out;
    }
};

std::string LocalUser()
{
    // getpwuid returns null when the user id has no entry, hence the empty name as a fallback.
    const passwd* user = ::getpwuid(::getuid());
    return user ? user->pw_name : "";
}

class SftpHandlerTest : public ::testing::Test {
protected:
    // A failed ASSERT or a skip in here ends SetUp and keeps the test body from running, so the
    // tests may count on a running server.
    void SetUp() override
    {
        ssh = FreshSshFolder();
        std::string why;
        ASSERT_TRUE(MakeSshKey(ssh + "/id_ed25519", "", why)) << why;
        tree.Make("site/a.txt", "alpha");
        tree.Make("site/sub/inner.txt", "inner");
        // The targets are relative and stored as typed, which is why the Target column is later
        // expected to show "sub" and "a.txt" and not full paths.
        fs::create_directory_symlink("sub", tree.Path("site/sublink"));
        fs::create_symlink("a.txt", tree.Path("site/alink"));
        ::chmod(tree.Path("site/a.txt").c_str(), 0644);
        root = tree.Path("site");
        if (!server.Start()) {
            // A server that cannot start is a failure where servers are required and a skip
            // elsewhere.
            if (ServersRequired())
                FAIL() << server.Error();
            GTEST_SKIP() << server.Error();
        }
        ASSERT_TRUE(server.Authorize(ssh + "/id_ed25519.pub"));
        // The unnamed stream is closed at the end of the statement, so the line is on disk before
        // a lister connects. With the key on record no host-key question comes up.
        std::ofstream(ssh + "/known_hosts") << server.KnownHostsLine() << "\n";
        frame.relay.SetListViews({});
    }
    void TearDown() override { ProcessMessages(); }

    // Leaves the user out, as someone would type it; Location gives the form the handler reports
    // after login, with the user filled in.
    std::string Address(const std::string& folder) const
    {
        return "sftp://127.0.0.1:" + std::to_string(server.Port()) + folder;
    }
    std::string Location(const std::string& folder) const
    {
        return "sftp://" + LocalUser() + "@127.0.0.1:" + std::to_string(server.Port()) + folder;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& asked : frame.prompts.Questions())
            out.push_back(asked.text);
        return out;
    }

    // Without an agent socket, keys held by the agent of whoever runs the tests cannot take part
    // in the login.
    ScopedEnv noAgent{"SSH_AUTH_SOCK", nullptr};
    std::string ssh;
    TempTree tree;
    std::string root;
    SshServer server;
    DirCache cache{10};
    DirFrame frame{cache};
    // Declared last so that it is destroyed first, while the frame, the cache and the server it
    // works with still exist.
    SftpLister sftp;
};

TEST_F(SftpHandlerTest, BrowsesWithTheColumnsOfAnFtpSiteAndGoesInAndUp)
{
    sftp.Refresh(Address(root));
    ASSERT_TRUE(sftp.Handler().Connected()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(sftp.Handler().CurrentPath(), Location(root));
    std::vector<std::string> names = sftp.Names();
    // Sorted so that the check does not depend on the lister's order; ".." comes first because a
    // dot sorts before letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"..", "a.txt", "alink", "sub", "sublink"}));
    const auto& table = sftp.list.Table();
    std::vector<std::string> columns;
    for (const ColumnDef& column : table.Columns())
        columns.push_back(column.name);
    EXPECT_EQ(columns, (std::vector<std::string>{"Icon", "Name", "Size", "Permissions", "Time", "Date", "Target"}));
    EXPECT_EQ(sftp.Text("a.txt", "Permissions"), "-rw-r--r--");
    EXPECT_EQ(*table.GetInt64(sftp.Row("a.txt"), "Size"), 5u);
    // Just the type letter is compared, as the folder's other bits depend on the umask of the test
    // run.
    EXPECT_EQ(sftp.Text("sub", "Permissions").substr(0, 1), "d");
    // Links: shown as links, with their targets; one to a folder is entered as a folder.
    EXPECT_EQ(sftp.Text("sublink", "Target"), "sub");
    EXPECT_EQ(sftp.Text("alink", "Target"), "a.txt");
    EXPECT_TRUE(sftp.Flags("sublink") & RowFlag::Folder);
    EXPECT_TRUE(sftp.Flags("sublink") & RowFlag::OverlayA);
    EXPECT_FALSE(sftp.Flags("alink") & RowFlag::Folder);
    EXPECT_FALSE(sftp.Text("a.txt", "Date").empty());
    EXPECT_EQ(sftp.Text("a.txt", "Time").size(), 5u) << "hh:mm for a file of today";
    ASSERT_FALSE(sftp.Labels().empty());
    EXPECT_EQ(sftp.Labels().back(), "127.0.0.1, port " + std::to_string(server.Port()));

    sftp.Open("sublink");
    EXPECT_EQ(sftp.Names(), (std::vector<std::string>{"..", "inner.txt"}));
    // The path keeps the name of the link and does not turn into that of its target, root/sub.
    EXPECT_EQ(sftp.Handler().CurrentPath(), Location(root + "/sublink"));
    sftp.Open("..");
    EXPECT_EQ(sftp.Handler().CurrentPath(), Location(root));
    // A bare name is taken relative to the folder shown.
    sftp.Refresh("sub");
    sftp.Run(JobCode::GoParent);  // Backspace
    EXPECT_EQ(sftp.Handler().CurrentPath(), Location(root));
    EXPECT_EQ(sftp.list.CursorRow(), sftp.Row("sub")) << "the cursor on the folder left";
    sftp.Refresh("sub");
    EXPECT_EQ(sftp.Names(), (std::vector<std::string>{"..", "inner.txt"}));

    // A site record (a bookmark) without the scheme: the address's port; the FTP default of a
    // record (21) is not taken for SFTP's.
    SftpLister other;
    SiteRecord bookmark{"127.0.0.1:" + std::to_string(server.Port()) + root + "/sub", "", "", 21, 0};
    // The record travels as a pointer cast to an integer, so it must stay alive until Run returns.
    other.Run(JobCode::OpenSite, reinterpret_cast<std::intptr_t>(&bookmark));
    EXPECT_TRUE(other.Handler().Connected()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(other.Names(), (std::vector<std::string>{"..", "inner.txt"}));

    // What an SFTP site cannot do is not offered.
    EXPECT_FALSE(sftp.Handler().Offers(JobCode::Move));
    EXPECT_FALSE(sftp.Handler().Offers(JobCode::GroupRename));
    EXPECT_FALSE(sftp.Handler().Offers(JobCode::Find));
    EXPECT_TRUE(sftp.Handler().Offers(JobCode::SetAttributes));
    EXPECT_TRUE(sftp.Handler().Offers(JobCode::TimeStamp));
}

TEST_F(SftpHandlerTest, TheFirstConnectionAsksAboutTheHostKeyAndAChangedKeyIsRefused)
{
    // SetUp recorded the host key; without the file the server is unknown again.
    fs::remove(ssh + "/known_hosts");
    // Refused: no listing, the message says nothing was sent, and no second attempt asks again.
    frame.prompts.AnswerHostKey(kHostKeyRefuse);
    sftp.Refresh(Address(root));
    EXPECT_FALSE(sftp.Handler().Connected());
    ASSERT_EQ(frame.prompts.HostKeysShown().size(), 1u);
    EXPECT_EQ(frame.prompts.HostKeysShown()[0].fingerprint, server.HostKeyFingerprint());
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages().back().find("nothing was sent"), std::string::npos) << Messages().back();

    // Once: in, and the same handler's next connection does not ask again; nothing is recorded.
    frame.prompts.AnswerHostKey(kHostKeyAcceptOnce);
    sftp.Refresh(Address(root));
    ASSERT_TRUE(sftp.Handler().Connected()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(sftp.Handler().AcceptedHostKey(), server.HostKeyFingerprint());
    // A second session with the handler's callbacks and login stands for its next connection.
    SFTPSession other(sftp.Handler().Callbacks());
    SFTPLogin login = sftp.Handler().Login();
    ASSERT_EQ(other.Connect(login), kSftpOk) << other.Error();
    // Two in all: the refusal and the acceptance. The second session's connection added none.
    EXPECT_EQ(frame.prompts.HostKeysShown().size(), 2u);
    EXPECT_FALSE(fs::exists(ssh + "/known_hosts"));

    // The server's key changes: a warning that names both keys, and no login.
    server.Kill();
    const std::string oldFingerprint = server.HostKeyFingerprint();
    // The old key has to be recorded before MakeSshKey replaces it below; with the new key on
    // record there would be no mismatch to warn about.
    std::ofstream(ssh + "/known_hosts") << server.KnownHostsLine() << "\n";
    std::string why;
    ASSERT_TRUE(MakeSshKey(server.Folder() + "/host_key", "", why)) << why;
    ASSERT_TRUE(server.Restart()) << server.Error();
    // A new lister is needed because the first handler still holds the key accepted once.
    SftpLister fresh;
    fresh.Refresh(Address(root));
    EXPECT_FALSE(fresh.Handler().Connected());
    ASSERT_EQ(frame.prompts.HostKeysShown().size(), 3u);
    const HostKeyFacts changed = frame.prompts.HostKeysShown().back();
    EXPECT_TRUE(changed.changed);
    EXPECT_EQ(changed.knownFingerprint, oldFingerprint);
    EXPECT_EQ(changed.fingerprint, server.HostKeyFingerprint());
    // The one message is left from the refusal at the start; the changed key adds none beside its
    // own prompt.
    EXPECT_EQ(Messages().size(), 1u) << "the warning is the whole message: " << ::testing::PrintToString(Messages());
    // Waits until the server has logged this stage; otherwise the missing userauth-request below
    // could just mean that the log was not written yet.
    EXPECT_TRUE(server.WaitForLog("[preauth]"));
    EXPECT_EQ(server.Log().find("userauth-request"), std::string::npos);
}

TEST_F(SftpHandlerTest, NewFolderRenameAndDeleteOfTreesWithLinks)
{
    // Lies beside site and is reached from the tree through links alone, so its loss would show
    // that Delete followed a link.
    tree.Make("keep/kept.txt", "kept");
    tree.Make("site/tree/one.txt", "1");
    tree.Make("site/tree/deep/two.txt", "2");
    fs::create_directory_symlink(tree.Path("keep"), tree.Path("site/tree/deep/tokeep"));
    fs::create_symlink(tree.Path("keep/kept.txt"), tree.Path("site/tree/filelink"));
    sftp.Refresh(Address(root));
    ASSERT_TRUE(sftp.Handler().Connected());

    // The first answer is refused for its slash and the question comes again, which uses up the
    // second.
    frame.prompts.AnswerInputBox("bad/name");
    frame.prompts.AnswerInputBox("made");
    sftp.Run(JobCode::NewFolder);
    EXPECT_TRUE(fs::is_directory(tree.Path("site/made")));
    EXPECT_TRUE(Messages().back().starts_with("A name may not be empty")) << Messages().back();
    const std::vector<std::string> afterNew = sftp.Names();
    EXPECT_NE(std::find(afterNew.begin(), afterNew.end(), "made"), afterNew.end());

    // A taken name is said and asked again; the other name is used.
    sftp.Select({"a.txt"});
    // "made" is the folder created above, so this name collides.
    frame.prompts.AnswerRenamePrompt(IDOK, "made");
    frame.prompts.AnswerRenamePrompt(IDOK, "c.txt");
    sftp.Run(JobCode::Rename);
    EXPECT_EQ(ReadFile(tree.Path("site/c.txt")), "alpha");
    EXPECT_EQ(sftp.list.CursorRow(), sftp.Row("c.txt")) << "the cursor stays with the renamed entry";
    EXPECT_TRUE(fs::is_directory(tree.Path("site/made")));
    EXPECT_NE(std::find(Messages().begin(), Messages().end(), "\"made\" exists already."), Messages().end());

    // Delete asks first; the tree goes, what its links point to stays.
    sftp.Select({"tree", "sublink"});
    frame.prompts.AnswerNext(IDYES);
    sftp.Run(JobCode::Delete);
    // The counts go by the entry itself: sublink is a link and counts as the file, though it
    // points to a folder; tree is the folder.
    EXPECT_EQ(Messages().back(), "Delete 1 file and 1 folder with all they hold from 127.0.0.1?\n"
                                 "A deletion on the server cannot be undone.");
    EXPECT_FALSE(fs::exists(tree.Path("site/tree")));
    // symlink_status looks at the link itself. A plain exists follows it and would also be false
    // for a link left behind without its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.Path("site/sublink"))));
    EXPECT_EQ(ReadFile(tree.Path("keep/kept.txt")), "kept");
    EXPECT_EQ(ReadFile(tree.Path("site/sub/inner.txt")), "inner");
    const std::vector<std::string> names = sftp.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "tree"), 0);

    // A failure is put to the user with the server's answer: an entry gone behind the list's back.
    tree.Make("site/gone.txt", "g");
    // The file must be listed before it is removed from disk, so that the row outlives it and the
    // server's delete fails.
    sftp.Refresh(".", 1);
    fs::remove(tree.Path("site/gone.txt"));
    sftp.Select({"gone.txt"});
    frame.prompts.AnswerNext(IDYES);
    frame.prompts.AnswerErrorPrompt(kAnswerSkip);
    sftp.Run(JobCode::Delete);
    ASSERT_EQ(frame.prompts.ErrorQuestions().size(), 1u);
    EXPECT_EQ(frame.prompts.ErrorQuestions()[0].caption, "Error Deleting gone.txt");
    EXPECT_NE(frame.prompts.ErrorQuestions()[0].message.find("No such file"), std::string::npos)
        << frame.prompts.ErrorQuestions()[0].message;
    const std::vector<std::string> kept = sftp.Names();
    EXPECT_NE(std::find(kept.begin(), kept.end(), "gone.txt"), kept.end()) << "skipped: the row stays";
}

TEST_F(SftpHandlerTest, AttributeSetsPermissionsAndTimeStampSetsTimes)
{
    sftp.Refresh(Address(root));
    ASSERT_TRUE(sftp.Handler().Connected());
    sftp.Select({"a.txt"});
    // The z is no permission letter, so the question is asked again and takes the second answer,
    // which is 0640: rw is 4 + 2, r is 4, and the rest is 0.
    frame.prompts.AnswerInputBox("rwz------");
    frame.prompts.AnswerInputBox("rw-r-----");
    sftp.Run(JobCode::SetAttributes);
    struct stat st {};
    ASSERT_EQ(::stat(tree.Path("site/a.txt").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(sftp.Text("a.txt", "Permissions"), "-rw-r-----");
    EXPECT_EQ(sftp.list.CursorRow(), sftp.Row("a.txt"));
    ASSERT_EQ(frame.prompts.NameQuestions().size(), 2u);
    EXPECT_EQ(frame.prompts.NameQuestions()[0].text, "644") << "opened with the current permissions";

    sftp.Select({"a.txt"});
    // Octal digits are taken as well as letters.
    frame.prompts.AnswerInputBox("600");
    sftp.Run(JobCode::SetAttributes);
    ASSERT_EQ(::stat(tree.Path("site/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // TimeStamp: the modification time typed (local), the access time left as it was.
    ASSERT_EQ(::stat(tree.Path("site/a.txt").c_str(), &st), 0);
    // Read before the command, to show that setting one time does not disturb the other.
    const time_t accessedBefore = st.st_atime;
    sftp.Select({"a.txt"});
    // The callback stands in for the dialog: it edits the form in place, and its return value is
    // the button pressed.
    frame.prompts.AnswerTimeStamp([](TimeStampForm& form) {
        EXPECT_FALSE(form.groups[TimeStampForm::Creation].enabled);
        form.groups[TimeStampForm::Modified].apply = true;
        form.groups[TimeStampForm::Modified].date = "2.3.2020";
        form.groups[TimeStampForm::Modified].time = "04:05:06";
        return kStampOk;
    });
    sftp.Run(JobCode::TimeStamp);
    ASSERT_EQ(::stat(tree.Path("site/a.txt").c_str(), &st), 0);
    std::tm wanted{};
    // tm_year counts from 1900 and tm_mon from 0, so 120 and 2 with day 2 are 2 March 2020: the
    // typed date has the day first.
    wanted.tm_year = 120;
    wanted.tm_mon = 2;
    wanted.tm_mday = 2;
    wanted.tm_hour = 4;
    wanted.tm_min = 5;
    wanted.tm_sec = 6;
    // Lets mktime work out whether daylight saving time applied, since the typed time is local.
    wanted.tm_isdst = -1;
    EXPECT_EQ(st.st_mtime, std::mktime(&wanted));
    EXPECT_EQ(st.st_atime, accessedBefore);
    // An older file shows its year in this column, where one of today shows hh:mm.
    EXPECT_EQ(sftp.Text("a.txt", "Time"), "2020");
}

TEST_F(SftpHandlerTest, ALostConnectionAsksToReconnectAndGoesOn)
{
    sftp.Refresh(Address(root));
    ASSERT_TRUE(sftp.Handler().Connected());
    server.Kill();
    // The server has to return on the same port, because the handler reconnects to the address it
    // already holds.
    ASSERT_TRUE(server.Restart()) << server.Error();
    // Made after the first listing, so its row proves that the folder was read again over the new
    // connection.
    tree.Make("site/new.txt", "new");
    frame.prompts.AnswerNext(IDYES);
    sftp.Refresh(".", 1);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages()[0], "You are no longer connected to 127.0.0.1. Reconnect?");
    EXPECT_TRUE(sftp.Handler().Connected());
    const std::vector<std::string> names = sftp.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "new.txt"), names.end());

    // No: the site stays as it was shown, not connected, and nothing else is said.
    server.Kill();
    ASSERT_TRUE(server.Restart()) << server.Error();
    frame.prompts.AnswerNext(IDNO);
    sftp.Refresh(".", 1);
    // One reconnect question for each of the two losses, and no error after the No.
    EXPECT_EQ(Messages().size(), 2u) << ::testing::PrintToString(Messages());
    EXPECT_FALSE(sftp.Handler().Connected());
}

// A password login as the unprivileged user: asked once, kept in the keyring, and nowhere else.
TEST(SftpHandlerPassword, APasswordTypedOnceIsTakenFromTheKeyringAfterwards)
{
    MORAINE_IN_KEYRING_SESSION();
    SshPasswordUser user;
    if (!user.Ok()) {
        if (ServersRequired())
            FAIL() << user.Error();
        GTEST_SKIP() << user.Error();
    }
    const std::string ssh = FreshSshFolder();
    ScopedEnv noAgent("SSH_AUTH_SOCK", nullptr);
    SshServer server;
    SshServer::Options options;
    // With keys turned off the password is what decides the login.
    options.publicKey = false;
    options.password = true;
    MORAINE_START_SSHD(server, options);
    std::ofstream(ssh + "/known_hosts") << server.KnownHostsLine() << "\n";
    DirCache cache{10};
    // Lives outside the two blocks below, so the prompt count runs on from the first lister to the
    // second.
    DirFrame frame{cache};
    const std::string address = "sftp://" + user.Name() + "@127.0.0.1:" + std::to_string(server.Port()) + "/";
    {
        SftpLister sftp;
        // A wrong password leads to a second prompt; the keyring must then hold the right one, not
        // the first one typed.
        frame.prompts.AnswerPassword(std::string("wrong"));
        frame.prompts.AnswerPassword(user.Password());
        sftp.Refresh(address);
        ASSERT_TRUE(sftp.Handler().Connected());
        EXPECT_EQ(frame.prompts.PasswordPrompts().size(), 2u);
    }
    std::string kept;
    // The entry is looked up by a host name built from host and port together with the user.
    ASSERT_EQ(platform::LookupFtpPassword(SFTPKeyringHost("127.0.0.1", server.Port()), user.Name(), kept),
              platform::SecretStatus::Ok);
    EXPECT_EQ(kept, user.Password());
    {
        // A new lister has no password in memory, so a login with the count still at 2 must have
        // taken it from the keyring.
        SftpLister sftp;
        sftp.Refresh(address);
        EXPECT_TRUE(sftp.Handler().Connected());
        EXPECT_EQ(frame.prompts.PasswordPrompts().size(), 2u) << "not asked again";
    }
    // The password is in no file of the private home but the keyring's own.
    for (const auto& entry : fs::recursive_directory_iterator(PrivateHome())) {
        if (!entry.is_regular_file() || entry.path().string().find("/keyrings/") != std::string::npos)
            continue;
        EXPECT_EQ(ReadText(entry.path().string()).find(user.Password()), std::string::npos) << entry.path();
    }
}

TEST(SftpAddress, PartsAndLocations)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
        const char* user;
        const char* folder;
    };
    // Covers the default port 22, a scheme in capitals, a password that does not end up in the
    // user, and an IPv6 host whose brackets are removed. Port 0, an empty host and another scheme
    // give no address.
    for (const Case& c : {Case{"sftp://example.org", true, "example.org", 22, "", ""},
                          Case{"SFTP://me@example.org:2222/srv/x", true, "example.org", 2222, "me", "/srv/x"},
                          Case{"sftp://me:secret@[::1]:23/", true, "::1", 23, "me", "/"},
                          Case{"sftp://host:0/", false, "", 0, "", ""},
                          Case{"sftp:///x", false, "", 0, "", ""},
                          Case{"ftp://host/", false, "", 0, "", ""}}) {
        SCOPED_TRACE(c.text);
        const std::optional<SFTPAddress> parsed = ParseSFTPAddress(c.text);
        // Fatal on a mismatch, so the fields below are read just when an address was expected and
        // found.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
        EXPECT_EQ(parsed->user, c.user);
        EXPECT_EQ(parsed->folder, c.folder);
    }
    // The brackets go back around an IPv6 host, as its colons would otherwise run into the port.
    EXPECT_EQ(SFTPLocation("me", "::1", 23, "/a"), "sftp://me@[::1]:23/a");
    // The default port and the @ of an empty user are left out.
    EXPECT_EQ(SFTPLocation("", "h", 22, "/"), "sftp://h/");
    EXPECT_EQ(ParsePermissions("0755"), 0755);
    // A small s is setuid with execute, so the owner has 04000 and 7; r-x gives 5; a capital T is
    // sticky without execute, so others have 01000 and 0.
    EXPECT_EQ(ParsePermissions("-rwsr-x--T"), 04000 | 01000 | 0750);
    // Nine good letters with one character too many are refused as a whole with -1, not cut to
    // fit.
    EXPECT_EQ(ParsePermissions("rw-r--r-x!"), -1);
    EXPECT_EQ(platform::ModeText(S_IFDIR | 0755), "drwxr-xr-x");
}

}  // namespace
}  // namespace moraine
