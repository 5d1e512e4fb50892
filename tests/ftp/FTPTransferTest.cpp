// Listings, downloads, uploads and aborts against real pyftpdlib and vsftpd servers, in passive
// and active mode.
#include "FTPTestSupport.h"

#include "core/Report.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <random>

namespace moraine {
namespace {

using namespace moraine::test;
namespace fs = std::filesystem;

// The same seed gives the same bytes in each run, so a failure can be repeated; the tests use
// seeds 1 to 4 so that their big files differ. Each random number fills one byte with its low 8
// bits, which covers binary values such as NUL and CR as well as text.
std::string Bytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// What the tests check of a listed entry; the name is the key of the map that holds it.
struct ListedEntry {
    int64_t size;
    int isFolder, isLink;
    std::string target;
};

// Runs one listing from StartList to FreeList in the connection's current folder. The loop ends at
// the first result other than kFtpOk, and a name listed twice would fill one slot, so callers
// check the number of entries or look for names.
std::map<std::string, ListedEntry> ListAll(FTPConnection& connection)
{
    std::map<std::string, ListedEntry> entries;
    int id = -1;
    EXPECT_EQ(connection.StartList(id), kFtpOk);
    ListEntry entry;
    entry.listId = id;
    while (connection.NextEntry(entry) == kFtpOk)
        entries[entry.name] = {entry.size, entry.isFolder, entry.isLink, entry.linkTarget};
    EXPECT_EQ(connection.FreeList(id), kFtpOk);
    return entries;
}

// One server setup that the whole suite runs against. StartSite takes any server name other than
// "pyftpdlib" as vsftpd.
struct Mode {
    std::string server;
    bool passive;
    std::vector<std::string> options;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in failure
// messages, so it has to stay in the namespace of Mode.
void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.server << (mode.passive ? " passive" : " active");
    for (const std::string& option : mode.options)
        *out << ' ' << option;
}

// GoogleTest takes only letters, digits and underscores in a test name, and each name must be
// unique, so the options are added without their punctuation: "--no-mlst" in passive mode gives
// pyftpdlib_passivenomlst.
std::string ModeName(const ::testing::TestParamInfo<Mode>& info)
{
    std::string name = info.param.server + (info.param.passive ? "_passive" : "_active");
    for (const std::string& option : info.param.options)
        for (char c : option)
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
    return name;
}

class FTPTransfer : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        SetFallbackPrompts(&prompts);
        tree.Make("site/docs/readme.txt", "hello");
        tree.Make("site/two words", std::string(1234, 'w'));
        tree.Make("site/  spaced", "12345");
        tree.Make("site/big.bin", Bytes(3 * 1024 * 1024 + 17, 1));
        tree.Make("site/upload/");
        // Open to every user, so an upload works whichever account the server writes as.
        fs::permissions(tree.Path("site/upload"), fs::perms::all);
        // The target is relative, so a listing can show it as plain "docs" wherever the temporary
        // tree lies.
        fs::create_symlink("docs", tree.Path("site/pub"));
        tree.Make("local/");
        settings.SetPassiveMode(GetParam().passive ? 1 : 0);
    }
    // The prompts are a member of the fixture and go away with it, so the global pointer to them
    // is cleared first.
    void TearDown() override { SetFallbackPrompts(nullptr); }

    // Starts the server and logs in; false (with the test skipped or failed) when it cannot.
    bool Open(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> options = GetParam().options;
        options.insert(options.end(), extra.begin(), extra.end());
        std::string why;
        site = StartSite(GetParam().server, tree.Path("site"), why, options);
        if (!site) {
            // ADD_FAILURE records the failure without returning, as FAIL cannot be used in a
            // function that returns bool. The skip is left to the test body, because GTEST_SKIP
            // leaves just the function it stands in.
            if (ServersRequired())
                ADD_FAILURE() << "FTP server missing in CI: " << why;
            return false;
        }
        connection = std::make_unique<FTPConnection>(recorder.Log(), recorder.Progress(), &settings);
        EXPECT_EQ(connection->Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk) << recorder.All();
        return connection->IsConnected() == 1;
    }
    std::string Remote(const std::string& name) const { return site->writable + name; }

    ScriptedPrompts prompts;
    TempTree tree;
    FTPSettings settings;
    FtpRecorder recorder;
    std::unique_ptr<FtpSite> site;
    // Declared last so that it is destroyed first: its callbacks point into the recorder, it was
    // given the address of the settings, and its server belongs to the site.
    std::unique_ptr<FTPConnection> connection;
};

TEST_P(FTPTransfer, ListsEveryEntryWithExactNames)
{
    if (!Open())
        GTEST_SKIP();
    auto entries = ListAll(*connection);
    // docs, upload, pub, big.bin and the two names with blanks.
    EXPECT_EQ(entries.size(), 6u) << recorder.All();
    // Checked before the lookup, since operator[] would add an empty entry for a missing name.
    ASSERT_TRUE(entries.count("docs"));
    EXPECT_EQ(entries["docs"].isFolder, 1);
    ASSERT_TRUE(entries.count("two words"));
    EXPECT_EQ(entries["two words"].size, 1234);
    ASSERT_TRUE(entries.count("  spaced")) << "leading blanks are part of the name";
    EXPECT_EQ(entries["  spaced"].size, 5);
    ASSERT_TRUE(entries.count("big.bin"));
    EXPECT_EQ(entries["big.bin"].size, 3 * 1024 * 1024 + 17);
    ASSERT_TRUE(entries.count("pub"));
    bool mlsd = recorder.Sent("MLSD");
    const auto& options = GetParam().options;
    bool noMlst = std::find(options.begin(), options.end(), "--no-mlst") != options.end();
    EXPECT_EQ(mlsd, GetParam().server == "pyftpdlib" && !noMlst) << "MLSD where MLST is offered";
    if (std::find(options.begin(), options.end(), "--no-epsv") != options.end()) {
        // PASV named an address nobody listens on; the data came from the control connection's peer.
        EXPECT_TRUE(recorder.Sent("PASV"));
    }
    // Without MLSD the link and its target have to be read from the text of the listing line, as
    // in "pub -> docs".
    if (!mlsd) {
        EXPECT_EQ(entries["pub"].isLink, 1);
        EXPECT_EQ(entries["pub"].target, "docs");
    }
    EXPECT_EQ(recorder.Sent("EPRT"), !GetParam().passive);
    // The connection goes on after a listing, and a second one gets a new id.
    EXPECT_EQ(connection->ChangeDir("docs"), kFtpOk);
    // One entry shows that the new folder was listed and that nothing of the first listing is left
    // over.
    auto inside = ListAll(*connection);
    EXPECT_EQ(inside.size(), 1u);
    EXPECT_TRUE(inside.count("readme.txt"));
}

TEST_P(FTPTransfer, DownloadsAndReplacesOnlyWhenComplete)
{
    if (!Open())
        GTEST_SKIP();
    std::string local = tree.Path("local/big.bin");
    ASSERT_EQ(connection->Download(local, "big.bin", -1), kFtpOk) << recorder.All();
    EXPECT_EQ(tree.Read("local/big.bin"), tree.Read("site/big.bin"));
    EXPECT_TRUE(recorder.Sent("SIZE big.bin"));

    // An existing file of the same size is replaced without a resume question, through a
    // temporary file that does not stay behind.
    tree.Make("local/two words", std::string(1234, 'o'));
    ASSERT_EQ(connection->Download(tree.Path("local/two words"), "two words", 1234), kFtpOk);
    // Old and new content have the same length, so only the letters show that the file was
    // replaced.
    EXPECT_EQ(tree.Read("local/two words"), std::string(1234, 'w'));
    EXPECT_TRUE(prompts.Questions().empty());

    // A refused RETR leaves no empty file.
    EXPECT_EQ(connection->Download(tree.Path("local/missing"), "no-such-file", -1), kFtpUnavailable);
    EXPECT_FALSE(tree.Exists("local/missing"));
    EXPECT_EQ(fs::directory_iterator(tree.Path("local")) == fs::directory_iterator(), false);
    int files = 0;
    for (const auto& item : fs::directory_iterator(tree.Path("local"))) {
        ++files;
        EXPECT_EQ(item.path().filename().string().find(".part-"), std::string::npos) << item.path();
    }
    // big.bin and "two words"; the refused download added nothing.
    EXPECT_EQ(files, 2);
    // A link in the local folder is replaced by the file; what it pointed to stays as it was.
    tree.Make("elsewhere.txt", "keep me");
    fs::create_symlink(tree.Path("elsewhere.txt"), tree.Path("local/linked"));
    ASSERT_EQ(connection->Download(tree.Path("local/linked"), "two words", -1), kFtpOk);
    EXPECT_EQ(tree.Read("elsewhere.txt"), "keep me");
    EXPECT_FALSE(fs::is_symlink(tree.Path("local/linked")));
    EXPECT_EQ(tree.Read("local/linked"), std::string(1234, 'w'));
    fs::remove(tree.Path("local/linked"));
    // A local folder is no target.
    EXPECT_EQ(connection->Download(tree.Path("local"), "two words", -1), kFtpLocalErrorBase + EISDIR);
    EXPECT_EQ(connection->ChangeDir("docs"), kFtpOk);
}

TEST_P(FTPTransfer, UploadsAndRefusesFolders)
{
    if (!Open())
        GTEST_SKIP();
    tree.Make("local/up.bin", Bytes(20 * 1024 * 1024 + 3, 2));
    ASSERT_EQ(connection->Upload(tree.Path("local/up.bin"), Remote("up.bin"), -1), kFtpOk) << recorder.All();
    // Compared inside EXPECT_TRUE so that a mismatch does not print 20 MiB of binary data, as
    // EXPECT_EQ would.
    EXPECT_TRUE(tree.Read("site/upload/up.bin") == tree.Read("local/up.bin"));
    ASSERT_EQ(connection->ChangeDir(site->writable), kFtpOk);
    auto entries = ListAll(*connection);
    ASSERT_TRUE(entries.count("up.bin"));
    EXPECT_EQ(entries["up.bin"].size, 20 * 1024 * 1024 + 3) << "the server's own size";

    std::size_t sentBefore = recorder.Lines().size();
    EXPECT_EQ(connection->Upload(tree.Path("local"), "folder", -1), kFtpLocalErrorBase + EISDIR);
    EXPECT_EQ(recorder.Lines().size(), sentBefore + 1) << "only the error text, no command";
}

TEST_P(FTPTransfer, UploadWhoseLocalFileFailsIsNotTakenAsComplete)
{
    if (!Open())
        GTEST_SKIP();
    std::string local = tree.Path("local/shrinks.bin");
    tree.Make("local/shrinks.bin", Bytes(8 * 1024 * 1024, 3));
    // The file loses its second half as the upload begins: reading it ends early.
    auto log = recorder.Log();
    FTPConnection shrinking(
        [log, local](const std::string& text) {
            log(text);
            if (text.rfind("STOR ", 0) == 0)
                fs::resize_file(local, 4 * 1024 * 1024);
        },
        recorder.Progress(), &settings);
    ASSERT_EQ(shrinking.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk);
    int result = shrinking.Upload(local, Remote("shrinks.bin"), -1);
    EXPECT_EQ(result, kFtpShortTransfer) << recorder.All();
    std::string path = tree.Path("site/" + Remote("shrinks.bin"));
    if (fs::exists(path)) {
        EXPECT_LT(fs::file_size(path), 8u * 1024 * 1024);
    }
    // The next command gets its own reply. When the server left ABOR without all its replies in
    // time (pyftpdlib does, now and then, when the reset data connection and ABOR cross), the
    // connection was out of step and has been closed: then no later reply is taken for another's.
    std::string cwd;
    const int pwd = shrinking.GetCurrentDir(cwd);
    if (pwd != kFtpNoConnection) {
        EXPECT_EQ(pwd, kFtpOk) << "the next command gets its own reply";
        EXPECT_EQ(cwd, "/");
    }
}

TEST_P(FTPTransfer, AbortStopsTheTransferAndTheConnectionGoesOn)
{
    // Each server has its own way to set a limit of 1,000,000 bytes per second. The 32 MiB file
    // then needs about 33 seconds, so the abort comes while data is still flowing.
    std::vector<std::string> slow = GetParam().server == "vsftpd" ? std::vector<std::string>{"anon_max_rate=1000000"}
                                                                  : std::vector<std::string>{"--rate", "1000000"};
    if (!Open(slow))
        GTEST_SKIP();
    tree.Make("site/huge.bin", Bytes(32 * 1024 * 1024, 4));
    Event attention(Event::Reset::Manual);
    connection->SetAttentionEvent(&attention);
    recorder.onProgress = [&](int64_t done) {
        // Waits for the first bytes, so that the abort hits a running transfer and not its setup.
        if (done > 0)
            attention.Set();
    };
    EXPECT_EQ(connection->Download(tree.Path("local/huge.bin"), "huge.bin", -1), kFtpUserAbort) << recorder.All();
    // Otherwise progress reported by the listing below could set the event again and abort that
    // too.
    recorder.onProgress = nullptr;
    EXPECT_TRUE(recorder.Sent("ABOR"));
    EXPECT_EQ(connection->IsConnected(), 1) << "the server answered the abort";
    std::string cwd;
    EXPECT_EQ(connection->GetCurrentDir(cwd), kFtpOk);
    EXPECT_EQ(connection->ChangeDir("docs"), kFtpOk) << recorder.All();
    auto entries = ListAll(*connection);
    EXPECT_TRUE(entries.count("readme.txt"));
}

// An upload reports its progress while it runs, as a download does, with a rate of its own (the
// engine's timers; one throttled server shows it).
TEST(FTPUpload, ReportsProgressWhileItRuns)
{
    TempTree tree;
    const int64_t size = 12 * 1024 * 1024;
    tree.Make("site/");
    tree.Make("up.bin", Bytes(static_cast<std::size_t>(size), 5));
    std::string why;
    auto site = StartSite("pyftpdlib", tree.Path("site"), why, {"--rate", "1000000"});
    MORAINE_REQUIRE_SITE(site, why);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk);
    ASSERT_EQ(connection.Upload(tree.Path("up.bin"), "up.bin", -1), kFtpOk) << recorder.All();
    // Every report but the last came while the data moved (the last one follows the server's 226).
    const auto reports = recorder.Reports();
    ASSERT_GE(reports.size(), 3u) << "reports while the upload ran";
    EXPECT_LT(reports.front().first, size);
    for (std::size_t i = 0; i + 1 < reports.size(); ++i)
        EXPECT_TRUE(reports[i].second > 0 || reports[i].second == -1) << "report " << i;
    EXPECT_EQ(reports.back().first, size);
}

// Six modes times five tests make 30 runs. The extra pyftpdlib modes take away MLST and EPSV, so
// the fallbacks are tested against a real server as well.
INSTANTIATE_TEST_SUITE_P(Servers, FTPTransfer,
                         ::testing::Values(Mode{"pyftpdlib", true, {}}, Mode{"pyftpdlib", false, {}},
                                           Mode{"pyftpdlib", true, {"--no-mlst"}},
                                           Mode{"pyftpdlib", true, {"--no-epsv", "--masquerade", "10.255.255.1"}},
                                           Mode{"vsftpd", true, {}}, Mode{"vsftpd", false, {}}),
                         ModeName);

}  // namespace
}  // namespace moraine
