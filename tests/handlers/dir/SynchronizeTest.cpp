// Synchronize between two listers on real folders: the time and size conditions as a table, exact
// name matching, the destination that is not a folder, and Cancel.
#include "handlers/BulkFixture.h"

#include "handlers/dir/SynchronizeRows.h"

#include <gtest/gtest.h>

using namespace moraine;
using namespace moraine::test;

namespace {

// Times in the fixture are this value or 60 seconds to either side, so how two files compare does
// not depend on when the test runs.
constexpr std::int64_t kTime = 1700000000;

// Source and destination folders: one file per relation to its namesake, one file only in the
// source, and "README" against "readme".
class SynchronizeTest : public testing::Test {
protected:
    SynchronizeTest()
        : frame(source.cache)
    {
        Make("same.txt", 10, kTime, 10, kTime);
        // Where the times of a pair differ by a minute the sizes are equal, and where the sizes
        // differ the times are equal, so each condition is tested apart from the other.
        Make("newer.txt", 10, kTime + 60, 10, kTime);
        Make("older.txt", 10, kTime - 60, 10, kTime);
        Make("larger.txt", 20, kTime, 10, kTime);
        Make("smaller.txt", 5, kTime, 10, kTime);
        Make("same-second.txt", 10, kTime, 10, kTime); // the source's time has a fraction more
        // This replaces the time Make has just set, so it must come after it. The pair is then 0.9
        // seconds apart, yet the table expects it under same_time and not under newer.
        struct timespec fraction[2] = { { kTime, 900000000 }, { kTime, 900000000 } };
        ::utimensat(AT_FDCWD, here.Path("same-second.txt").c_str(), fraction, 0);
        here.Make("only-here.txt", "0123456789");
        SetMtime(here, "only-here.txt", kTime);
        // README and readme agree in size and time. Were case ignored, README would have a
        // namesake, be picked by { 3, 0 } and be missing from without_counterpart.
        here.Make("README", "0123456789");
        SetMtime(here, "README", kTime);
        there.Make("readme", "0123456789");
        SetMtime(there, "readme", kTime);
        source.Refresh(here.Root());
        destination.Refresh(there.Root());
    }

    // The sides get different letters, so a copied file can be told from the old one even at equal
    // size. The time is set after the contents, because writing moves it.
    void Make(const std::string& name, int sourceSize, std::int64_t sourceTime, int otherSize, std::int64_t otherTime)
    {
        here.Make(name, std::string(static_cast<std::size_t>(sourceSize), 's'));
        SetMtime(here, name, sourceTime);
        there.Make(name, std::string(static_cast<std::size_t>(otherSize), 'o'));
        SetMtime(there, name, otherTime);
    }

    // The cast to Lister* comes before the one to an integer, since the address of a DirLister and
    // that of its Lister part need not be equal.
    void Synchronize() { source.Run(JobCode::Synchronize, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&destination))); }

    TempTree here;
    TempTree there;
    DirLister source;
    DirLister destination;
    BulkFrame frame;
};

struct SyncCase {
    const char* label;
    // First the time condition (1 newer, 2 older, 3 same), then the size condition (1 smaller, 2
    // larger, 3 equal), both seen from the source; 0 sets none. The third member adds files
    // without a counterpart.
    SynchronizeModes modes;
    Names selected;
};

void PrintTo(const SyncCase& c, std::ostream* os)
{
    *os << c.label;
}

// Time and size conditions must both hold: { 3, 3 } loses newer.txt and older.txt by time,
// larger.txt and smaller.txt by size. { 1, 2 } picks nothing, as newer.txt has 10 bytes on both
// sides.
const SyncCase kCases[] = {
    { "newer", { 1, 0 }, { "newer.txt" } },
    { "older", { 2, 0 }, { "older.txt" } },
    { "same_time", { 3, 0 }, { "larger.txt", "same-second.txt", "same.txt", "smaller.txt" } },
    { "smaller", { 0, 1 }, { "smaller.txt" } },
    { "larger", { 0, 2 }, { "larger.txt" } },
    { "equal_size", { 0, 3 }, { "newer.txt", "older.txt", "same-second.txt", "same.txt" } },
    { "same_time_and_equal_size", { 3, 3 }, { "same-second.txt", "same.txt" } },
    { "newer_and_larger", { 1, 2 }, {} },
    // What exists only here ("README": names are compared exactly), alone or with a condition.
    { "without_counterpart", { 0, 0, true }, { "only-here.txt", "README" } },
    { "newer_or_without_counterpart", { 1, 0, true }, { "newer.txt", "only-here.txt", "README" } },
};

class SynchronizeConditions : public SynchronizeTest, public testing::WithParamInterface<SyncCase> {};

TEST_P(SynchronizeConditions, SelectsExactlyThePickedNamesakes)
{
    const SyncCase& c = GetParam();
    SelectRows(source, { "only-here.txt", "README" }); // an earlier selection goes
    frame.prompts.AnswerSynchronize(c.modes);
    Synchronize();

    EXPECT_EQ(SelectedKeys(source), c.selected);
    EXPECT_EQ(SelectedKeys(destination), Names {}); // only the source's selection changes
    EXPECT_EQ(frame.prompts.SynchronizeDialogsShown(), 1);
    EXPECT_FALSE(source.Notes(UM_PROGRESS_BEGIN).empty());
    EXPECT_FALSE(source.Notes(UM_PROGRESS_END).empty());
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SynchronizeConditions, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.label); });

TEST_F(SynchronizeTest, CancelChangesNothing)
{
    SelectRows(source, { "README" });
    frame.prompts.AnswerSynchronize(std::nullopt);
    Synchronize();
    EXPECT_EQ(SelectedKeys(source), Names { "README" });
}

TEST_F(SynchronizeTest, DestinationThatIsNoFolderIsRefusedWithoutAsking)
{
    const std::string deviceList;
    destination.Refresh(deviceList);
    SelectRows(source, { "README" });
    // This answer should stay unused. If the dialog did come up, { 3, 3 } would pick other rows
    // than README and the last check would fail too.
    frame.prompts.AnswerSynchronize(SynchronizeModes { 3, 3 });
    Synchronize();

    EXPECT_EQ(frame.prompts.SynchronizeDialogsShown(), 0);
    EXPECT_EQ(frame.StatusTexts(), Names { "Target lister must be a directory" });
    EXPECT_EQ(SelectedKeys(source), Names { "README" });
}

// Abort ends the comparison: what was picked before stays picked, nothing after is looked at.
TEST_F(SynchronizeTest, AStopEndsTheComparisonWithThePicksMadeBefore)
{
    const ItemTable& mine = source.list.Table();
    const ItemTable& theirs = destination.list.Table();
    const SynchronizeModes sameTime { 3, 0 };
    std::vector<int> all;
    EXPECT_EQ(SynchronizeRows(mine, theirs, sameTime, nullptr, [&](int row) { all.push_back(row); }), 4);

    std::vector<int> some;
    int asked = 0;
    const int count = SynchronizeRows(
        mine, theirs, sameTime, [&] { ++asked; return some.size() >= 2; }, [&](int row) { some.push_back(row); });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(some, std::vector<int>(all.begin(), all.begin() + 2));
    // With the second pick at row 3, say, the question comes before rows 0 to 4, and the fifth one
    // ends the walk: 3 + 2 = 5.
    EXPECT_EQ(asked, all[1] + 2) << "asked before each row up to the one after the second pick";

    EXPECT_EQ(SynchronizeRows(mine, theirs, sameTime, [] { return true; }, [](int) { ADD_FAILURE(); }), 0);
}

// Synchronize then Copy brings the other folder up to date: the newer files and those it lacks.
TEST_F(SynchronizeTest, SynchronizeThenCopyBringsTheOtherFolderUpToDate)
{
    frame.prompts.AnswerSynchronize(SynchronizeModes { 1, 0, true });
    Synchronize();
    // One answer is enough, because the other two picked files have no namesake in the
    // destination.
    frame.prompts.AnswerErrorPrompt(kAnswerOk);  // newer.txt is there: Overwrite
    source.Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&destination)));
    EXPECT_EQ(ReadFile(there.Path("only-here.txt")), "0123456789");
    EXPECT_EQ(ReadFile(there.Path("README")), "0123456789");
    EXPECT_EQ(ReadFile(there.Path("newer.txt")), std::string(10, 's'));
    EXPECT_EQ(ReadFile(there.Path("older.txt")), std::string(10, 'o'));
    ASSERT_EQ(frame.prompts.ErrorQuestions().size(), 1u);
    EXPECT_EQ(frame.prompts.ErrorQuestions()[0].caption, "Error Copying newer.txt");
}

TEST(SynchronizePicks, MissingTimesNeverPickATimeCondition)
{
    ItemTime t;
    t.year = 2026;
    EXPECT_FALSE(SynchronizePicks({ 3, 0 }, { 1, nullptr }, { 1, &t }));
    EXPECT_FALSE(SynchronizePicks({ 1, 0 }, { 1, &t }, { 1, nullptr }));
    // Without a time condition the missing times do not matter, and the equal sizes decide.
    EXPECT_TRUE(SynchronizePicks({ 0, 3 }, { 1, nullptr }, { 1, nullptr }));
}

} // namespace
