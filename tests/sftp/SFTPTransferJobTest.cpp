// Transfer jobs against a real sshd: the connection lost mid-file (the reconnect question, the file
// going on from its partial copy), the retry loop of the first connection, Stop.
#include "SftpTestSupport.h"

#include "settings/FTPSettings.h"
#include "sftp/SFTPTransferJob.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace moraine {
namespace {

using namespace moraine::test;
namespace fs = std::filesystem;

// Fills a file with bytes drawn from a seeded generator, so the same seed and size give the same
// contents on each run. With random data a file joined at the wrong offset differs from its
// source, where one repeated byte would hide a skipped or doubled piece.
void WriteRandom(const std::string& path, std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << data;
}

// Each test calls StartServer before Options, which reads the port of the running server, and then
// builds its jobs from those options.
class SftpJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ssh = FreshSshFolder();
        std::string why;
        ASSERT_TRUE(MakeSshKey(m_ssh + "/id_ed25519", "", why)) << why;
        // No delay keeps the retries immediate. The count takes in the first attempt: 3 means
        // three attempts with two waits between them.
        m_settings.SetRetryDelay(0);
        m_settings.SetRetryCount(3);
    }
    // The key is authorized and the host key recorded before a job connects, so no login question
    // gets in the way of what a test measures.
    bool StartServer()
    {
        if (!m_server.Start() || !m_server.Authorize(m_ssh + "/id_ed25519.pub"))
            return false;
        std::ofstream(m_ssh + "/known_hosts") << m_server.KnownHostsLine() << "\n";
        return true;
    }
    SFTPTransferJob::Options Options()
    {
        SFTPTransferJob::Options options;
        options.login.host = "127.0.0.1";
        options.login.port = m_server.Port();
        options.callbacks = m_asked.Callbacks();
        // A pointer, not a copy: a later change to m_settings reaches jobs built from options made
        // earlier, and the settings have to outlive the job.
        options.settings = &m_settings;
        options.askResume = [](const std::string&) { return SFTPResume::StartOver; };
        return options;
    }

    std::string m_ssh;
    SshServer m_server;
    AskedQuestions m_asked;
    FTPSettings m_settings;
    // The server runs on this machine, so the remote side is a plain folder too, and the tests
    // read and prepare it directly.
    TempTree m_local, m_remote;
};

// A macro because FAIL and GTEST_SKIP return from the function they stand in; inside a helper they
// would leave only the helper and the test would run on without a server.
#define START_SERVER()                                                                \
    do {                                                                              \
        if (!StartServer()) {                                                         \
            if (ServersRequired())                                                    \
                FAIL() << "sshd: " << m_server.Error();                               \
            GTEST_SKIP() << "sshd: " << m_server.Error();                             \
        }                                                                             \
    } while (0)

// The server is killed while the first of two files of a folder moves. Yes to the reconnect
// question: the file goes on from its partial copy and both arrive whole; No: the file and the
// rest fail, the partial copy stays and nothing is left under a real name.
TEST_F(SftpJob, AConnectionLostMidFileIsReconnectedOnTheUsersWordAndTheFileGoesOn)
{
    START_SERVER();
    // 12 << 20 is 12582912 bytes. The kill comes once 4194304 of them are reported, which leaves
    // two thirds of the file still to move.
    constexpr std::size_t kSize = 12 << 20;
    m_local.Make("folder/");
    WriteRandom(m_local.Path("folder/1.bin"), kSize, 1);
    WriteRandom(m_local.Path("folder/2.bin"), 1000, 2);
    // The order matters: the first round, an upload with reconnect, fills up1 on the remote side,
    // and both download rounds take that folder as their source.
    for (const bool reconnect : {true, false})
        for (const auto direction : {SFTPTransferJob::Direction::Upload, SFTPTransferJob::Direction::Download}) {
            const bool up = direction == SFTPTransferJob::Direction::Upload;
            SCOPED_TRACE(std::string(up ? "upload" : "download") + (reconnect ? ", reconnected" : ", not reconnected"));
            // Each round has a target of its own (up1, down1, up2, down2), so a partial copy left
            // by one cannot be taken up by another.
            const std::string target = (up ? m_remote : m_local).Path(std::string(up ? "up" : "down") + (reconnect ? "1" : "2"));
            const std::string source = up ? m_local.Path("folder") : m_remote.Path("up1");
            auto options = Options();
            bool killed = false;
            options.progress = [&](const std::string& name, std::int64_t done, std::int64_t) {
                // After the reconnect the same file reports progress past the mark again; without
                // the flag the server would be killed a second time.
                if (!killed && name.ends_with("/1.bin") && done >= static_cast<std::int64_t>(kSize / 3)) {
                    killed = true;
                    m_server.Kill();
                }
            };
            std::vector<std::string> asked;
            options.askReconnect = [&](const std::string& host) {
                asked.push_back(host);
                // Restarted whatever the answer: a No round then fails because of the answer and
                // not for want of a server, and the next round finds one running.
                EXPECT_TRUE(m_server.Restart()) << m_server.Error();
                return reconnect;
            };
            SFTPTransferJob job(direction, {{source, target}}, options);
            const std::string failures = job.Run();
            EXPECT_TRUE(killed);
            EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
            if (reconnect) {
                EXPECT_EQ(failures, "");
                EXPECT_EQ(ReadFile(target + "/1.bin"), ReadFile(m_local.Path("folder/1.bin")));
                EXPECT_EQ(ReadFile(target + "/2.bin"), ReadFile(m_local.Path("folder/2.bin")));
                EXPECT_EQ(NamesIn(target), (std::vector<std::string>{"1.bin", "2.bin"}));
                EXPECT_EQ(job.Arrived().size(), 2u);
            } else {
                EXPECT_NE(failures.find("1.bin: "), std::string::npos) << failures;
                // The list is exact: 2.bin was never begun, and 1.bin exists only under its
                // partial name.
                EXPECT_EQ(NamesIn(target), std::vector<std::string>{"1.bin.part"});
            }
        }
}

// In a folder that is there already, a file as long or longer is asked about (No keeps it, Stop
// ends the command before anything moves); a shorter one gets the resume question instead.
TEST_F(SftpJob, FilesOfAFolderThatAreThereAlreadyAreAskedAboutBothWays)
{
    START_SERVER();
    for (const auto direction : {SFTPTransferJob::Direction::Upload, SFTPTransferJob::Direction::Download}) {
        const bool up = direction == SFTPTransferJob::Direction::Upload;
        SCOPED_TRACE(up ? "upload" : "download");
        TempTree& from = up ? m_local : m_remote;
        TempTree& to = up ? m_remote : m_local;
        // A folder name for each direction keeps the second round away from the files of the
        // first.
        const std::string folder = up ? "up" : "down";
        from.Make(folder + "/a.txt", "new a");
        from.Make(folder + "/b.txt", "new b contents");
        // -1 is Stop, 0 is No and 1 is Yes.
        for (const int answer : {-1, 0, 1}) {
            SCOPED_TRACE(answer);
            // Written anew for each answer. The old a.txt has 15 bytes against 5 new ones, so it
            // brings the replace question; b.txt has 3 against 14, so it brings the resume
            // question. Left from the round before, b.txt would already have its full 14 bytes and
            // be asked about as a replacement.
            to.Make(folder + "/a.txt", "older, longer a");
            to.Make(folder + "/b.txt", "old");
            auto options = Options();
            std::vector<std::string> replaceAsked, resumeAsked;
            options.askReplace = [&](const std::string& target) {
                replaceAsked.push_back(target);
                return answer;
            };
            options.askResume = [&](const std::string& path) {
                resumeAsked.push_back(path);
                return SFTPResume::StartOver;
            };
            SFTPTransferJob job(direction, {{from.Path(folder), to.Path(folder)}}, options);
            // Neither No nor Stop counts as a failure, so the text is empty for all three answers.
            EXPECT_EQ(job.Run(), "");
            EXPECT_EQ(replaceAsked, std::vector<std::string>{to.Path(folder + "/a.txt")});
            EXPECT_EQ(ReadFile(to.Path(folder + "/a.txt")), answer == 1 ? "new a" : "older, longer a");
            EXPECT_EQ(resumeAsked, answer < 0 ? std::vector<std::string>{}
                                              : std::vector<std::string>{to.Path(folder + "/b.txt")});
            EXPECT_EQ(ReadFile(to.Path(folder + "/b.txt")), answer < 0 ? "old" : "new b contents");
        }
    }
}

TEST_F(SftpJob, TheFirstConnectionIsTriedAgainAsTheSettingsSayAndStopEndsTheWait)
{
    START_SERVER();
    m_local.Make("a.txt", "alpha");
    m_server.Kill();
    // Refused twice: the third attempt finds the server back.
    auto options = Options();
    std::vector<std::string> said;
    options.status = [&](const std::string& text) {
        said.push_back(text);
        // The second message comes before the third attempt, so the server is back just in time
        // for it.
        if (said.size() == 2)
            EXPECT_TRUE(m_server.Restart()) << m_server.Error();
    };
    {
        SFTPTransferJob job(SFTPTransferJob::Direction::Upload, {{m_local.Path("a.txt"), m_remote.Path("a.txt")}},
                            options);
        EXPECT_EQ(job.Run(), "");
        EXPECT_EQ(said, (std::vector<std::string>{"Waiting 0 seconds (retry 1)", "Waiting 0 seconds (retry 2)"}));
        EXPECT_EQ(ReadFile(m_remote.Path("a.txt")), "alpha");
    }
    // Every attempt refused: each item says why.
    m_server.Kill();
    said.clear();
    // Replaces the callback that would bring the server back at the second message.
    options.status = [&](const std::string& text) { said.push_back(text); };
    {
        SFTPTransferJob job(SFTPTransferJob::Direction::Upload, {{m_local.Path("a.txt"), m_remote.Path("b.txt")}},
                            options);
        const std::string failures = job.Run();
        EXPECT_EQ(failures.rfind("a.txt: ", 0), 0u) << failures;
        EXPECT_EQ(said.size(), 2u);
    }
    // A long wait between attempts ends at Stop.
    m_settings.SetRetryDelay(600);
    Event waiting{Event::Reset::Manual};
    options.status = [&waiting](const std::string&) { waiting.Set(); };
    {
        SFTPTransferJob job(SFTPTransferJob::Direction::Upload, {{m_local.Path("a.txt"), m_remote.Path("b.txt")}},
                            options);
        std::string failures;
        std::thread run([&] { failures = job.Run(); });
        // EXPECT rather than ASSERT: returning here would destroy a thread not yet joined, which
        // ends the whole program.
        EXPECT_TRUE(waiting.Wait(std::chrono::seconds(20)));
        job.Stop();
        run.join();
        // Read only after the join, since the other thread writes the string.
        EXPECT_EQ(failures, "a.txt: Stopped\n");
    }
    EXPECT_FALSE(fs::exists(m_remote.Path("b.txt")));
}

}  // namespace
}  // namespace moraine
