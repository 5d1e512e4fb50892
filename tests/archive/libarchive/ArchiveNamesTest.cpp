// Archive kinds by name, paths into archives, member names and link targets that may be written.
#include "archive/libarchive/ArchiveNames.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

using namespace moraine;

// The ending counts only at the end of the last path part, and something must stand before it.
TEST(ArchiveNamesTest, KindsByTheirEndingsInAnyCase)
{
    for (const char* yes : {"a.tar", "a.TAR.GZ", "a.tgz", "a.tar.bz2", "a.tbz2", "a.tar.xz", "a.txz", "a.tar.zst",
                            "a.tzst", "a.7z", "a.iso", "a.RAR", "/x/y.zip.tar"})
        EXPECT_TRUE(IsArchiveName(yes)) << yes;
    // "tar" has no dot and ".tar" has no stem. In "a.tar/b" the ending belongs to a folder. A bare
    // ".gz" is refused though ".tar.gz" passes.
    for (const char* no : {"a.zip", "a.gz", "tar", ".tar", "a.tar/b", "a.tar.gz.part", "a.7zz", "/x.tar/y"})
        EXPECT_FALSE(IsArchiveName(no)) << no;
}

TEST(ArchiveNamesTest, CleanNamesDropLeadingSlashesAndDotsAndRefuseDotDot)
{
    // nullptr means the name is refused, while "" is an accepted name with nothing left, as from
    // "./". Only a whole ".." part refuses, so "..x/y.." passes, yet "a/.." fails although it
    // climbs no higher than the start.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.txt", "a/b.txt"}, {"./a/", "a"}, {"/etc/passwd", "etc/passwd"}, {"a//b/./c", "a/b/c"},
        {"../up", nullptr},     {"a/../../b", nullptr}, {"a/..", nullptr}, {"./", ""}, {"", ""},
        {"..x/y..", "..x/y.."}, {"\xff\x01 odd", "\xff\x01 odd"},
    };
    for (const auto& [name, clean] : cases) {
        const std::optional<std::string> got = CleanMemberName(name);
        if (clean)
            EXPECT_EQ(got.value_or("(none)"), clean) << name;
        else
            EXPECT_FALSE(got) << name << " -> " << *got;
    }
}

// A link stays inside when its ".." parts lead and climb no higher than its own folder.
TEST(ArchiveNamesTest, LinkTargetsThatStayInside)
{
    struct Case {
        const char* link;
        const char* target;
        bool inside;
    };
    // Targets count from the link's folder: "a/ln" to "../file" lands on "file", but "../../x"
    // climbs one level too far. "x/../y" is refused though it reads as "a/y", since x may itself
    // be a link and ".." would then leave from elsewhere.
    const Case cases[] = {
        {"ln", "file", true},          {"ln", "sub/file", true},        {"a/ln", "../file", true},
        {"a/b/ln", "../../x", true},   {"ln", "../x", false},           {"a/ln", "../../x", false},
        {"ln", "/etc", false},         {"a/ln", "x/../../y", false},    {"a/ln", "x/../y", false},
        {"ln", "", false},             {"ln", ".", true},               {"a/ln", "./../b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkTargetStaysInside(c.link, c.target), c.inside) << c.link << " -> " << c.target;
}

TEST(ArchiveNamesTest, SplitFindsTheArchiveFileInThePath)
{
    test::TempTree tree;
    tree.Make("dir.tar/inner.tar.gz", "x");
    // The content is no real archive, so the split rests on the name and on what is on disk.
    tree.Make("a.tar", "x");
    const std::optional<ArchivePath> top = SplitArchivePath(tree.Path("a.tar"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->archive, tree.Path("a.tar"));
    EXPECT_EQ(top->inner, "");
    // A folder named like an archive is passed over for the file inside it.
    const std::optional<ArchivePath> deep = SplitArchivePath(tree.Path("dir.tar/inner.tar.gz/x//y/"));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->archive, tree.Path("dir.tar/inner.tar.gz"));
    EXPECT_EQ(deep->inner, "x/y");
    // A folder with no archive file after it gives no result, nor does a fitting name with nothing
    // on disk.
    EXPECT_FALSE(SplitArchivePath(tree.Path("dir.tar")));
    EXPECT_FALSE(SplitArchivePath(tree.Path("missing.tar/x")));
    EXPECT_FALSE(SplitArchivePath("relative.tar"));
}
