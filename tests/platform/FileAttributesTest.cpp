// The attribute and time setters on real files: the modes R gives, the bytes of a folder's
// ".hidden", the extended attribute of A and S, times to the nanosecond, and what an ordinary
// user may change on read-only files and folders.
#include "platform/FileAttributes.h"

#include "platform/LocalDates.h"
#include "platform/LocalTime.h"
#include "support/TempTree.h"
#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace moraine;
using namespace moraine::platform;
using moraine::test::TempTree;

namespace {

struct stat StatOf(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

mode_t ModeOf(const std::string& path)
{
    return StatOf(path).st_mode & 07777;
}

std::uint32_t AttributesOf(const TempTree& tree, const std::string& name)
{
    FolderEntry entry;
    EXPECT_FALSE(ReadEntry(tree.Root(), name, ReadExtras::All, entry).Failed()) << name;
    return entry.attributes;
}

std::string DosValue(const std::string& path)
{
    char value[64];
    const ssize_t n = ::getxattr(path.c_str(), kDosAttributesXattr, value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

void SetTimes(const std::string& path, FileTime accessed, FileTime modified)
{
    const struct timespec ts[2]
        = { { static_cast<time_t>(accessed.seconds), static_cast<long>(accessed.nanoseconds) },
              { static_cast<time_t>(modified.seconds), static_cast<long>(modified.nanoseconds) } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

TEST(FileAttributes, ReadOnlyTakesEveryWriteBitAndGivesBackTheOwners)
{
    struct Case {
        const char* name;
        mode_t before;
        bool readOnly;
        mode_t after;
    } cases[] = {
        { "file-rw", 0664, true, 0444 },
        { "file-others-write", 0646, true, 0444 },
        { "file-ro", 0444, false, 0644 },
        { "file-group-write-kept", 0464, false, 0664 },
        { "file-exec-kept", 0555, false, 0755 },
        { "setuid-kept", 04755, true, 04555 },
    };
    TempTree tree;
    for (const Case& c : cases) {
        tree.Make(c.name, "x");
        ASSERT_EQ(::chmod(tree.Path(c.name).c_str(), c.before), 0);
        EXPECT_FALSE(SetReadOnly(tree.Path(c.name), c.readOnly).Failed()) << c.name;
        EXPECT_EQ(ModeOf(tree.Path(c.name)), c.after) << c.name;
        EXPECT_EQ((AttributesOf(tree, c.name) & AttrReadOnly) != 0, c.readOnly) << c.name;
    }
    tree.Make("folder/");
    ASSERT_EQ(::chmod(tree.Path("folder").c_str(), 0775), 0);
    EXPECT_FALSE(SetReadOnly(tree.Path("folder"), true).Failed());
    EXPECT_EQ(ModeOf(tree.Path("folder")), 0555u);
    ASSERT_EQ(::chmod(tree.Path("folder").c_str(), 0755), 0);

    // Already as asked: the mode is not written again (its change time stays).
    tree.Make("same", "x");
    ASSERT_EQ(::chmod(tree.Path("same").c_str(), 0444), 0);
    SetTimes(tree.Path("same"), { 1000, 0 }, { 1000, 0 });
    const struct stat before = StatOf(tree.Path("same"));
    EXPECT_FALSE(SetReadOnly(tree.Path("same"), true).Failed());
    const struct stat after = StatOf(tree.Path("same"));
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);

    EXPECT_EQ(SetReadOnly(tree.Path("missing"), true).code, ENOENT);
}

TEST(FileAttributes, HiddenListKeepsEveryOtherLineByteForByte)
{
    TempTree tree;
    const std::string list = tree.Path(".hidden");
    const std::string original
        = "b\r\n# not a comment\n\nsecond\nsecond\n\xff\xfe-bytes\nlast-without-newline";
    tree.Make(".hidden", original);
    ASSERT_EQ(::chmod(list.c_str(), 0600), 0);
    tree.Make("new", "x");
    tree.Make("second", "x");

    EXPECT_FALSE(SetHiddenListed(tree.Root(), "new", true).Failed());
    EXPECT_EQ(tree.Read(".hidden"), original + "\nnew\n");
    EXPECT_EQ(ModeOf(list), 0600u);
    EXPECT_NE(AttributesOf(tree, "new") & AttrHidden, 0u);

    // Both lines naming it go; nothing else moves.
    EXPECT_FALSE(SetHiddenListed(tree.Root(), "second", false).Failed());
    EXPECT_EQ(tree.Read(".hidden"), "b\r\n# not a comment\n\n\xff\xfe-bytes\nlast-without-newline\nnew\n");
    EXPECT_EQ(AttributesOf(tree, "second") & AttrHidden, 0u);

    // Nothing to change: the list is not written (the same file stays in place).
    const ino_t inode = StatOf(list).st_ino;
    EXPECT_FALSE(SetHiddenListed(tree.Root(), "new", true).Failed());
    EXPECT_FALSE(SetHiddenListed(tree.Root(), "second", false).Failed());
    EXPECT_EQ(StatOf(list).st_ino, inode);

    // A rewrite replaces the file in one step and leaves nothing beside it.
    EXPECT_FALSE(SetHiddenListed(tree.Root(), "new", false).Failed());
    EXPECT_NE(StatOf(list).st_ino, inode);
    int entries = 0;
    ReadFolder(tree.Root(), ReadExtras::None, [&](const FolderEntry&) { ++entries; });
    EXPECT_EQ(entries, 3); // .hidden, new, second
}

TEST(FileAttributes, HiddenListMadeWhenMissingAndRefusedWhereItCannotHold)
{
    TempTree tree;
    tree.Make("a", "x");
    tree.Make(".dot", "x");
    EXPECT_FALSE(SetHiddenListed(tree.Root(), "a", true).Failed());
    EXPECT_EQ(tree.Read(".hidden"), "a\n");

    // A dot-name stays hidden: there is nothing to take it out of.
    EXPECT_FALSE(SetHiddenListed(tree.Root(), ".dot", false).Failed());
    EXPECT_NE(AttributesOf(tree, ".dot") & AttrHidden, 0u);

    EXPECT_EQ(SetHiddenListed(tree.Root(), "two\nlines", true).code, EINVAL);
    EXPECT_EQ(SetHiddenListed(tree.Root(), "..", true).code, EINVAL);
    EXPECT_EQ(tree.Read(".hidden"), "a\n");

    // A list that is a link is left as it is, and so is what it leads to.
    TempTree other;
    other.Make("elsewhere", "kept\n");
    ASSERT_EQ(::unlink(tree.Path(".hidden").c_str()), 0);
    ASSERT_EQ(::symlink(other.Path("elsewhere").c_str(), tree.Path(".hidden").c_str()), 0);
    EXPECT_EQ(SetHiddenListed(tree.Root(), "a", true).code, EPERM);
    EXPECT_TRUE(S_ISLNK(StatOf(tree.Path(".hidden")).st_mode));
    EXPECT_EQ(other.Read("elsewhere"), "kept\n");
}

TEST(FileAttributes, ArchiveAndSystemChangeOnlyTheirBitsOfTheExtendedAttribute)
{
    TempTree tree;
    tree.Make("plain", "x");
    tree.Make("marked", "x");
    tree.Make("folder/");
    const std::string marked = tree.Path("marked");
    const std::string other = "0x10"; // a bit another program keeps
    ASSERT_EQ(::setxattr(marked.c_str(), kDosAttributesXattr, other.data(), other.size(), 0), 0);

    EXPECT_FALSE(SetDosAttributes(marked, AttrArchive, AttrArchive | AttrSystem).Failed());
    EXPECT_EQ(DosValue(marked), "0x30");
    EXPECT_FALSE(SetDosAttributes(marked, AttrSystem, AttrSystem).Failed());
    EXPECT_EQ(DosValue(marked), "0x34");
    EXPECT_EQ(AttributesOf(tree, "marked") & (AttrArchive | AttrSystem), AttrArchive | AttrSystem);
    EXPECT_FALSE(SetDosAttributes(marked, 0, AttrArchive).Failed());
    EXPECT_EQ(DosValue(marked), "0x14");

    // Clearing what is not there writes nothing: no attribute appears.
    EXPECT_FALSE(SetDosAttributes(tree.Path("plain"), 0, AttrArchive | AttrSystem).Failed());
    EXPECT_EQ(DosValue(tree.Path("plain")), "(none)");
    // Only A and S: the read-only bit asked for here is not theirs.
    EXPECT_FALSE(SetDosAttributes(tree.Path("plain"), AttrReadOnly, AttrReadOnly).Failed());
    EXPECT_EQ(DosValue(tree.Path("plain")), "(none)");

    EXPECT_FALSE(SetDosAttributes(tree.Path("folder"), AttrArchive, AttrArchive).Failed());
    EXPECT_EQ(AttributesOf(tree, "folder") & AttrArchive, AttrArchive);
}

TEST(FileAttributes, TimesNotGivenStayToTheNanosecond)
{
    TempTree tree;
    tree.Make("f", "x");
    const std::string path = tree.Path("f");
    const FileTime accessed { 1'000'000'000, 123'456'789 };
    const FileTime modified { 1'100'000'000, 987'654'321 };
    SetTimes(path, accessed, modified);

    FileTimes times;
    ASSERT_FALSE(ReadFileTimes(path, times).Failed());
    EXPECT_EQ(times.accessed, accessed);
    EXPECT_EQ(times.modified, modified);

    const FileTime newer { 1'200'000'000, 0 };
    EXPECT_FALSE(SetFileTimes(path, std::nullopt, newer).Failed());
    ASSERT_FALSE(ReadFileTimes(path, times).Failed());
    EXPECT_EQ(times.accessed, accessed);
    EXPECT_EQ(times.modified, newer);

    EXPECT_FALSE(SetFileTimes(path, newer, std::nullopt).Failed());
    ASSERT_FALSE(ReadFileTimes(path, times).Failed());
    EXPECT_EQ(times.accessed, newer);
    EXPECT_EQ(times.modified, newer);

    EXPECT_EQ(SetFileTimes(tree.Path("missing"), newer, newer).code, ENOENT);
}

// An ordinary user's own read-only file and folder take new times and new A and S (which need
// the owner's write bit for the moment); someone else's file takes nothing.
TEST(FileAttributes, ReadOnlyEntriesOfTheOwnerTakeTimesAndArchive)
{
    MORAINE_AS_UNPRIVILEGED_USER();
    TempTree tree;
    tree.Make("ro", "x");
    tree.Make("ro-folder/inside", "x");
    ASSERT_EQ(::chmod(tree.Path("ro").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(tree.Path("ro-folder").c_str(), 0555), 0);
    const FileTime when { 900'000'000, 5 };
    for (const char* name : { "ro", "ro-folder" }) {
        const std::string path = tree.Path(name);
        EXPECT_FALSE(SetFileTimes(path, when, when).Failed()) << name;
        FileTimes times;
        ASSERT_FALSE(ReadFileTimes(path, times).Failed());
        EXPECT_EQ(times.modified, when) << name;
        EXPECT_EQ(times.accessed, when) << name;
    }
    EXPECT_FALSE(SetDosAttributes(tree.Path("ro"), AttrArchive, AttrArchive).Failed());
    EXPECT_EQ(DosValue(tree.Path("ro")), "0x20");
    EXPECT_EQ(ModeOf(tree.Path("ro")), 0444u);
    // The read-only folder cannot take a new ".hidden"; nothing is left in it.
    EXPECT_EQ(SetHiddenListed(tree.Path("ro-folder"), "inside", true).code, EACCES);
    ASSERT_EQ(::chmod(tree.Path("ro-folder").c_str(), 0755), 0);
    EXPECT_FALSE(tree.Exists("ro-folder/.hidden"));

    // Not ours: the times stay.
    EXPECT_EQ(SetFileTimes("/", when, when).code, EPERM);
    EXPECT_EQ(SetReadOnly("/", true).code, EPERM);
}

TEST(LocalDates, LocalSecondsNormaliseAsTheCalendarDoes)
{
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    struct Case {
        int year, month, day, hour, minute, second;
        int wantYear, wantMonth, wantDay, wantHour;
    } cases[] = {
        { 1998, 2, 31, 12, 0, 0, 1998, 3, 3, 12 }, { 2000, 2, 30, 0, 0, 0, 2000, 3, 1, 0 }, // a leap year
        { 1998, 12, 31, 23, 59, 59, 1998, 12, 31, 23 },
        { 2024, 3, 31, 2, 30, 0, 2024, 3, 31, 3 }, // the hour summer time skips
    };
    for (const Case& c : cases) {
        const std::optional<std::int64_t> seconds
            = LocalSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
        ASSERT_TRUE(seconds) << c.year << "-" << c.month << "-" << c.day;
        CalendarTime local;
        ASSERT_TRUE(ToLocalCalendar({ *seconds, 0 }, local));
        EXPECT_EQ(local.year, c.wantYear);
        EXPECT_EQ(local.month, c.wantMonth);
        EXPECT_EQ(local.day, c.wantDay);
        EXPECT_EQ(local.hour, c.wantHour);
    }
    // One second before 1970 in UTC is a moment, not a failure.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(LocalSeconds(1969, 12, 31, 23, 59, 59), std::optional<std::int64_t>(-1));
    ::unsetenv("TZ");
    ::tzset();
}

} // namespace
