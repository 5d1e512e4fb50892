// The whole command's figures: the tally of a folder tree, the shares of the items while the
// engine reports inside them, the time left, and the texts of the strip and the status line.
#include "handlers/fileops/OverallProgress.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace moraine;
using moraine::test::TempTree;

namespace {

TEST(OverallProgress, TalliesFoldersDeepAndKeepsEachItemWithinItsShare)
{
    TempTree tree;
    tree.Make("d/a", std::string(100, 'a'));
    tree.Make("d/sub/b", std::string(50, 'b'));
    tree.Make("e/");
    tree.Make("f", std::string(10, 'f'));
    std::filesystem::create_symlink(tree.Path("d"), tree.Path("d/sub/loop"));  // counted, not followed
    std::atomic<int> abort{ 0 };
    OverallProgress overall(0);
    overall.Add(tree.Path("d"), true, abort);
    overall.Add(tree.Path("e"), true, abort);  // an empty folder is one item of its own
    overall.Add(tree.Path("f"), false, abort);
    overall.Start();
    const auto start = OverallProgress::Clock::now();
    ProgressFigures f = overall.Figures(start);
    EXPECT_EQ(f.filesTotal, 3u + 1u + 1u);
    EXPECT_EQ(f.bytesTotal, 160u);
    EXPECT_EQ(f.files, 0u);
    EXPECT_EQ(f.secondsLeft, -1);

    // Inside d: a copied, b half way.
    overall.FileDone(100);
    overall.FileBytes(25);
    f = overall.Figures(start);
    EXPECT_EQ(f.files, 1u);
    EXPECT_EQ(f.bytes, 125u);
    // More than the item holds (it grew meanwhile) stays within its share.
    overall.FileDone(500);
    overall.FileDone(500);
    overall.FileDone(500);
    f = overall.Figures(start);
    EXPECT_EQ(f.files, 3u);
    EXPECT_EQ(f.bytes, 150u);
    // An item over, whatever happened inside (skipped here), puts the figures at its end.
    overall.ItemDone();
    overall.ItemDone();
    f = overall.Figures(start + std::chrono::seconds(4));
    EXPECT_EQ(f.files, 4u);
    EXPECT_EQ(f.bytes, 150u);
    // 150 of 160 bytes in 4 seconds is a quarter of a second more, but 4 of 5 files a second more:
    // the longer estimate.
    EXPECT_EQ(f.secondsLeft, 1);
    EXPECT_EQ(StoppedText(f), "Stopped after 4 of 5 items");
    overall.ItemDone();
    overall.ItemDone();  // past the last item: nothing changes
    EXPECT_EQ(overall.Figures().files, 5u);
    EXPECT_EQ(overall.Figures().bytes, 160u);
}

TEST(OverallProgress, TheTimeLeftIsTheLongerOfTheEstimatesByBytesAndByFiles)
{
    TempTree tree;
    tree.Make("big", std::string(4000, 'x'));
    tree.Make("d/1");
    tree.Make("d/2");
    std::atomic<int> abort{ 0 };
    OverallProgress bytes(0);
    bytes.Add(tree.Path("big"), true, abort);
    bytes.Start();
    bytes.FileBytes(1000);
    const auto now = OverallProgress::Clock::now();
    EXPECT_EQ(bytes.Figures(now).secondsLeft, -1);  // under a second: not known yet
    const int left = bytes.Figures(now + std::chrono::seconds(10)).secondsLeft;
    EXPECT_GE(left, 29);  // a quarter in ten seconds: thirty more
    EXPECT_LE(left, 31);

    OverallProgress files(0);
    files.Add(tree.Path("d"), true, abort);  // two empty files: no bytes to measure by
    files.Start();
    files.FileDone(0);
    const int byFiles = files.Figures(OverallProgress::Clock::now() + std::chrono::seconds(6)).secondsLeft;
    EXPECT_GE(byFiles, 5);
    EXPECT_LE(byFiles, 7);

    // One large file done, a hundred small ones to go: most bytes are done, few files.
    tree.Make("mixed/large", std::string(100000, 'l'));
    for (int i = 0; i < 100; ++i)
        tree.Make("mixed/small" + std::to_string(i), "s");
    OverallProgress mixed(0);
    mixed.Add(tree.Path("mixed"), true, abort);
    mixed.Start();
    mixed.FileDone(100000);
    const int many = mixed.Figures(OverallProgress::Clock::now() + std::chrono::seconds(2)).secondsLeft;
    EXPECT_GE(many, 190);  // 1 of 101 files in two seconds: 200 more
    EXPECT_LE(many, 210);
}

// An item that goes in one step (the Trash, a rename) is counted by the size the list shows,
// without looking at it: it need not even exist.
TEST(OverallProgress, AnItemInOneStepIsOneFileOfItsShownSize)
{
    OverallProgress overall(0);
    overall.Add(100);
    overall.Add(0);
    overall.Start();
    EXPECT_EQ(overall.Figures().filesTotal, 2u);
    EXPECT_EQ(overall.Figures().bytesTotal, 100u);
    overall.ItemDone();
    EXPECT_EQ(overall.Figures().files, 1u);
    EXPECT_EQ(overall.Figures().bytes, 100u);
}

TEST(OverallProgress, TheStripsTextGivesFilesBytesAndTimeLeft)
{
    struct Case {
        ProgressFigures figures;
        const char* text;
    };
    const Case table[] = {
        { { 0, 120, 0, 0, -1 }, "Files 0 of 120" },
        { { 3, 120, 1536, 20 * 1024 * 1024, 12 }, "Files 3 of 120, 1.5 KB of 20.0 MB, 0:12 left" },
        { { 7, 9, 1000, 1000, 3725 }, "Files 7 of 9, 1000 B of 1000 B, 1:02:05 left" },
        { { 1, 2, 5ull << 30, 6ull << 40, 65 }, "Files 1 of 2, 5.0 GB of 6.0 TB, 1:05 left" },
    };
    for (const Case& c : table)
        EXPECT_EQ(ProgressText(c.figures), c.text);
}

}  // namespace
