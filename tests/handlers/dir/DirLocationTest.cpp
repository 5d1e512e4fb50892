// The folder handler's location paths: which it takes, and where GoParent leads from each.
#include "handlers/dir/DirLocation.h"

#include <gtest/gtest.h>

using namespace moraine;

namespace {

// The answers depend on the text of the path: nothing is created for these cases, so /no/slash is
// taken as a file system path although the test never makes it.
TEST(DirLocationTest, CanHandle)
{
    struct Case {
        const char* path;
        bool taken;
        bool fileSystem;
    };
    // The C++ literals double each backslash. Two backslashes alone are taken but are no file
    // system; with a server name behind them they are. The container: word matches in any letter
    // case, but only as the whole path, so container:x is refused.
    const Case cases[] = {
        { "", true, false },
        { "\\\\", true, false },
        { "\\\\server", true, true },
        { "\\\\server\\", true, true },
        { "\\\\server\\share\\sub", true, true },
        { "/", true, true },
        { "/home/me/", true, true },
        { "/no/slash", true, true },
        { "container:", true, false },
        { "CONTAINER:", true, false },
        { "Container:", true, false },
        { "container:x", false, false },
        { "cache:", false, false },
        { "ftp://host/", false, false },
        { "relative/path", false, false },
        { "\\", false, false },
        { "x", false, false },
    };
    for (const Case& c : cases) {
        HandleAnswer answer = DirCanHandle(c.path);
        EXPECT_EQ(answer.taken, c.taken) << c.path;
        EXPECT_EQ(answer.fileSystem, c.fileSystem) << c.path;
    }
}

TEST(DirLocationTest, Classify)
{
    EXPECT_EQ(ClassifyLocation(""), LocationKind::DeviceList);
    EXPECT_EQ(ClassifyLocation("\\\\"), LocationKind::Network);
    EXPECT_EQ(ClassifyLocation("\\\\host"), LocationKind::Server);
    EXPECT_EQ(ClassifyLocation("\\\\host\\"), LocationKind::Server);
    EXPECT_EQ(ClassifyLocation("\\\\host\\share"), LocationKind::NetworkPath);
    EXPECT_EQ(ClassifyLocation("cOnTaInEr:"), LocationKind::Container);
    EXPECT_EQ(ClassifyLocation("/tmp"), LocationKind::Folder);
    EXPECT_EQ(ClassifyLocation("tmp"), LocationKind::Unknown);
    EXPECT_EQ(ServerName("\\\\host\\"), "host");
    EXPECT_EQ(ServerName("\\\\host"), "host");
}

TEST(DirLocationTest, GoParentTargets)
{
    const std::vector<platform::NetworkShare> shares = {
        { "fileserver", "/mnt/projects/", "/export/projects", "nfs4" },
        { "nas", "/media/nas/", "/share", "cifs" },
    };
    struct Case {
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        { "/a/b/", "/a/" },
        { "/a/b", "/a/" },
        { "/a/", "/" },
        { "/", "" },
        { "//", "" },
        { "/mnt/projects/", "\\\\fileserver" },
        { "/mnt/projects", "\\\\fileserver" },
        { "/mnt/projects/src/", "/mnt/projects/" },
        { "/media/nas/", "\\\\nas" },
        { "/mnt/", "/" },
        { "\\\\fileserver", "\\\\" },
        { "\\\\fileserver\\", "\\\\" },
        { "\\\\", "" },
        { "\\\\nas\\share\\sub", "\\\\nas\\share" },
        { "/name\nwith newline/", "/" },
    };
    // The shares are passed in, so the targets do not depend on what this machine has mounted.
    for (const Case& c : cases)
        EXPECT_EQ(ParentLocation(c.from, shares), c.to) << c.from;
}

} // namespace
