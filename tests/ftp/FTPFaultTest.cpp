// Faults staged for real: a server killed in the middle of a download, a refused download
// after "No" to resume, a file that shrinks on the server, a full disk; IPv6; and no password
// in any file the program writes.
#include "FTPTestSupport.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace moraine {
namespace {

using namespace moraine::test;
namespace fs = std::filesystem;

// The same seed gives the same bytes on every run, since the standard fixes the output of mt19937.
// The contents do not repeat in a short pattern, so a file joined at the wrong offset gets a
// different hash.
std::string Bytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// A file that cannot be opened gives an empty array, which never equals the 32-byte digest of a
// readable one.
QByteArray Sha256(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The connections are built without prompts of their own, so their questions reach the scripted
// ones through the fallback. TearDown() takes the pointer back before the members it points to are
// destroyed.
class FTPFault : public ::testing::Test {
protected:
    void SetUp() override { SetFallbackPrompts(&prompts); }
    void TearDown() override { SetFallbackPrompts(nullptr); }
    ScriptedPrompts prompts;
    TempTree tree;
    FtpRecorder recorder;
};

TEST_F(FTPFault, DownloadResumesAfterTheServerWasKilled)
{
    // 6 MiB and 5 bytes, 6291461 in all, do not end on a round block boundary. The --rate option
    // slows the server down, so that the kill below comes while the file is still moving.
    const std::size_t size = 6 * 1024 * 1024 + 5;
    tree.Make("site/file.bin", Bytes(size, 7));
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--rate", "2000000"});
    MORAINE_REQUIRE_SITE(site, why);
    std::string local = tree.Path("file.bin");
    {
        FTPConnection connection(recorder.Log(), recorder.Progress());
        ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk);
        FtpServer* server = site->server.get();
        // Waiting for done > 0 makes sure that some data has arrived before the server dies, so
        // there is something to resume from.
        recorder.onProgress = [server](int64_t done) {
            if (done > 0)
                server->KillFromAnyThread();
        };
        int result = connection.Download(local, "file.bin", -1);
        // The callback holds a plain pointer to the server, which must not be used once site is
        // replaced below.
        recorder.onProgress = nullptr;
        // Either result is right: it depends on whether the engine first notices the lost
        // connection or the data ending too early.
        EXPECT_TRUE(result == kFtpServerClosed || result == kFtpShortTransfer) << result << recorder.All();
        EXPECT_EQ(connection.IsConnected(), 0);
    }
    EXPECT_FALSE(fs::exists(local)) << "nothing partial under the real name";
    ASSERT_TRUE(fs::exists(local + ".part")) << "the partial file stays for resume";
    // The size is kept because it is the exact offset the resumed download must send with REST.
    auto partial = fs::file_size(local + ".part");
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, size);

    // The new server shows the same folder without the rate limit. The old connection is gone with
    // its server, so a fresh one is made to the port of this site.
    site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk);
    // The answer has to be queued before the download, which asks its question while it runs.
    prompts.AnswerNext(IDYES);
    ASSERT_EQ(connection.Download(local, "file.bin", -1), kFtpOk) << recorder.All();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, "The file already exists. Resume?");
    EXPECT_TRUE(recorder.Sent("REST " + std::to_string(partial) + "\r\n"));
    // The size alone would not show a wrong join; equal hashes prove that the old part and the new
    // rest fit together.
    EXPECT_EQ(Sha256(local), Sha256(tree.Path("site/file.bin")));
    EXPECT_FALSE(fs::exists(local + ".part"));

    // A shorter file of the real name is offered too; Cancel at the question ends the request
    // before any data connection.
    fs::resize_file(local, 10);
    prompts.AnswerNext(IDCANCEL);
    EXPECT_EQ(connection.Download(local, "file.bin", -1), kFtpDeclined);
    // The list of questions keeps growing over the test: one from the resume and one from the
    // cancelled request.
    EXPECT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(fs::file_size(local), 10u);
}

TEST_F(FTPFault, NoToResumeWhileTheServerRefusesKeepsTheOldFile)
{
    tree.Make("site/locked.bin", Bytes(100000, 8));
    fs::permissions(tree.Path("site/locked.bin"), fs::perms::none);  // vsftpd reads as its own user
    std::string why;
    auto site = StartSite("vsftpd", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    // The 12 bytes here are shorter than the 100000 on the server, which makes the local file a
    // candidate for resume and brings up the question.
    tree.Make("local/locked.bin", "old contents");
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk);
    // No asks for a fresh download over the old file. The server then refuses to send, so the old
    // contents may only be given up after new data has really come.
    prompts.AnswerNext(IDNO);
    EXPECT_EQ(connection.Download(tree.Path("local/locked.bin"), "locked.bin", -1), kFtpUnavailable) << recorder.All();
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(tree.Read("local/locked.bin"), "old contents");
    // Counting the entries finds leftovers under whatever name: only the old file may be there.
    int files = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(tree.Path("local")))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file stays behind";
}

TEST_F(FTPFault, FileShorterThanItsSizeIsAShortTransfer)
{
    // The server announces 2097152 bytes, but only 1000 are left when it starts to send.
    tree.Make("site/shrinks.bin", Bytes(2 * 1024 * 1024, 9));
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    std::string remote = tree.Path("site/shrinks.bin");
    auto log = recorder.Log();
    // SIZE has been answered when RETR goes out; the file loses its end in between.
    FTPConnection connection(
        [log, remote](const std::string& text) {
            // The text is still passed on, so the recorder keeps the full log for the failure
            // messages.
            log(text);
            // With start position 0, rfind() looks only at the beginning of the text, so this is a
            // prefix test: a line that merely mentions RETR does not cut the file.
            if (text.rfind("RETR ", 0) == 0)
                fs::resize_file(remote, 1000);
        },
        recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk);
    tree.Make("local/shrinks.bin", "previous");
    EXPECT_EQ(connection.Download(tree.Path("local/shrinks.bin"), "shrinks.bin", -1), kFtpShortTransfer) << recorder.All();
    EXPECT_EQ(tree.Read("local/shrinks.bin"), "previous") << "a short transfer replaces nothing";
    // Another command on the same connection shows that the short transfer did not leave the
    // control connection out of step.
    std::string cwd;
    EXPECT_EQ(connection.GetCurrentDir(cwd), kFtpOk);
}

// A folder on a file system of 256 KiB: a private tmpfs in a mount namespace of this test's
// own (CTest runs each test in its own process), so nothing outside sees it.
bool MountSmallFolder(const std::string& folder, std::string& why)
{
    // The namespace has to come first: without it the mounts below would change the whole system's
    // view. The call needs privileges, so an ordinary user usually ends here with the reason in
    // why.
    if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("unshare: ") + std::strerror(errno);
        return false;
    }
    // A new namespace can still share mount events with the old one, so everything is made private
    // before the tmpfs is mounted. If the first mount fails, || skips the second, and nothing is
    // mounted where others could see it.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0) {
        why = std::string("mount: ") + std::strerror(errno);
        return false;
    }
    return true;
}

TEST_F(FTPFault, FullDiskAbortsTheDownloadWithTheSystemsText)
{
    tree.Make("site/big.bin", Bytes(4 * 1024 * 1024, 10));
    tree.Make("small/");
    std::string why;
    // A machine that does not allow the mount skips the test. It fails only where the servers are
    // required and the test runs as root, since the mount is expected to work there.
    if (!MountSmallFolder(tree.Path("small"), why)) {
        if (ServersRequired() && ::geteuid() == 0)
            FAIL() << why;
        GTEST_SKIP() << why;
    }
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk);
    // An error of the local system is reported as the base plus its errno. The 4 MiB file is
    // sixteen times the size of the 256 KiB folder, so the disk has to fill up on the way.
    EXPECT_EQ(connection.Download(tree.Path("small/big.bin"), "big.bin", -1), kFtpLocalErrorBase + ENOSPC) << recorder.All();
    EXPECT_NE(recorder.All().find(std::strerror(ENOSPC)), std::string::npos);
    // The server is told to stop sending, and the reply to the next command shows that the
    // connection is still in step.
    EXPECT_TRUE(recorder.Sent("ABOR"));
    std::string cwd;
    EXPECT_EQ(connection.GetCurrentDir(cwd), kFtpOk) << "the connection goes on";
    ::umount2(tree.Path("small").c_str(), MNT_DETACH);
}

// A socket of this family can exist on a machine without the loopback address, so the address is
// tried with bind() as well.
bool HasIpv6Loopback()
{
    int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Zeroed fields leave the port at 0, which lets the system pick a free one; a port in use can
    // therefore not look like missing IPv6.
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

TEST_F(FTPFault, Ipv6LoopbackInBothModes)
{
    if (!HasIpv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    tree.Make("site/file.txt", "over IPv6");
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--v6"});
    MORAINE_REQUIRE_SITE(site, why);
    for (int passive : {1, 0}) {
        // The connection gets a pointer to these settings, so they are declared first and outlive
        // it.
        FTPSettings settings;
        settings.SetPassiveMode(passive);
        FTPConnection connection(recorder.Log(), recorder.Progress(), &settings);
        ASSERT_EQ(connection.Connect("::1", site->Port(), site->user, site->password), kFtpOk) << recorder.All();
        // Each mode gets its own file name, or the second download would find the file of the
        // first.
        std::string local = tree.Path("local" + std::to_string(passive) + ".txt");
        EXPECT_EQ(connection.Download(local, "file.txt", -1), kFtpOk) << recorder.All();
        EXPECT_EQ(tree.Read("local" + std::to_string(passive) + ".txt"), "over IPv6");
    }
    // The recorder covers both rounds, but only the active one (passive 0) sends EPRT. The 2 is
    // the protocol number for IPv6, followed by the client's address; the port after it varies and
    // is not compared.
    EXPECT_TRUE(recorder.Sent("EPRT |2|::1|"));
}

TEST_F(FTPFault, NoPasswordInAnyFileWritten)
{
    // The trace log of this run goes to a file of the private home, like the program's own.
    std::string tracePath = PrivateHome() + "trace.log";
    int fd = ::open(tracePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    SetTraceDescriptor(fd);
    tree.Make("site/a.txt", "a");
    tree.Make("site/upload/");
    fs::permissions(tree.Path("site/upload"), fs::perms::all);
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--no-mlst"});
    MORAINE_REQUIRE_SITE(site, why);
    {
        FTPConnection connection(recorder.Log(), recorder.Progress());
        // The wrong password ends with the right one, so the search at the end would also find a
        // leak from the refused login.
        EXPECT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, "not-" + site->password), kFtpNotLoggedIn);
        ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk);
        int id = 0;
        EXPECT_EQ(connection.StartList(id), kFtpOk);
        ListEntry entry;
        entry.listId = id;
        // The loop has no body: reading all entries is enough to take the listing through the log
        // and the trace.
        while (connection.NextEntry(entry) == kFtpOk) {
        }
        EXPECT_EQ(connection.Download(tree.Path("a.txt"), "a.txt", -1), kFtpOk);
        EXPECT_EQ(connection.Upload(tree.Path("a.txt"), "upload/a.txt", -1), kFtpOk);
    }
    // Tracing is taken off the descriptor before it is closed, or later trace lines would go to a
    // closed number or to a file that reuses it.
    SetTraceDescriptor(-1);
    ::close(fd);
    // An empty trace would let the search below succeed without having tested anything.
    EXPECT_GT(fs::file_size(tracePath), 0u) << "the engine traced its work";
    // The recorded log is searched together with the files, so a password shown only in the log is
    // found as well.
    std::string everything = recorder.All();
    for (const auto& item : fs::recursive_directory_iterator(PrivateHome())) {
        if (!item.is_regular_file())
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        everything += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(everything.find(kFtpPassword), std::string::npos);
}

}  // namespace
}  // namespace moraine
