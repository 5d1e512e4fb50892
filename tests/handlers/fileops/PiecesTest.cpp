// Split file and Combine files on real files: pieces and their checksum file (checked by
// sha256sum itself), joining them again, a gap, a wrong checksum, split -b's output, names that
// are taken, sizes as typed, an abort and a process killed in the middle of a piece.
#include "core/Report.h"
#include "handlers/HandlerJob.h"
#include "handlers/fileops/Pieces.h"
#include "platform/Window.h"
#include "support/FaultChild.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace moraine;
using moraine::test::FaultChild;
using moraine::test::NamesIn;
using moraine::test::ReadFile;
using moraine::test::TempTree;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Contents that differ at every block, so that pieces put together wrongly show.
std::string Pattern(std::size_t size, char seed)
{
    std::string s(size, '\0');
    // The sum is cut to one byte, so the block term alone comes round after 256 blocks, 1 MiB. The
    // i % 251 term shifts over that distance (1 MiB leaves 149), so contents 1 MiB apart still
    // differ.
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + (i / 4096) * 7 + i % 251);
    return s;
}

int Shell(const std::string& command)
{
    // The wait status comes back as it is, not an exit code: 0 means that the shell ran and the
    // command succeeded, so callers compare with 0 and nothing else.
    return std::system(command.c_str());
}

// Takes the lister's place: PieceOps gets this window's handle and its progress messages end here.
// Step texts are copied into steps, and byte positions go to onBytes, which lets a test act at a
// chosen point of the work.
class ProgressWindow : public Window {
public:
    std::function<void(int percent)> onBytes;
    Strings steps;
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == UM_PROGRESS_STEP)
            steps.push_back(*reinterpret_cast<const std::string*>(lparam));
        if (message == UM_BYTES_POS && onBytes)
            onBytes(static_cast<int>(wparam));
        return 0;
    }
};

class Pieces : public ::testing::Test {
protected:
    // Questions go to the fixture's own prompts for as long as the test runs. TearDown takes the
    // pointer back while prompts still exists, since the members are destroyed after it.
    void SetUp() override { SetFallbackPrompts(&prompts); }
    void TearDown() override { SetFallbackPrompts(nullptr); }
    PieceOps::Result Split(const std::string& name, std::uint64_t size)
    {
        PieceOps ops(JobCode::SplitFile, abort, lister.Handle());
        return ops.Split(tree.Path("src"), name, tree.Path("dst"), size);
    }
    PieceOps::Result Combine(const PieceSet& set, const std::string& from = "dst", const std::string& to = "out")
    {
        fs::create_directories(tree.Path(to));
        PieceOps ops(JobCode::CombineFiles, abort, lister.Handle());
        return ops.Combine(tree.Path(from), set, tree.Path(to));
    }
    PieceSet NumberedSet(const std::string& from, const std::string& name)
    {
        std::string problem;
        Strings names = NamesIn(tree.Path(from));
        // Only the first piece is given as selected; FindPieceSets has to find the others among
        // the folder's names.
        std::vector<PieceSet> sets = FindPieceSets({ name + ".001" }, names, problem);
        EXPECT_EQ(problem, "");
        return sets.empty() ? PieceSet{} : sets.front();
    }

    TempTree tree;
    test::ScriptedPrompts prompts;
    std::atomic<int> abort{ 0 };
    ProgressWindow lister;
};

TEST_F(Pieces, PiecesAndAChecksumFileThatSha256sumAccepts)
{
    // 10 MiB and 12345 bytes in pieces of 3 MiB make three full pieces and a fourth of 1 MiB +
    // 12345 = 1060921 bytes, so the last piece is a short one.
    const std::string data = Pattern((10u << 20) + 12345, 'a');
    tree.Make("src/data.bin", data);
    // Set outright, because the umask would otherwise decide the mode that the pieces are compared
    // with below.
    fs::permissions(tree.Path("src/data.bin"), fs::perms(0644));
    fs::create_directories(tree.Path("dst"));
    const PieceOps::Result r = Split("data.bin", 3u << 20);
    ASSERT_TRUE(r.done) << r.message;
    EXPECT_EQ(r.made, (Strings{ "data.bin.001", "data.bin.002", "data.bin.003", "data.bin.004", "data.bin.sha256" }));
    EXPECT_EQ(NamesIn(tree.Path("dst")), r.made);  // nothing else, no temporary file
    EXPECT_EQ(ReadFile(tree.Path("dst/data.bin.001")), data.substr(0, 3u << 20));
    EXPECT_EQ(ReadFile(tree.Path("dst/data.bin.004")), data.substr(9u << 20));
    EXPECT_EQ(lister.steps.front(), tree.Path("dst/data.bin.001"));
    // The checksum line names the whole file: sha256sum checks it where the file is.
    EXPECT_EQ(Shell("cd '" + tree.Path("src") + "' && sha256sum --quiet -c '" + tree.Path("dst/data.bin.sha256") + "'"), 0);
    EXPECT_EQ(ReadFile(tree.Path("src/data.bin")), data);
    // Whoever may read the pieces may read their checksum too.
    for (const std::string& made : r.made)
        EXPECT_EQ(fs::status(tree.Path("dst/" + made)).permissions(), fs::perms(0644)) << made;

    const PieceOps::Result joined = Combine(NumberedSet("dst", "data.bin"));
    ASSERT_TRUE(joined.done) << joined.message;
    EXPECT_EQ(NamesIn(tree.Path("out")), Strings{ "data.bin" });
    EXPECT_EQ(ReadFile(tree.Path("out/data.bin")), data);
}

TEST_F(Pieces, AFileNotLargerThanOnePieceIsRefused)
{
    tree.Make("src/small", std::string(1000, 's'));
    fs::create_directories(tree.Path("dst"));
    // 1000 is exactly the file's length and 4096 is beyond it: a piece size equal to the file is
    // refused too, and no checksum file is left either.
    for (std::uint64_t size : { 1000u, 4096u }) {
        const PieceOps::Result r = Split("small", size);
        EXPECT_FALSE(r.done);
        EXPECT_NE(r.message.find("not larger than one piece"), std::string::npos) << r.message;
        EXPECT_EQ(NamesIn(tree.Path("dst")), Strings{});
    }
}

TEST_F(Pieces, AGapOrAMissingFirstPieceIsNamedBeforeAnythingIsWritten)
{
    // a.004 is what shows the gap at a.003, and b.002 shows that b.001 should be there. The
    // selected piece is not itself the missing one, so the whole set has to be looked through.
    const Strings names = { "a.001", "a.002", "a.004", "a.sha256", "b.002", "b.003", "other" };
    struct Case {
        const char* name;
        Strings selected;
        std::string missing;
    } cases[] = {
        { "gap", { "a.002" }, "a.003 is missing" },
        { "first piece", { "b.003" }, "b.001 is missing" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_TRUE(FindPieceSets(c.selected, names, problem).empty());
        EXPECT_NE(problem.find(c.missing), std::string::npos) << problem;
    }
    std::string problem;
    // Two selected pieces of one file give one set, not two, and a.003 belongs to it without being
    // selected. ab.001 shares only the first letter and stays out.
    const std::vector<PieceSet> sets = FindPieceSets({ "a.001", "a.002" }, { "a.001", "a.002", "a.003", "ab.001" }, problem);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].target, "a");
    EXPECT_EQ(sets[0].pieces, (Strings{ "a.001", "a.002", "a.003" }));
    // split -b's pieces have no numbers: joined in name order, whatever order they were selected in.
    const std::vector<PieceSet> plain = FindPieceSets({ "xab", "xaa", "xac" }, { "xaa", "xab", "xac" }, problem);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_FALSE(plain[0].numbered);
    EXPECT_EQ(plain[0].pieces, (Strings{ "xaa", "xab", "xac" }));
}

TEST_F(Pieces, AWrongChecksumKeepsTheJoinedFileOutOfPlace)
{
    const std::string data = Pattern(5u << 20, 'w');
    tree.Make("src/w", data);
    fs::create_directories(tree.Path("dst"));
    ASSERT_TRUE(Split("w", 2u << 20).done);
    // One byte of one piece changed: the checksum no longer matches.
    std::string piece = ReadFile(tree.Path("dst/w.002"));
    // Flipping one bit surely changes the byte and leaves the length as it was, so only the
    // checksum can tell.
    piece[100] ^= 1;
    tree.Make("dst/w.002", piece);
    const PieceOps::Result r = Combine(NumberedSet("dst", "w"));
    EXPECT_FALSE(r.done);
    EXPECT_NE(r.message.find("was not put in place"), std::string::npos) << r.message;
    EXPECT_EQ(NamesIn(tree.Path("out")), Strings{});
}

TEST_F(Pieces, SplitDashBOutputJoinsInNameOrder)
{
    const std::string data = Pattern(3u << 20, 'x');
    tree.Make("src/whole", data);
    // 3 MiB is 3145728 bytes: xaa, xab and xac get 1000000 each and xad the last 145728. They land
    // beside whole in src, which the search below must pass over.
    ASSERT_EQ(Shell("cd '" + tree.Path("src") + "' && split -b 1000000 whole"), 0);
    std::string problem;
    std::vector<PieceSet> sets = FindPieceSets({ "xad", "xab", "xaa", "xac" }, NamesIn(tree.Path("src")), problem);
    ASSERT_EQ(sets.size(), 1u);
    sets[0].target = "joined";
    const PieceOps::Result r = Combine(sets[0], "src");
    ASSERT_TRUE(r.done) << r.message;
    EXPECT_EQ(ReadFile(tree.Path("out/joined")), data);
}

TEST_F(Pieces, ATakenNameIsAskedAboutAndOverwrittenOnlyWhenTheUserSaysSo)
{
    const std::string data = Pattern(3u << 20, 't');
    tree.Make("src/t", data);
    tree.Make("dst/t.002", "old");
    prompts.AnswerErrorPrompt(kAnswerOk);  // Overwrite
    ASSERT_TRUE(Split("t", 2u << 20).done);
    ASSERT_EQ(prompts.ErrorQuestions().size(), 1u);
    EXPECT_EQ(prompts.ErrorQuestions()[0].caption, "Error Splitting t.002");
    EXPECT_EQ(prompts.ErrorQuestions()[0].okText, "Overwrite");
    EXPECT_EQ(ReadFile(tree.Path("dst/t.002")), data.substr(2u << 20));

    // Combine onto a file of the same name: Skip leaves the old file alone.
    tree.Make("out/t", "mine");
    prompts.AnswerErrorPrompt(kAnswerSkip);
    EXPECT_FALSE(Combine(NumberedSet("dst", "t")).done);
    EXPECT_EQ(ReadFile(tree.Path("out/t")), "mine");
    EXPECT_EQ(NamesIn(tree.Path("out")), Strings{ "t" });
}

TEST_F(Pieces, AbortInAPieceLeavesNoPieceBehind)
{
    tree.Make("src/big", Pattern(24u << 20, 'b'));
    fs::create_directories(tree.Path("dst"));
    // 50 percent of 24 MiB is 12 MiB, inside the second piece of 8 MiB. big.001 is complete by
    // then, yet the folder must end up empty: an abort takes back finished pieces too, unlike the
    // kill in the next test.
    lister.onBytes = [this](int percent) {
        if (percent >= 50)
            abort = 1;
    };
    const PieceOps::Result r = Split("big", 8u << 20);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(NamesIn(tree.Path("dst")), Strings{});
    EXPECT_TRUE(prompts.ErrorQuestions().empty());
}

TEST_F(Pieces, AKillInTheMiddleOfAPieceLeavesNoPartialPiece)
{
    // The child process runs this same test and takes this branch. It works in the parent's folder
    // from Root(), because its fixture's own tree is another one.
    if (FaultChild::InChild()) {
        const std::string root = FaultChild::Root();
        std::atomic<int> childAbort{ 0 };
        ProgressWindow window;
        window.onBytes = [](int percent) {
            if (percent >= 50) {
                FaultChild::Report("half");
                // Hanging inside the callback stops the split in the middle of the piece, so the
                // kill does not depend on timing.
                FaultChild::Hang();
            }
        };
        PieceOps ops(JobCode::SplitFile, childAbort, window.Handle());
        ops.Split(root + "/src", "big", root + "/dst", 16u << 20);
        // Reached if 50 percent never came: the parent then reads another line than "half" and
        // fails instead of waiting.
        FaultChild::Report("ended");
        FaultChild::Hang();
    }
    tree.Make("src/big", Pattern(40u << 20, 'k'));
    fs::create_directories(tree.Path("dst"));
    FaultChild child(tree.Root());
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.NextLine(), "half");  // 20 MiB of 40: inside the second piece
    child.Kill();
    EXPECT_TRUE(child.KilledBySignal());
    // The first piece is whole; the second never got its name; no temporary file is left.
    EXPECT_EQ(NamesIn(tree.Path("dst")), Strings{ "big.001" });
    EXPECT_EQ(fs::file_size(tree.Path("dst/big.001")), 16u << 20);
}

TEST(PieceSize, AsTyped)
{
    // KB and GB count in thousands; MiB, GiB and the bare letters k and M count in 1024s. So 2 KB
    // is 2000 but 64k is 65536, and 1.5 GiB is 3 * 2^29 = 1610612736. Case and outer spaces do not
    // matter; zero, a minus sign, a second point, a missing number and TiB give no value.
    const struct {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        { "100 MiB", 100ull << 20 }, { "650MiB", 650ull << 20 }, { "4095 mib", 4095ull << 20 },
        { "4.7 GB", 4700000000ull }, { "1.5 GiB", 3ull << 29 }, { "12345", 12345 }, { "12345 B", 12345 },
        { "64k", 65536 }, { "2 KB", 2000 }, { " 7 M ", 7ull << 20 },
        { "", std::nullopt }, { "0", std::nullopt }, { "MiB", std::nullopt }, { "1.2.3 MiB", std::nullopt },
        { "10 TiB", std::nullopt }, { "-5", std::nullopt }, { "abc", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePieceSize(c.text), c.bytes) << c.text;
}

}  // namespace
