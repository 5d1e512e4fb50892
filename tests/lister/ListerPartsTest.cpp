// The lister's own bookkeeping: the history of visited paths, the status-line figures, the column
// widths per view kind, the layout formula, and the path box's folder completion.
#include "core/ItemTable.h"
#include "lister/ColumnWidths.h"
#include "lister/ListerHistory.h"
#include "lister/ListerLayout.h"
#include "lister/PathCompletion.h"
#include "lister/StatusLine.h"
#include "platform/Store.h"
#include "settings/Appearance.h"
#include "settings/ListerSettings.h"
#include "settings/Profile.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <string>
#include <vector>

namespace moraine {
namespace {

// Runs the lister's parts one at a time against expected values worked out by hand, without
// creating a window. The history tests compare every slot with a full expected list, so a wrong
// order, a duplicate or a lost entry shows up alike. The status-line and width tests share one
// five-column table definition, and the column numbers they pass follow its order. Widths travel
// from a table through the profile into the store, keyed by lister and view kind, and are read
// back one column at a time or into a second table. The layout and completion tests call plain
// functions.
std::vector<std::string> Entries(const ListerHistory& history)
{
    std::vector<std::string> out;
    for (int i = 0; i < ListerHistory::kSize; ++i)
        out.push_back(history.At(i));
    return out;
}

std::string Folder(int n)
{
    return "/data/f" + std::to_string(n) + "/";
}

TEST(ListerHistory, SixteenFoldersKeepTheFifteenNewestNewestFirst)
{
    ListerHistory history;
    // One more folder than the history holds: f1, the oldest, drops out and f16 down to f2 remain.
    for (int n = 1; n <= 16; ++n)
        history.Add(Folder(n));
    std::vector<std::string> expected;
    for (int n = 16; n >= 2; --n)
        expected.push_back(Folder(n));
    EXPECT_EQ(Entries(history), expected);
}

TEST(ListerHistory, ARevisitMovesToTheTopWithoutADuplicate)
{
    ListerHistory history;
    for (int n = 1; n <= 16; ++n)
        history.Add(Folder(n));
    // f9 is still among the fifteen kept, so adding it again only reorders them: f2 must stay
    // last, not be pushed out as it would be by a new folder.
    history.Add(Folder(9));
    std::vector<std::string> expected { Folder(9) };
    for (int n = 16; n >= 2; --n) {
        if (n != 9)
            expected.push_back(Folder(n));
    }
    EXPECT_EQ(Entries(history), expected);
    EXPECT_EQ(history.Newest(), Folder(9));
}

TEST(ListerHistory, PathsDifferingInCaseAreTwoEntries)
{
    ListerHistory history;
    history.Add("/data/Photos/");
    history.Add("/data/photos/");
    EXPECT_EQ(history.At(0), "/data/photos/");
    EXPECT_EQ(history.At(1), "/data/Photos/");
    // A slot that was never filled reads as an empty string.
    EXPECT_EQ(history.At(2), "");
}

void DefineColumns(ItemTable& table)
{
    // The order fixes the indexes used by the width tests: 0 Icon, 1 Name, 2 Size, 3 ItemId, 4
    // IconIndex.
    table.DefineColumns({ { "Icon", ColumnKind::Icon, 24, 0 }, { "Name", ColumnKind::Text, 15, 0 },
        { "Size", ColumnKind::Int64, 10, 2 }, { "ItemId", ColumnKind::Hidden, 0, 0 },
        { "IconIndex", ColumnKind::Hidden | ColumnKind::IconSlot, 0, 0 } });
    table.SetKeyColumn("Name");
}

TEST(StatusLine, ThreeSmallFilesOneSelectedAndTwoFoldersInKilobytes)
{
    ItemTable table;
    DefineColumns(table);
    for (const char* name : { "a", "b", "c" })
        table.AddRow(RowFlag::HasSize, -1, { { "Name", name }, { "Size", std::uint64_t { 512 } } });
    // Folder rows carry neither a size nor the HasSize flag, so the byte total comes from the
    // files alone: 3 * 512 = 1536.
    for (const char* name : { "d1", "d2" })
        table.AddRow(RowFlag::Folder, -1, { { "Name", name } });
    table.SetSelected(table.DisplayIndexOf("b"), true);

    const StatusFigures figures = FiguresOf(table);
    // Kilobytes are cut, not rounded: 1536 / 1024 = 1.5 shows as 1, and the selected 512 bytes
    // show as 0.
    EXPECT_EQ(BuildStatusText(figures, true, QLocale::c()),
        "Files:   1 /  3  Folders:   0 /  2  KBytes:        0 /       1");
    EXPECT_EQ(BuildStatusText(figures, false, QLocale::c()),
        "Files:   1 /  3  Folders:   0 /  2  Bytes:      512 /    1536");
}

TEST(StatusLine, FiguresAreGroupedTheLocaleWayAndNeverCut)
{
    StatusFigures figures;
    figures.files = 12345;
    figures.bytes = 123456789012ull;
    figures.selectedBytes = 2048;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The padding is a minimum: a count fills three places and a size eight, but 12,345 and
    // 123,456,789,012 are longer and appear whole.
    EXPECT_EQ(BuildStatusText(figures, false, english),
        "Files:   0 /12,345  Folders:   0 /  0  Bytes:    2,048 /123,456,789,012");
    EXPECT_EQ(BuildStatusText(figures, true, english),
        "Files:   0 /12,345  Folders:   0 /  0  KBytes:        2 /120,563,270");
}

class ColumnWidthsTest : public ::testing::Test {
protected:
    // Must stay declared before profile, whose initializer uses it; members are initialized in
    // declaration order.
    platform::Store& store = platform::UserStore();
    Profile profile { store };
    ItemTable table;
    void SetUp() override { DefineColumns(table); }
    std::vector<int> Widths() const
    {
        std::vector<int> out;
        for (int i = 0; i < table.ColumnCount(); ++i)
            out.push_back(table.Column(i).width);
        return out;
    }
};

TEST_F(ColumnWidthsTest, WidthsStoredForOneViewKindAreNotAppliedToAnother)
{
    const std::vector<int> builtIn = Widths();
    table.SetColumnWidth(1, 200);
    table.SetColumnWidth(2, 77);
    ASSERT_TRUE(SaveColumnWidths(profile, 1, 2, table));

    // A second table still has the built-in widths, so a width leaking in from the store would
    // show; the first one already holds 200 and 77.
    ItemTable fresh;
    DefineColumns(fresh);
    EXPECT_FALSE(LoadColumnWidths(profile, 1, 1, fresh)); // the device list's layout
    EXPECT_FALSE(LoadColumnWidths(profile, 0, 2, fresh)); // the other lister
    // A load that finds nothing must leave the table as it was. This has to be checked before the
    // matching load below changes the widths.
    for (int i = 0; i < fresh.ColumnCount(); ++i)
        EXPECT_EQ(fresh.Column(i).width, builtIn[static_cast<std::size_t>(i)]) << i;

    EXPECT_TRUE(LoadColumnWidths(profile, 1, 2, fresh));
    EXPECT_EQ(fresh.Column(1).width, 200);
    EXPECT_EQ(fresh.Column(2).width, 77);
}

TEST_F(ColumnWidthsTest, HiddenColumnsAndViewKindZeroStoreNothing)
{
    EXPECT_FALSE(SaveColumnWidths(profile, 0, 0, table));
    // kBuiltInWidth is the answer for a column with nothing stored.
    EXPECT_EQ(ColumnWidth(profile, 0, 0, 1), kBuiltInWidth);
    ASSERT_TRUE(SaveColumnWidths(profile, 0, 3, table));
    EXPECT_NE(ColumnWidth(profile, 0, 3, 0), kBuiltInWidth); // Icon
    EXPECT_EQ(ColumnWidth(profile, 0, 3, 3), kBuiltInWidth); // Hidden only
    EXPECT_NE(ColumnWidth(profile, 0, 3, 4), kBuiltInWidth); // Hidden with IconSlot
}

// Saving the widths is one store write for all the columns, made without the table's lock (the
// painting thread needs it meanwhile).
TEST_F(ColumnWidthsTest, SavingTheWidthsIsOneWriteOutsideTheTablesLock)
{
    int saves = 0;
    bool lockFree = true;
    // Set before the widths are changed, so a write made by SetColumnWidth itself would be counted
    // too.
    store.SetSaveObserver([&](platform::Store::SaveStage stage) {
        // Counting a single stage makes one save count once, whatever other stages it reports.
        if (stage != platform::Store::SaveStage::TempFileOpened)
            return;
        ++saves;
        // The lock is tried from another thread, since a thread that already holds a lock may be
        // able to take it again and would prove nothing.
        auto other = std::async(std::launch::async, [&] { auto hold = table.Hold(); });
        lockFree = lockFree && other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    });
    for (int column = 0; column < table.ColumnCount(); ++column)
        table.SetColumnWidth(column, 40 + column);
    ASSERT_TRUE(SaveColumnWidths(profile, 0, 4, table));
    // The observer refers to this test's local variables, so it must be gone before they are.
    store.SetSaveObserver(nullptr);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(lockFree) << "the store was written under the table's lock";
    EXPECT_EQ(ColumnWidth(profile, 0, 4, 1), 41);
}

TEST_F(ColumnWidthsTest, ANegativeStoredWidthIsIgnored)
{
    const std::vector<int> builtIn = Widths();
    SetColumnWidth(profile, 1, 4, 1, -300);
    // The negative width is the only one stored for this pair, so the load has nothing to apply
    // and reports false.
    EXPECT_FALSE(LoadColumnWidths(profile, 1, 4, table));
    EXPECT_EQ(Widths(), builtIn);
}

TEST(ListerLayout, SingleWindowFormula)
{
    const int b = PathBoxHeight(MakeFontDescription("Sans", 80, 96), 0); // -(80*96/720) = -10
    EXPECT_EQ(b, 19);
    // The three 18-pixel buttons take 54 of the 472, leaving 418 for the labels: 300 + 118. List
    // and tree both end at 375, three pixels above the path box at 378.
    const ListerGeometry g = SingleWindowLayout(472, 400, b, OtherSideButton::None);
    EXPECT_EQ(g.pathLabel, QRect(0, 0, 300, 18));
    EXPECT_EQ(g.freeLabel, QRect(300, 0, 118, 18));
    EXPECT_EQ(g.buttons[0], QRect(418, 0, 18, 18));
    EXPECT_EQ(g.buttons[1], QRect(436, 0, 18, 18));
    EXPECT_EQ(g.buttons[2], QRect(454, 0, 18, 18));
    EXPECT_EQ(g.list, QRect(1, 18, 471, 400 - 19 - 6 - 18));
    EXPECT_EQ(g.tree, QRect(1, 23, 470, 400 - 19 - 6 - 23));
    EXPECT_TRUE(g.otherSide.isEmpty());
    EXPECT_EQ(g.pathBox, QRect(3, 400 - 19 - 3, 466, 19));

    // The button costs the path box 30 pixels on either side, 466 - 30 = 436; on the left the box
    // also moves from 3 to 27.
    const ListerGeometry right = SingleWindowLayout(472, 400, b, OtherSideButton::Right);
    EXPECT_EQ(right.otherSide, QRect(447, 375, 24, 24));
    EXPECT_EQ(right.pathBox, QRect(3, 378, 436, 19));
    const ListerGeometry left = SingleWindowLayout(472, 400, b, OtherSideButton::Left);
    EXPECT_EQ(left.otherSide, QRect(1, 375, 24, 24));
    EXPECT_EQ(left.pathBox, QRect(27, 378, 436, 19));
}

TEST(ListerLayout, MultiWindowAndTinyClients)
{
    const ListerGeometry g = MultiWindowLayout(300, 200);
    EXPECT_EQ(g.list, QRect(0, 0, 300, 179));
    EXPECT_EQ(g.pathBox, QRect(0, 180, 300, 20));
    // Smaller than its own parts: the list height would be 10 - 20 - 6 - 18 = -34 and the path box
    // width 10 - 36 = -26, so the box width must be held at zero or more.
    const ListerGeometry tiny = SingleWindowLayout(10, 10, 20, OtherSideButton::Left);
    EXPECT_TRUE(tiny.list.isEmpty());
    EXPECT_TRUE(tiny.pathLabel.isEmpty());
    EXPECT_GE(tiny.pathBox.width(), 0);
}

TEST(PathCompletion, CompletesFolderNamesAsShellsDo)
{
    test::TempTree tree;
    // "pictures" is both a whole name and the start of "pictures2", so completing it must not add
    // a slash.
    for (const char* folder : { "music/", "movies/", "pictures/", "pictures2/", ".hidden/", "only/deep/" })
        tree.Make(folder);
    tree.Make("print.txt", "a file is not completed");
    const std::string root = tree.Path("");
    struct Case {
        std::string typed;
        std::optional<std::string> completed;
    } const cases[] = {
        { root + "mu", root + "music/" },            // one match: the name and a slash
        { root + "m", std::nullopt },                // "music" and "movies" agree on "m" only
        { root + "pic", root + "pictures" },         // several: as far as they agree
        { root + "pictures", std::nullopt },         // nothing to add
        { root + "pr", std::nullopt },               // a file only
        { root + "x", std::nullopt },
        { root + ".h", root + ".hidden/" },          // dot-names when the typed part has the dot
        { root + "o", root + "only/" },
        { root + "only/", root + "only/deep/" },     // the one sub-folder of a folder
        { "relative/pa", std::nullopt },
        { root + "gone/x", std::nullopt },
        { "~/mu", root + "music/" },
    };
    // The second argument stands in for "~"; the root's trailing slash is removed because the
    // typed "~/mu" brings its own.
    for (const Case& c : cases)
        EXPECT_EQ(CompleteFolderName(c.typed, root.substr(0, root.size() - 1)), c.completed) << c.typed;
}

} // namespace
} // namespace moraine
