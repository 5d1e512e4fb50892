// UTF-8 names and kept modification times against real servers: OPTS UTF8 ON where FEAT offers
// UTF8, a download taking the remote time (MDTM), an upload setting it (MFMT where offered), and
// the "Keep timestamps" setting turning both off.
#include "FTPTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

namespace moraine {
namespace {

using namespace moraine::test;

// Runs one listing, one download and one upload per server kind, with the setting on and then off,
// each time over a fresh tree. SetTime plants the file times beforehand and TimeOf reads the
// results from disk, which works for the remote side too because the server's root is a local
// folder. The planted times lie years back, so a file stamped on arrival is recognised by being
// more than a day newer.
constexpr int64_t kRemoteTime = 1588748889;  // 2020-05-06 07:08:09 UTC
// Differs from kRemoteTime, so a mix-up between the two directions would show.
constexpr int64_t kLocalTime = 1546398245;   // 2019-01-02 03:04:05 UTC

// A failed ASSERT leaves only this helper, not the calling test, and needs a void return type.
void SetTime(const std::string& path, int64_t seconds)
{
    // The first element is the access time, the second the modification time.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Returns -1 when stat fails, which meets none of the expectations below.
int64_t TimeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_mtim.tv_sec) : -1;
}

class FTPTimes : public ::testing::TestWithParam<std::string> {};

TEST_P(FTPTimes, NamesAreUtf8AndTimesAreKeptUnlessTurnedOff)
{
    // A hex escape runs on while hex digits follow; here "v", a space, a backslash or "." ends
    // each one.
    const std::string name = "na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC.txt";  // "naïve 日本.txt"
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep timestamps" : "timestamps off");
        TempTree tree;
        tree.Make("site/docs/" + name, "named in UTF-8");
        tree.Make("site/upload/");
        std::filesystem::permissions(tree.Path("site/upload"), std::filesystem::perms::all);
        // Set after the file is written, since writing updates the modification time.
        SetTime(tree.Path("site/docs/" + name), kRemoteTime);
        tree.Make("up.txt", "going up");
        SetTime(tree.Path("up.txt"), kLocalTime);
        std::string why;
        auto site = StartSite(GetParam(), tree.Path("site"), why,
                              GetParam() == "vsftpd" ? std::vector<std::string>{"utf8_filesystem=YES"}
                                                     : std::vector<std::string>{});
        // Leaves the test when no server started: a failure where servers are required, a skip
        // elsewhere.
        MORAINE_REQUIRE_SITE(site, why);
        FTPSettings settings;
        settings.SetKeepTimes(keep ? 1 : 0);
        FtpRecorder recorder;
        FTPConnection connection(recorder.Log(), recorder.Progress(), &settings);
        ASSERT_EQ(connection.Connect("127.0.0.1", site->Port(), site->user, site->password), kFtpOk) << recorder.All();
        EXPECT_TRUE(recorder.Sent("OPTS UTF8 ON\r\n")) << recorder.All();

        ASSERT_EQ(connection.ChangeDir("docs"), kFtpOk);
        int id = -1;
        ASSERT_EQ(connection.StartList(id), kFtpOk);
        ListEntry entry;
        entry.listId = id;
        std::vector<std::string> names;
        while (connection.NextEntry(entry) == kFtpOk)
            names.push_back(entry.name);
        connection.FreeList(id);
        EXPECT_EQ(names, std::vector<std::string>{name});

        ASSERT_EQ(connection.Download(tree.Path("down.txt"), name, -1), kFtpOk) << recorder.All();
        EXPECT_EQ(tree.Read("down.txt"), "named in UTF-8");
        if (keep)
            EXPECT_EQ(TimeOf(tree.Path("down.txt")), kRemoteTime);
        else
            EXPECT_GT(TimeOf(tree.Path("down.txt")), kRemoteTime + 86400);
        EXPECT_EQ(recorder.Sent("MDTM "), keep);

        // The path is absolute because the connection is in docs by now.
        ASSERT_EQ(connection.Upload(tree.Path("up.txt"), "/" + site->writable + name, -1), kFtpOk) << recorder.All();
        EXPECT_EQ(tree.Read("site/upload/" + name), "going up");
        // vsftpd offers no MFMT: its copy has the time of the upload.
        const bool mfmt = recorder.All().find(" MFMT") != std::string::npos;
        // The leading space in the search matches a feature line, not an MFMT command, which
        // starts its own log entry.
        EXPECT_EQ(mfmt, GetParam() == "pyftpdlib") << recorder.All();
        EXPECT_EQ(recorder.Sent("MFMT "), keep && mfmt);
        if (keep && mfmt)
            EXPECT_EQ(TimeOf(tree.Path("site/upload/" + name)), kLocalTime);
        else
            EXPECT_GT(TimeOf(tree.Path("site/upload/" + name)), kLocalTime + 86400);
    }
}

// StartSite takes these names; anything but "pyftpdlib" starts vsftpd.
INSTANTIATE_TEST_SUITE_P(Servers, FTPTimes, ::testing::Values("pyftpdlib", "vsftpd"));

}  // namespace
}  // namespace moraine
