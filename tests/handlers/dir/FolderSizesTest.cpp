// Folder sizes on real trees: the totals against du, links never followed (a loop included), hard
// links, a folder that cannot be read, virtual file systems, rows that are not folders, and Abort.
#include "handlers/BulkFixture.h"

#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

using namespace moraine;
using namespace moraine::test;

namespace {

// The first number a command prints, or -1.
long long FirstNumberOf(const std::string& command)
{
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long long value = -1;
    if (std::fscanf(pipe, "%lld", &value) != 1)
        value = -1;
    ::pclose(pipe);
    return value;
}

// What `du -sbl` counts below `folder`, less the folders' own sizes: the bytes of every file
// (hard links each time) and link.
long long DuFileBytes(const std::string& folder)
{
    const long long all = FirstNumberOf("du -sbl '" + folder + "'");
    const long long folders = FirstNumberOf("find '" + folder + "' -type d -printf '%s\\n' | awk '{s+=$1} END {print s}'");
    return all < 0 || folders < 0 ? -1 : all - folders;
}

std::uint64_t SizeOf(const DirLister& lister, const std::string& name)
{
    const int row = lister.Row(name);
    const std::uint64_t* size = lister.list.Table().GetInt64(row, "Size");
    return size ? *size : 0;
}

bool SizeShown(const DirLister& lister, const std::string& name)
{
    return (lister.Flags(lister.Row(name)) & RowFlag::HasSize) != 0;
}

class FolderSizes : public testing::Test {
protected:
    FolderSizes()
        : frame(lister.cache)
    {
    }

    void Calculate() { lister.Run(JobCode::CalculateSizes); }

    TempTree tree;
    StepLister lister;
    BulkFrame frame;
};

TEST_F(FolderSizes, TotalsAgreeWithDuWithoutFollowingLinks)
{
    tree.Make("d/a", std::string(100, 'a'));
    tree.Make("d/sub/b", std::string(2000, 'b'));
    tree.Make("d/sub/deeper/c", std::string(30, 'c'));
    ASSERT_EQ(::link(tree.Path("d/sub/b").c_str(), tree.Path("d/sub/hard").c_str()), 0);
    ASSERT_EQ(::symlink("..", tree.Path("d/sub/loop").c_str()), 0); // back up to d: a loop
    ASSERT_EQ(::symlink("/usr", tree.Path("d/usr").c_str()), 0);
    tree.Make("empty/");
    tree.Make("plain.txt", "12345");
    ASSERT_EQ(::symlink("d", tree.Path("to-d").c_str()), 0);
    lister.Refresh(tree.Root());
    SelectRows(lister, { "d", "empty", "plain.txt", "to-d" });

    Calculate();

    const long long du = DuFileBytes(tree.Path("d"));
    ASSERT_GT(du, 0);
    EXPECT_EQ(SizeOf(lister, "d"), static_cast<std::uint64_t>(du));
    EXPECT_EQ(SizeOf(lister, "d"), 100u + 2000u + 2000u + 30u + 2u + 4u); // two links' own lengths
    EXPECT_TRUE(SizeShown(lister, "d"));
    EXPECT_EQ(SizeOf(lister, "empty"), 0u);
    EXPECT_TRUE(SizeShown(lister, "empty"));
    // A file and a link to a folder are only deselected.
    EXPECT_FALSE(SizeShown(lister, "to-d"));
    EXPECT_EQ(SizeOf(lister, "plain.txt"), 5u);
    EXPECT_EQ(SelectedKeys(lister), Names {});
    EXPECT_EQ(lister.list.Table().TotalBytes(), 100u + 2000u + 2000u + 30u + 6u + 5u);
    EXPECT_FALSE(lister.Notes(UM_RECOUNT).empty());
}

// Only files and links chosen: nothing to count, and the status line says so.
TEST_F(FolderSizes, ChoosingNoFolderIsSaid)
{
    tree.Make("d/a", "1");
    tree.Make("plain.txt", "12345");
    ASSERT_EQ(::symlink("d", tree.Path("to-d").c_str()), 0);
    lister.Refresh(tree.Root());
    SelectRows(lister, { "plain.txt", "to-d" });

    Calculate();

    EXPECT_FALSE(SizeShown(lister, "to-d"));
    EXPECT_EQ(SelectedKeys(lister), Names {});
    EXPECT_EQ(frame.StatusTexts(), std::vector<std::string> { "FolderSize: no folder is selected" });
}

// A folder that cannot be read gets no size (a 0 would be a failure shown as a result) and stays
// selected; a folder read in part shows what it holds; the status line names every folder that
// could not be read.
TEST_F(FolderSizes, FoldersThatCannotBeReadAreNamed)
{
    MORAINE_AS_UNPRIVILEGED_USER();
    tree.Make("d/x", std::string(10, 'x'));
    tree.Make("d/locked/inside", std::string(1000, 'i'));
    tree.Make("locked/inside", std::string(1000, 'i'));
    tree.Make("fine/y", std::string(7, 'y'));
    ASSERT_EQ(::chmod(tree.Path("d/locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod(tree.Path("locked").c_str(), 0), 0);
    lister.Refresh(tree.Root());
    SelectRows(lister, { "d", "locked", "fine" });

    Calculate();

    EXPECT_EQ(SizeOf(lister, "d"), 10u);
    EXPECT_TRUE(SizeShown(lister, "d"));
    EXPECT_FALSE(SizeShown(lister, "locked"));
    EXPECT_EQ(SizeOf(lister, "fine"), 7u);
    EXPECT_EQ(SelectedKeys(lister), (Names { "locked" }));
    EXPECT_EQ(frame.StatusTexts(),
              std::vector<std::string> { "FolderSize: cannot read " + tree.Path("d/locked/") + ", " + tree.Path("locked/") });
    ::chmod(tree.Path("d/locked").c_str(), 0700);
    ::chmod(tree.Path("locked").c_str(), 0700);
}

TEST_F(FolderSizes, AbortKeepsWhatWasNotFinished)
{
    for (const char* name : { "a/f", "b/f", "b/g/h", "c/f" })
        tree.Make(name, "12345");
    lister.Refresh(tree.Root());
    SelectRows(lister, { "a", "b", "c" });
    lister.onStep = [this](bool advance, const std::string& item) {
        if (advance && item == tree.Path("b"))
            lister.Handler().Abort();
    };

    Calculate();

    EXPECT_EQ(SizeOf(lister, "a"), 5u);
    EXPECT_TRUE(SizeShown(lister, "a"));
    EXPECT_FALSE(SizeShown(lister, "b"));
    EXPECT_FALSE(SizeShown(lister, "c"));
    EXPECT_EQ(SelectedKeys(lister), (Names { "b", "c" }));
    EXPECT_FALSE(lister.Notes(UM_PROGRESS_END).empty());
}

TEST_F(FolderSizes, VirtualFileSystemsAreNotEntered)
{
    lister.Refresh("/");
    SelectRows(lister, { "proc", "sys" });
    Calculate();
    EXPECT_EQ(SizeOf(lister, "proc"), 0u);
    EXPECT_EQ(SizeOf(lister, "sys"), 0u);
    EXPECT_TRUE(SizeShown(lister, "proc"));
}

} // namespace
