// Folder reading on real temporary trees: kinds, links, hidden names, byte names, sizes, times,
// attributes and the errors of folders that cannot be read.
#include "platform/FolderReader.h"
#include "support/TempTree.h"
#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace moraine::platform;
using moraine::test::TempTree;

namespace {

// Sets up entries through plain system calls and checks that listing a folder and reading one
// entry report them alike. The fixture tests share a set of entries that is made anew before each
// test, and look them up by name through ReadAll, so they do not depend on order. The remaining
// tests build their own trees for sizes, extended attributes and permissions. The last one
// compares the listing with readdir directly, because there the order counts.
const std::string kLongName(255, 'x');

// An error fails the test without ending it, and the caller then gets a map of whatever was
// listed.
std::map<std::string, FolderEntry> ReadAll(const std::string& folder, ReadExtras extras = ReadExtras::None)
{
    std::vector<FolderEntry> entries;
    SystemError error = ReadFolder(folder, extras, entries);
    EXPECT_FALSE(error) << error.text;
    // A map refuses a name it already holds, which is how an entry listed twice is noticed.
    std::map<std::string, FolderEntry> byName;
    for (FolderEntry& e : entries)
        EXPECT_TRUE(byName.emplace(e.name, std::move(e)).second) << "listed twice: " << e.name;
    return byName;
}

// GoogleTest makes a new fixture object for each test, so every test gets its own tree and cannot
// disturb the next.
class FolderReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        tree.Make("file.txt", "hello");
        tree.Make("sub/inner", "x");
        tree.Make(".dot", "");
        tree.Make("listed", "");
        // Besides one real name, the list holds a name with no file and an empty line; neither may
        // turn up as an entry.
        tree.Make(".hidden", "listed\nnot-there\n\n");
        tree.Make("ro", "");
        ASSERT_EQ(::chmod(tree.Path("ro").c_str(), 0444), 0);
        Link("sub", "to-sub");
        Link("file.txt", "to-file");
        Link("missing", "dangling");
        // A link to itself can never be resolved; the table below expects it to be reported as
        // dangling.
        Link("loop", "loop");
        // Opening a pipe for reading waits until a writer comes, so a reader that opened this
        // entry would hang.
        ASSERT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0644), 0);
        // The literal is split because the "b" of "byte" is a hex digit and would otherwise become
        // part of the \xfe escape.
        for (const char* name : { "new\nline",
                 "bad\xff\xfe"
                 "byte",
                 "-leading" })
            tree.Make(name, "");
        // 255 bytes is the longest name the usual Linux file systems take.
        tree.Make(kLongName, "");
        tree.Make(".moraine-notes.part", "");        // only looks like one of the program's copies
        tree.Make(".moraine-0123456789abcdef.part", "");  // a copy the program is writing
    }

    // symlink does not look at the target, so links to missing names and to themselves can be
    // made. A failed ASSERT leaves only this helper, not SetUp.
    void Link(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(::symlink(target.c_str(), tree.Path(name).c_str()), 0) << std::strerror(errno);
    }

    TempTree tree;
};

TEST_F(FolderReaderTest, ListsEveryEntryWithKindLinkTargetAndAttributes)
{
    struct Expected {
        const char* row;
        std::string name;
        EntryKind kind;
        LinkTarget target;
        std::string letters;
        bool folderLike;
    };
    const Expected table[] = {
        { "plain file", "file.txt", EntryKind::File, LinkTarget::None, "", false },
        { "folder", "sub", EntryKind::Folder, LinkTarget::None, "", true },
        { "link to folder", "to-sub", EntryKind::Link, LinkTarget::Folder, "", true },
        { "link to file", "to-file", EntryKind::Link, LinkTarget::File, "", false },
        { "dangling link", "dangling", EntryKind::Link, LinkTarget::Dangling, "", false },
        { "link loop", "loop", EntryKind::Link, LinkTarget::Dangling, "", false },
        { "dot name", ".dot", EntryKind::File, LinkTarget::None, "H", false },
        { "the hidden list", ".hidden", EntryKind::File, LinkTarget::None, "H", false },
        { "listed in .hidden", "listed", EntryKind::File, LinkTarget::None, "H", false },
        { "owner may not write", "ro", EntryKind::File, LinkTarget::None, "R", false },
        { "pipe", "pipe", EntryKind::File, LinkTarget::None, "", false },
        { "newline in name", "new\nline", EntryKind::File, LinkTarget::None, "", false },
        { "not UTF-8",
            "bad\xff\xfe"
            "byte",
            EntryKind::File, LinkTarget::None, "", false },
        { "leading dash", "-leading", EntryKind::File, LinkTarget::None, "", false },
        { "255 bytes", kLongName, EntryKind::File, LinkTarget::None, "", false },
        { "like a temporary", ".moraine-notes.part", EntryKind::File, LinkTarget::None, "H", false },
    };
    const auto entries = ReadAll(tree.Root());
    // SetUp makes 17 entries at the top level and the table has 16 rows: the copy being written is
    // the one left out. A new entry in SetUp needs a row here too.
    EXPECT_EQ(entries.size(), std::size(table));
    EXPECT_FALSE(entries.count(".") || entries.count(".."));
    EXPECT_FALSE(entries.count(".moraine-0123456789abcdef.part")) << "the program's own copy in progress";
    for (const Expected& e : table) {
        SCOPED_TRACE(e.row);
        auto it = entries.find(e.name);
        // This must be an ASSERT, as the end iterator may not be dereferenced below.
        ASSERT_NE(it, entries.end());
        const FolderEntry& got = it->second;
        EXPECT_TRUE(got.complete);
        EXPECT_EQ(got.kind, e.kind);
        EXPECT_EQ(got.linkTarget, e.target);
        EXPECT_EQ(AttributeLetters(got.attributes), e.letters);
        EXPECT_EQ(got.IsFolderLike(), e.folderLike);
    }
    // A pipe has the kind File like an ordinary one; this flag is what tells them apart.
    EXPECT_TRUE(entries.at("pipe").special);
    EXPECT_EQ(entries.at("file.txt").size, 5u);
    EXPECT_EQ(entries.at("to-file").size, 5u) << "a link shows its target's size";
    EXPECT_EQ(entries.at("ro").permissions, 0444u);
}

TEST_F(FolderReaderTest, ExtrasNeverOpenPipesAndAgreeOnTheRest)
{
    // With every extra asked for, the pipe must be passed over, not opened (that would block).
    const auto plain = ReadAll(tree.Root());
    const auto full = ReadAll(tree.Root(), ReadExtras::All);
    ASSERT_EQ(plain.size(), full.size());
    for (const auto& [name, e] : plain) {
        SCOPED_TRACE(name);
        EXPECT_EQ(full.at(name).kind, e.kind);
        // The masked bits may appear only because extras were asked for. Every other bit must be
        // the same in both readings.
        EXPECT_EQ(full.at(name).attributes & ~(AttrArchive | AttrSystem | AttrCompressed), e.attributes);
    }
}

TEST_F(FolderReaderTest, ReadEntryGivesWhatTheFolderListingGives)
{
    const auto entries = ReadAll(tree.Root());
    for (const std::string name : { "to-sub", "listed", "dangling", "new\nline" }) {
        SCOPED_TRACE(name);
        FolderEntry one;
        ASSERT_FALSE(ReadEntry(tree.Root(), name, ReadExtras::None, one));
        EXPECT_EQ(one.name, name);
        EXPECT_EQ(one.kind, entries.at(name).kind);
        EXPECT_EQ(one.linkTarget, entries.at(name).linkTarget);
        // For "listed" this holds only if the folder's hidden list is consulted for a single entry
        // too.
        EXPECT_EQ(one.attributes, entries.at(name).attributes);
        EXPECT_EQ(one.modified, entries.at(name).modified);
    }
    struct Refused {
        std::string name;
        int code;
    };
    // ReadEntry takes one name inside the folder, not a path, so an empty name, ".." and a name
    // with a slash are refused as invalid. "gone" is a proper name that does not exist, and gives
    // the system's own error.
    for (const Refused& r : { Refused { "", EINVAL }, Refused { "..", EINVAL },
             Refused { "sub/inner", EINVAL }, Refused { "gone", ENOENT } }) {
        SCOPED_TRACE(r.name);
        FolderEntry one;
        SystemError error = ReadEntry(tree.Root(), r.name, ReadExtras::None, one);
        EXPECT_EQ(error.code, r.code);
        EXPECT_EQ(error.text, std::strerror(r.code));
    }
}

TEST(FolderReader, SizesAndTimesAreExact)
{
    TempTree tree;
    tree.Make("big");
    // A sparse 5 GiB file: a size that does not fit in 32 bits, at no cost on disk.
    const std::uint64_t fiveGiB = 5ull << 30;
    ASSERT_EQ(::truncate(tree.Path("big").c_str(), static_cast<off_t>(fiveGiB)), 0);
    // 2031-03-04 05:06:07.5 UTC: after 2020, with a fraction of a second.
    const struct timespec times[2] = { { 1930453567, 0 }, { 1930453567, 500000000 } };
    // The first time is the access, the second the modification. They differ only in the fraction,
    // so swapped fields or a lost fraction would show.
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("big").c_str(), times, 0), 0);

    FolderEntry e;
    ASSERT_FALSE(ReadEntry(tree.Root(), "big", ReadExtras::None, e));
    EXPECT_EQ(e.size, fiveGiB);
    EXPECT_EQ(e.modified, (FileTime { 1930453567, 500000000 }));
    EXPECT_EQ(e.accessed, (FileTime { 1930453567, 0 }));
    // Not every file system records a birth time, and utimensat cannot set it, so only a lower
    // bound in September 2020 is checked.
    if (e.hasBirthTime) {
        EXPECT_GT(e.born.seconds, 1600000000) << "a birth time, when given, is the file's creation";
    }
}

TEST(FolderReader, DosAttributesComeFromTheExtendedAttributeOnlyWhenAsked)
{
    TempTree tree;
    tree.Make("archived");
    // What a file server writes: the text form, a NUL, then binary data.
    const char value[] = "0x25\0\4\0\4\0\1\0\0\0";
    // The size is given explicitly because the value holds NULs; the minus one drops the literal's
    // own closing NUL.
    if (::setxattr(tree.Path("archived").c_str(), kDosAttributesXattr, value, sizeof value - 1, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);

    EXPECT_EQ(AttributeLetters(ReadAll(tree.Root()).at("archived").attributes), "");
    // 0x25 also holds the read-only bit 0x01: this system's own mapping of R wins.
    EXPECT_EQ(
        AttributeLetters(ReadAll(tree.Root(), ReadExtras::DosAttributes).at("archived").attributes), "AS");
}

TEST(FolderReader, DosAttributeValues)
{
    struct Case {
        const char* row;
        std::string value;
        std::uint32_t bits;
    };
    // Hex text after "0x" counts up to the first NUL; a value without that form gives 0, so "32"
    // is not taken as decimal. The length 10 keeps the NULs in the string, which would otherwise
    // end after "0x21".
    const Case table[] = {
        { "text form", "0x20", 0x20 },
        { "upper X", "0X4", 0x4 },
        { "text then binary", std::string("0x21\0\4\0\4\0", 10), 0x21 },
        { "empty", "", 0 },
        { "decimal", "32", 0 },
        { "no digits", "0x", 0 },
        { "not hex", "0xzz", 0 },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(ParseDosAttributes(c.value), c.bits);
    }
    EXPECT_EQ(ParseDosAttributes(FormatDosAttributes(AttrArchive | AttrSystem)), AttrArchive | AttrSystem);
    // The bits are named out of order on purpose: the letters come in a fixed order of their own.
    EXPECT_EQ(AttributeLetters(
                  AttrTemporary | AttrCompressed | AttrSystem | AttrReadOnly | AttrHidden | AttrArchive),
        "AHRSCT");
}

TEST(FolderReader, FoldersThatCannotBeReadGiveTheSystemsError)
{
    // Root would be let into the locked folder, and the EACCES row would fail.
    MORAINE_AS_UNPRIVILEGED_USER();
    TempTree tree;
    tree.Make("file", "x");
    tree.Make("locked/inside", "x");
    ASSERT_EQ(::chmod(tree.Path("locked").c_str(), 0), 0);
    struct Case {
        const char* row;
        std::string folder;
        int code;
    };
    const Case table[] = {
        { "missing folder", tree.Path("nothing/"), ENOENT },
        { "a file given as folder", tree.Path("file"), ENOTDIR },
        { "no permission", tree.Path("locked/"), EACCES },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.row);
        int visited = 0;
        SystemError error = ReadFolder(c.folder, ReadExtras::None, [&](const FolderEntry&) { ++visited; });
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.text, std::strerror(c.code));
        // The error must come alone, with no entry handed to the callback first.
        EXPECT_EQ(visited, 0);
        // The quick check must give the same code as a full read of the same folder.
        EXPECT_EQ(CheckFolderReadable(c.folder).code, c.code);
    }
    EXPECT_FALSE(CheckFolderReadable(tree.Root()));
}

TEST(FolderReader, AFolderThatCanBeListedButNotSearchedListsNamesOnly)
{
    MORAINE_AS_UNPRIVILEGED_USER();
    TempTree tree;
    tree.Make("listable/a", "x");
    // Read permission on a folder lets its names be listed; without the execute bit nothing in it
    // can be examined. So "a" is found, but marked as not complete.
    ASSERT_EQ(::chmod(tree.Path("listable").c_str(), 0444), 0);
    const auto entries = ReadAll(tree.Path("listable"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries.at("a").complete);
}

} // namespace

// A folder large enough to be examined on several threads gives what one thread gives, in the
// listing's order: every entry once, the hidden list and the extended attributes applied.
TEST(FolderReader, ALargeFolderIsReadWholeInTheListingsOrder)
{
    TempTree tree;
    constexpr int kFiles = 9000;
    std::string hidden;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.Make("big/" + name, std::string(static_cast<std::size_t>(i % 7), 'x'));
        // Picks f3, f1003 and so on up to f8003, nine names spread over the whole range.
        if (i % 1000 == 3)
            hidden += name + "\n";
    }
    tree.Make("big/.hidden", hidden);
    tree.Make("big/sub/");
    const std::string archived = tree.Path("big/f4321");
    // Where the file system has no user attributes, only the archive check is left out and the
    // rest of the test still runs.
    const bool xattrs = ::setxattr(archived.c_str(), kDosAttributesXattr, "0x20", 4, 0) == 0;

    std::vector<std::string> listed; // the order the system lists them in
    // Read only after the last entry is made, since adding names can change the order the system
    // gives.
    DIR* dir = ::opendir(tree.Path("big").c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            listed.push_back(d->d_name);
    }
    ::closedir(dir);

    std::vector<FolderEntry> entries;
    // Read into a vector rather than through ReadAll, whose map would sort the names and lose the
    // order under test.
    ASSERT_FALSE(ReadFolder(tree.Path("big"), ReadExtras::DosAttributes, entries));
    // The loop indexes both lists together, so unequal lengths must end the test here.
    ASSERT_EQ(entries.size(), listed.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FolderEntry& entry = entries[i];
        ASSERT_EQ(entry.name, listed[i]) << i;
        // ".hidden" and "sub" carry no number, and stoi would throw on them.
        if (entry.name[0] != 'f')
            continue;
        const int number = std::stoi(entry.name.substr(1));
        // The number in the name tells what the entry must hold: f4321 has 4321 % 7 = 2 bytes, is
        // not hidden as 4321 % 1000 is 321, and alone has the archive bit. Results attached to the
        // wrong entry would therefore show.
        EXPECT_EQ(entry.size, static_cast<std::uint64_t>(number % 7)) << entry.name;
        EXPECT_EQ((entry.attributes & AttrHidden) != 0, number % 1000 == 3) << entry.name;
        if (xattrs) {
            EXPECT_EQ((entry.attributes & AttrArchive) != 0, number == 4321) << entry.name;
        }
    }
}
