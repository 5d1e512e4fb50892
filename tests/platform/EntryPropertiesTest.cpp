// What the Properties dialog reads of an entry (links followed or not, the root) and the count of a
// folder's contents, on real files.
#include "platform/EntryProperties.h"

#include "platform/Paths.h"
#include "support/TempTree.h"
#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace moraine;
using namespace moraine::platform;
using moraine::test::TempTree;

// Builds small trees on disk and compares what the property functions report with what was just
// written there. One test maps mode bits to text without touching the disk; the others each make
// their own TempTree. ReadEntryProperties gives a result that is tested before it is dereferenced,
// while CountFolder fills a count passed to it and returns an error. Setup steps use ASSERT, so a
// test stops early when its tree is not as intended.
TEST(EntryProperties, PermissionLetters)
{
    // The set-id and sticky bits take over the execute letter of owner, group and others. It is
    // lowercase when execute is set too (04755 gives "rws") and uppercase when it is not (04644
    // gives "rwS").
    struct Case {
        std::uint32_t mode;
        const char* letters;
        const char* octal;
    } cases[] = {
        { 0640, "rw-r-----", "0640" },
        { 0, "---------", "0000" },
        { 04755, "rwsr-xr-x", "4755" },
        { 04644, "rwSr--r--", "4644" },
        { 02750, "rwxr-s---", "2750" },
        { 01777, "rwxrwxrwt", "1777" },
        { 01666, "rw-rw-rwT", "1666" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PermissionText(c.mode), c.letters) << c.octal;
        EXPECT_EQ(OctalText(c.mode), c.octal);
    }
    // As "ls -l" shows an entry: its kind first.
    EXPECT_EQ(ModeText(S_IFLNK | 0777), "lrwxrwxrwx");
    EXPECT_EQ(ModeText(S_IFREG | 04755), "-rwsr-xr-x");
    EXPECT_EQ(ModeText(S_IFIFO | 0600), "prw-------");
}

TEST(EntryProperties, FilesLinksAndTheRoot)
{
    TempTree tree;
    tree.Make("folder/file.txt", "12345");
    // Set by chmod because the umask does not affect it, so 0604 can be expected exactly below.
    ASSERT_EQ(chmod(tree.Path("folder/file.txt").c_str(), 0604), 0);
    ASSERT_EQ(symlink("file.txt", tree.Path("folder/to-file").c_str()), 0);
    // A relative link text is resolved from the folder holding the link, so this one leads back to
    // "folder" itself.
    ASSERT_EQ(symlink("../folder", tree.Path("folder/to-folder").c_str()), 0);
    ASSERT_EQ(symlink("missing", tree.Path("folder/dangling").c_str()), 0);

    auto file = ReadEntryProperties(tree.Path("folder/file.txt"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "file.txt");
    EXPECT_EQ(file->folder, tree.Path("folder/"));
    EXPECT_EQ(file->kind, PropertyKind::File);
    EXPECT_FALSE(file->link);
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(file->mode, 0604u);
    EXPECT_EQ(file->uid, geteuid());
    ASSERT_TRUE(file->volume);
    ASSERT_TRUE(file->space);
    EXPECT_GT(file->space->totalBytes, 0u);

    // A link that resolves shows what it leads to, with its own text.
    auto toFile = ReadEntryProperties(tree.Path("folder/to-file"));
    ASSERT_TRUE(toFile);
    EXPECT_TRUE(toFile->link);
    EXPECT_EQ(toFile->linkTarget, "file.txt");
    EXPECT_EQ(toFile->size, 5u);
    EXPECT_EQ(toFile->mode, 0604u);
    // With a trailing slash the system would follow the link by itself, yet the entry must still
    // be reported as a link, under its own name.
    auto toFolder = ReadEntryProperties(tree.Path("folder/to-folder/"));
    ASSERT_TRUE(toFolder);
    EXPECT_EQ(toFolder->name, "to-folder");
    EXPECT_TRUE(toFolder->link);
    EXPECT_EQ(toFolder->kind, PropertyKind::Folder);
    // The temporary root may itself be reached through a link, so the expected path is resolved as
    // well.
    EXPECT_EQ(toFolder->resolved + "/", *RealPath(tree.Path("folder")) + "/");
    auto dangling = ReadEntryProperties(tree.Path("folder/dangling"));
    ASSERT_TRUE(dangling);
    EXPECT_TRUE(dangling->dangling);
    EXPECT_EQ(dangling->linkTarget, "missing");

    auto root = ReadEntryProperties("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "/");
    EXPECT_EQ(root->folder, "");
    EXPECT_TRUE(root->IsFolder());

    SystemError error;
    EXPECT_FALSE(ReadEntryProperties(tree.Path("nothing"), &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST(EntryProperties, CountingAFolderCountsEachFileOnceAndFollowsNoLink)
{
    TempTree tree;
    tree.Make("top/one", "0123456789");
    tree.Make("top/sub/two", "01234567890123456789");
    tree.Make("top/sub/empty/");
    tree.Make("elsewhere/big", std::string(1000, 'x'));
    // A second name for the same inode: it counts as a file of its own but must not add its bytes
    // again.
    ASSERT_EQ(link(tree.Path("top/sub/two").c_str(), tree.Path("top/sub/two-again").c_str()), 0);
    ASSERT_EQ(symlink(tree.Path("elsewhere").c_str(), tree.Path("top/to-elsewhere").c_str()), 0);
    FolderCount count;
    int reports = 0;
    EXPECT_FALSE(CountFolder(tree.Path("top/"), count, {}, [&](const FolderCount&) { ++reports; }).Failed());
    EXPECT_EQ(count.files, 4u); // one, two, two-again, the link
    EXPECT_EQ(count.folders, 2u); // sub, empty
    // 10 bytes of "one" and 20 of "two". The second name of "two", the link's own text and the
    // 1000 bytes behind the link add nothing.
    EXPECT_EQ(count.bytes, 30u);
    EXPECT_TRUE(count.complete);
    EXPECT_GE(reports, 1); // the last figures at least

    // Asked to stop, the count ends at the next entry.
    FolderCount stopped;
    CountFolder(tree.Path("top/"), stopped, [] { return true; }, {});
    EXPECT_EQ(stopped.files + stopped.folders, 0u);

    EXPECT_EQ(CountFolder(tree.Path("missing/"), stopped, {}, {}).code, ENOENT);
}

TEST(EntryProperties, AFolderThatCannotBeListedMakesTheCountIncomplete)
{
    // Root can list a folder whatever its mode, so the closed folder needs an ordinary user.
    MORAINE_AS_UNPRIVILEGED_USER();
    TempTree tree;
    tree.Make("top/a", "abc");
    tree.Make("top/closed/hidden", "0123456789");
    ASSERT_EQ(chmod(tree.Path("top/closed").c_str(), 0), 0);
    FolderCount count;
    CountFolder(tree.Path("top"), count, {}, {});
    // Access is given back before the checks, since with mode 0 this user could not delete what
    // the folder holds.
    chmod(tree.Path("top/closed").c_str(), 0755);
    EXPECT_FALSE(count.complete);
    // Only "a" is summed. The closed folder still counts as a folder, though the 10 bytes inside
    // it stay unknown.
    EXPECT_EQ(count.bytes, 3u);
    EXPECT_EQ(count.folders, 1u);
}
