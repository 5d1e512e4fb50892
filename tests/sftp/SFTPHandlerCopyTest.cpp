// Copy from and to an SFTP site in a lister against a real sshd: a folder with a link downloaded
// into the folder lister beside it and one uploaded from there, each file a row of the transfer
// window that ends "Complete"; Copy As gives the folder another name.
#include "SftpTestSupport.h"

#include "ftp/FTPHandlerFixture.h"
#include "sftp/SFTPHandler.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace moraine {
namespace {

using namespace moraine::test;
namespace fs = std::filesystem;

class SftpCopyLister : public FtpListerSettings, public NamedRowsLister<SFTPHandler> {
public:
    SftpCopyLister() : NamedRowsLister(&settings, &defaults) { settings.SetRetryDelay(0); }
    ~SftpCopyLister() override
    {
        Handler().StopBackgroundJobs();
        Settle();
    }
    JobWorkers* BackgroundJobs() override { return &Workers(); }
};

// The frame of the tests: Abort is pressed on the row named `abortRow` at its first progress.
class AbortingFrame : public FtpFrame {
public:
    using FtpFrame::FtpFrame;
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        const LRESULT result = FtpFrame::OnMessage(message, wparam, lparam);
        if (message == UM_FTP_PROGRESS && !abortRow.empty()) {
            const std::vector<Row> rows = Rows();
            if (wparam < rows.size() && rows[wparam].name == abortRow) {
                rows[wparam].abort->Request();
                abortRow.clear();
            }
        }
        return result;
    }
    std::string abortRow;
};

class SftpCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string ssh = FreshSshFolder();
        std::string why;
        ASSERT_TRUE(MakeSshKey(ssh + "/id_ed25519", "", why)) << why;
        tree.Make("site/folder/a.txt", "alpha");
        tree.Make("site/folder/sub/b.bin", std::string(200000, 'b'));
        fs::create_symlink("a.txt", tree.Path("site/folder/link"));
        tree.Make("local/up/c.txt", "gamma");
        fs::create_symlink("c.txt", tree.Path("local/up/link"));
        if (!server.Start()) {
            if (ServersRequired())
                FAIL() << server.Error();
            GTEST_SKIP() << server.Error();
        }
        ASSERT_TRUE(server.Authorize(ssh + "/id_ed25519.pub"));
        std::ofstream(ssh + "/known_hosts") << server.KnownHostsLine() << "\n";
        frame.relay.SetListViews({dest.list.Handle()});
        sftp.Refresh("sftp://127.0.0.1:" + std::to_string(server.Port()) + tree.Path("site"));
        ASSERT_TRUE(sftp.Handler().Connected());
        dest.Refresh(tree.Path("local/"));
    }
    void TearDown() override { ProcessMessages(); }

    std::vector<std::string> RowLines()
    {
        std::vector<std::string> lines;
        for (const FtpFrame::Row& row : frame.Rows()) {
            std::string line = row.name;
            for (const std::string& state : row.states)
                line += " " + state;
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    ScopedEnv noAgent{"SSH_AUTH_SOCK", nullptr};
    TempTree tree;
    SshServer server;
    DirLister dest;
    AbortingFrame frame{dest.cache};
    SftpCopyLister sftp;
};

TEST_F(SftpCopy, AFolderGoesDownAndAnotherUpEachFileARowThatCompletes)
{
    sftp.Select({"folder"});
    sftp.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    sftp.WaitForJobs();
    EXPECT_EQ(ReadFile(tree.Path("local/folder/a.txt")), "alpha");
    EXPECT_EQ(fs::file_size(tree.Path("local/folder/sub/b.bin")), 200000u);
    EXPECT_EQ(fs::read_symlink(tree.Path("local/folder/link")), "a.txt");
    EXPECT_EQ(RowLines(), (std::vector<std::string>{"folder/a.txt Receiving Complete",
                                                    "folder/sub/b.bin Receiving Complete"}));
    EXPECT_EQ(frame.busy, 0);  // the job counted as running until it ended

    dest.Refresh(tree.Path("local/"), 1);
    dest.list.SetRowSelected(dest.Row("up"), true);
    dest.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&sftp)));
    sftp.WaitForJobs();
    EXPECT_EQ(ReadFile(tree.Path("site/up/c.txt")), "gamma");
    EXPECT_EQ(fs::read_symlink(tree.Path("site/up/link")), "c.txt");
    EXPECT_EQ(RowLines(), (std::vector<std::string>{"folder/a.txt Receiving Complete",
                                                    "folder/sub/b.bin Receiving Complete",
                                                    "up/c.txt Sending Complete"}));
    EXPECT_TRUE(frame.prompts.Questions().empty());

    // Copy As: a folder under a name of its own.
    frame.prompts.AnswerRenamePrompt(IDOK, "renamed");
    sftp.Select({"folder"});
    sftp.Run(JobCode::CopyAs, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    sftp.WaitForJobs();
    EXPECT_EQ(ReadFile(tree.Path("local/renamed/a.txt")), "alpha");
    EXPECT_EQ(fs::read_symlink(tree.Path("local/renamed/link")), "a.txt");
}

}  // namespace
}  // namespace moraine

namespace moraine {
namespace {

// Abort on one file of a folder's command stops the whole folder: the file ends "Aborted" with
// its partial copy, the files after it end "Aborted" without moving, no folder after it is made.
TEST_F(SftpCopy, AbortOnAFileOfAFolderStopsTheWholeFolder)
{
    tree.Make("site/folder/a-big.bin", std::string(4 << 20, 'x'));
    tree.Make("site/folder/z-later/c.txt", "later");
    frame.abortRow = "folder/a-big.bin";
    sftp.Select({"folder"});
    sftp.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    sftp.WaitForJobs();
    EXPECT_EQ(RowLines(), (std::vector<std::string>{"folder/a-big.bin Receiving Aborted", "folder/a.txt Aborted",
                                                    "folder/sub/b.bin Aborted", "folder/z-later/c.txt Aborted"}));
    EXPECT_FALSE(fs::exists(tree.Path("local/folder/a-big.bin")));
    EXPECT_TRUE(fs::exists(tree.Path("local/folder/a-big.bin.part")));
    EXPECT_FALSE(fs::exists(tree.Path("local/folder/sub")));
    EXPECT_FALSE(fs::exists(tree.Path("local/folder/z-later")));
    EXPECT_TRUE(frame.prompts.Questions().empty());  // a stopped file needs no word
}

}  // namespace
}  // namespace moraine
