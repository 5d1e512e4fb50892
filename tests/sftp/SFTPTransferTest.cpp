// Downloads, uploads and tree copies against a real sshd: links both ways, times kept, a server
// killed mid-file and the file resumed, Abort, and the old remote file kept whole until the new
// one is complete.
#include "SftpTestSupport.h"

#include "settings/FTPSettings.h"
#include "sftp/SFTPTransfer.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <random>

namespace moraine {
namespace {

using namespace moraine::test;
namespace fs = std::filesystem;

std::string Sha256Of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::vector<char> buffer(1 << 16);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(in.gcount()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

void WriteRandom(const std::string& path, std::size_t size, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::string data(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t value = random();
        std::memcpy(data.data() + i, &value, 8);
    }
    std::ofstream(path, std::ios::binary) << data;
}

std::int64_t ModifiedOf(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mtim.tv_sec : -1;
}

void SetModified(const std::string& path, std::int64_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A connected session on a server that takes the test's key; "remote" paths are local folders
// the server sees (it runs on this machine), so the test checks them directly.
class SftpTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ssh = FreshSshFolder();
        std::string why;
        ASSERT_TRUE(MakeSshKey(m_ssh + "/id_ed25519", "", why)) << why;
    }
    bool StartServer()
    {
        if (!m_server.Start() || !m_server.Authorize(m_ssh + "/id_ed25519.pub"))
            return false;
        std::ofstream(m_ssh + "/known_hosts") << m_server.KnownHostsLine() << "\n";
        return true;
    }
    ::testing::AssertionResult Connect(SFTPSession& session)
    {
        SFTPLogin login;
        login.host = "127.0.0.1";
        login.port = m_server.Port();
        if (session.Connect(login) != kSftpOk)
            return ::testing::AssertionFailure() << session.Error();
        return ::testing::AssertionSuccess();
    }

    std::string m_ssh;
    SshServer m_server;
    AskedQuestions m_asked;
    TempTree m_local, m_remote;
};

#define START_SERVER()                                                                \
    do {                                                                              \
        if (!StartServer()) {                                                         \
            if (ServersRequired())                                                    \
                FAIL() << "sshd: " << m_server.Error();                               \
            GTEST_SKIP() << "sshd: " << m_server.Error();                             \
        }                                                                             \
    } while (0)

int CopyTree(SFTPSession& session, const std::string& from, const std::string& to, bool download,
             std::vector<std::string>* notMade = nullptr)
{
    std::vector<SFTPCopyStep> steps;
    const int planned = download ? SFTPPlanDownload(session, from, to, steps) : SFTPPlanUpload(from, to, steps);
    if (planned != kSftpOk)
        return planned;
    for (const SFTPCopyStep& step : steps) {
        const int result = SFTPMakeStep(session, step, download);
        if (result == kSftpLinkLeadsOut && notMade)
            notMade->push_back(step.name);
        else if (result != kSftpOk)
            return result;
    }
    return kSftpOk;
}

// The tree under `root`: each entry's kind, and a file's contents or a link's target.
std::map<std::string, std::string> Describe(const std::string& root)
{
    std::map<std::string, std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            found[name] = "link " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            found[name] = "folder";
        else
            found[name] = "file " + ReadFile(it->path().string());
    }
    return found;
}

TEST_F(SftpTransfer, AFolderTreeGoesUpAndComesBackWithLinksAsLinksAndTimesKept)
{
    START_SERVER();
    m_local.Make("tree/a.txt", "alpha");
    m_local.Make("tree/sub/b.txt", std::string(300 * 1024, 'b'));  // several pieces
    m_local.Make("tree/sub/deeper/c.txt", "");
    m_local.Make("tree/empty/");
    fs::create_symlink("a.txt", m_local.Path("tree/to-file"));
    fs::create_symlink("sub", m_local.Path("tree/to-folder"));  // never followed
    fs::create_symlink("/nowhere/at/all", m_local.Path("tree/dangling"));
    fs::create_symlink("../../a.txt", m_local.Path("tree/sub/deeper/up"));  // stays inside
    fs::create_symlink("../../../outside", m_local.Path("tree/sub/deeper/climbs"));
    SetModified(m_local.Path("tree/a.txt"), 1000000000);
    SetModified(m_local.Path("tree/sub/b.txt"), 1200000000);
    SetModified(m_local.Path("tree/sub"), 1300000000);

    SFTPSession session(m_asked.Callbacks());
    ASSERT_TRUE(Connect(session));
    ASSERT_EQ(CopyTree(session, m_local.Path("tree"), m_remote.Path("up"), false), kSftpOk) << session.Error();
    const auto sent = Describe(m_local.Path("tree"));
    EXPECT_EQ(Describe(m_remote.Path("up")), sent);
    EXPECT_EQ(ModifiedOf(m_remote.Path("up/a.txt")), 1000000000);
    EXPECT_EQ(ModifiedOf(m_remote.Path("up/sub/b.txt")), 1200000000);
    EXPECT_EQ(ModifiedOf(m_remote.Path("up/sub")), 1300000000);

    // Links come down as links, but none that leads out of the folder (absolute, or climbing out).
    std::vector<std::string> notMade;
    ASSERT_EQ(CopyTree(session, m_remote.Path("up"), m_local.Path("down"), true, &notMade), kSftpOk) << session.Error();
    EXPECT_EQ(notMade, (std::vector<std::string>{"up/dangling", "up/sub/deeper/climbs"}));
    auto kept = sent;
    kept.erase("dangling");
    kept.erase("sub/deeper/climbs");
    EXPECT_EQ(Describe(m_local.Path("down")), kept);
    EXPECT_EQ(ModifiedOf(m_local.Path("down/a.txt")), 1000000000);
    EXPECT_EQ(ModifiedOf(m_local.Path("down/sub/b.txt")), 1200000000);
    EXPECT_EQ(ModifiedOf(m_local.Path("down/sub")), 1300000000);
    // No partial file is left anywhere.
    EXPECT_EQ(NamesIn(m_remote.Path("up/sub")), (std::vector<std::string>{"b.txt", "deeper"}));
    EXPECT_EQ(NamesIn(m_local.Path("down/sub")), (std::vector<std::string>{"b.txt", "deeper"}));
}

// The server is killed once `after` bytes of the file have moved; the real name holds nothing new,
// the partial file is resumed after a restart, and the result is the source, byte for byte.
TEST_F(SftpTransfer, AServerKilledMidFileLeavesOnlyThePartialFileAndResumeCompletesIt)
{
    START_SERVER();
    constexpr std::size_t kSize = 24 << 20;
    const std::string source = m_remote.Path("source.bin");
    WriteRandom(source, kSize, 1);
    const std::string upSource = m_local.Path("up.bin");
    WriteRandom(upSource, kSize, 2);
    const std::string upTarget = m_remote.Path("up.bin");
    std::ofstream(upTarget) << "the old file";  // replaced only by a complete new one

    struct Case {
        bool download;
        std::string from, to;
    };
    for (const Case& c : {Case{true, source, m_local.Path("down.bin")}, Case{false, upSource, upTarget}}) {
        SCOPED_TRACE(c.download ? "download" : "upload");
        const std::string before = fs::exists(c.to) ? ReadFile(c.to) : "";
        {
            SFTPSession session(m_asked.Callbacks());
            ASSERT_TRUE(Connect(session));
            SFTPTransferHooks hooks;
            // The old file is shorter: replacing it is starting over.
            hooks.askResume = [](const std::string&) { return SFTPResume::StartOver; };
            bool killed = false;
            hooks.progress = [&](std::int64_t done, std::int64_t) {
                if (!killed && done >= static_cast<std::int64_t>(kSize / 3)) {
                    killed = true;
                    m_server.Kill();
                }
            };
            const int result = c.download ? SFTPDownload(session, c.from, c.to, hooks)
                                          : SFTPUpload(session, c.from, c.to, hooks);
            EXPECT_TRUE(killed);
            EXPECT_NE(result, kSftpOk);
            EXPECT_FALSE(session.Connected());
        }
        // The real name is untouched; the partial file holds a part.
        EXPECT_EQ(fs::exists(c.to) ? ReadFile(c.to) : "", before);
        const std::string part = SFTPPartialName(c.to);
        ASSERT_TRUE(fs::exists(part));
        const auto partSize = fs::file_size(part);
        EXPECT_GT(partSize, 0u);
        EXPECT_LT(partSize, kSize);

        ASSERT_TRUE(m_server.Restart()) << m_server.Error();
        SFTPSession session(m_asked.Callbacks());
        ASSERT_TRUE(Connect(session));
        std::vector<std::string> asked;
        SFTPTransferHooks hooks;
        hooks.askResume = [&](const std::string& path) {
            asked.push_back(path);
            return SFTPResume::Resume;
        };
        std::int64_t first = -1;
        hooks.progress = [&](std::int64_t done, std::int64_t) {
            if (first < 0)
                first = done;
        };
        ASSERT_EQ(c.download ? SFTPDownload(session, c.from, c.to, hooks) : SFTPUpload(session, c.from, c.to, hooks),
                  kSftpOk)
            << session.Error();
        EXPECT_EQ(asked, std::vector<std::string>{part});
        EXPECT_EQ(first, static_cast<std::int64_t>(partSize));  // resumed, not started again
        EXPECT_EQ(Sha256Of(c.to), Sha256Of(c.from));
        EXPECT_FALSE(fs::exists(part));
    }
}

// A server that stops answering mid-file: the reply time limit ends the transfer, the connection
// is given up and only the partial file is left.
TEST_F(SftpTransfer, AServerThatStallsMidFileRunsIntoTheReplyLimit)
{
    START_SERVER();
    constexpr std::size_t kSize = 16 << 20;
    const std::string source = m_remote.Path("source.bin");
    WriteRandom(source, kSize, 4);
    FTPSettings settings;
    settings.SetReplyTimeout(1);
    SFTPSession session(m_asked.Callbacks(), &settings);
    ASSERT_TRUE(Connect(session));
    bool stalled = false;
    SFTPTransferHooks hooks;
    hooks.progress = [&](std::int64_t done, std::int64_t) {
        if (!stalled && done >= static_cast<std::int64_t>(kSize / 4)) {
            stalled = true;
            m_server.Signal(SIGSTOP);
        }
    };
    const std::string target = m_local.Path("down.bin");
    const int result = SFTPDownload(session, source, target, hooks);
    m_server.Signal(SIGCONT);
    EXPECT_TRUE(stalled);
    EXPECT_EQ(result, kSftpTimedOut) << session.Error();
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(SFTPPartialName(target)));
}

TEST_F(SftpTransfer, AbortStopsTheFileKeepsTheConnectionAndTheOldRemoteFileStaysWholeUntilTheNewOneIs)
{
    START_SERVER();
    constexpr std::size_t kSize = 8 << 20;
    const std::string source = m_local.Path("new.bin");
    WriteRandom(source, kSize, 3);
    const std::string target = m_remote.Path("file.bin");
    std::ofstream(target) << "old contents";

    SFTPSession session(m_asked.Callbacks());
    ASSERT_TRUE(Connect(session));
    std::atomic<bool> stop{false};
    SFTPTransferHooks hooks;
    hooks.stopped = [&stop] { return stop.load(); };
    hooks.askResume = [](const std::string&) { return SFTPResume::StartOver; };
    hooks.progress = [&](std::int64_t done, std::int64_t) {
        if (done >= static_cast<std::int64_t>(kSize / 2))
            stop = true;
    };
    // Stopped upload: the old file as it was, no partial copy left on the server.
    EXPECT_EQ(SFTPUpload(session, source, target, hooks), kFtpAborted);
    EXPECT_EQ(ReadFile(target), "old contents");
    EXPECT_EQ(NamesIn(m_remote.Root()), std::vector<std::string>{"file.bin"});
    // Stopped download: the partial file stays for a resume, the target is not made.
    stop = false;
    const std::string down = m_local.Path("down.bin");
    EXPECT_EQ(SFTPDownload(session, source, down, hooks), kFtpAborted);
    EXPECT_FALSE(fs::exists(down));
    EXPECT_TRUE(fs::exists(SFTPPartialName(down)));

    // The same connection goes on; while the new file moves the old one is still whole, and once
    // it is complete the target is the new file.
    ASSERT_TRUE(session.Connected());
    stop = false;
    bool checked = false;
    hooks.progress = [&](std::int64_t done, std::int64_t) {
        if (!checked && done >= static_cast<std::int64_t>(kSize / 2)) {
            checked = true;
            EXPECT_EQ(ReadFile(target), "old contents");
        }
    };
    ASSERT_EQ(SFTPUpload(session, source, target, hooks), kSftpOk) << session.Error();
    EXPECT_TRUE(checked);
    EXPECT_EQ(Sha256Of(target), Sha256Of(source));
    EXPECT_EQ(NamesIn(m_remote.Root()), std::vector<std::string>{"file.bin"});
    // Starting over instead of resuming replaces the partial file of the stopped download.
    ASSERT_EQ(SFTPDownload(session, source, down, hooks), kSftpOk) << session.Error();
    EXPECT_EQ(Sha256Of(down), Sha256Of(source));
    EXPECT_FALSE(fs::exists(SFTPPartialName(down)));
}

}  // namespace
}  // namespace moraine
