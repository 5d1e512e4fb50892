// Locations inside an archive and the rows of its folders, from the members' paths alone.
#include "archive/zip/ZipTree.h"

#include <gtest/gtest.h>

using namespace moraine;

namespace {

// Checks how an archive's contents are browsed by path, without opening a real archive. A path is
// first split into the archive file and a folder inside it, and that folder string, empty at the
// top or ending in a slash, then picks the rows out of a flat member list. Each row keeps the
// member path it came from, so a row can be turned back into the members it covers.
TEST(ZipTree, APathSplitsAtTheFirstArchiveOnIt)
{
    // Answers true for the inner archive too, so the in.zip row of the table shows that splitting
    // stops at the outermost match.
    auto isArchive = [](const std::string& path) { return path == "/a/b.zip" || path == "/a/b.zip/in.zip"; };
    struct Case {
        const char* path;
        const char* archive;  // nullptr: not an archive's location
        const char* folder;
    };
    const Case table[] = {
        {"/a/b.zip", "/a/b.zip", ""},
        {"/a/b.zip/", "/a/b.zip", ""},
        {"/a/b.zip/docs", "/a/b.zip", "docs/"},
        {"/a/b.zip/docs//sub/", "/a/b.zip", "docs/sub/"},
        {"/a/b.zip/in.zip/x", "/a/b.zip", "in.zip/x/"},  // the outer archive holds it
        {"/a/b.zip/../c", nullptr, ""},
        {"/a/b.zip/./c", nullptr, ""},
        {"/a/c.zip/docs", nullptr, ""},
        {"/a/", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.path);
        const std::optional<ZipLocation> location = SplitZipLocation(c.path, isArchive);
        // Has to be an ASSERT: the lines below dereference the location and compare with
        // c.archive, which is null in the refused rows.
        ASSERT_EQ(location.has_value(), c.archive != nullptr);
        if (!location)
            continue;
        EXPECT_EQ(location->archive, c.archive);
        EXPECT_EQ(location->folder, c.folder);
    }
    EXPECT_EQ(ZipLocationPath({"/a/b.zip", ""}), "/a/b.zip");
    EXPECT_EQ(ZipLocationPath({"/a/b.zip", "docs/sub/"}), "/a/b.zip/docs/sub/");
    // Going up drops one folder at a time: docs/sub/ gives docs/, then the empty top, which has no
    // parent inside the archive.
    EXPECT_EQ(ZipParent({"/a/b.zip", "docs/sub/"})->folder, "docs/");
    EXPECT_EQ(ZipParent({"/a/b.zip", "docs/"})->folder, "");
    EXPECT_FALSE(ZipParent({"/a/b.zip", ""}));
}

TEST(ZipTree, AFolderShowsWhatIsRightBelowItOnce)
{
    std::vector<ZipEntry> entries;
    // The order matters: docs/sub/b.txt comes before docs/sub/, and implied/ has no entry of its
    // own, so folders must be derived from longer paths and still appear once.
    for (const char* name : {"top.txt", "docs/", "docs/a.txt", "docs/sub/b.txt", "docs/sub/", "implied/c.txt",
                             "../up.txt", "/abs.txt", "odd//x", "./dot"})
        entries.push_back({name, 7, 5, "29%", false});
    auto shown = [&](const std::string& folder) {
        std::vector<std::string> out;
        for (const ZipTreeRow& row : ZipFolderRows(entries, folder))
            out.push_back(row.name + (row.folder ? "/" : "") + "=" + row.member);
        return out;
    };
    // Rows keep the order of first appearance. Names with "..", ".", a leading slash or an empty
    // part stay whole at the top instead of being split into folders.
    EXPECT_EQ(shown(""), (std::vector<std::string>{"top.txt=top.txt", "docs/=docs/", "implied/=implied/",
                                                   "../up.txt=../up.txt", "/abs.txt=/abs.txt", "odd//x=odd//x",
                                                   "./dot=./dot"}));
    EXPECT_EQ(shown("docs/"), (std::vector<std::string>{"a.txt=docs/a.txt", "sub/=docs/sub/"}));
    EXPECT_EQ(shown("docs/sub/"), std::vector<std::string>{"b.txt=docs/sub/b.txt"});
    EXPECT_TRUE(shown("nothere/").empty());

    const std::vector<ZipTreeRow> top = ZipFolderRows(entries, "");
    // A folder row covers its own entry and everything below it, in archive order.
    EXPECT_EQ(MembersOf(entries, top[1]), (std::vector<std::string>{"docs/", "docs/a.txt", "docs/sub/b.txt", "docs/sub/"}));
    EXPECT_EQ(MembersOf(entries, top[2]), std::vector<std::string>{"implied/c.txt"});
    EXPECT_EQ(MembersOf(entries, top[0]), std::vector<std::string>{"top.txt"});
    EXPECT_EQ(top[0].size, 7u);
    EXPECT_EQ(top[0].ratio, "29%");
}

}  // namespace
