// Faults staged for real while files are copied and moved: a process killed in the middle of a
// large file and of a folder move, a full disk and a read-only file system under an overwrite,
// a source cut short while it is read, and an abort in the middle of a file. After each, the
// source is intact, the old target is intact or the new one complete, and no partial file is left.
#include "core/Report.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/HandlerJob.h"
#include "platform/Window.h"
#include "platform/TemporaryFiles.h"
#include "support/FaultChild.h"
#include "support/LoopVolume.h"
#include "support/PrivateMount.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace moraine;
using moraine::test::FaultChild;
using moraine::test::NamesIn;
using moraine::test::ReadFile;
using moraine::test::TempTree;
namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& contents)
{
    test::WriteFile(path, contents);
}

std::string Pattern(std::size_t size, char seed)
{
    return test::BlockPattern(size, seed);
}

using Strings = std::vector<std::string>;

// The lister's side of a copy: every progress message, and a hook on each byte position.
class ProgressWindow : public Window {
public:
    std::function<void(int percent)> onBytes;
    std::vector<std::pair<unsigned, WPARAM>> messages;

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM) override
    {
        messages.emplace_back(message, wparam);
        if (message == UM_BYTES_POS && onBytes)
            onBytes(static_cast<int>(wparam));
        return 0;
    }
};

constexpr std::size_t kLarge = 16u << 20;

// In a child: copies `from` (a large file) to `to`, reports "copying" a quarter of the way and
// waits there to be killed ("finished" should it end).
void CopyUntilKilled(std::atomic<int>& abort, const std::string& from, const std::string& to)
{
    ProgressWindow lister;
    lister.onBytes = [](int percent) {
        if (percent >= 25) {
            FaultChild::Report("copying");
            FaultChild::Hang();
        }
    };
    FileOps ops(JobCode::Copy, abort, lister.Handle());
    ops.Copy(from, to);
    FaultChild::Report("finished");
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override { SetFallbackPrompts(&prompts); }
    void TearDown() override { SetFallbackPrompts(nullptr); }
    test::ScriptedPrompts prompts;
    std::atomic<int> abort{ 0 };
};

// --- In this process --------------------------------------------------------------------------------

TEST_F(Faults, ByteProgressRunsFromZeroToAHundredInWholeSteps)
{
    TempTree tree;
    Write(tree.Path("big"), Pattern(kLarge, 'a'));
    Write(tree.Path("small"), "s");
    ProgressWindow lister;
    FileOps ops(JobCode::Copy, abort, lister.Handle());
    ASSERT_TRUE(ops.Copy(tree.Path("big"), tree.Path("copy")).Done());
    ASSERT_TRUE(ops.Copy(tree.Path("small"), tree.Path("small copy")).Done());  // one block: no bar
    EXPECT_EQ(ReadFile(tree.Path("copy")), ReadFile(tree.Path("big")));
    ASSERT_GE(lister.messages.size(), 3u);
    EXPECT_EQ(lister.messages.front(), std::make_pair(unsigned(UM_BYTES_BEGIN), WPARAM(100)));
    EXPECT_EQ(lister.messages.back().first, unsigned(UM_BYTES_END));
    int last = -1;
    for (std::size_t i = 1; i + 1 < lister.messages.size(); ++i) {
        EXPECT_EQ(lister.messages[i].first, unsigned(UM_BYTES_POS));
        EXPECT_GT(static_cast<int>(lister.messages[i].second), last);
        last = static_cast<int>(lister.messages[i].second);
    }
    EXPECT_EQ(last, 100);
}

TEST_F(Faults, AbortInTheMiddleOfAFileLeavesNoPartialTarget)
{
    for (bool oldTarget : { false, true }) {
        SCOPED_TRACE(oldTarget ? "onto an old target" : "new target");
        TempTree tree;
        Write(tree.Path("src/big"), Pattern(kLarge, 'b'));
        fs::create_directories(tree.Path("dst"));
        if (oldTarget)
            Write(tree.Path("dst/big"), "old");
        abort = 0;
        prompts.AnswerErrorPrompt(kAnswerOk);  // overwrite the old one
        ProgressWindow lister;
        lister.onBytes = [&](int percent) {
            if (percent >= 25)
                abort = 1;
        };
        FileOps ops(JobCode::Copy, abort, lister.Handle());
        EXPECT_EQ(ops.Copy(tree.Path("src/big"), tree.Path("dst/big")).outcome, FileOps::Outcome::Aborted);
        EXPECT_EQ(NamesIn(tree.Path("dst")), oldTarget ? Strings{ "big" } : Strings{});
        if (oldTarget) {
            EXPECT_EQ(ReadFile(tree.Path("dst/big")), "old");
        }
        EXPECT_EQ(ReadFile(tree.Path("src/big")), Pattern(kLarge, 'b'));
        EXPECT_EQ(lister.messages.back().first, unsigned(UM_BYTES_END));
    }
    EXPECT_EQ(prompts.ErrorQuestions().size(), 1u);  // only the existing target; none for the abort
}

TEST_F(Faults, SourceCutShortWhileCopiedIsNotTakenForACompleteCopy)
{
    TempTree tree;
    Write(tree.Path("src/big"), Pattern(kLarge, 'c'));
    Write(tree.Path("dst/big"), "old");
    prompts.AnswerErrorPrompt(kAnswerOk);    // overwrite
    prompts.AnswerErrorPrompt(kAnswerSkip);  // the failure
    ProgressWindow lister;
    bool cut = false;
    lister.onBytes = [&](int percent) {
        if (percent >= 25 && !cut) {
            cut = true;
            ASSERT_EQ(::truncate(tree.Path("src/big").c_str(), 1000), 0);
        }
    };
    FileOps ops(JobCode::Copy, abort, lister.Handle());
    EXPECT_EQ(ops.Copy(tree.Path("src/big"), tree.Path("dst/big")).outcome, FileOps::Outcome::Skipped);
    EXPECT_TRUE(cut);
    EXPECT_EQ(ReadFile(tree.Path("dst/big")), "old");
    EXPECT_EQ(NamesIn(tree.Path("dst")), Strings{ "big" });
    auto asked = prompts.ErrorQuestions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].message.find("The file changed while it was copied"), std::string::npos);
    EXPECT_EQ(asked[1].okText, "Retry");
}

// A file rewritten in place with the same size while it is copied: neither the old nor the new
// contents would be in the copy, so it is refused; a move across volumes keeps its source.
TEST_F(Faults, SourceRewrittenWithTheSameSizeWhileCopiedIsRefusedAndKept)
{
    char pattern[] = "/dev/shm/moraine-rewrite-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string other = std::string(pattern) + "/";
    for (bool move : { false, true }) {
        SCOPED_TRACE(move ? "move across volumes" : "copy");
        TempTree tree;
        struct stat a {}, b {};
        ::stat(tree.Root().c_str(), &a);
        ::stat(other.c_str(), &b);
        if (move && a.st_dev == b.st_dev)
            continue;  // no second volume here
        Write(tree.Path("src/big"), Pattern(kLarge, 'r'));
        const std::string target = move ? other + "big" : tree.Path("dst/big");
        fs::create_directories(tree.Path("dst"));
        prompts.AnswerErrorPrompt(kAnswerSkip);
        ProgressWindow lister;
        bool rewritten = false;
        lister.onBytes = [&](int percent) {
            if (percent < 25 || rewritten)
                return;
            rewritten = true;
            // Bytes already copied change; the size stays.
            const int fd = ::open(tree.Path("src/big").c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            const std::string changed(4096, 'X');
            ASSERT_EQ(::pwrite(fd, changed.data(), changed.size(), 0), static_cast<ssize_t>(changed.size()));
            ::close(fd);
        };
        FileOps ops(move ? JobCode::Move : JobCode::Copy, abort, lister.Handle());
        const FileOps::Result r = move ? ops.Move(tree.Path("src/big"), target) : ops.Copy(tree.Path("src/big"), target);
        EXPECT_TRUE(rewritten);
        EXPECT_EQ(r.outcome, FileOps::Outcome::Skipped);
        EXPECT_FALSE(r.sourceGone);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(NamesIn(tree.Path("dst")), Strings{});
        EXPECT_EQ(NamesIn(other), Strings{});
        ASSERT_EQ(fs::file_size(tree.Path("src/big")), kLarge);
        auto asked = prompts.ErrorQuestions();
        ASSERT_FALSE(asked.empty());
        EXPECT_NE(asked.back().message.find("The file changed while it was copied"), std::string::npos);
        EXPECT_EQ(asked.back().okText, "Retry");
    }
    fs::remove_all(other);
}

// --- In a child process -----------------------------------------------------------------------------

TEST_F(Faults, KilledInTheMiddleOfALargeFile)
{
    if (FaultChild::InChild()) {
        const std::string root = FaultChild::Root();
        prompts.AnswerErrorPrompt(kAnswerOk);
        CopyUntilKilled(abort, root + "src/big", root + "dst/big");
        return;
    }
    for (bool oldTarget : { false, true }) {
        SCOPED_TRACE(oldTarget ? "onto an old target" : "new target");
        TempTree tree;
        Write(tree.Path("src/big"), Pattern(kLarge, 'd'));
        fs::create_directories(tree.Path("dst"));
        if (oldTarget)
            Write(tree.Path("dst/big"), "old");
        FaultChild child(tree.Root());
        ASSERT_TRUE(child.Started());
        ASSERT_EQ(child.NextLine(), "copying");
        child.Kill();
        EXPECT_TRUE(child.KilledBySignal());
        EXPECT_EQ(NamesIn(tree.Path("dst")), oldTarget ? Strings{ "big" } : Strings{});
        if (oldTarget) {
            EXPECT_EQ(ReadFile(tree.Path("dst/big")), "old");
        }
        EXPECT_EQ(ReadFile(tree.Path("src/big")), Pattern(kLarge, 'd'));
    }
}

// The files of the folder a move starts from, with their contents.
std::map<std::string, std::string> MoveFixture(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < 40; ++i)
        files["d/f" + std::to_string(i)] = "file " + std::to_string(i);
    for (int i = 0; i < 10; ++i)
        files["d/sub/g" + std::to_string(i)] = "sub file " + std::to_string(i);
    files["d/sub/big"] = Pattern(kLarge, 'e');
    for (const auto& [name, contents] : files)
        Write(root + name, contents);
    return files;
}

// Reports the first removal of an entry of `folder` and then keeps the process waiting for the
// kill; the move goes on meanwhile.
void ReportFirstRemovalIn(const std::string& folder)
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::inotify_add_watch(fd, folder.c_str(), IN_DELETE), 0);
    std::thread([fd] {
        alignas(inotify_event) char buffer[4096];
        while (::read(fd, buffer, sizeof buffer) < 0 && errno == EINTR) {
        }
        FaultChild::Report("removing");
        FaultChild::Hang();
    }).detach();
}

TEST_F(Faults, KilledInTheMiddleOfAFolderMoveAcrossVolumes)
{
    if (FaultChild::InChild()) {
        const std::string root = FaultChild::Root();  // "<tree>|<other volume>|<kill point>"
        const auto first = root.find('|');
        const auto second = root.find('|', first + 1);
        const std::string tree = root.substr(0, first);
        const std::string other = root.substr(first + 1, second - first - 1);
        const std::string point = root.substr(second + 1);
        ProgressWindow lister;
        if (point == "copying") {
            lister.onBytes = [](int percent) {
                if (percent >= 25) {
                    FaultChild::Report("copying");
                    FaultChild::Hang();
                }
            };
        } else {
            ReportFirstRemovalIn(tree + "d");
        }
        FileOps ops(JobCode::Move, abort, lister.Handle());
        ops.Move(tree + "d", other + "d");
        FaultChild::Report("finished");
        return;
    }
    char pattern[] = "/dev/shm/moraine-fault-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string other = std::string(pattern) + "/";
    struct stat a {}, b {};
    TempTree probe;
    ::stat(probe.Root().c_str(), &a);
    ::stat(other.c_str(), &b);
    if (a.st_dev == b.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is not another volume here";
    }
    for (const char* point : { "copying", "removing" }) {
        SCOPED_TRACE(point);
        TempTree tree;
        const auto files = MoveFixture(tree.Root());
        FaultChild child(tree.Root() + "|" + other + "|" + point);
        ASSERT_TRUE(child.Started());
        const std::string line = child.NextLine();
        child.Kill();
        // The kill may come after the whole move when the removals were quick.
        EXPECT_TRUE(line == point || line == "finished") << line;
        for (const auto& [name, contents] : files) {
            const bool inSource = fs::exists(tree.Path(name));
            const bool inTarget = fs::exists(other + name);
            EXPECT_TRUE(inSource || inTarget) << name << " is lost";
            if (inSource) {
                EXPECT_EQ(ReadFile(tree.Path(name)), contents) << name;
            }
            if (inTarget) {
                EXPECT_EQ(ReadFile(other + name), contents) << name << " is not complete";
            }
        }
        // Nothing in the target that was not in the source: no partial or hidden file.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(other, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory())
                continue;
            const std::string name = it->path().string().substr(other.size());
            EXPECT_TRUE(files.count(name)) << "left behind: " << name;
        }
        fs::remove_all(other + "d", ec);
    }
    fs::remove_all(other);
}

// Reports once `count` entries have appeared in `folder` and then keeps the process waiting for
// the kill; the copy goes on meanwhile.
void ReportCreationsIn(const std::string& folder, int count)
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    std::thread([fd, count] {
        alignas(inotify_event) char buffer[4096];
        for (int seen = 0; seen < count;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                ++seen;
            }
        }
        FaultChild::Report("copying");
        FaultChild::Hang();
    }).detach();
}

// A folder of many small files is copied several files at a time; a kill in the middle leaves
// every name in the target a complete copy, and nothing else.
TEST_F(Faults, KilledInTheMiddleOfAFolderOfSmallFiles)
{
    if (FaultChild::InChild()) {
        const std::string root = FaultChild::Root();
        prompts.AnswerErrorPrompt(kAnswerOk);  // into the existing folder
        ReportCreationsIn(root + "dst", 300);
        FileOps ops(JobCode::Copy, abort, 0);
        ops.Copy(root + "src", root + "dst");
        FaultChild::Report("finished");
        return;
    }
    TempTree tree;
    std::map<std::string, std::string> files;
    for (int i = 0; i < 3000; ++i)
        files["src/f" + std::to_string(i)] = Pattern(static_cast<std::size_t>(i * 37 % 70000), static_cast<char>(i));
    for (int i = 0; i < 200; ++i)
        files["src/sub/g" + std::to_string(i)] = Pattern(static_cast<std::size_t>(i * 101 % 9000), 'g');
    for (const auto& [name, contents] : files)
        Write(tree.Path(name), contents);
    // The copy goes into an existing folder, watched: the kill comes while its files are named.
    fs::create_directories(tree.Path("dst"));
    FaultChild child(tree.Root());
    ASSERT_TRUE(child.Started());
    const std::string line = child.NextLine();
    child.Kill();
    EXPECT_TRUE(line == "copying" || line == "finished") << line;
    std::size_t copied = 0;
    const std::string target = tree.Path("dst/");
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(target, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory())
            continue;
        const std::string name = "src/" + it->path().string().substr(target.size());
        ASSERT_TRUE(files.count(name)) << "left behind: " << name;
        EXPECT_EQ(ReadFile(it->path().string()), files[name]) << name << " is not complete";
        ++copied;
    }
    EXPECT_GT(copied, 0u);
}

// The hidden temporaries a killed copy left (on exFAT through FUSE a copy is written under its
// hidden name the whole time) are removed by the next run: at its start, or, when the folder could
// not be reached then (the volume mounted elsewhere), by its next copy into that folder. A file of
// the same kind of name that the program did not make stays, also one under the listed name.
TEST_F(Faults, TemporariesOfAKilledCopyAreRemovedByTheNextRun)
{
    using platform::TemporaryFiles;
    const auto Hidden = [](const std::string& folder) {
        Strings hidden;
        for (const std::string& name : NamesIn(folder)) {
            if (TemporaryFiles::IsTemporaryName(name))
                hidden.push_back(name);
        }
        return hidden;
    };
    const std::string decoy = ".moraine-00000000000000ff.part";
    if (FaultChild::InChild()) {
        const std::string arguments = FaultChild::Root();  // "<root>|<round>" or "<root>|<round>|copy"
        const std::string root = arguments.substr(0, arguments.find('|'));
        const std::string volume = root + "volume/";
        const std::string state = root + "state/";
        if (arguments.size() > 5 && arguments.compare(arguments.size() - 5, 5, "|copy") == 0) {
            TemporaryFiles::Instance().Open(state, true);
            CopyUntilKilled(abort, root + "big", volume + "big");
            return;
        }
        const auto Round = [&](const std::string& round) {
            return arguments.compare(arguments.size() - round.size() - 1, std::string::npos, "|" + round) == 0;
        };
        const bool moved = Round("moved");
        std::string why;
        if (!test::MountFuseImage(root + "exfat.img", volume, "mount.exfat-fuse", &why)) {
            FaultChild::Report("unavailable: " + why);
            return;
        }
        FaultChild::Report("mounted");
        Write(volume + decoy, "not ours");
        {
            FaultChild copy(arguments + "|copy");
            ASSERT_EQ(copy.NextLine(), "copying");
            copy.Kill();
        }
        ASSERT_EQ(Hidden(volume).size(), 2u) << "the killed copy's temporary and the decoy";
        if (Round("replaced")) {
            // Another file under the listed name is not the one the program made.
            for (const std::string& name : Hidden(volume)) {
                if (name != decoy) {
                    fs::remove(volume + name);
                    Write(volume + name, "someone else's");
                }
            }
            TemporaryFiles::Instance().Open(state, true);
            EXPECT_EQ(Hidden(volume).size(), 2u);
            return;
        }
        std::string at = volume;
        if (moved) {
            at = root + "elsewhere/";
            ASSERT_EQ(::mount(volume.c_str(), at.c_str(), nullptr, MS_MOVE, nullptr), 0) << std::strerror(errno);
        }
        TemporaryFiles::Instance().Open(state, true);  // the next start
        if (moved) {
            EXPECT_EQ(Hidden(at).size(), 2u) << "not reached at the start";
            Write(root + "small", "s");
            FileOps ops(JobCode::Copy, abort, 0);
            EXPECT_TRUE(ops.Copy(root + "small", at + "small").Done());
        }
        EXPECT_EQ(Hidden(at), Strings{ decoy });
        EXPECT_EQ(ReadFile(at + decoy), "not ours");
        EXPECT_FALSE(fs::exists(at + "big"));
        return;
    }
    if (const std::string missing = test::FuseImageMissing(); !missing.empty())
        GTEST_SKIP() << "no exFAT volume can be mounted through FUSE here: " << missing;
    for (const char* round : { "start", "moved", "replaced" }) {
        SCOPED_TRACE(round);
        TempTree tree;
        fs::create_directories(tree.Path("volume"));
        fs::create_directories(tree.Path("elsewhere"));
        fs::create_directories(tree.Path("state"));
        Write(tree.Path("big"), Pattern(kLarge, 't'));
        std::string why;
        ASSERT_TRUE(test::MakeImage(tree.Path("exfat.img"), 64u << 20, { "mkfs.exfat" }, &why)) << why;
        FaultChild child(tree.Root() + "|" + round);
        ASSERT_TRUE(child.Started());
        EXPECT_EQ(child.NextLine(), "mounted");
        child.Wait();
        EXPECT_TRUE(child.ExitedCleanly()) << "the child's checks failed (its output is above)";
    }
}

TEST_F(Faults, FullDiskWhileOverwritingKeepsTheOldFile)
{
    if (FaultChild::InChild()) {
        TempTree tree;
        Write(tree.Path("src/big"), Pattern(1u << 20, 'f'));
        fs::create_directories(tree.Path("small"));
        std::string error;
        ASSERT_TRUE(test::MountPrivateTmpfs(tree.Path("small"), "size=256k", &error)) << error;
        Write(tree.Path("small/big"), "old");
        prompts.AnswerErrorPrompt(kAnswerOk);    // overwrite
        prompts.AnswerErrorPrompt(kAnswerSkip);  // the full disk
        FileOps ops(JobCode::Copy, abort, 0);
        EXPECT_EQ(ops.Copy(tree.Path("src/big"), tree.Path("small/big")).outcome, FileOps::Outcome::Skipped);
        EXPECT_EQ(ReadFile(tree.Path("small/big")), "old");
        EXPECT_EQ(NamesIn(tree.Path("small")), Strings{ "big" });
        auto asked = prompts.ErrorQuestions();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_NE(asked[1].message.find(platform::SystemErrorText(ENOSPC)), std::string::npos) << asked[1].message;
        EXPECT_EQ(asked[1].okText, "Retry");
        return;
    }
    FaultChild child("-");
    ASSERT_TRUE(child.Started());
    child.Wait();
    EXPECT_TRUE(child.ExitedCleanly()) << "the child's checks failed (its output is above)";
}

TEST_F(Faults, ReadOnlyFileSystemRefusesWithoutLosingAnything)
{
    if (FaultChild::InChild()) {
        TempTree tree;
        Write(tree.Path("src/a"), "new");
        fs::create_directories(tree.Path("ro"));
        std::string error;
        ASSERT_TRUE(test::MountPrivateTmpfs(tree.Path("ro"), "size=1m", &error)) << error;
        Write(tree.Path("ro/a"), "old");
        Write(tree.Path("ro/b"), "b");
        ASSERT_TRUE(test::RemountReadOnly(tree.Path("ro"), &error)) << error;
        prompts.AnswerErrorPrompt(kAnswerOk);    // overwrite
        prompts.AnswerErrorPrompt(kAnswerSkip);  // read-only file system
        FileOps copy(JobCode::Copy, abort, 0);
        EXPECT_EQ(copy.Copy(tree.Path("src/a"), tree.Path("ro/a")).outcome, FileOps::Outcome::Skipped);
        FileOps move(JobCode::Move, abort, 0);
        EXPECT_EQ(move.Move(tree.Path("ro/b"), tree.Path("src/b")).outcome, FileOps::Outcome::Skipped);
        EXPECT_EQ(ReadFile(tree.Path("ro/a")), "old");
        EXPECT_EQ(ReadFile(tree.Path("ro/b")), "b");
        EXPECT_EQ(ReadFile(tree.Path("src/b")), "b");  // copied, but its source could not go
        auto asked = prompts.ErrorQuestions();
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_NE(asked[1].message.find(platform::SystemErrorText(EROFS)), std::string::npos) << asked[1].message;
        EXPECT_EQ(asked[2].caption, "Error Moving b");
        return;
    }
    FaultChild child("-");
    ASSERT_TRUE(child.Started());
    child.Wait();
    EXPECT_TRUE(child.ExitedCleanly()) << "the child's checks failed (its output is above)";
}

TEST_F(Faults, AnotherVolumeKeepsItsOwnTrash)
{
    if (FaultChild::InChild()) {
        TempTree tree;
        fs::create_directories(tree.Path("volume"));
        std::string error;
        ASSERT_TRUE(test::MountPrivateTmpfs(tree.Path("volume"), "size=1m", &error)) << error;
        Write(tree.Path("volume/d/f"), "f");
        FileOps ops(JobCode::Delete, abort, 0);
        EXPECT_TRUE(ops.Delete(tree.Path("volume/d")).Done());
        const std::string trash = tree.Path("volume/.Trash-" + std::to_string(::geteuid()) + "/");
        EXPECT_EQ(ReadFile(trash + "files/d/f"), "f");
        const std::string info = ReadFile(trash + "info/d.trashinfo");
        EXPECT_NE(info.find("\nPath=d\n"), std::string::npos) << info;  // relative to the mount root
        EXPECT_EQ(NamesIn(tree.Path("volume")), Strings{ ".Trash-" + std::to_string(::geteuid()) });
        EXPECT_TRUE(prompts.ErrorQuestions().empty());
        return;
    }
    FaultChild child("-");
    ASSERT_TRUE(child.Started());
    child.Wait();
    EXPECT_TRUE(child.ExitedCleanly()) << "the child's checks failed (its output is above)";
}

}  // namespace
