// A job killed for real (a child process, SIGKILL) and taken up again from its journal: in the
// middle of a large file it continues from the temporary copy; among many small files it passes
// over what is complete; a source changed meanwhile is copied again from its start; Discard leaves
// no temporary and every source as it was (a move loses nothing). Every file's SHA-256 is
// compared with its source's at the end.
#include "core/Report.h"
#include "handlers/HandlerJob.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/fileops/JobJournal.h"
#include "platform/Checksum.h"
#include "platform/TemporaryFiles.h"
#include "platform/Window.h"
#include "support/Digests.h"
#include "support/FaultChild.h"
#include "support/OtherVolume.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <sys/stat.h>

using namespace moraine;
using moraine::test::FaultChild;
using moraine::test::NamesIn;
using moraine::test::TempTree;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLarge = 24u << 20;

using test::BlockPattern;
using test::WriteFile;

std::vector<std::string> Temporaries(const std::string& root)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (platform::TemporaryFiles::IsTemporaryName(entry.path().filename().string()))
            found.push_back(entry.path().string());
    }
    return found;
}

std::uint64_t InodeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The lister's side: a hook on each byte position of a large file.
class ProgressWindow : public Window {
public:
    std::function<void(int percent)> onBytes;
    int firstPercent = -1;

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM) override
    {
        if (message == UM_BYTES_POS) {
            if (firstPercent < 0)
                firstPercent = static_cast<int>(wparam);
            if (onBytes)
                onBytes(static_cast<int>(wparam));
        }
        return 0;
    }
};

// Answers Overwrite to the first `answered` questions, then stops the child at the next one,
// where the parent kills it.
class HangingPrompts : public test::ScriptedPrompts {
public:
    explicit HangingPrompts(int answered) : m_answered(answered) {}
    int ErrorPrompt(const ErrorQuestion&) override
    {
        if (m_answered-- > 0)
            return kAnswerOk;
        FaultChild::Report("asking");
        FaultChild::Hang();
    }

private:
    int m_answered;
};

// Runs the journal's job as a job runner does: the items done before are passed over, each one
// complete is recorded, and the journal goes at the end.
void RunJob(JobJournal& journal, std::atomic<int>& abort, WindowHandle window, std::vector<std::string>* removed = nullptr)
{
    const JournalJob& job = journal.Job();
    FileOps ops(job.operation, abort, window);
    ops.SetJournal(&journal);
    if (removed) {
        ops.SetAnnouncer([removed](FileOps::Change change, const std::string& folder, const std::string& name) {
            if (change == FileOps::Change::Removed)
                removed->push_back(folder + name);
        });
    }
    for (std::size_t i = 0; i < job.items.size(); ++i) {
        if (journal.ItemWasDone(i))
            continue;
        const JournalJob::Item& item = job.items[i];
        const FileOps::Result r = job.operation == JobCode::Move ? ops.Move(item.source, item.target)
                                                                 : ops.Copy(item.source, item.target);
        if (r.Done())
            journal.ItemDone(i);
    }
    if (!journal.Kept())
        journal.Finish();
}

JournalJob JobOf(int operation, const std::string& from, const std::string& to, const std::vector<std::string>& names)
{
    JournalJob job{ operation, to, {} };
    for (const std::string& name : names)
        job.items.push_back({ from + name, to + name });
    return job;
}

class Resume : public ::testing::Test {
protected:
    void SetUp() override { SetFallbackPrompts(&prompts); }
    void TearDown() override { SetFallbackPrompts(nullptr); }

    // In the child: starts the job's journal in `state` and runs it; the child is killed where
    // the parent wants it ("copying" half-way through a large file, "asking" at a question).
    void RunUntilKilled(const std::string& state, const JournalJob& job)
    {
        ProgressWindow lister;
        lister.onBytes = [](int percent) {
            if (percent >= 50) {
                FaultChild::Report("copying");
                FaultChild::Hang();
            }
        };
        std::unique_ptr<JobJournal> journal = JobJournal::Create(state, job);
        ASSERT_TRUE(journal);
        RunJob(*journal, abort, lister.Handle());
        FaultChild::Report("finished");
    }

    // In the parent: the one interrupted job the kill left.
    InterruptedJob Interrupted(const std::string& state)
    {
        std::vector<InterruptedJob> jobs = FindInterruptedJobs(state);
        EXPECT_EQ(jobs.size(), 1u);
        return jobs.empty() ? InterruptedJob{} : jobs.front();
    }

    // The copy of a.txt, big and z.txt from src/ to dst/, killed half-way through big: the child's
    // part (true in the child) and the parent's, which answers what the kill left.
    static bool LargeJobInChild(Resume& test)
    {
        if (!FaultChild::InChild())
            return false;
        const std::string root = FaultChild::Root();
        test.RunUntilKilled(root + "state/", JobOf(JobCode::Copy, root + "src/", root + "dst/", { "a.txt", "big", "z.txt" }));
        return true;
    }
    InterruptedJob KillLargeJob(const TempTree& tree)
    {
        WriteFile(tree.Path("src/a.txt"), "first small file");
        WriteFile(tree.Path("src/big"), BlockPattern(kLarge, 'b'));
        WriteFile(tree.Path("src/z.txt"), "last small file");
        fs::create_directories(tree.Path("dst"));
        FaultChild child(tree.Root());
        EXPECT_EQ(child.NextLine(), "copying");
        child.Kill();
        EXPECT_TRUE(child.KilledBySignal());
        return Interrupted(tree.Path("state/"));
    }

    // Takes the interrupted job up again and runs it to its end; `removed` gets the entries the
    // lists are told are gone.
    void ResumeAndRun(const InterruptedJob& interrupted, ProgressWindow& lister,
                      std::vector<std::string>* removed = nullptr)
    {
        std::unique_ptr<JobJournal> journal = JobJournal::Resume(interrupted);
        ASSERT_TRUE(journal);
        RunJob(*journal, abort, lister.Handle(), removed);
    }

    test::ScriptedPrompts prompts;
    std::atomic<int> abort{ 0 };
};

}  // namespace

TEST_F(Resume, KilledInALargeFileContinuesFromItsTemporaryCopy)
{
    if (LargeJobInChild(*this))
        return;
    TempTree tree;
    // The kill left the first file in place and half of the large one in its temporary copy.
    const InterruptedJob interrupted = KillLargeJob(tree);
    ASSERT_TRUE(interrupted.readable) << interrupted.problem;
    EXPECT_EQ(interrupted.itemsDone, std::set<std::size_t>{ 0 });
    ASSERT_EQ(interrupted.temporaries.size(), 1u);
    const JournalTemporary temporary = interrupted.temporaries.front();
    EXPECT_EQ(temporary.target, tree.Path("dst/big"));
    const std::string temporaryPath = tree.Path("dst/") + temporary.name;
    EXPECT_GE(fs::file_size(temporaryPath), kLarge / 2);
    EXPECT_EQ(InodeOf(temporaryPath), temporary.inode);
    EXPECT_FALSE(fs::exists(tree.Path("dst/big")));
    const std::uint64_t firstInode = InodeOf(tree.Path("dst/a.txt"));

    ProgressWindow lister;
    std::vector<std::string> removed;
    ResumeAndRun(interrupted, lister, &removed);
    // A list that showed the temporary hears that its name is gone.
    EXPECT_EQ(removed, std::vector<std::string>{ temporaryPath });
    EXPECT_EQ(test::Digests(tree.Path("dst")), test::Digests(tree.Path("src")));
    // Continued in the temporary the killed run wrote (its bytes were not copied again), the
    // complete file passed over, nothing hidden left, the journal gone.
    EXPECT_EQ(InodeOf(tree.Path("dst/big")), temporary.inode);
    EXPECT_GE(lister.firstPercent, 50);
    EXPECT_EQ(InodeOf(tree.Path("dst/a.txt")), firstInode);
    EXPECT_TRUE(Temporaries(tree.Root()).empty());
    EXPECT_TRUE(FindInterruptedJobs(tree.Path("state/")).empty());
}

TEST_F(Resume, KilledAmongManySmallFilesPassesOverWhatIsComplete)
{
    if (FaultChild::InChild()) {
        const std::string root = FaultChild::Root();
        HangingPrompts hanging(1);  // the folder there: go in
        SetFallbackPrompts(&hanging);
        RunUntilKilled(root + "state/", JobOf(JobCode::Copy, root + "src/", root + "dst/", { "tree", "last" }));
        return;
    }
    TempTree tree;
    for (int i = 0; i < 300; ++i)
        WriteFile(tree.Path("src/tree/f" + std::to_string(i)), "small file " + std::to_string(i));
    for (int i = 0; i < 60; ++i)
        WriteFile(tree.Path("src/tree/sub/g" + std::to_string(i)), BlockPattern(100 + i * 37, static_cast<char>(i)));
    WriteFile(tree.Path("src/last"), "after the folder");
    // A file in the way stops the walk in the middle of a folder with a question: the kill comes
    // there, some files copied and some not. The middle one in the order the walk reads them.
    std::vector<std::string> order;
    for (const auto& entry : fs::directory_iterator(tree.Path("src/tree/sub")))
        order.push_back(entry.path().filename().string());
    const std::string inTheWay = "sub/" + order[order.size() / 2];
    WriteFile(tree.Path("dst/tree/" + inTheWay), "in the way");
    FaultChild child(tree.Root());
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.NextLine(), "asking");
    child.Kill();
    ASSERT_TRUE(child.KilledBySignal());

    std::map<std::string, std::uint64_t> copiedBefore;
    for (const auto& [name, digest] : test::Digests(tree.Path("dst/tree")))
        copiedBefore[name] = InodeOf(tree.Path("dst/tree/" + name));
    EXPECT_GT(copiedBefore.size(), 1u);
    EXPECT_LT(copiedBefore.size(), 361u);

    const InterruptedJob interrupted = Interrupted(tree.Path("state/"));
    ASSERT_TRUE(interrupted.readable) << interrupted.problem;
    EXPECT_TRUE(interrupted.itemsDone.empty());
    prompts.AnswerErrorPrompt(kAnswerOk);  // overwrite the file in the way this time
    ProgressWindow lister;
    ResumeAndRun(interrupted, lister);
    EXPECT_EQ(test::Digests(tree.Path("dst")), test::Digests(tree.Path("src")));
    // Only the file in the way was asked about again: the folder the killed run made was gone
    // into without a question, and what it had copied was not copied again.
    EXPECT_EQ(prompts.ErrorQuestions().size(), 1u);
    for (const auto& [name, inode] : copiedBefore) {
        if (name != inTheWay) {
            EXPECT_EQ(InodeOf(tree.Path("dst/tree/" + name)), inode) << name;
        }
    }
    EXPECT_TRUE(Temporaries(tree.Root()).empty());
    EXPECT_TRUE(FindInterruptedJobs(tree.Path("state/")).empty());
}

TEST_F(Resume, ASourceChangedSinceTheKillIsCopiedFromItsStart)
{
    if (LargeJobInChild(*this))
        return;
    TempTree tree;
    const InterruptedJob interrupted = KillLargeJob(tree);
    ASSERT_EQ(interrupted.temporaries.size(), 1u);
    const std::string temporaryPath = tree.Path("dst/") + interrupted.temporaries.front().name;
    ASSERT_TRUE(fs::exists(temporaryPath));
    // The same size, other bytes at the front: only the identity tells.
    std::string changed = BlockPattern(kLarge, 'b');
    changed.replace(0, 9, "rewritten");
    WriteFile(tree.Path("src/big"), changed);

    ProgressWindow lister;
    std::vector<std::string> removed;
    ResumeAndRun(interrupted, lister, &removed);
    EXPECT_EQ(removed, std::vector<std::string>{ temporaryPath });
    EXPECT_EQ(test::Digests(tree.Path("dst")), test::Digests(tree.Path("src")));
    EXPECT_LT(lister.firstPercent, 50);
    EXPECT_FALSE(fs::exists(temporaryPath));
    EXPECT_TRUE(Temporaries(tree.Root()).empty());
}

TEST_F(Resume, DiscardLeavesNoTemporaryAndTheSourcesAsTheyWere)
{
    if (LargeJobInChild(*this))
        return;
    TempTree tree;
    const InterruptedJob interrupted = KillLargeJob(tree);

    ASSERT_EQ(interrupted.temporaries.size(), 1u);
    ASSERT_FALSE(Temporaries(tree.Root()).empty());
    DiscardJob(interrupted);
    EXPECT_TRUE(Temporaries(tree.Root()).empty());
    EXPECT_EQ(test::ReadFile(tree.Path("src/big")), BlockPattern(kLarge, 'b'));
    EXPECT_EQ(test::ReadFile(tree.Path("src/a.txt")), "first small file");
    EXPECT_EQ(test::ReadFile(tree.Path("src/z.txt")), "last small file");
    EXPECT_EQ(NamesIn(tree.Path("dst")), std::vector<std::string>{ "a.txt" });  // what was done stays
    EXPECT_TRUE(FindInterruptedJobs(tree.Path("state/")).empty());
}

// An answer for the rest of the job (Overwrite All) given before the kill still holds after it.
TEST_F(Resume, AnOverwriteAllGivenBeforeTheKillHoldsAfterIt)
{
    if (FaultChild::InChild()) {
        const std::string root = FaultChild::Root();
        prompts.AnswerErrorPrompt(kAnswerAll);
        RunUntilKilled(root + "state/", JobOf(JobCode::Copy, root + "src/", root + "dst/", { "a.txt", "big", "z.txt" }));
        return;
    }
    TempTree tree;
    WriteFile(tree.Path("dst/a.txt"), "old a");
    WriteFile(tree.Path("dst/z.txt"), "old z");
    const InterruptedJob interrupted = KillLargeJob(tree);
    ASSERT_TRUE(interrupted.readable);
    EXPECT_EQ(interrupted.itemsDone, std::set<std::size_t>{ 0 });  // a.txt overwritten
    ProgressWindow lister;
    ResumeAndRun(interrupted, lister);
    EXPECT_TRUE(prompts.ErrorQuestions().empty());  // z.txt replaced without a question
    EXPECT_EQ(test::Digests(tree.Path("dst")), test::Digests(tree.Path("src")));
}

// Quitting with the job kept: it stops in the middle of its large file, whose temporary copy stays
// for the next start, which continues it.
TEST_F(Resume, AJobKeptAtQuitContinuesItsLargeFileAtTheNextStart)
{
    TempTree tree;
    WriteFile(tree.Path("src/big"), BlockPattern(kLarge, 'k'));
    fs::create_directories(tree.Path("dst"));
    std::unique_ptr<JobJournal> journal
        = JobJournal::Create(tree.Path("state/"), JobOf(JobCode::Copy, tree.Path("src/"), tree.Path("dst/"), { "big" }));
    ASSERT_TRUE(journal);
    ProgressWindow lister;
    lister.onBytes = [&](int percent) {
        if (percent >= 50 && !journal->Kept()) {
            journal->Keep();
            abort = 1;
        }
    };
    RunJob(*journal, abort, lister.Handle());
    journal.reset();
    abort = 0;
    EXPECT_FALSE(fs::exists(tree.Path("dst/big")));
    const InterruptedJob kept = Interrupted(tree.Path("state/"));
    EXPECT_TRUE(kept.kept);
    ASSERT_EQ(kept.temporaries.size(), 1u);
    const std::string temporaryPath = tree.Path("dst/") + kept.temporaries.front().name;
    EXPECT_GE(fs::file_size(temporaryPath), kLarge / 2);

    ProgressWindow again;
    ResumeAndRun(kept, again);
    EXPECT_EQ(test::Digests(tree.Path("dst")), test::Digests(tree.Path("src")));
    EXPECT_GE(again.firstPercent, 50);
    EXPECT_EQ(InodeOf(tree.Path("dst/big")), kept.temporaries.front().inode);
    EXPECT_TRUE(Temporaries(tree.Root()).empty());
}

// The engine's part on its own: a copy continued from a temporary an earlier run left takes only
// the bytes it is told to trust (after a power loss what lies beyond may be anything), flushes and
// reports checkpoints as it goes, and tells when the temporary is gone.
TEST(ContinuedCopy, GoesOnFromTheTrustedBytesAndReportsCheckpoints)
{
    TempTree tree;
    const std::size_t size = 10u << 20;
    const std::size_t trusted = 3u << 20;
    WriteFile(tree.Path("src/f"), BlockPattern(size, 'c'));
    std::string left = BlockPattern(trusted, 'c') + std::string(1u << 20, 'X');
    WriteFile(tree.Path("dst/.moraine-00000000000000d1.part"), left);
    const std::uint64_t leftInode = InodeOf(tree.Path("dst/.moraine-00000000000000d1.part"));

    platform::ContinuableCopy continuable;
    continuable.minimumSize = 1;
    continuable.checkpoint = 1u << 20;
    std::vector<std::uint64_t> made;
    std::vector<std::uint64_t> synced;
    int gone = 0;
    continuable.left = [&](const platform::SourceIdentity& source, std::string& name, std::uint64_t& bytes) {
        EXPECT_EQ(source.size, size);
        name = ".moraine-00000000000000d1.part";
        bytes = trusted;
        return true;
    };
    continuable.made = [&](const std::string&, std::uint64_t, std::uint64_t inode, const platform::SourceIdentity&,
                           std::uint64_t bytes) {
        EXPECT_EQ(inode, leftInode);
        made.push_back(bytes);
    };
    continuable.synced = [&](std::uint64_t bytes) { synced.push_back(bytes); };
    continuable.gone = [&] { ++gone; };
    platform::CopyHooks hooks;
    hooks.continuable = &continuable;
    const platform::Folder from = platform::Folder::Open(tree.Path("src"));
    const platform::Folder to = platform::Folder::Open(tree.Path("dst"));
    ASSERT_FALSE(from.CopyFile("f", to, "f", platform::Replace::No, hooks));
    EXPECT_EQ(test::ReadFile(tree.Path("dst/f")), BlockPattern(size, 'c'));
    EXPECT_EQ(InodeOf(tree.Path("dst/f")), leftInode);
    EXPECT_EQ(made, std::vector<std::uint64_t>{ trusted });
    ASSERT_FALSE(synced.empty());
    EXPECT_GT(synced.front(), trusted);
    EXPECT_TRUE(std::is_sorted(synced.begin(), synced.end()));
    EXPECT_LT(synced.back(), size);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(NamesIn(tree.Path("dst")), std::vector<std::string>{ "f" });
}

// A move across volumes killed in a large file, then discarded or taken up again: every file is
// at its source or complete at its target, never lost, never left half.
TEST_F(Resume, AMoveKilledAcrossVolumesLosesNothingEitherWay)
{
    if (FaultChild::InChild()) {
        const std::string arguments = FaultChild::Root();  // "<root>|<volume>"
        const std::string root = arguments.substr(0, arguments.find('|'));
        const std::string volume = arguments.substr(arguments.find('|') + 1);
        RunUntilKilled(root + "state/", JobOf(JobCode::Move, root + "src/", volume + "dst/", { "a.txt", "d" }));
        return;
    }
    for (const bool resume : { false, true }) {
        SCOPED_TRACE(resume ? "resumed" : "discarded");
        TempTree tree;
        test::OtherVolume other;
        if (!other.UsableBeside(tree.Root()))
            GTEST_SKIP() << "/dev/shm is not another volume here";
        WriteFile(tree.Path("src/a.txt"), "moved first");
        for (int i = 0; i < 20; ++i)
            WriteFile(tree.Path("src/d/f" + std::to_string(i)), "file " + std::to_string(i));
        WriteFile(tree.Path("src/d/zz-big"), BlockPattern(kLarge, 'm'));
        fs::create_directories(other.Path("dst"));
        std::map<std::string, std::string> everything = test::Digests(tree.Path("src"));

        FaultChild child(tree.Root() + "|" + other.Root());
        ASSERT_EQ(child.NextLine(), "copying");
        child.Kill();
        const InterruptedJob interrupted = Interrupted(tree.Path("state/"));
        ASSERT_TRUE(interrupted.readable);
        if (resume) {
            ProgressWindow lister;
            ResumeAndRun(interrupted, lister);
            EXPECT_EQ(test::Digests(other.Path("dst")), everything);
            EXPECT_FALSE(fs::exists(tree.Path("src/d")));
            EXPECT_FALSE(fs::exists(tree.Path("src/a.txt")));
        } else {
            DiscardJob(interrupted);
            std::map<std::string, std::string> found = test::Digests(tree.Path("src"));
            for (const auto& [name, digest] : test::Digests(other.Path("dst")))
                found.emplace(name, digest);  // a copy whose source is still there is the same file
            EXPECT_EQ(found, everything);
        }
        EXPECT_TRUE(Temporaries(tree.Root()).empty());
        EXPECT_TRUE(Temporaries(other.Root()).empty());
    }
}
