// Whole folders through the FTP handler against real servers: a tree downloaded and uploaded with
// a link inside (made as a link, never followed; one that leads out is not made), every file a
// row, times kept below the top; the error prompt's batch answers reaching every level; an Abort
// in the middle stopping the whole command without a partial file under a real name.
#include "FTPHandlerFixture.h"

#include "platform/Store.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace moraine;
using namespace moraine::test;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kRemoteTime = 1588748889;  // 2020-05-06 07:08:09 UTC
const std::string kUtf8Name = "na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC.txt";  // "naïve 日本.txt"

std::int64_t TimeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_mtim.tv_sec) : -1;
}

// Every entry below `folder`: "name" for a file with its content after "=", "name/" for a folder,
// "name -> target" for a link; sorted. A long content is given by its size.
std::vector<std::string> TreeOf(const std::string& folder)
{
    std::vector<std::string> out;
    if (!fs::is_directory(folder))
        return {"(no folder)"};
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(folder).string();
        if (it->is_symlink())
            out.push_back(relative + " -> " + fs::read_symlink(it->path()).string());
        else if (it->is_directory())
            out.push_back(relative + "/");
        else {
            const std::string content = ReadFile(it->path().string());
            out.push_back(relative + "=" + (content.size() <= 40 ? content : std::to_string(content.size()) + " bytes"));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> RowNames(const std::vector<FtpFrame::Row>& rows, std::size_t from = 0)
{
    std::vector<std::string> names;
    for (std::size_t i = from; i < rows.size(); ++i)
        names.push_back(rows[i].name);
    std::sort(names.begin(), names.end());
    return names;
}

class FtpFolders : public FtpHandlerTestBase {
protected:
    // The site's folder "tree": files on three levels, an empty folder, a link inside the tree and
    // one that leads out of it.
    void MakeRemoteTree()
    {
        tree.Make("site/tree/top.txt", "top");
        tree.Make("site/tree/deep/d1.txt", "first level");
        tree.Make("site/tree/deep/" + kUtf8Name, "utf-8");
        tree.Make("site/tree/deep/deeper/x.bin", std::string(100000, 'x'));
        tree.Make("site/tree/empty/");
        fs::create_symlink("../top.txt", tree.Path("site/tree/deep/uplink"));
        fs::create_symlink("/etc", tree.Path("site/tree/out"));
        const timespec times[2] = {{kRemoteTime, 0}, {kRemoteTime, 0}};
        ::utimensat(AT_FDCWD, tree.Path("site/tree/deep/deeper/x.bin").c_str(), times, 0);
    }
    // The local folder "up": files on two levels, an empty folder and a link.
    void MakeLocalTree()
    {
        tree.Make("local/up/a.txt", "up a");
        tree.Make("local/up/sub/b.txt", "up b");
        tree.Make("local/up/sub/" + kUtf8Name, "utf-8 up");
        tree.Make("local/up/sub/big.bin", std::string(1200000, 'g'));
        tree.Make("local/up/sub/empty/");
        fs::create_symlink("../a.txt", tree.Path("local/up/sub/lnk"));
    }
    void Connect(const FtpSite& site, const std::string& folder = "/")
    {
        AnswerLogin(site.Port(), site.user, site.password);
        ftp.Refresh("ftp://");
        ASSERT_TRUE(ftp.Handler().Connected()) << ::testing::PrintToString(Messages());
        if (folder != "/")
            ftp.Refresh(Site(site.Port(), folder));
        dest.Refresh(tree.Path("local/"));
    }
    void Download(const std::vector<std::string>& names)
    {
        ftp.Select(names);
        ftp.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
        ftp.WaitForJobs();
    }
    void Upload(const std::vector<std::string>& names)
    {
        dest.Refresh(tree.Path("local/"), 1);
        for (const std::string& name : names)
            dest.list.SetRowSelected(dest.Row(name), true);
        dest.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&ftp)));
        ftp.WaitForJobs();
    }
};

struct TreeCase {
    const char* server;
    bool tls;
};

class FtpFolderTrees : public FtpFolders, public ::testing::WithParamInterface<TreeCase> {};

// Down and up, whole: sub-folders and files on every level (a UTF-8 name among them), each file a
// row that completes; the link inside the tree arrives as a link, the one out of it is not made
// and named; a local link is not uploaded and named; the nested file keeps its time; no partial
// name stays anywhere.
TEST_P(FtpFolderTrees, ATreeGoesBothWaysWithItsLinkAsALink)
{
    const TreeCase& c = GetParam();
    MakeRemoteTree();
    MakeLocalTree();
    fs::permissions(tree.Path("site/upload"), fs::perms::all);
    std::vector<std::string> options;
    platform::Store trust(tree.Path("trust.conf"));
    TestCertificate certificate;
    if (c.tls) {
        tree.Make("certs/");
        certificate = MakeCertificate(tree.Path("certs"), "folders");
        if (certificate.fingerprint.empty())
            GTEST_SKIP() << "openssl could not make a certificate";
        options = VsftpdTls(certificate, false);
    }
    if (std::string(c.server) == "vsftpd")
        options.push_back("utf8_filesystem=YES");
    std::string why;
    auto site = StartSite(c.server, tree.Path("site"), why, options);
    MORAINE_REQUIRE_SITE(site, why);
    if (c.tls) {
        trust.WriteString("FTPCertificates", "127.0.0.1:" + std::to_string(site->Port()), certificate.fingerprint);
        FTPConnection::SetTrustStore(&trust);
    }
    Connect(*site);
    if (c.tls) {
        EXPECT_NE(ftp.Labels().back().find(", TLS"), std::string::npos) << ftp.Labels().back();
    }

    Download({"tree"});
    EXPECT_EQ(TreeOf(tree.Path("local/tree")),
              (std::vector<std::string>{"deep/", "deep/d1.txt=first level", "deep/deeper/",
                                        "deep/deeper/x.bin=100000 bytes", "deep/" + kUtf8Name + "=utf-8",
                                        "deep/uplink -> ../top.txt", "empty/", "top.txt=top"}));
    EXPECT_EQ(TimeOf(tree.Path("local/tree/deep/deeper/x.bin")), kRemoteTime);
    std::vector<FtpFrame::Row> rows = frame.Rows();
    EXPECT_EQ(RowNames(rows), (std::vector<std::string>{"tree/deep/d1.txt", "tree/deep/deeper/x.bin",
                                                        "tree/deep/" + kUtf8Name, "tree/top.txt"}));
    for (const FtpFrame::Row& row : rows)
        EXPECT_EQ(row.states, (std::vector<std::string>{"Receiving", "Complete"})) << row.name;
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "These files were not downloaded:\ntree/out: a link to /etc, which leads out of the folder, "
                             "is not made\n");
    ProcessMessages();
    const std::vector<std::string> shown = dest.Keys();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "tree"), shown.end()) << "the folder lister shows the new folder";

    ftp.Refresh(Site(site->Port(), "/upload/"));
    Upload({"up"});
    EXPECT_EQ(TreeOf(tree.Path("site/upload/up")),
              (std::vector<std::string>{"a.txt=up a", "sub/", "sub/b.txt=up b", "sub/big.bin=1200000 bytes", "sub/empty/",
                                        "sub/" + kUtf8Name + "=utf-8 up"}));
    rows = frame.Rows();
    EXPECT_EQ(RowNames(rows, 4), (std::vector<std::string>{"up/a.txt", "up/sub/b.txt", "up/sub/big.bin",
                                                           "up/sub/" + kUtf8Name}));
    for (std::size_t i = 4; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].states, (std::vector<std::string>{"Sending", "Complete"})) << rows[i].name;
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1], "These files were not uploaded:\nup/sub/lnk: a link; links are not uploaded\n");
    EXPECT_EQ(ftp.Handler().RemoteFolder(), "/upload") << "the walks left the server where the lister shows";
    FTPConnection::SetTrustStore(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpFolderTrees,
                         testing::Values(TreeCase{"vsftpd", true}, TreeCase{"pyftpdlib", false}),
                         [](const auto& info) { return std::string(info.param.server) + (info.param.tls ? "Tls" : "Plain"); });

// The first question's Overwrite All or Overwrite None answers every later file of the command,
// whatever level it is on, downloading and uploading alike.
TEST_F(FtpFolders, BatchAnswersReachEveryLevel)
{
    MakeRemoteTree();
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why);
    MORAINE_REQUIRE_SITE(site, why);
    Connect(*site);
    struct Case {
        const char* label;
        bool download;
        int answer;
        bool replaced;
    };
    const Case cases[] = {
        {"download, overwrite all", true, kAnswerAll, true},
        {"download, overwrite none", true, kAnswerNone, false},
        {"upload, overwrite all", false, kAnswerAll, true},
        {"upload, overwrite none", false, kAnswerNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same three files on three levels on both sides, the target's longer than the source's.
        const std::string from = c.download ? "site/tree/" : "local/tree/";
        const std::string to = c.download ? "local/tree/" : "site/tree/";
        fs::remove_all(tree.Path("local/tree"));
        for (const char* name : {"top.txt", "deep/d1.txt", "deep/deeper/x.bin"}) {
            fs::remove(tree.Path(from + name));
            tree.Make(from + name, std::string("new ") + name);
            tree.Make(to + name, std::string(64, 'o'));
        }
        fs::remove(tree.Path("site/tree/deep/uplink"));
        fs::remove(tree.Path("site/tree/out"));
        ftp.Refresh(Site(site->Port()), 1);
        const std::size_t asked = frame.prompts.ErrorQuestions().size();
        frame.prompts.AnswerErrorPrompt(c.answer);
        if (c.download)
            Download({"tree"});
        else
            Upload({"tree"});
        EXPECT_EQ(frame.prompts.ErrorQuestions().size(), asked + 1) << "one question for the whole command";
        for (const char* name : {"top.txt", "deep/d1.txt", "deep/deeper/x.bin"})
            EXPECT_EQ(ReadFile(tree.Path(to + name)), c.replaced ? std::string("new ") + name : std::string(64, 'o'))
                << name;
        EXPECT_EQ(NamesIn(tree.Path(to + "deep/deeper")), (std::vector<std::string>{"x.bin"}))
            << "no partial name stays";
    }
}

// An Abort of the file moving now stops the whole command, down and up: the files behind it on
// every level end Aborted without moving, and no partial copy sits under a real name.
TEST_F(FtpFolders, AbortInTheMiddleStopsTheWholeCommand)
{
    // Far more than the socket buffers take at once, on a slow server: the first file still moves
    // when it is stopped.
    for (const char* name : {"a.bin", "b.bin", "deep/c.bin", "deep/deeper/d.bin"}) {
        tree.Make(std::string("site/slow/") + name, std::string(4 * 1024 * 1024, 's'));
        tree.Make(std::string("local/up/") + name, std::string(4 * 1024 * 1024, 'l'));
    }
    fs::permissions(tree.Path("site/upload"), fs::perms::all);
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--rate", "200000"});
    MORAINE_REQUIRE_SITE(site, why);
    Connect(*site);
    for (const bool download : {true, false}) {
        SCOPED_TRACE(download ? "download" : "upload");
        const std::size_t first = frame.Rows().size();
        frame.progress.ResetEvent();
        if (download) {
            ftp.Select({"slow"});
            ASSERT_EQ(ftp.StartJob(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest))), 1);
        } else {
            ftp.Refresh(Site(site->Port(), "/upload/"));
            dest.Refresh(tree.Path("local/"), 1);
            dest.list.SetRowSelected(dest.Row("up"), true);
            ASSERT_EQ(dest.StartJob(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&ftp))), 1);
        }
        // The first file moves: the window's Abort on its row.
        ASSERT_TRUE(PumpingWait(frame.progress, std::chrono::seconds(30)));
        std::vector<FtpFrame::Row> rows = frame.Rows();
        ASSERT_EQ(rows.size() - first, 4u);
        rows[first].abort->Request();
        dest.WaitForJobs();
        ftp.WaitForJobs();
        rows = frame.Rows();
        for (std::size_t i = first; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].states.back(), "Aborted") << rows[i].name;
        // The files behind the two moving (a folder's files go on two connections) never started.
        for (std::size_t i = first + 2; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].states.size(), 1u) << rows[i].name << " never started";
        const std::string target = download ? tree.Path("local/slow") : tree.Path("site/upload/up");
        for (const char* name : {"a.bin", "b.bin", "deep/c.bin", "deep/deeper/d.bin"})
            EXPECT_FALSE(fs::exists(target + "/" + name)) << name << " is not under its real name";
        EXPECT_FALSE(fs::exists(target + "/deep")) << "nothing behind the stopped file was made";
        EXPECT_EQ(frame.busy, 0);
    }
}

}  // namespace
