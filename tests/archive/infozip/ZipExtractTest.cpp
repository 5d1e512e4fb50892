// Extraction runs of unzip on their own: long selections split under the argument limit, a full
// disk, and the folder handler's Unarchive.
#include "archive/ZipFixture.h"

#include "handlers/BulkFixture.h"
#include "handlers/HandlerFixtures.h"
#include "archive/infozip/ZipExtract.h"

#include <cstdlib>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace moraine;
using namespace moraine::test;

// A selection far longer than one run may carry goes in several runs, and exactly the selected
// members arrive.
TEST(ZipExtract, LongSelectionsAreSplitIntoRuns)
{
    TempTree tree;
    tree.Make("dest/");
    std::vector<ZipMember> members;
    std::vector<std::string> selected;
    for (int i = 0; i < 400; ++i) {
        const std::string name = "member-" + std::to_string(i) + (i % 3 ? "-[x]" : "-?") + ".txt";
        members.push_back({name, name});
        if (i % 2 == 0)
            selected.push_back(name);
    }
    ASSERT_TRUE(WriteZip(tree.Path("many.zip"), members));
    int lines = 0;
    ExtractCallbacks callbacks;
    callbacks.progress = [&](const std::string&) { ++lines; };
    TraceCapture trace;
    ExtractRequest request{tree.Path("many.zip"), tree.Path("dest/"), selected, false, 1024};
    const ExtractResult result = ExtractMembers(request, callbacks);
    EXPECT_EQ(result.exitCode, 0) << (result.lines.empty() ? "" : result.lines[0]);
    EXPECT_EQ(TreeEntries(tree.Path("dest/")), std::set<std::string>(selected.begin(), selected.end()));
    EXPECT_EQ(lines, 200);
    const std::vector<std::string> runs = trace.Texts("ZipHandler");
    EXPECT_GT(std::count(runs.begin(), runs.end(), "unzip run"), 5);
}

// A full disk: unzip's question after the failed write is answered, the truncated file removed,
// the files written before it kept, and the failure reported.
TEST(ZipExtract, FullDiskLeavesNoPartialFile)
{
    TempTree tree;
    tree.Make("small/");
    if (::mount("tmpfs", tree.Path("small").c_str(), "tmpfs", 0, "size=64k") != 0) {
        if (std::getenv("CI"))
            FAIL() << "a small file system for the full disk cannot be mounted (needs root)";
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    std::string big(300000, '\0');
    std::srand(7);
    for (char& c : big)
        c = static_cast<char>(std::rand());
    ASSERT_TRUE(WriteZip(tree.Path("full.zip"), {{"first.txt", "first"}, {"big.bin", big}, {"after.txt", "after"}}));
    ExtractRequest request{tree.Path("full.zip"), tree.Path("small/"), {}, false, 0};
    const ExtractResult result = ExtractMembers(request, {});
    const std::set<std::string> left = TreeEntries(tree.Path("small/"));
    ::umount(tree.Path("small").c_str());
    EXPECT_TRUE(result.diskFull);
    EXPECT_EQ(left.count("big.bin"), 0u);
    EXPECT_EQ(left.count("first.txt"), 1u);
    const std::string report = ExtractReport(result);
    EXPECT_NE(report.find("big.bin:  write error (disk full?)"), std::string::npos) << report;
}

// Abort while unzip writes a file: unzip is stopped where it is and the file it was writing is
// removed; the member written before it stays.
TEST(ZipExtract, AbortInTheMiddleOfAFileLeavesNoPartialFile)
{
    TempTree tree;
    tree.Make("dest/");
    ASSERT_TRUE(WriteZip(tree.Path("big.zip"), {{"first.txt", "first"}, {"big.bin", std::string(32 << 20, 'x')}}));
    const std::string big = tree.Path("dest/big.bin");
    ExtractCallbacks callbacks;
    // Asked before unzip's first line: the answer comes the moment unzip has created the file.
    callbacks.aborted = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(big) && std::chrono::steady_clock::now() < deadline) { }
        return true;
    };
    const ExtractResult result = ExtractMembers({tree.Path("big.zip"), tree.Path("dest/"), {}, false, 0}, callbacks);
    EXPECT_TRUE(result.aborted);
    // On a loaded machine unzip may finish the file between the look and the stop: then it is
    // whole. Never a part of it.
    std::set<std::string> left = TreeEntries(tree.Path("dest/"));
    if (left.count("big.bin"))
        EXPECT_EQ(std::filesystem::file_size(big), 32u << 20) << "a partial file was left";
    left.erase("big.bin");
    EXPECT_EQ(left, std::set<std::string>{"first.txt"});
    EXPECT_EQ(ReadFile(tree.Path("dest/first.txt")), "first");
}

namespace {

class Unarchive : public testing::Test {
protected:
    void SetUp() override
    {
        tree.Make("src/");
        tree.Make("dest/");
        frame.relay.SetListViews({source.list.Handle(), dest.list.Handle()});
    }
    TempTree tree;
    DirLister source;
    DirLister dest;
    BulkFrame frame{source.cache};
};

}  // namespace

// Each selected archive is unpacked whole into the other lister's folder without replacing what
// is there; the other lister reads its folder again.
TEST_F(Unarchive, UnpacksEverySelectedArchiveWithoutOverwriting)
{
    ASSERT_TRUE(WriteZip(tree.Path("src/one.zip"), {{"a.txt", "new a"}, {"d/b.txt", "b"}}));
    ASSERT_TRUE(WriteZip(tree.Path("src/two[1].zip"), {{"c.txt", "c"}}));
    ASSERT_TRUE(WriteZip(tree.Path("src/two1.zip"), {{"sibling.txt", "no"}}));
    tree.Make("dest/a.txt", "old a");
    source.Refresh(tree.Path("src/"));
    dest.Refresh(tree.Path("dest/"));
    source.list.SetRowSelected(source.Row("one.zip"), true);
    source.list.SetRowSelected(source.Row("two[1].zip"), true);
    dest.ForgetNotes();

    source.Run(JobCode::Unarchive, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));

    EXPECT_EQ(TreeEntries(tree.Path("dest/")), (std::set<std::string>{"a.txt", "d/", "d/b.txt", "c.txt"}));
    EXPECT_EQ(ReadFile(tree.Path("dest/a.txt")), "old a");
    EXPECT_TRUE(frame.prompts.ErrorQuestions().empty());
    // The file kept is named, under its archive; the other archive had nothing to keep.
    const auto asked = frame.prompts.Questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              tree.Path("src/one.zip") + "\nNot unpacked, as files of these names are there already:\na.txt\n\n");
    EXPECT_EQ(source.list.SelectedCounts().rows, 0);
    const auto begun = source.Notes(UM_PROGRESS_BEGIN);
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(begun[0].wparam, 2u);
    EXPECT_EQ(*reinterpret_cast<const std::string*>(begun[0].lparam), "Unarchiving: ");
    const auto gone = dest.Notes(UM_GOTOPATH);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].text, tree.Path("dest/"));
    EXPECT_EQ(gone[0].wparam & kGotoReread, kGotoReread);
}

// A destination that is no folder unpacks nothing and says why.
TEST_F(Unarchive, DestinationThatIsNoFolderIsRefused)
{
    ASSERT_TRUE(WriteZip(tree.Path("src/one.zip"), {{"a.txt", "a"}}));
    source.Refresh(tree.Path("src/"));
    dest.Refresh("");
    source.list.SetRowSelected(source.Row("one.zip"), true);
    source.Run(JobCode::Unarchive, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    EXPECT_EQ(frame.StatusTexts(), std::vector<std::string>{"Target lister must be a directory"});
    EXPECT_EQ(source.list.SelectedCounts().rows, 1);
    EXPECT_TRUE(dest.Notes(UM_GOTOPATH).empty());
}

// unzip's failure on a file that is no archive is shown, and the other archives still unpack.
TEST_F(Unarchive, ReportsWhatUnzipCouldNotUnpack)
{
    tree.Make("src/bad.zip", "not an archive");
    ASSERT_TRUE(WriteZip(tree.Path("src/good.zip"), {{"g.txt", "g"}}));
    source.Refresh(tree.Path("src/"));
    dest.Refresh(tree.Path("dest/"));
    source.list.SetRowSelected(source.Row("bad.zip"), true);
    source.list.SetRowSelected(source.Row("good.zip"), true);
    source.Run(JobCode::Unarchive, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    EXPECT_EQ(TreeEntries(tree.Path("dest/")), std::set<std::string>{"g.txt"});
    const auto asked = frame.prompts.Questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find(tree.Path("src/bad.zip") + "\nunzip returned errorcode 9."), std::string::npos)
        << asked[0].text;
}

// Two archives unpacked together, the first holding a link that points outside and the second a
// member below it, or a link the destination had before: nothing is written outside. The
// archive's link is not made, the link that was there stays, and both are named.
TEST_F(Unarchive, NeverWritesThroughALink)
{
    tree.Make("outside/");
    ASSERT_TRUE(WriteZip(tree.Path("src/a1.zip"), {{"link", tree.Path("outside"), S_IFLNK | 0777}}));
    ASSERT_TRUE(WriteZip(tree.Path("src/a2.zip"), {{"link/x", "through the link"}, {"y.txt", "y"}}));
    for (const bool both : {true, false}) {
        SCOPED_TRACE(both ? "two archives" : "a link there before");
        std::filesystem::remove_all(tree.Path("dest"));
        tree.Make("dest/");
        if (!both)
            std::filesystem::create_directory_symlink(tree.Path("outside"), tree.Path("dest/link"));
        source.Refresh(tree.Path("src/"));
        dest.Refresh(tree.Path("dest/"));
        if (both)
            source.list.SetRowSelected(source.Row("a1.zip"), true);
        source.list.SetRowSelected(source.Row("a2.zip"), true);
        const std::size_t before = frame.prompts.Questions().size();
        source.Run(JobCode::Unarchive, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
        EXPECT_TRUE(TreeEntries(tree.Path("outside")).empty());
        EXPECT_EQ(ReadFile(tree.Path("dest/y.txt")), "y");
        const auto asked = frame.prompts.Questions();
        ASSERT_EQ(asked.size(), before + 1);
        const std::string expected = both ? tree.Path("src/a1.zip") + "\nThese links were not made, as they point "
                                                "outside the folder unpacked into:\nlink -> " + tree.Path("outside")
                                          : tree.Path("src/a2.zip") + "\nNot unpacked, as files of these names are "
                                                "there already:\nlink\n";
        EXPECT_NE(asked.back().text.find(expected), std::string::npos) << asked.back().text;
        EXPECT_EQ(ReadFile(tree.Path("dest/link/x")), both ? "through the link" : "");
    }
}
