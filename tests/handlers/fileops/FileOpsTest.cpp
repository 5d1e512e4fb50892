// The copy, move and delete engine on real files: the answers of the error prompt, folders onto
// folders, links, special files, byte names, sparse files, the refusals that protect a source,
// moves on one volume and across two, and the Trash as other file managers read it.
#include "core/Report.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/HandlerJob.h"
#include "platform/Trash.h"
#include "support/EmptiedTrash.h"
#include "support/FaultChild.h"
#include "support/LoopVolume.h"
#include "support/ScriptedPrompts.h"
#include "support/OtherVolume.h"
#include "support/TempTree.h"
#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace moraine;
using moraine::test::TempTree;
using moraine::test::NamesIn;
using moraine::test::ReadFile;
using Outcome = FileOps::Outcome;
namespace fs = std::filesystem;

namespace {

// Makes the missing parent folders, replaces what the file held and sets the exact mode. The tests
// lean on this to build a whole tree from file names alone.
void Write(const std::string& path, const std::string& contents, mode_t mode = 0644)
{
    fs::create_directories(fs::path(path).parent_path());
    {
        // The inner scope closes the stream before the chmod below, so the contents are written
        // out while the file still has its creation mode. The explicit chmod then makes the mode
        // independent of the umask, which would otherwise cut bits from it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    ::chmod(path.c_str(), mode);
}

// Looks at the entry itself, not at what a link points to. A failed lstat gives st_mode 0, which
// no real entry has because its type bits are always set, so callers can test the mode without a
// separate error value.
struct stat Lstat(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        st.st_mode = 0;
    return st;
}

// A dangling link counts as existing, since the link itself is looked at. Any lstat failure reads
// as absent, whatever its cause.
bool Exists(const std::string& path)
{
    return Lstat(path).st_mode != 0;
}

using Strings = std::vector<std::string>;

// Gives each test a fresh tree, its own scripted prompts and its own abort flag. The prompts are
// registered by address, so a test that puts a local object in their place has to register this
// one again before that local goes out of scope.
class Ops : public ::testing::Test {
protected:
    void SetUp() override { SetFallbackPrompts(&prompts); }
    // Runs before the members are destroyed, so the registered pointer is taken out while the
    // prompts it names are still alive.
    void TearDown() override { SetFallbackPrompts(nullptr); }

    std::string P(const std::string& relative) const { return tree.Path(relative); }

    TempTree tree;
    test::ScriptedPrompts prompts;
    // Every FileOps built with this flag shares it, and an Abort answer leaves it at 1. A test
    // that goes on after an abort must set it back to 0, or the next operation starts out already
    // stopped.
    std::atomic<int> abort{ 0 };
};

// --- Copy -------------------------------------------------------------------------------------------

TEST_F(Ops, CopyOneFileByTheAnswersToAnExistingTarget)
{
    // One row is one copy of src/a.txt holding "new" onto dst/a.txt, which holds "old" where
    // targetExists is set. The expected text therefore tells which of the two files survived.
    struct Case {
        const char* row;
        bool targetExists;
        mode_t targetMode;
        int answer;  // 0: nothing asked
        const char* expected;
        Outcome outcome;
    };
    const Case table[] = {
        { "new target", false, 0644, 0, "new", Outcome::Done },
        { "exists, Overwrite", true, 0644, kAnswerOk, "new", Outcome::Done },
        { "exists, Overwrite All", true, 0644, kAnswerAll, "new", Outcome::Done },
        { "exists, Skip", true, 0644, kAnswerSkip, "old", Outcome::Skipped },
        { "exists, Overwrite None", true, 0644, kAnswerNone, "old", Outcome::Skipped },
        { "exists, Abort", true, 0644, kAnswerAbort, "old", Outcome::Aborted },
        { "read-only target, Overwrite", true, 0444, kAnswerOk, "new", Outcome::Done },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.row);
        // Tree, prompts and abort flag are new for every row, so neither a file, a remembered All
        // or None, nor a set flag carries over into the next one.
        TempTree t;
        test::ScriptedPrompts p;
        SetFallbackPrompts(&p);
        Write(t.Path("src/a.txt"), "new", 0640);
        if (c.targetExists)
            Write(t.Path("dst/a.txt"), "old", c.targetMode);
        // Needed for the row without a target, where nothing has made the folder yet; in the other
        // rows it already exists and the call changes nothing.
        fs::create_directories(t.Path("dst"));
        if (c.answer)
            p.AnswerErrorPrompt(c.answer);
        std::atomic<int> flag{ 0 };
        FileOps ops(JobCode::Copy, flag, 0);
        EXPECT_EQ(ops.Copy(t.Path("src/a.txt"), t.Path("dst/a.txt")).outcome, c.outcome);
        EXPECT_EQ(ReadFile(t.Path("dst/a.txt")), c.expected);
        // A single name in the folder also proves that no temporary file stayed behind, whether
        // the copy was done, skipped or aborted.
        EXPECT_EQ(NamesIn(t.Path("dst")), Strings{ "a.txt" });
        EXPECT_EQ(ReadFile(t.Path("src/a.txt")), "new");
        // Asserted rather than expected, because the checks below index the first question and
        // must not run on an empty list.
        ASSERT_EQ(p.ErrorQuestions().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(p.ErrorQuestions()[0].caption, "Error Copying a.txt");
            EXPECT_EQ(p.ErrorQuestions()[0].okText, "Overwrite");
        }
        // A replaced target takes the mode of the source: the row with the 0444 target ends at
        // 0640 just like the new file does.
        if (std::string(c.expected) == "new") {
            EXPECT_EQ(Lstat(t.Path("dst/a.txt")).st_mode & 07777, 0640u);
        }
        // The engine reports an abort in two ways, by its outcome and by raising the caller's
        // flag. A skip must leave the flag at 0.
        EXPECT_EQ(flag.load(), c.outcome == Outcome::Aborted ? 1 : 0);
    }
    // The last row's prompts are gone once the loop ends, so the fixture's own are registered
    // again.
    SetFallbackPrompts(&prompts);
}

TEST_F(Ops, CopyKeepsModeAndTimes)
{
    Write(P("src/f"), "x", 0600);
    // utimensat takes the access time first and the modification time second. The two values
    // differ in seconds and nanoseconds, so swapped or rounded times would show up in the checks
    // below.
    const timespec times[2] = { { 1000000000, 123456789 }, { 1200000000, 987654321 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, P("src/f").c_str(), times, 0), 0);
    fs::create_directories(P("dst"));
    FileOps ops(JobCode::Copy, abort, 0);
    ASSERT_TRUE(ops.Copy(P("src/f"), P("dst/f")).Done());
    const struct stat st = Lstat(P("dst/f"));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
}

// The overwrite question names both entries with their sizes and modification times, whichever
// way the copy or move meets the existing target; a folder says "Folder exists".
TEST_F(Ops, TheOverwriteQuestionShowsBothEntriesSizesAndTimes)
{
    // 2021-03-04 05:06:07 and 2022-08-09 10:11:12, local time.
    auto stamp = [](const std::string& path, int year, int month, int day, int h, int m, int sec) {
        // std::tm counts years from 1900 and months from 0, so 2022-08-09 is stored as year 122,
        // month 7, day 9.
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = h;
        local.tm_min = m;
        local.tm_sec = sec;
        // A negative value lets mktime work out whether daylight saving applied on that date.
        // Without it the time could come out an hour off in some zones, and the expected text
        // below would not match.
        local.tm_isdst = -1;
        const timespec times[2] = { { std::mktime(&local), 0 }, { std::mktime(&local), 0 } };
        // A failed assertion here returns from the lambda alone; the test goes on and then fails
        // at the message comparison too.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    Write(P("src/a"), std::string(12345, 'n'));
    Write(P("dst/a"), std::string(1024, 'o'));
    Write(P("src/d/x"), "x");
    Write(P("dst/d/y"), "y");
    stamp(P("src/a"), 2022, 8, 9, 10, 11, 12);
    stamp(P("dst/a"), 2021, 3, 4, 5, 6, 7);
    // The folders are stamped after their files are written, because creating an entry sets the
    // folder's modification time to now.
    stamp(P("src/d"), 2022, 8, 9, 10, 11, 12);
    stamp(P("dst/d"), 2021, 3, 4, 5, 6, 7);
    // The expected text has the target path, the reason, then the existing entry before the new
    // one. Sizes carry thousands separators: 12345 bytes must read 12,345. A folder shows the word
    // "folder" where a file shows its size.
    const std::string file = P("dst/a") + "\n" + platform::SystemErrorText(EEXIST)
        + "\nExisting: 1,024 bytes, modified 2021-03-04 05:06:07\nNew: 12,345 bytes, modified 2022-08-09 10:11:12";
    const std::string folder = P("dst/d")
        + "\nFolder exists\nExisting: folder, modified 2021-03-04 05:06:07\nNew: folder, modified 2022-08-09 10:11:12";
    struct Case {
        const char* row;
        int operation;
        const char* name;
        // Refers to the strings above instead of copying them; both outlive the table.
        const std::string& message;
    };
    const Case table[] = {
        { "copy a file", JobCode::Copy, "a", file },
        { "move a file", JobCode::Move, "a", file },
        { "copy a folder", JobCode::Copy, "d", folder },
        { "move a folder", JobCode::Move, "d", folder },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.row);
        test::ScriptedPrompts p;
        SetFallbackPrompts(&p);
        // Skip leaves source and target as they were, so all four rows can run on the same tree
        // and expect the same sizes and times.
        p.AnswerErrorPrompt(kAnswerSkip);
        FileOps ops(c.operation, abort, 0);
        const std::string from = P(std::string("src/") + c.name);
        const std::string to = P(std::string("dst/") + c.name);
        // Copy and Move are called on an object built for the matching job code, since that code
        // decides how the engine words its questions.
        EXPECT_EQ(c.operation == JobCode::Copy ? ops.Copy(from, to).outcome : ops.Move(from, to).outcome,
                  Outcome::Skipped);
        ASSERT_EQ(p.ErrorQuestions().size(), 1u);
        EXPECT_EQ(p.ErrorQuestions()[0].message, c.message);
        EXPECT_EQ(p.ErrorQuestions()[0].okText, "Overwrite");
    }
    SetFallbackPrompts(&prompts);
    EXPECT_EQ(ReadFile(P("dst/a")), std::string(1024, 'o'));
}

// One answer given at the top folder has to cover the file a, the existing sub-folder and sub/b
// inside it. The file c has no old version, and keep exists in the target alone, so the merge must
// add the first and leave the second.
TEST_F(Ops, OverwriteAllOnAFolderReachesIntoItsSubFolders)
{
    Write(P("src/d/a"), "new a");
    Write(P("src/d/sub/b"), "new b");
    Write(P("src/d/sub/c"), "new c");
    Write(P("dst/d/a"), "old a");
    Write(P("dst/d/sub/b"), "old b");
    Write(P("dst/d/keep"), "kept");
    prompts.AnswerErrorPrompt(kAnswerAll);
    FileOps ops(JobCode::Copy, abort, 0);
    FileOps::Result r = ops.Copy(P("src/d"), P("dst/d"));
    EXPECT_EQ(r.outcome, Outcome::Done);
    // Checked before the caption is read by index; a second question would mean the answer did not
    // reach down into the folder.
    ASSERT_EQ(prompts.ErrorQuestions().size(), 1u);  // the folder only
    EXPECT_EQ(prompts.ErrorQuestions()[0].caption, "Error Copying d");
    EXPECT_EQ(ReadFile(P("dst/d/a")), "new a");
    EXPECT_EQ(ReadFile(P("dst/d/sub/b")), "new b");
    EXPECT_EQ(ReadFile(P("dst/d/sub/c")), "new c");
    EXPECT_EQ(ReadFile(P("dst/d/keep")), "kept");
}

// Overwrite All on a folder of many files: the files the helpers copy replace the old ones as the
// worker's own copies do, with no further question, and what only the target had stays.
TEST_F(Ops, OverwriteAllOverManyFilesReplacesEveryOldOne)
{
    for (int i = 0; i < 300; ++i) {
        const std::string name = "d/f" + std::to_string(i);
        Write(P("src/" + name), "new " + std::to_string(i));
        // Every even number gets an old version, so 150 of the 300 files are replacements and 150
        // are new, mixed through the folder.
        if (i % 2 == 0)
            Write(P("dst/" + name), "old");
    }
    Write(P("dst/d/keep"), "kept");
    prompts.AnswerErrorPrompt(kAnswerAll);
    FileOps ops(JobCode::Copy, abort, 0);
    EXPECT_EQ(ops.Copy(P("src/d"), P("dst/d")).outcome, Outcome::Done);
    EXPECT_EQ(prompts.ErrorQuestions().size(), 1u);  // the folder only
    // The expected listing is what the source has plus the one name the target had of its own. It
    // is sorted to compare equal with NamesIn, and an extra temporary name would break the
    // equality.
    Strings names = NamesIn(P("src/d"));
    names.push_back("keep");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(NamesIn(P("dst/d")), names);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(ReadFile(P("dst/d/f" + std::to_string(i))), "new " + std::to_string(i)) << i;
    }
    EXPECT_EQ(ReadFile(P("dst/d/keep")), "kept");
}

// The None answer is given for a and then stands for b and c. It applies to existing targets, so
// d, which has none, is still copied.
TEST_F(Ops, OverwriteNoneSkipsLaterExistingTargetsWithoutAsking)
{
    for (const char* name : { "a", "b", "c" }) {
        Write(P(std::string("src/") + name), "new");
        Write(P(std::string("dst/") + name), "old");
    }
    Write(P("src/d"), "new");
    prompts.AnswerErrorPrompt(kAnswerNone);
    FileOps ops(JobCode::Copy, abort, 0);
    // All four calls go through one FileOps object, which is what carries the remembered answer
    // from one item to the next.
    for (const char* name : { "a", "b", "c", "d" })
        ops.Copy(P(std::string("src/") + name), P(std::string("dst/") + name));
    EXPECT_EQ(prompts.ErrorQuestions().size(), 1u);
    EXPECT_EQ(ReadFile(P("dst/b")), "old");
    EXPECT_EQ(ReadFile(P("dst/d")), "new");
}

// A skip at the folder level ends the matter for everything below it: the outcome is Skipped and
// not Partial, because no entry went in.
TEST_F(Ops, FolderOntoFolderWithSkipLeavesBothAlone)
{
    Write(P("src/d/a"), "new");
    Write(P("dst/d/a"), "old");
    prompts.AnswerErrorPrompt(kAnswerSkip);
    FileOps ops(JobCode::Copy, abort, 0);
    EXPECT_EQ(ops.Copy(P("src/d"), P("dst/d")).outcome, Outcome::Skipped);
    EXPECT_EQ(ReadFile(P("dst/d/a")), "old");
    EXPECT_EQ(prompts.ErrorQuestions()[0].okText, "Overwrite");
}

TEST_F(Ops, LinksAreCopiedAsLinksAndNeverFollowed)
{
    // The link made below points at this folder by the relative path ../../outside, which leads
    // here from src/d and from dst/d alike. A copy that followed it would find a real folder with
    // a file in it.
    Write(P("outside/secret"), "s");
    Write(P("src/d/f"), "f");
    fs::create_symlink("../../outside", P("src/d/to-folder"));
    fs::create_symlink("no-such-file", P("src/d/dangling"));
    fs::create_directories(P("dst"));
    FileOps ops(JobCode::Copy, abort, 0);
    ASSERT_TRUE(ops.Copy(P("src/d"), P("dst/d")).Done());
    EXPECT_TRUE(S_ISLNK(Lstat(P("dst/d/to-folder")).st_mode));
    // The link text is compared as written, so a path rewritten to fit the new place would fail
    // here. The dangling link shows that the target need not exist for the copy to work.
    EXPECT_EQ(fs::read_symlink(P("dst/d/to-folder")), "../../outside");
    EXPECT_EQ(fs::read_symlink(P("dst/d/dangling")), "no-such-file");
    EXPECT_EQ(NamesIn(P("dst/d")), (Strings{ "dangling", "f", "to-folder" }));
    // A link given as the item itself is copied as the link too.
    fs::create_symlink("outside", P("top-link"));
    ASSERT_TRUE(ops.Copy(P("top-link"), P("dst/top-link")).Done());
    EXPECT_TRUE(S_ISLNK(Lstat(P("dst/top-link")).st_mode));
}

// Reading a FIFO with no writer would block for ever, so the copy has to make a new one from its
// type and mode. The socket is refused with a question while the other entries still go through.
TEST_F(Ops, FifoIsRecreatedAndASocketIsRefusedUnopened)
{
    Write(P("src/d/plain"), "p");
    ASSERT_EQ(::mkfifo(P("src/d/pipe").c_str(), 0640), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = P("src/d/sock");
    // sun_path is a small fixed array, and the test's folder may have a long name. The strict
    // comparison leaves room for the closing zero byte that strcpy writes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket entry in the folder; the descriptor itself is of no
    // further use to the test.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directories(P("dst"));

    FileOps ops(JobCode::Copy, abort, 0);
    // Partial, since plain and pipe arrive and sock does not.
    EXPECT_EQ(ops.Copy(P("src/d"), P("dst/d")).outcome, Outcome::Partial);
    ::close(sock);
    EXPECT_TRUE(S_ISFIFO(Lstat(P("dst/d/pipe")).st_mode));
    EXPECT_EQ(Lstat(P("dst/d/pipe")).st_mode & 0777, 0640u);
    EXPECT_FALSE(Exists(P("dst/d/sock")));
    EXPECT_EQ(ReadFile(P("dst/d/plain")), "p");
    ASSERT_EQ(prompts.ErrorQuestions().size(), 1u);
    EXPECT_EQ(prompts.ErrorQuestions()[0].caption, "Error Copying sock");
    EXPECT_NE(prompts.ErrorQuestions()[0].message.find("A device or socket is not copied"), std::string::npos);
    EXPECT_EQ(prompts.ErrorQuestions()[0].allText, "");
}

TEST_F(Ops, NamesThatAreNotUtf8AreCopiedByteForByte)
{
    // A lone 0xe9 at the end of a name is an unfinished UTF-8 sequence, and the bytes 0xff and
    // 0xfe in the file name below occur nowhere in valid UTF-8. Any conversion to text and back on
    // the way would change these names.
    const std::string folder = "caf\xe9";
    const std::string file = "\xff\xfe\x01name";
    Write(P("src/" + folder + "/" + file), "bytes");
    fs::create_directories(P("dst"));
    FileOps ops(JobCode::Copy, abort, 0);
    ASSERT_TRUE(ops.Copy(P("src/" + folder), P("dst/" + folder)).Done());
    EXPECT_EQ(ReadFile(P("dst/" + folder + "/" + file)), "bytes");
}

TEST_F(Ops, SparseFileKeepsItsHoles)
{
    const std::string source = P("sparse");
    // 64 MiB, or 67,108,864 bytes, of which eight are written: four at the start and four at the
    // very end. What lies between is the hole.
    const off_t size = 64 << 20;
    {
        int fd = ::open(source.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
        ASSERT_EQ(::pwrite(fd, "tail", 4, size - 4), 4);
        ::close(fd);
    }
    // st_blocks counts units of 512 bytes whatever block size the file system uses. If the source
    // already takes up its full size, there is no hole to keep and the test would prove nothing.
    if (static_cast<off_t>(Lstat(source).st_blocks) * 512 >= size)
        GTEST_SKIP() << "this file system keeps no holes";
    FileOps ops(JobCode::Copy, abort, 0);
    ASSERT_TRUE(ops.Copy(source, P("copy")).Done());
    const struct stat st = Lstat(P("copy"));
    EXPECT_EQ(st.st_size, size);
    // The copy may use less than 1 MiB of real blocks for its 64 MiB length, which leaves room for
    // the blocks around head and tail but not for a filled hole.
    EXPECT_LT(static_cast<off_t>(st.st_blocks) * 512, 1 << 20);
    const std::string copy = ReadFile(P("copy"));
    EXPECT_EQ(copy.substr(0, 4), "head");
    EXPECT_EQ(copy.substr(size - 4), "tail");
    // The first byte after "head" that is not zero must be the "t" of "tail", so the whole gap
    // reads back as zeros and nothing has shifted.
    EXPECT_EQ(copy.find_first_not_of('\0', 4), static_cast<std::size_t>(size - 4));
}

TEST_F(Ops, SourceIsNeverItsOwnTarget)
{
    Write(P("d/a"), "a");
    Write(P("d/sub/b"), "b");
    // A second name for the same inode, outside the folder d. Comparing paths would not reveal
    // that it is the source; writing to it would destroy the file being read.
    ASSERT_EQ(::link(P("d/a").c_str(), P("hard").c_str()), 0);
    fs::create_symlink(P("d"), P("link-to-d"));
    struct Case {
        const char* row;
        std::string source;
        std::string target;
        const char* text;
    };
    // The first three rows reach the same file by its own name, by another name and through a
    // linked folder. The target ending in ".." is refused for the form of its last part, and the
    // relative one for not being a full path.
    const Case table[] = {
        { "the same name", P("d/a"), P("d/a"), "The target is the source itself" },
        { "a hard link", P("d/a"), P("hard"), "The target is the source itself" },
        { "through a linked folder", P("d/a"), P("link-to-d/a"), "The target is the source itself" },
        { "a folder into itself", P("d"), P("d/sub/d"), "A folder cannot go into itself" },
        { "a folder onto itself", P("d"), P("link-to-d/sub/.."), "Not a name for one entry of a folder" },
        { "a relative target", P("d/a"), "d/a", "Not a full path" },
    };
    // All rows run on one tree, first as copies and then as moves. A refusal that changed anything
    // would therefore also upset the rows after it.
    for (int operation : { JobCode::Copy, JobCode::Move }) {
        for (const Case& c : table) {
            SCOPED_TRACE(std::string(c.row) + (operation == JobCode::Copy ? " (copy)" : " (move)"));
            test::ScriptedPrompts p;
            SetFallbackPrompts(&p);
            std::atomic<int> flag{ 0 };
            FileOps ops(operation, flag, 0);
            FileOps::Result r = operation == JobCode::Copy ? ops.Copy(c.source, c.target) : ops.Move(c.source, c.target);
            EXPECT_EQ(r.outcome, Outcome::Skipped);
            ASSERT_EQ(p.ErrorQuestions().size(), 1u);
            // Only part of the message is matched, because the question also holds the paths; the
            // full text is printed when the match fails.
            EXPECT_NE(p.ErrorQuestions()[0].message.find(c.text), std::string::npos) << p.ErrorQuestions()[0].message;
            EXPECT_EQ(ReadFile(P("d/a")), "a");
            EXPECT_EQ(ReadFile(P("d/sub/b")), "b");
        }
    }
    SetFallbackPrompts(&prompts);
    // After all twelve refusals both folders list just what they started with, so no half-made
    // target was left either.
    EXPECT_EQ(NamesIn(P("d")), (Strings{ "a", "sub" }));
    EXPECT_EQ(NamesIn(P("d/sub")), Strings{ "b" });
}

// --- Move -------------------------------------------------------------------------------------------

TEST_F(Ops, MoveOnOneVolumeRenamesAndNeverReplacesAFolder)
{
    Write(P("src/f"), "f");
    Write(P("src/d/a"), "a");
    Write(P("src/e/x"), "new x");
    Write(P("dst/e/x"), "old x");
    Write(P("dst/e/y"), "y");
    fs::create_directories(P("dst/empty"));
    fs::create_directories(P("src/empty"));
    Write(P("src/empty/inside"), "i");
    // Read before the move, as the source name is gone afterwards. A rename keeps the inode, while
    // a copy followed by a delete would give a new one.
    const ino_t inode = Lstat(P("src/f")).st_ino;
    FileOps ops(JobCode::Move, abort, 0);
    EXPECT_TRUE(ops.Move(P("src/f"), P("dst/f")).Done());
    EXPECT_EQ(Lstat(P("dst/f")).st_ino, inode);  // renamed, not copied
    EXPECT_TRUE(ops.Move(P("src/d"), P("dst/d")).Done());
    EXPECT_EQ(ReadFile(P("dst/d/a")), "a");

    // An empty folder of the target's name is not replaced silently: it is asked for.
    prompts.AnswerErrorPrompt(kAnswerSkip);
    // A plain rename may replace an empty folder without a word, so the target here is empty on
    // purpose while the source has a file in it.
    EXPECT_EQ(ops.Move(P("src/empty"), P("dst/empty")).outcome, Outcome::Skipped);
    EXPECT_EQ(ReadFile(P("src/empty/inside")), "i");
    EXPECT_TRUE(NamesIn(P("dst/empty")).empty());
    // Overwrite on a folder merges: the entries go in (each asked for) and the emptied source goes.
    prompts.AnswerErrorPrompt(kAnswerOk);  // the folder
    prompts.AnswerErrorPrompt(kAnswerOk);  // x
    // Ok covers the one entry it was given for, unlike All, so the folder e and the file x inside
    // it need an answer each. The file y is in the target alone and raises no question.
    FileOps::Result r = ops.Move(P("src/e"), P("dst/e"));
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(r.sourceGone);
    EXPECT_EQ(ReadFile(P("dst/e/x")), "new x");
    EXPECT_EQ(ReadFile(P("dst/e/y")), "y");
    EXPECT_FALSE(Exists(P("src/e")));
    // One question for the skipped folder, one for e and one for x; the moves of f and d to free
    // names asked nothing.
    EXPECT_EQ(prompts.ErrorQuestions().size(), 3u);
    EXPECT_EQ(prompts.ErrorQuestions()[0].caption, "Error Moving empty");
}

using test::OtherVolume;

TEST_F(Ops, MoveAcrossVolumesCopiesThenDeletesEachSource)
{
    OtherVolume other;
    // The test needs a real boundary between volumes, as otherwise the move would be a plain
    // rename and the copy and delete path would not run.
    if (!other.UsableBeside(tree.Root()))
        GTEST_SKIP() << "/dev/shm is not another volume here";
    Write(P("src/f"), std::string(100000, 'f'), 0600);
    Write(P("src/d/a"), "a");
    Write(P("src/d/sub/b"), "b");
    fs::create_symlink("a", P("src/d/link"));
    Write(P("src/exists"), "new");
    Write(other.Path("exists"), "old");
    FileOps ops(JobCode::Move, abort, 0);
    EXPECT_TRUE(ops.Move(P("src/f"), other.Path("f")).Done());
    EXPECT_EQ(ReadFile(other.Path("f")), std::string(100000, 'f'));
    EXPECT_EQ(Lstat(other.Path("f")).st_mode & 07777, 0600u);
    FileOps::Result r = ops.Move(P("src/d"), other.Path("d"));
    EXPECT_TRUE(r.Done());
    // Done tells that everything arrived and sourceGone that nothing stayed at the old place; the
    // two are checked apart because a move across volumes can achieve the first without the
    // second.
    EXPECT_TRUE(r.sourceGone);
    EXPECT_EQ(ReadFile(other.Path("d/sub/b")), "b");
    EXPECT_EQ(fs::read_symlink(other.Path("d/link")), "a");
    // A target that exists keeps its file when the user skips; the source stays too.
    prompts.AnswerErrorPrompt(kAnswerSkip);
    EXPECT_EQ(ops.Move(P("src/exists"), other.Path("exists")).outcome, Outcome::Skipped);
    EXPECT_EQ(ReadFile(other.Path("exists")), "old");
    // f and d have left the source folder, and the skipped file is all that remains.
    EXPECT_EQ(NamesIn(P("src")), Strings{ "exists" });
    EXPECT_EQ(prompts.ErrorQuestions().at(0).caption, "Error Moving exists");
}

// Names of one file stay names of one file in the copy, as `cp -a` keeps them, within one command:
// inside a folder, across the items of the command, and in a move to another volume.
// The entries of `folder` in the order the system lists them, which is the order a walk takes them.
Strings ListedOrder(const std::string& folder)
{
    Strings names;
    // Left unsorted on purpose, unlike the lists the tests compare with NamesIn. The order holds
    // as long as the folder is not changed between this listing and the walk.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Hundreds of small files go through the helpers; the one existing target among them is asked
// about in its turn: Abort leaves exactly the entries before it copied (nothing written behind it
// gets a name), Skip copies all the others, and neither leaves a temporary file.
TEST_F(Ops, AQuestionInsideAFolderHoldsTheEntriesBehindIt)
{
    for (const int answer : { kAnswerAbort, kAnswerSkip }) {
        SCOPED_TRACE(answer == kAnswerAbort ? "Abort" : "Skip");
        TempTree t;
        // Sizes grow by 7 bytes from an empty file to 2,093 bytes, and the filling letter changes
        // from file to file. File 27 holds 189 times the letter b, so mixed-up contents would be
        // noticed.
        for (int i = 0; i < 300; ++i)
            Write(t.Path("src/f" + std::to_string(i)), std::string(static_cast<std::size_t>(i * 7 % 3000), 'a' + i % 26));
        const Strings order = ListedOrder(t.Path("src"));
        // The entry in the middle of the 300, by listing order, so that 150 come before the
        // question and 149 behind it.
        const std::string clash = order[150];
        Write(t.Path("dst/" + clash), "old");
        prompts.AnswerErrorPrompt(kAnswerOk);  // into the existing folder
        prompts.AnswerErrorPrompt(answer);     // the existing file
        // The round that answers Abort leaves the shared flag at 1, so it is cleared before each
        // new job.
        abort = 0;
        FileOps ops(JobCode::Copy, abort, 0);
        const FileOps::Result r = ops.Copy(t.Path("src"), t.Path("dst"));
        EXPECT_EQ(r.outcome, answer == kAnswerAbort ? Outcome::Aborted : Outcome::Partial);
        // With Abort the target holds the 150 entries in front of the clash plus the clash itself,
        // which was there already: 151 names. With Skip it holds all 300. The comparison is exact,
        // so one entry copied too many or too few fails.
        Strings expected(order.begin(), answer == kAnswerAbort ? order.begin() + 151 : order.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NamesIn(t.Path("dst")), expected);
        for (const std::string& name : NamesIn(t.Path("dst"))) {
            if (name != clash) {
                EXPECT_EQ(ReadFile(t.Path("dst/" + name)), ReadFile(t.Path("src/" + name))) << name;
            }
        }
        EXPECT_EQ(ReadFile(t.Path("dst/" + clash)), "old");
    }
}

TEST_F(Ops, HardLinkedNamesStayOneFileWithinACommand)
{
    OtherVolume other;
    Write(P("src/d/x"), "shared", 0640);
    fs::create_hard_link(P("src/d/x"), P("src/d/y"));
    fs::create_directories(P("src/d/sub"));
    fs::create_hard_link(P("src/d/x"), P("src/d/sub/z"));
    Write(P("src/p"), "pair");
    fs::create_hard_link(P("src/p"), P("src/q"));
    Write(P("src/lone"), "lone");
    fs::create_hard_link(P("src/lone"), P("outside"));  // its other name is not copied
    fs::create_directories(P("dst"));
    // One FileOps object stands for one command. It remembers the files it has copied across
    // several calls, which lets q become a link to the copy of p although the two are given
    // separately.
    FileOps ops(JobCode::Copy, abort, 0);
    EXPECT_TRUE(ops.Copy(P("src/d"), P("dst/d")).Done());
    EXPECT_TRUE(ops.Copy(P("src/p"), P("dst/p")).Done());
    EXPECT_TRUE(ops.Copy(P("src/q"), P("dst/q")).Done());
    EXPECT_TRUE(ops.Copy(P("src/lone"), P("dst/lone")).Done());
    const struct stat x = Lstat(P("dst/d/x"));
    // x, y and sub/z are three names of one inode, in the copy as in the source. The inode must
    // also differ from the source's, or the copy would be a mere link to the original.
    EXPECT_EQ(x.st_nlink, 3u);
    EXPECT_EQ(Lstat(P("dst/d/y")).st_ino, x.st_ino);
    EXPECT_EQ(Lstat(P("dst/d/sub/z")).st_ino, x.st_ino);
    EXPECT_NE(Lstat(P("src/d/x")).st_ino, x.st_ino);
    EXPECT_EQ(x.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(P("dst/d/sub/z")), "shared");
    EXPECT_EQ(Lstat(P("dst/q")).st_ino, Lstat(P("dst/p")).st_ino);
    // The source has two names but only one was given to the command, so the copy has a single
    // link.
    EXPECT_EQ(Lstat(P("dst/lone")).st_nlink, 1u);
    // Another command knows nothing of this one's copies.
    FileOps again(JobCode::Copy, abort, 0);
    EXPECT_TRUE(again.Copy(P("src/q"), P("dst/q2")).Done());
    EXPECT_EQ(Lstat(P("dst/q2")).st_nlink, 1u);

    // Leaves without marking the test skipped, because the copying half has already been checked.
    if (!other.UsableBeside(tree.Root()))
        return;  // no second volume for the move here
    FileOps moves(JobCode::Move, abort, 0);
    EXPECT_TRUE(moves.Move(P("src/d"), other.Path("d")).Done());
    const struct stat moved = Lstat(other.Path("d/x"));
    EXPECT_EQ(moved.st_nlink, 3u);
    EXPECT_EQ(Lstat(other.Path("d/y")).st_ino, moved.st_ino);
    EXPECT_EQ(Lstat(other.Path("d/sub/z")).st_ino, moved.st_ino);
    EXPECT_EQ(ReadFile(other.Path("d/y")), "shared");
    EXPECT_FALSE(Exists(P("src/d")));
}

// Sets access and modification time alike, on the entry itself and not on a link's target. On a
// folder it must come after the last change to its contents, or that change would overwrite the
// time.
void SetMtime(const std::string& path, time_t seconds)
{
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A folder moved to another volume keeps its times and those of its sub-folders (set once their
// contents are in); a child the user skipped keeps its source, and so does the folder holding it.
TEST_F(Ops, MoveAcrossVolumesKeepsFolderTimesAndTheSourcesOfWhatWasSkipped)
{
    OtherVolume other;
    if (!other.UsableBeside(tree.Root()))
        GTEST_SKIP() << "/dev/shm is not another volume here";
    Write(P("src/d/a"), "a");
    Write(P("src/d/sub/b"), "b");
    Write(P("src/t/sub/c"), "c");
    SetMtime(P("src/t/sub"), 1100000000);
    SetMtime(P("src/t"), 1000000000);
    FileOps ops(JobCode::Move, abort, 0);
    // The old times have to survive both the writing of entries into the new folders and the
    // deletion of the source, so a folder's time can be set only after its last entry is in.
    FileOps::Result r = ops.Move(P("src/t"), other.Path("t"));
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(r.sourceGone);
    EXPECT_EQ(Lstat(other.Path("t")).st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(Lstat(other.Path("t/sub")).st_mtim.tv_sec, 1100000000);

    Write(P("src/d/keep"), "new");
    // This also makes the folder d on the other volume, which is why the move asks about the
    // folder before it comes to keep.
    Write(other.Path("d/keep"), "old");
    prompts.AnswerErrorPrompt(kAnswerOk);    // let the entries into the folder that is there
    prompts.AnswerErrorPrompt(kAnswerSkip);  // "keep" exists there
    r = ops.Move(P("src/d"), other.Path("d"));
    EXPECT_EQ(r.outcome, Outcome::Partial);
    EXPECT_FALSE(r.sourceGone);
    EXPECT_EQ(ReadFile(other.Path("d/a")), "a");
    EXPECT_EQ(ReadFile(other.Path("d/sub/b")), "b");
    EXPECT_EQ(ReadFile(other.Path("d/keep")), "old");
    EXPECT_EQ(ReadFile(P("src/d/keep")), "new");
    // The files that arrived have lost their source, and so has the emptied sub. The folder d
    // stays because it still holds keep; deleting it would lose the one version the user chose not
    // to move.
    EXPECT_EQ(NamesIn(P("src/d")), Strings{ "keep" });
    ASSERT_EQ(prompts.ErrorQuestions().size(), 2u);
    EXPECT_EQ(prompts.ErrorQuestions()[1].caption, "Error Moving keep");
}

// exFAT through FUSE, as a USB stick is mounted: no unnamed temporary files, no hard links, no
// RENAME_NOREPLACE. A copy is written under a hidden name of its own and renamed once the name is
// seen to be free; nothing hidden is left behind.
TEST_F(Ops, CopiesAndMovesOnAnExfatVolumeWithoutLinksOrUnnamedFiles)
{
    // The same test body runs in two processes. The child takes this branch, mounts the volume and
    // does the checks; the parent skips it, prepares the image, starts the child and reads its
    // reports.
    if (test::FaultChild::InChild()) {
        const std::string root = test::FaultChild::Root();
        const std::string volume = root + "volume/";
        std::string why;
        if (!test::MountFuseImage(root + "exfat.img", volume, "mount.exfat-fuse", &why)) {
            // The parent expects the line "mounted", so a failed mount shows there with its
            // reason.
            test::FaultChild::Report("unavailable: " + why);
            return;
        }
        test::FaultChild::Report("mounted");
        Write(root + "local/a.txt", "a");
        Write(root + "local/d/inner", "inner");
        Write(root + "local/m/f", "moved");
        fs::create_hard_link(root + "local/m/f", root + "local/m/g");  // no hard links there: two files
        FileOps ops(JobCode::Copy, abort, 0);
        EXPECT_TRUE(ops.Copy(root + "local/a.txt", volume + "a.txt").Done());
        EXPECT_EQ(ReadFile(volume + "a.txt"), "a");
        // The source gets new contents so that the skipped and the overwritten target can be told
        // apart.
        Write(root + "local/a.txt", "new");
        prompts.AnswerErrorPrompt(kAnswerSkip);
        EXPECT_EQ(ops.Copy(root + "local/a.txt", volume + "a.txt").outcome, Outcome::Skipped);
        EXPECT_EQ(ReadFile(volume + "a.txt"), "a");
        prompts.AnswerErrorPrompt(kAnswerOk);
        EXPECT_TRUE(ops.Copy(root + "local/a.txt", volume + "a.txt").Done());
        EXPECT_EQ(ReadFile(volume + "a.txt"), "new");
        EXPECT_TRUE(ops.Copy(root + "local/d", volume + "d").Done());
        EXPECT_EQ(ReadFile(volume + "d/inner"), "inner");
        EXPECT_TRUE(ops.Copy(volume + "d", root + "back").Done());
        EXPECT_EQ(ReadFile(root + "back/inner"), "inner");
        // Many small files at once under hidden names: each gets its own name or nothing, also
        // when the copy is stopped on the way.
        Strings many;
        for (int i = 0; i < 300; ++i) {
            many.push_back("f" + std::to_string(i));
            Write(root + "local/many/" + many.back(), std::string(static_cast<std::size_t>(i * 13), 'x'));
        }
        // By name f10 sorts before f2, so the order of creation is not the order of the listing.
        // The binary search further down depends on this sorting as well.
        std::sort(many.begin(), many.end());
        EXPECT_TRUE(ops.Copy(root + "local/many", volume + "many").Done());
        EXPECT_EQ(NamesIn(volume + "many"), many);
        // Counts the calls of the pause gate and raises the abort flag at the 200th, which stops
        // the job somewhere in the middle. It is atomic, so the count stays right if several
        // threads pass the gate.
        std::atomic<int> looks{ 0 };
        FileOps stopped(JobCode::Copy, abort, 0);
        stopped.SetPauseGate([&] {
            if (++looks == 200)
                abort = 1;
        });
        EXPECT_EQ(stopped.Copy(root + "local/many", volume + "stopped").outcome, Outcome::Aborted);
        // The jobs here share one flag; left at 1, it would stop the move that follows at once.
        abort = 0;
        const Strings left = NamesIn(volume + "stopped");
        EXPECT_LT(left.size(), many.size());
        for (const std::string& name : left) {
            // A hidden temporary name would not be among the source names and so is caught here.
            // The contents are compared too, because a name must not appear before its file is
            // complete.
            EXPECT_TRUE(std::binary_search(many.begin(), many.end(), name)) << "left behind: " << name;
            EXPECT_EQ(ReadFile(volume + "stopped/" + name), ReadFile(root + "local/many/" + name)) << name;
        }
        // Cleared away so that the exact listing of the volume at the end has just d and m in it.
        fs::remove_all(volume + "many");
        fs::remove_all(volume + "stopped");

        FileOps moves(JobCode::Move, abort, 0);
        const FileOps::Result r = moves.Move(root + "local/m", volume + "m");
        EXPECT_TRUE(r.Done());
        EXPECT_TRUE(r.sourceGone);
        EXPECT_EQ(ReadFile(volume + "m/f"), "moved");
        EXPECT_EQ(ReadFile(volume + "m/g"), "moved");
        EXPECT_FALSE(Exists(root + "local/m"));
        EXPECT_TRUE(moves.Move(volume + "a.txt", volume + "m/a.txt").Done());  // on the volume: a rename
        EXPECT_EQ(ReadFile(volume + "m/a.txt"), "new");
        EXPECT_EQ(NamesIn(volume), (Strings{ "d", "m" }));
        EXPECT_EQ(NamesIn(volume + "m"), (Strings{ "a.txt", "f", "g" }));
        EXPECT_EQ(prompts.ErrorQuestions().size(), 2u);  // the two answers above, nothing else
        // Keeps the child out of the parent's part below, which would start yet another child.
        return;
    }
    if (const std::string missing = test::FuseImageMissing(); !missing.empty())
        GTEST_SKIP() << "no exFAT volume can be mounted through FUSE here: " << missing;
    fs::create_directories(P("volume"));
    std::string why;
    // An image file of 64 MiB, formatted before the child starts because the child mounts it as
    // its first step.
    ASSERT_TRUE(test::MakeImage(P("exfat.img"), 64u << 20, { "mkfs.exfat" }, &why)) << why;
    test::FaultChild child(tree.Root());
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.NextLine(), "mounted");
    // Waits for the child to finish before its exit is judged. Failed checks inside the child
    // reach this process only through the way it exits.
    child.Wait();
    EXPECT_TRUE(child.ExitedCleanly()) << "the child's checks failed (its output is above)";
}

// --- Delete and the Trash ---------------------------------------------------------------------------

// Decodes a .trashinfo Path the way another program would: Python's own URL unquoting.
std::string Unquoted(const std::string& encoded)
{
    // The encoded text stands between single quotes in a shell command, so it must hold no single
    // quote itself. The caller's check of the allowed characters covers that.
    const std::string command = "/usr/bin/python3 -c 'import sys,urllib.parse; "
                                "sys.stdout.buffer.write(urllib.parse.unquote_to_bytes(sys.argv[1]))' '"
        + encoded + "'";
    std::string out;
    // If the command cannot be started the result stays empty, which matches none of the original
    // paths, so the test fails instead of passing unnoticed.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // Appends by count and not as a C string, so bytes that are not text come through
        // unchanged.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::string InfoPath(const std::string& info)
{
    std::istringstream in(info);
    std::string line;
    // Takes the first line that begins with "Path=" and drops those five characters: "Path=/a%20b"
    // gives "/a%20b". The value is returned still encoded, and without such a line the result is
    // empty.
    while (std::getline(in, line))
        if (line.rfind("Path=", 0) == 0)
            return line.substr(5);
    return {};
}

// Marks a file immutable (the system refuses to delete it, root too) while it lives; false where
// the file system or the user cannot.
class Immutable {
public:
    // Setting the flag may fail, for example without root or on a file system that lacks it, so
    // callers have to look at Set() before they rely on it.
    explicit Immutable(const std::string& path) : m_path(path) { m_set = Flag(true); }
    ~Immutable()
    {
        // The flag is taken off again because otherwise the test's own tree could not be removed.
        // It is left alone if this object did not manage to set it.
        if (m_set)
            Flag(false);
    }
    bool Set() const { return m_set; }

private:
    bool Flag(bool on) const
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        // The flags are read, one bit is changed and the result written back, so the file's other
        // flags survive. Each step runs only if the one before succeeded, and flags that could not
        // be read are not written.
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    }
    std::string m_path;
    bool m_set = false;
};

// A file the system will not delete, among hundreds deleted by the helpers, is asked about in its
// turn: Skip deletes everything else and keeps it (and the folders on its way); Abort keeps it and
// what comes behind it, but for the few entries the helpers had begun.
TEST_F(Ops, DeleteForGoodAsksAboutWhatCannotGoAndHoldsWhatComesBehindIt)
{
    constexpr int kBegunBehind = 3;  // one per helper
    for (const bool nested : { false, true }) {
        for (const int answer : { kAnswerSkip, kAnswerAbort }) {
            SCOPED_TRACE(std::string(nested ? "in a sub-folder, " : "") + (answer == kAnswerAbort ? "Abort" : "Skip"));
            TempTree t;
            for (int i = 0; i < 400; ++i)
                Write(t.Path("doomed/f" + std::to_string(i)), "x");
            for (const char* sub : { "a", "b", "c" }) {
                for (int i = 0; i < 100; ++i)
                    Write(t.Path(std::string("doomed/") + sub + "/g" + std::to_string(i)), "y");
            }
            const std::string folder = nested ? "doomed/b/" : "doomed/";
            // The walk's order inside the folder that holds the stuck file, taken before anything
            // is deleted. The checks after an abort use it to tell what lay before the question
            // and what behind it.
            const Strings order = ListedOrder(t.Path(folder));
            // The middle entry: index 201 of the 403 entries at the top (400 files and 3
            // sub-folders), or index 50 of the 100 files in b.
            const std::string stuck = order[order.size() / 2];
            // At the top the middle of the listing could turn out to be one of the sub-folders,
            // and the checks below are written for a file.
            ASSERT_FALSE(fs::is_directory(t.Path(folder + stuck)));
            // Declared after the tree and so destroyed before it: the flag is off by the time the
            // tree removes its files, also when the test leaves early.
            Immutable immutable(t.Path(folder + stuck));
            if (!immutable.Set())
                GTEST_SKIP() << "no immutable files here (not root, or not on this file system)";
            prompts.AnswerErrorPrompt(answer);
            abort = 0;
            // The prompts are shared by all four rounds and their list keeps growing, so each
            // round counts from where it began.
            const std::size_t before = prompts.ErrorQuestions().size();
            FileOps ops(JobCode::Delete, abort, 0);
            const FileOps::Result r = ops.DeleteForGood(t.Path("doomed"));
            EXPECT_FALSE(r.sourceGone);
            ASSERT_EQ(prompts.ErrorQuestions().size(), before + 1);
            EXPECT_NE(prompts.ErrorQuestions().back().message.find(stuck), std::string::npos);
            EXPECT_TRUE(Exists(t.Path(folder + stuck)));
            if (answer == kAnswerSkip) {
                // After Skip the stuck file alone is left, with the folder that leads to it. The
                // sub-folders a and c must be gone completely.
                EXPECT_EQ(NamesIn(t.Path("doomed")), nested ? Strings{ "b" } : Strings{ stuck });
                if (nested) {
                    EXPECT_EQ(NamesIn(t.Path("doomed/b")), Strings{ stuck });
                }
                continue;
            }
            EXPECT_EQ(r.outcome, Outcome::Aborted);
            std::size_t gone = 0;
            // Everything in front of the stuck file must be deleted, since the question comes in
            // its turn. Behind it some entries may be gone, because helpers work ahead, and they
            // are counted against the limit of three.
            for (std::size_t i = 0; i < order.size(); ++i) {
                if (i < order.size() / 2) {
                    EXPECT_FALSE(Exists(t.Path(folder + order[i]))) << order[i] << " before the question";
                } else if (!Exists(t.Path(folder + order[i]))) {
                    ++gone;
                }
            }
            EXPECT_LE(gone, static_cast<std::size_t>(kBegunBehind)) << "deleted behind the question";
        }
    }
}

// Adds an emptied Trash to the tree and prompts, so that listings of it can be compared exactly.
class Trash : public Ops {
protected:
    test::EmptiedTrash emptied;
    // Refers to a string inside the member above, which therefore has to be declared first. The
    // path ends in a slash: the tests append "files" and "info/" to it directly.
    const std::string& trash = emptied.path;
};

TEST_F(Trash, ItemsGoWholeWithInfoThatOtherProgramsCanRestore)
{
    // Holds a byte that is not UTF-8 and characters with a meaning in URLs. The literal "%20" is
    // the trap: its percent sign has to be written as %25, giving %2520, or decoding would turn it
    // into a space.
    const std::string odd = "caf\xe9 %20 & #?.txt";
    Write(P("f.txt"), "first");
    Write(P("d/sub/inner"), "i");
    Write(P(odd), "odd");
    FileOps ops(JobCode::Delete, abort, 0);
    EXPECT_TRUE(ops.Delete(P("f.txt")).Done());
    // A second file of the same path, to meet the name already taken in the Trash.
    Write(P("f.txt"), "second");
    EXPECT_TRUE(ops.Delete(P("f.txt")).Done());
    EXPECT_TRUE(ops.Delete(P("d")).Done());
    EXPECT_TRUE(ops.Delete(P(odd)).Done());
    EXPECT_TRUE(NamesIn(tree.Root()).empty());
    EXPECT_TRUE(prompts.ErrorQuestions().empty());

    // The later f.txt gets a number instead of replacing the earlier one. The info file follows
    // the name in the Trash, while its Path keeps the original name, so both point back to the
    // same place.
    EXPECT_EQ(NamesIn(trash + "files"), (Strings{ odd, "d", "f.txt", "f.txt.2" }));
    EXPECT_EQ(ReadFile(trash + "files/f.txt"), "first");
    EXPECT_EQ(ReadFile(trash + "files/f.txt.2"), "second");
    EXPECT_EQ(ReadFile(trash + "files/d/sub/inner"), "i");
    struct Entry {
        std::string name;
        std::string original;
    };
    for (const Entry& e : { Entry{ "f.txt", P("f.txt") }, Entry{ "f.txt.2", P("f.txt") }, Entry{ "d", P("d") },
                            Entry{ odd, P(odd) } }) {
        SCOPED_TRACE(e.name);
        const std::string info = ReadFile(trash + "info/" + e.name + ".trashinfo");
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
        EXPECT_NE(info.find("\nDeletionDate="), std::string::npos);
        const std::string path = InfoPath(info);
        // Everything outside the unreserved URL characters, the slash and the percent sign has to
        // be encoded, which for the odd name covers the space, the ampersand, the hash, the
        // question mark and the raw byte.
        EXPECT_EQ(path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~/%"),
                  std::string::npos);
        EXPECT_EQ(Unquoted(path), e.original);
    }
}

// Two links inside the tree lead out of it, one to a folder and one to a file in that folder.
// Removing the links must leave both alone, which the contents of keep show afterwards.
TEST_F(Trash, DeletingATreeNeverTouchesWhatALinkInsidePointsTo)
{
    Write(P("outside/keep"), "k");
    Write(P("doomed/f"), "f");
    fs::create_symlink(P("outside"), P("doomed/link"));
    fs::create_symlink(P("outside/keep"), P("doomed/file-link"));
    FileOps ops(JobCode::Delete, abort, 0);
    EXPECT_TRUE(ops.DeleteForGood(P("doomed")).Done());
    EXPECT_FALSE(Exists(P("doomed")));
    EXPECT_EQ(ReadFile(P("outside/keep")), "k");
    // A link selected itself goes as the link.
    fs::create_symlink(P("outside"), P("top-link"));
    // Goes to the Trash instead of being deleted, and there it must still be a link and not a copy
    // of the folder it names.
    EXPECT_TRUE(ops.Delete(P("top-link")).Done());
    EXPECT_TRUE(S_ISLNK(Lstat(trash + "files/top-link").st_mode));
    EXPECT_EQ(ReadFile(P("outside/keep")), "k");
}

TEST_F(Trash, ReadOnlyItemsAskWithTheirOwnButtons)
{
    // Read-only here means the file's own mode. The system would allow the deletion, which depends
    // on the folder, so the question comes from the engine and not from a refused call.
    Write(P("r1"), "1", 0444);
    Write(P("r2"), "2", 0444);
    Write(P("r3"), "3", 0444);
    Write(P("w"), "w", 0644);
    prompts.AnswerErrorPrompt(kAnswerOk);
    // Given for r2 and then kept for r3. It covers read-only items, so the writable w is still
    // deleted without a question.
    prompts.AnswerErrorPrompt(kAnswerNone);
    FileOps ops(JobCode::Delete, abort, 0);
    EXPECT_TRUE(ops.Delete(P("r1")).Done());
    EXPECT_EQ(ops.Delete(P("r2")).outcome, Outcome::Skipped);
    EXPECT_EQ(ops.Delete(P("r3")).outcome, Outcome::Skipped);  // None: not asked again
    EXPECT_TRUE(ops.Delete(P("w")).Done());
    ASSERT_EQ(prompts.ErrorQuestions().size(), 2u);
    const ErrorQuestion q = prompts.ErrorQuestions()[0];
    EXPECT_EQ(q.caption, "Error Deleting r1");
    EXPECT_EQ(q.okText, "Delete");
    EXPECT_EQ(q.allText, "Delete All");
    EXPECT_EQ(q.noneText, "Delete None");
    // Nothing was refused: the question says the item is read-only and where it would go.
    EXPECT_EQ(q.message, P("r1") + "\nIt is read-only. Move it to the Trash anyway?");
    EXPECT_EQ(NamesIn(tree.Root()), (Strings{ "r2", "r3" }));
}

TEST_F(Trash, WhatCannotGoToTheTrashIsDeletedForGoodOnlyWhenTheUserSaysSo)
{
    // A home trash that cannot be made: its name is taken by a file.
    Write(trash.substr(0, trash.size() - 1), "not a folder");
    Write(P("a"), "a");
    Write(P("b/inner"), "b");
    Write(P("c"), "c");
    // Skip answers for a alone; All is given at b and has to hold for c, across separate calls on
    // the same object.
    prompts.AnswerErrorPrompt(kAnswerSkip);
    prompts.AnswerErrorPrompt(kAnswerAll);
    FileOps ops(JobCode::Delete, abort, 0);
    EXPECT_EQ(ops.Delete(P("a")).outcome, Outcome::Skipped);
    EXPECT_TRUE(ops.Delete(P("b")).Done());
    EXPECT_TRUE(ops.Delete(P("c")).Done());  // Delete All: not asked again
    EXPECT_EQ(NamesIn(tree.Root()), Strings{ "a" });
    ASSERT_EQ(prompts.ErrorQuestions().size(), 2u);
    const ErrorQuestion q = prompts.ErrorQuestions()[0];
    EXPECT_EQ(q.caption, "Error Deleting a");
    EXPECT_EQ(q.okText, "Delete");
    EXPECT_EQ(q.allText, "Delete All");
    EXPECT_NE(q.message.find("Trash"), std::string::npos);
    std::error_code ec;
    // The error code form does not throw, so a failed removal cannot end the test with an
    // exception. The name is cut by its last character because the path of the Trash ends in a
    // slash.
    fs::remove(trash.substr(0, trash.size() - 1), ec);
}

// --- Permissions, as a user the system refuses ------------------------------------------------------

TEST(OpsUnprivileged, PermissionErrorsOfferRetryNotOverwriteAndLoseNothing)
{
    // Root passes over permission bits, so the 0555 folder below would refuse nothing if the test
    // ran as root.
    MORAINE_AS_UNPRIVILEGED_USER();
    TempTree tree;
    test::ScriptedPrompts prompts;
    SetFallbackPrompts(&prompts);
    Write(tree.Path("src/a"), "new");
    Write(tree.Path("locked/a"), "old");
    ::chmod(tree.Path("locked").c_str(), 0555);
    prompts.AnswerErrorPrompt(kAnswerAll);   // the existing target
    prompts.AnswerErrorPrompt(kAnswerSkip);  // the refusal to write into the folder
    std::atomic<int> abort{ 0 };
    FileOps ops(JobCode::Copy, abort, 0);
    // The existing file itself is writable, but its folder accepts no new entries. The earlier All
    // does not answer this refusal: it is a question of its own, with Retry in place of Overwrite,
    // and the old file must come through whole.
    EXPECT_EQ(ops.Copy(tree.Path("src/a"), tree.Path("locked/a")).outcome, Outcome::Skipped);
    EXPECT_EQ(ReadFile(tree.Path("locked/a")), "old");
    EXPECT_EQ(NamesIn(tree.Path("locked")), Strings{ "a" });
    auto asked = prompts.ErrorQuestions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].okText, "Retry");
    EXPECT_EQ(asked[1].allText, "");
    EXPECT_NE(asked[1].message.find(platform::SystemErrorText(EACCES)), std::string::npos);

    // Deleting a tree for good opens the read-only folders inside it.
    Write(tree.Path("tree/ro/f"), "f");
    ::chmod(tree.Path("tree/ro").c_str(), 0555);
    // Removing f needs write permission on the folder that holds it, not on f. The engine has to
    // grant that on tree/ro before it can empty it, and it does so without asking the user.
    EXPECT_TRUE(ops.DeleteForGood(tree.Path("tree")).Done());
    EXPECT_FALSE(Exists(tree.Path("tree")));
    // The prompts are local to this test, so they are taken out before they go out of scope.
    SetFallbackPrompts(nullptr);
}

}  // namespace
