// The item table: both orders, replacement, identity, sorting, selection, totals, copies, capacity,
// the bulk fill and concurrent use.
#include "core/ItemTable.h"
#include "core/ItemHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <strings.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace moraine {
namespace {

using Names = std::vector<std::string>;

// HasSize is what lets a row's Size into the byte totals. Folder rows lack it here, so a size
// given to a folder is stored but not summed. The parent row carries Folder as well and therefore
// counts in FolderCount.
constexpr std::uint16_t kFile = RowFlag::HasSize;
constexpr std::uint16_t kFolder = RowFlag::Folder;
constexpr std::uint16_t kParent = RowFlag::Folder | RowFlag::Parent | RowFlag::NoOp;

// Noon is the default hour, so a test can put a second time later on the same day, such as hour 23
// after 12.
ItemTime Day(int year, int month, int day, int hour = 12)
{
    ItemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    return t;
}

// The folder handler's nine columns.
void DefineFolderColumns(ItemTable& table)
{
    // Tests also address these columns by number: 1 is Name, 2 Ext, 3 Size, 4 Attributes, 5
    // Modified. Moving a column breaks each Value(n) and SetValueAt below.
    table.DefineColumns({ { "Icon", ColumnKind::Icon, 24, 0 }, { "Name", ColumnKind::Text, 15, 0 },
        { "Ext", ColumnKind::Text | ColumnKind::Joined, 5, 0 }, { "Size", ColumnKind::Int64, 10, 2 },
        { "Attributes", ColumnKind::Text, 5, 0 }, { "Modified", ColumnKind::Time, 11, 0 },
        { "ItemId", ColumnKind::Hidden, 0, 0 },
        { "IconIndex", ColumnKind::Hidden | ColumnKind::IconSlot, 0, 0 },
        { "Checked", ColumnKind::Hidden, 0, 0 } });
    table.SetKeyColumn("Name");
}

// Passes on AddRow's answer: the display index of an inserted row, or minus the index of one
// replaced in place. Zero fits both, so a test that expects 0 has to look at the row count too. A
// position of -1 names no row; a position from 0 up names the row to be replaced. A null time
// leaves the row without a date.
int Add(ItemTable& table, std::uint16_t flags, const std::string& name, std::uint64_t size = 0,
    const ItemTime* modified = nullptr, int position = -1)
{
    return table.AddRow(flags, position, { { "Name", name }, { "Size", size }, { "Modified", modified } });
}

Names DisplayKeys(const ItemTable& table)
{
    // Held over the whole loop, so the count and the keys come from one state of the table.
    auto hold = table.Hold();
    Names keys;
    for (int i = 0; i < table.RowCount(); ++i)
        keys.push_back(table.Key(i));
    return keys;
}

// NameRowAt walks the table's second order, by name, which keeps its direction whatever column the
// display is sorted by. The key is read through KeyIndex because this order hands out rows, not
// keys.
Names NameOrderKeys(const ItemTable& table)
{
    auto hold = table.Hold();
    Names keys;
    for (int i = 0; i < table.RowCount(); ++i)
        keys.push_back(SlotText(table.NameRowAt(i)->Value(table.KeyIndex())));
    return keys;
}

// Gives each test a table with the folder columns and checks that the value heap is back at its
// old level afterwards. Tables local to a test body are destroyed before TearDown runs, so their
// values are covered by the same check.
class ItemTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_heapBefore = ItemHeap::Instance().BytesInUse();
        DefineFolderColumns(m_table);
    }
    void TearDown() override
    {
        // The member table is still alive here, so its rows must be dropped before the heap is
        // measured.
        m_table.Clear();
        EXPECT_EQ(ItemHeap::Instance().BytesInUse(), m_heapBefore) << "values not freed with their rows";
    }

    // A parent row, folders "src" and "Docs", files of different sizes and dates.
    void FillMixed()
    {
        // The values are chosen so that the orders differ: by name the files run a, b, C, by size
        // a (100), C (200), b (300). The file sizes add up to 600, the base of the totals checked
        // later.
        static const ItemTime kOld = Day(2001, 5, 1), kMid = Day(2010, 1, 1), kNew = Day(2019, 12, 31);
        table().AddRow(kParent, -1, { { "Name", ".." } });
        Add(m_table, kFolder, "src", 0, &kNew);
        Add(m_table, kFolder, "Docs", 0, &kOld);
        Add(m_table, kFile, "b.txt", 300, &kOld);
        Add(m_table, kFile, "a.txt", 100, &kNew);
        Add(m_table, kFile, "C.txt", 200, &kMid);
    }

    ItemTable& table() { return m_table; }

    ItemTable m_table;
    std::size_t m_heapBefore = 0;
};

TEST_F(ItemTableTest, KeepsNameOrderAndReplacesTheSameEntry)
{
    Add(m_table, kFile, "beta", 2);
    Add(m_table, kFile, "alpha", 1);
    Add(m_table, kFile, "gamma", 3);
    EXPECT_EQ(DisplayKeys(m_table), (Names { "alpha", "beta", "gamma" }));
    // The table sorts by Name from the start, so naming that column again with false turns the
    // direction. Only the display order follows; the name order stays.
    m_table.SortBy("Name", false);
    EXPECT_FALSE(m_table.Ascending());
    EXPECT_EQ(DisplayKeys(m_table), (Names { "gamma", "beta", "alpha" }));
    EXPECT_EQ(NameOrderKeys(m_table), (Names { "alpha", "beta", "gamma" }));

    // Same key: replaced in place, so the answer is minus its index; the old value is gone.
    EXPECT_EQ(Add(m_table, kFile, "beta", 20), -1);
    EXPECT_EQ(m_table.RowCount(), 3);
    EXPECT_EQ(*m_table.GetInt64(1, "Size"), 20u);
    // 1 + 20 + 3: the 2 bytes of the replaced "beta" have left the total.
    EXPECT_EQ(m_table.TotalBytes(), 24u);

    // A folder and a file of one name are two entries.
    EXPECT_EQ(Add(m_table, kFolder, "beta"), 0);
    // The count going from 3 to 4 shows that the 0 above was an insertion at the head of the
    // folders and not "replaced at index 0".
    EXPECT_EQ(m_table.RowCount(), 4);
    EXPECT_EQ(m_table.FolderCount(), 1);
}

// The position says which row gives way, the new name where the row goes. A row that keeps its
// place answers minus its index; one that moves answers its new index, counted after the old row
// is gone.
TEST_F(ItemTableTest, RenameThroughAPositionReplacesThatRow)
{
    Add(m_table, kFile, "a", 1);
    Add(m_table, kFile, "m", 2);
    Add(m_table, kFile, "z", 3);
    // "m" renamed to "n" stays at index 1: replaced in place.
    EXPECT_EQ(Add(m_table, kFile, "n", 2, nullptr, 1), -1);
    EXPECT_EQ(DisplayKeys(m_table), (Names { "a", "n", "z" }));
    // "a" renamed to "y" moves behind "n".
    EXPECT_EQ(Add(m_table, kFile, "y", 1, nullptr, 0), 1);
    EXPECT_EQ(DisplayKeys(m_table), (Names { "n", "y", "z" }));
    // "n" renamed over "z": one row "z" is left, with the renamed row's size.
    EXPECT_EQ(Add(m_table, kFile, "z", 2, nullptr, 0), 1);
    EXPECT_EQ(DisplayKeys(m_table), (Names { "y", "z" }));
    // "n" brought its own 2 bytes and the 3 of the old "z" went with that row, so the total falls
    // from 6 to 2 + 1 = 3.
    EXPECT_EQ(*m_table.GetInt64(1, "Size"), 2u);
    EXPECT_EQ(m_table.TotalBytes(), 3u);
}

struct IdentityCase {
    // Becomes part of the test's name, so it may hold letters and digits but no spaces or dashes.
    const char* label;
    KeyIdentity identity;
    Names added;
    Names expected; // the name order afterwards
};

class ItemTableIdentity : public ::testing::TestWithParam<IdentityCase> { };

TEST_P(ItemTableIdentity, LetterCase)
{
    const IdentityCase& c = GetParam();
    // One expectation serves both ways of filling: the bulk fill must settle duplicates and order
    // just as single additions do.
    for (bool bulk : { false, true }) {
        ItemTable table;
        DefineFolderColumns(table);
        table.SetKeyIdentity(c.identity);
        if (bulk)
            table.BeginBulkFill();
        for (const std::string& name : c.added)
            Add(table, kFile, name);
        // Also called in the pass that opened no fill, where it must leave the rows as they are.
        table.EndBulkFill();
        EXPECT_EQ(NameOrderKeys(table), c.expected) << (bulk ? "bulk" : "one by one");
        for (const std::string& name : c.expected)
            EXPECT_TRUE(table.FindByName(name, false).found) << name;
    }
}

// Exact sorts without regard to letter case first and breaks ties by byte, so "README" precedes
// "Readme" and "readme". IgnoreCase keeps one row per name with the spelling added last: b, A, a,
// B leaves "a" and "B". Folding covers ASCII letters only, so the two-byte letters stay two
// entries and sort by their bytes, after "z".
INSTANTIATE_TEST_SUITE_P(Keys, ItemTableIdentity,
    ::testing::Values(IdentityCase { "ExactKeepsBoth", KeyIdentity::Exact, { "readme", "README", "Readme" },
                          { "README", "Readme", "readme" } },
        IdentityCase {
            "ExactSortsIgnoringCase", KeyIdentity::Exact, { "b", "A", "a", "B" }, { "A", "a", "B", "b" } },
        IdentityCase { "ExactReplacesExactOnly", KeyIdentity::Exact, { "x", "X", "x" }, { "X", "x" } },
        IdentityCase {
            "IgnoreCaseLastWins", KeyIdentity::IgnoreCase, { "readme", "README", "Readme" }, { "Readme" } },
        IdentityCase { "IgnoreCaseOrder", KeyIdentity::IgnoreCase, { "b", "A", "a", "B" }, { "a", "B" } },
        IdentityCase { "NonAsciiBytesExact", KeyIdentity::IgnoreCase, { "\xc3\xa4", "\xc3\x84", "z" },
            { "z", "\xc3\x84", "\xc3\xa4" } }),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ItemTableTest, ParentRowStaysFirstThroughEverySort)
{
    FillMixed();
    const char* columns[] = { "Name", "Size", "Modified", "Attributes", "Ext" };
    // Covers text, number and time columns, each sorted, sorted again, re-sorted and reversed,
    // since each of these steps could carry the parent row away from index 0.
    for (const char* column : columns) {
        for (bool force : { false, true }) {
            m_table.SortBy(column, force);
            EXPECT_STREQ(m_table.Key(0), "..") << column;
            m_table.SortBy(column, false);
            EXPECT_STREQ(m_table.Key(0), "..") << column << " again";
            m_table.Resort();
            m_table.Reverse();
            EXPECT_STREQ(m_table.Key(0), "..") << column << " resort, reverse";
            EXPECT_STREQ(SlotText(m_table.NameRowAt(0)->Value(1)), "..");
        }
    }
    // A second parent row replaces the first.
    m_table.AddRow(kParent, -1, { { "Name", ".." } });
    // The parent row, "src" and "Docs": with a second parent row kept there would be 4.
    EXPECT_EQ(m_table.FolderCount(), 3);
}

TEST_F(ItemTableTest, NumericSortLeavesFoldersAndReverseTurnsBothBlocks)
{
    FillMixed();
    // A first sort by size orders the files 100, 200, 300 and leaves the folders by name. The
    // second call turns the folder block and the file block, each within itself, so folders still
    // come before files.
    m_table.SortBy("Size", false);
    EXPECT_EQ(DisplayKeys(m_table), (Names { "..", "Docs", "src", "a.txt", "C.txt", "b.txt" }));
    m_table.SortBy("Size", false);
    EXPECT_EQ(DisplayKeys(m_table), (Names { "..", "src", "Docs", "b.txt", "C.txt", "a.txt" }));
    // New rows land where the blocks' orders put them.
    Add(m_table, kFolder, "lib");
    // 250 falls between b.txt (300) and C.txt (200) in the descending file block, while "lib" is
    // placed by name in the folder block, which now also runs backwards.
    Add(m_table, kFile, "d.txt", 250);
    EXPECT_EQ(
        DisplayKeys(m_table), (Names { "..", "src", "lib", "Docs", "b.txt", "d.txt", "C.txt", "a.txt" }));
    // Text columns sort the folders too.
    m_table.SortBy("Name", false);
    // Coming from another column, the sort starts ascending again, although the size sort before
    // it was descending.
    EXPECT_EQ(
        DisplayKeys(m_table), (Names { "..", "Docs", "lib", "src", "a.txt", "b.txt", "C.txt", "d.txt" }));
}

TEST_F(ItemTableTest, ModifiedAscendingShowsTheNewestFirst)
{
    FillMixed();
    ItemTime sameDayLater = Day(2019, 12, 31, 23);
    Add(m_table, kFile, "late.txt", 1, &sameDayLater);
    Add(m_table, kFile, "none.txt", 1, nullptr);
    m_table.SortBy("Modified", false);
    // Ascending is the state of the flag, not of the dates: for times it means newest first.
    // late.txt at hour 23 stands before a.txt at hour 12 of the same day, and a file without a
    // date goes last.
    EXPECT_TRUE(m_table.Ascending());
    EXPECT_EQ(DisplayKeys(m_table),
        (Names { "..", "src", "Docs", "late.txt", "a.txt", "C.txt", "b.txt", "none.txt" }));
    m_table.SortBy("Modified", false);
    EXPECT_EQ(DisplayKeys(m_table),
        (Names { "..", "Docs", "src", "none.txt", "b.txt", "C.txt", "a.txt", "late.txt" }));
    // A new file is placed by date too.
    ItemTime mid = Day(2005, 1, 1);
    // Oldest first, the rows are "..", Docs, src, none.txt, b.txt (2001), then this one of 2005
    // before C.txt (2010), which makes index 5.
    EXPECT_EQ(Add(m_table, kFile, "e.txt", 1, &mid), 5);
}

TEST_F(ItemTableTest, SelectionCountersAndTotals)
{
    FillMixed();
    Add(m_table, RowFlag::Folder | RowFlag::HasSize, "sized", 1000);
    Add(m_table, 0, "nosize.txt", 5000); // no HasSize: never counted
    // 600 from the mixed files plus 1000 from "sized": HasSize decides, so a folder that carries
    // it counts while the 5000 of nosize.txt do not.
    EXPECT_EQ(m_table.TotalBytes(), 1600u);
    int folder = m_table.DisplayIndexOf("Docs");
    int file = m_table.DisplayIndexOf("a.txt");
    int unsized = m_table.DisplayIndexOf("nosize.txt");
    m_table.SetSelected(folder, true);
    m_table.SetSelected(file, true);
    // Marking a marked row again must not count it twice.
    m_table.SetSelected(file, true);
    m_table.SetSelected(unsized, true);
    EXPECT_EQ(m_table.SelectedCount(), 3);
    EXPECT_EQ(m_table.SelectedFolders(), 1);
    EXPECT_EQ(m_table.SelectedFiles(), 2);
    // Three rows are marked, but a.txt is the one among them with HasSize, so its 100 bytes are
    // the whole sum.
    EXPECT_EQ(m_table.SelectedBytes(), 100u);

    // Replacing a selected row drops its mark and its bytes.
    Add(m_table, kFile, "a.txt", 40);
    EXPECT_EQ(m_table.SelectedFiles(), 1);
    EXPECT_EQ(m_table.SelectedBytes(), 0u);
    // 1600 - 100 + 40.
    EXPECT_EQ(m_table.TotalBytes(), 1540u);

    // A size changed in place is followed by the totals; RecalcTotals agrees.
    int c = m_table.DisplayIndexOf("C.txt");
    m_table.SetSelected(c, true);
    // Unlike a replacement through AddRow, a change in place keeps the selection mark, so the
    // selected bytes go from 200 to 7.
    EXPECT_EQ(m_table.UpdateRow(c, kFile, { { "Size", std::uint64_t { 7 } } }), 1);
    EXPECT_EQ(m_table.SelectedBytes(), 7u);
    // Taking HasSize away must take the 7 bytes out of both sums, though the value stays in the
    // row. The total is then 300 + 40 + 1000 = 1340.
    m_table.SetFlags(c, 0);
    EXPECT_EQ(m_table.SelectedBytes(), 0u);
    std::uint64_t total = m_table.TotalBytes();
    // Counts afresh from the rows, which would uncover a drift in the sums kept step by step
    // above.
    m_table.RecalcTotals();
    EXPECT_EQ(m_table.TotalBytes(), total);
    // An index outside the table answers 0 and changes nothing.
    EXPECT_EQ(m_table.UpdateRow(99, 0, {}), 0);

    EXPECT_EQ(m_table.RemoveRowByName("Docs"), 1);
    // The folder was marked, so its removal must lower the selection counter too.
    EXPECT_EQ(m_table.SelectedFolders(), 0);
    EXPECT_EQ(m_table.RemoveRowByName("Docs"), 0);
    EXPECT_EQ(m_table.SelectedCount(), m_table.SelectedFolders() + m_table.SelectedFiles());
}

TEST_F(ItemTableTest, TableWithoutSizeColumnCountsNoBytes)
{
    // The byte totals look for a column called "Size". Here the number stands under another name,
    // so the HasSize flag alone adds nothing.
    m_table.DefineColumns({ { "Name", ColumnKind::Text, 10, 0 }, { "Bytes", ColumnKind::Int, 10, 2 } });
    m_table.AddRow(kFile, -1, { { "Name", "a" }, { "Bytes", 5 } });
    m_table.SetSelected(0, true);
    m_table.RecalcTotals();
    EXPECT_EQ(m_table.TotalBytes(), 0u);
    EXPECT_EQ(m_table.SelectedBytes(), 0u);
    // An Int size counts as a signed 32-bit number.
    m_table.DefineColumns({ { "Name", ColumnKind::Text, 10, 0 }, { "Size", ColumnKind::Int, 10, 2 } });
    m_table.AddRow(kFile, -1, { { "Name", "a" }, { "Size", 5 } });
    m_table.AddRow(kFile, -1, { { "Name", "b" }, { "Size", -2 } });
    // 5 + (-2) = 3. Read as an unsigned 32-bit number, -2 would add 4294967294 instead.
    EXPECT_EQ(m_table.TotalBytes(), 3u);
}

TEST_F(ItemTableTest, CopyFromWithAndWithoutSelection)
{
    FillMixed();
    // Sorting twice leaves the source descending by size, so the copy has to take over a column
    // and a direction that differ from a new table's.
    m_table.SortBy("Size", false);
    m_table.SortBy("Size", false);
    m_table.SetSelected(m_table.DisplayIndexOf("b.txt"), true);
    m_table.SetSelected(m_table.DisplayIndexOf("src"), true);
    for (bool keep : { true, false }) {
        ItemTable copy;
        copy.SetCopySelection(keep);
        copy.CopyFrom(m_table);
        EXPECT_EQ(DisplayKeys(copy), DisplayKeys(m_table));
        EXPECT_EQ(NameOrderKeys(copy), NameOrderKeys(m_table));
        EXPECT_EQ(copy.SortColumn(), m_table.SortColumn());
        EXPECT_EQ(copy.Ascending(), m_table.Ascending());
        EXPECT_EQ(copy.TotalBytes(), m_table.TotalBytes());
        EXPECT_EQ(copy.SelectedCount(), keep ? 2 : 0);
        EXPECT_EQ(copy.SelectedFiles(), keep ? 1 : 0);
        // The 300 bytes are b.txt's; the other marked row, "src", is a folder without HasSize.
        EXPECT_EQ(copy.SelectedBytes(), keep ? 300u : 0u);
        EXPECT_EQ(copy.IsSelected(copy.DisplayIndexOf("b.txt")), keep);
        // The copy owns its values.
        EXPECT_NE(copy.GetText(1, "Name"), m_table.GetText(1, "Name"));
        // Copying a table onto itself must keep its rows; a copy that emptied the target first
        // would lose them.
        copy.CopyFrom(copy);
        EXPECT_EQ(copy.RowCount(), 6);
    }
}

TEST_F(ItemTableTest, CapacityGrowsAndShrinksInStepsOf50)
{
    EXPECT_EQ(m_table.Capacity(), 1);
    Add(m_table, kFile, "f000");
    EXPECT_EQ(m_table.Capacity(), 1);
    for (int i = 1; i < 52; ++i)
        Add(m_table, kFile, "f" + std::to_string(1000 + i));
    // Capacities run 1, 51, 101: the 52nd row is the first that does not fit into 51.
    EXPECT_EQ(m_table.Capacity(), 101);
    // Shrinks once the count is below capacity - 50.
    m_table.RemoveRowAt(0);
    // At 51 rows the count equals 101 - 50 and the array stays. The next removal leaves 50, which
    // is below that mark, and it shrinks to 51.
    EXPECT_EQ(m_table.Capacity(), 101);
    m_table.RemoveRowAt(0);
    EXPECT_EQ(m_table.RowCount(), 50);
    EXPECT_EQ(m_table.Capacity(), 51);
    // With 50 rows the last index is 49, so this one is out of range and answers 0.
    EXPECT_EQ(m_table.RemoveRowAt(50), 0);
    m_table.Clear();
    EXPECT_EQ(m_table.Capacity(), 1);
    EXPECT_EQ(m_table.RemoveRowAt(0), 0);
}

TEST_F(ItemTableTest, AppendRowsKeepTheirOrder)
{
    Add(m_table, kFolder, "b");
    Add(m_table, kFolder, "a");
    m_table.AddRow(RowFlag::Folder | RowFlag::Append, -1, { { "Name", "" } });
    m_table.AddRow(RowFlag::Append | RowFlag::Separator, -1, {});
    m_table.AddRow(RowFlag::Folder | RowFlag::Append, -1, { { "Name", "" } });
    // The two appended folders have the same empty name and still stay apart: Append rows go to
    // the end without replacing an entry of equal key.
    EXPECT_EQ(m_table.RowCount(), 5);
    // "a", "b" and the two appended folders. The separator lacks the Folder flag and is left out.
    EXPECT_EQ(m_table.FolderCount(), 4);
    EXPECT_EQ(m_table.GetFlags(3), RowFlag::Append | RowFlag::Separator);
    EXPECT_EQ(m_table.RemoveRowAt(4), 1);
    EXPECT_EQ(m_table.RemoveRowAt(3), 1);
    EXPECT_EQ(m_table.RowCount(), 3);
}

TEST_F(ItemTableTest, SchemaWidthsAndColumns)
{
    ItemTable table;
    // Must precede the column definition here: widths given in characters become pixels, 15 * 8 =
    // 120 for Name, while the icon column's 24 already are pixels.
    table.SetCharWidth(8);
    DefineFolderColumns(table);
    EXPECT_EQ(table.Column(0).width, 24); // icon: pixels
    EXPECT_EQ(table.Column(1).width, 120);
    EXPECT_EQ(table.TotalWidth(), 24 + (15 + 5 + 10 + 5 + 11) * 8);
    // Column names are found whatever their letter case, and an unknown name answers -1.
    EXPECT_EQ(table.FindColumn("modified"), 5);
    EXPECT_EQ(table.FindColumn("Nope"), -1);
    // A number column is refused as key, and the former key column stays in force.
    EXPECT_EQ(table.SetKeyColumn("Size"), -1);
    EXPECT_EQ(table.KeyColumn(), "Name");
    // This width is in pixels: the 10 enters the total as it is, not as 10 * 8.
    table.SetColumnWidth(1, 10);
    table.RecalcWidth();
    EXPECT_EQ(table.TotalWidth(), 24 + 10 + (5 + 10 + 5 + 11) * 8);
    // Values of every kind, and defaults for columns not given.
    int marker = 0;
    ItemTime when = Day(2003, 4, 5);
    // Cells are matched to columns by name, so their order is free and columns may be left out.
    table.AddRow(kFile, -1,
        { { "Name", "x.c" }, { "Ext", "c" }, { "Modified", when }, { "Icon", CellValue::Handle(&marker) },
            { "IconIndex", 7 }, { "ItemId", std::uint64_t { 1 } << 40 } });
    EXPECT_STREQ(table.GetText(0, "Ext"), "c");
    EXPECT_STREQ(table.GetText(0, "Attributes"), "");
    // A missing number is a null pointer, not a zero, so callers must test it before reading; a
    // missing text is an empty string.
    EXPECT_EQ(table.GetInt64(0, "Size"), nullptr);
    EXPECT_EQ(*table.GetTime(0, "Modified"), when);
    EXPECT_EQ(table.GetValue(0, "Icon"), reinterpret_cast<ItemSlot>(&marker));
    EXPECT_EQ(table.GetInt(0, "IconIndex"), 7);
    // The value needs more than 32 bits, so a hidden column must carry the full slot.
    EXPECT_EQ(table.GetValue(0, "ItemId"), ItemSlot { 1 } << 40);
    table.SetValueAt(0, 4, "AR");
    EXPECT_STREQ(table.GetText(0, "Attributes"), "AR");
    // Values changed in place, over copies made with the row and over earlier changes.
    ItemTime later = Day(2004, 1, 1);
    // The first pass replaces the text made with the row, the second one set by UpdateRow, each
    // time with a longer text.
    for (const char* ext : { "cc", "cpp" }) {
        EXPECT_EQ(
            table.UpdateRow(0, kFile, { { "Ext", ext }, { "Modified", later }, { "Attributes", "" } }), 1);
        EXPECT_STREQ(table.GetText(0, "Ext"), ext);
    }
    EXPECT_EQ(*table.GetTime(0, "Modified"), later);
    EXPECT_STREQ(table.GetText(0, "Attributes"), "");
    ItemTable copy;
    copy.CopyFrom(table);
    EXPECT_STREQ(copy.GetText(0, "Ext"), "cpp");
    EXPECT_STREQ(copy.GetText(0, "Name"), "x.c");
    EXPECT_EQ(*copy.GetTime(0, "Modified"), later);
}

// Adding rows one by one and with the bulk fill gives the same table.
TEST(ItemTableBulkFill, MatchesOneByOne)
{
    // The fixed seed gives the same names in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::string> names;
    const char letters[] = "abcABC._";
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        // One to three characters out of eight allow 8 + 64 + 512 = 584 names. Drawing 3000
        // therefore brings many duplicates, which the fill must settle as single additions do. The
        // modulus 8 keeps the array's closing null out.
        for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k)
            name += letters[random() % 8];
        names.push_back(name);
    }
    const char* sorts[] = { "Name", "Size", "Modified" };
    for (KeyIdentity identity : { KeyIdentity::Exact, KeyIdentity::IgnoreCase }) {
        for (const char* sort : sorts) {
            ItemTable slow;
            ItemTable fast;
            for (ItemTable* table : { &slow, &fast }) {
                DefineFolderColumns(*table);
                table->SetKeyIdentity(identity);
                table->AddRow(kParent, -1, { { "Name", ".." } });
                Add(*table, kFile, "a", 5);
                // Index 1 is "a", behind the parent row. The fill thus meets rows already shown,
                // one of them marked, and may replace it.
                table->SetSelected(1, true);
                table->SortBy(sort, false);
                // Size and Modified end up descending. Name, already the sort column, is turned
                // twice and ends ascending.
                table->SortBy(sort, false);
            }
            fast.BeginBulkFill();
            for (std::size_t i = 0; i < names.size(); ++i) {
                // Seven years and eleven sizes over 3000 rows give many equal sort values, so both
                // tables must also agree on how ties are ordered.
                ItemTime when = Day(2000 + static_cast<int>(i % 7), 1, 1);
                std::uint16_t flags = i % 5 == 0 ? kFolder : kFile;
                Add(slow, flags, names[i], i % 11, &when);
                Add(fast, flags, names[i], i % 11, &when);
            }
            EXPECT_EQ(fast.RowCount(), 2) << "rows of an open fill are not shown yet";
            fast.EndBulkFill();
            EXPECT_EQ(DisplayKeys(fast), DisplayKeys(slow)) << sort;
            EXPECT_EQ(NameOrderKeys(fast), NameOrderKeys(slow)) << sort;
            EXPECT_EQ(fast.FolderCount(), slow.FolderCount());
            EXPECT_EQ(fast.TotalBytes(), slow.TotalBytes());
            EXPECT_EQ(fast.SelectedCount(), slow.SelectedCount());
            EXPECT_EQ(fast.Capacity(), slow.Capacity());
            // Starts behind the parent row, which has no Size and would give a null pointer here.
            for (int i = 1; i < slow.RowCount(); ++i)
                ASSERT_EQ(*fast.GetInt64(i, "Size"), *slow.GetInt64(i, "Size")) << i;
        }
    }
}

// Rows that must keep their arrival order place the collected rows first; a position still names
// the row the caller saw there.
TEST(ItemTableBulkFill, PositionsAndAppendedRowsDuringAFill)
{
    ItemTable table;
    DefineFolderColumns(table);
    Add(table, kFile, "m", 1);
    Add(table, kFile, "q", 2);
    table.BeginBulkFill();
    Add(table, kFile, "a", 3);
    Add(table, kFile, "q", 4); // replaces the shown "q" when placed
    EXPECT_EQ(table.RowCount(), 2);
    // Rename the "q" the caller sees at index 1 to "z": the collected "q" has taken its place, at
    // index 2 once "a" is placed, and "z" lands there.
    EXPECT_EQ(Add(table, kFile, "z", 4, nullptr, 1), -2);
    EXPECT_EQ(DisplayKeys(table), (Names { "a", "m", "z" }));
    // The fill is still open after the rename, so "b" is collected again. The appended separator
    // then has it placed first, which puts "b" before the separator.
    Add(table, kFile, "b", 5);
    table.AddRow(RowFlag::Append | RowFlag::Separator, -1, {});
    EXPECT_EQ(DisplayKeys(table), (Names { "a", "b", "m", "z", "" }));
    table.EndBulkFill();
    EXPECT_FALSE(table.InBulkFill());
    // a 3, b 5, m 1, z 4.
    EXPECT_EQ(table.TotalBytes(), 13u);
}

// A writer fills the table while a reader walks it under the lock: every row it sees is whole and
// the counters agree with the rows.
TEST(ItemTableThreads, ReaderUnderTheLockSeesWholeRows)
{
    ItemTable table;
    DefineFolderColumns(table);
    constexpr int kRows = 3000;
    std::atomic<bool> done { false };
    std::thread writer([&] {
        for (int i = 0; i < kRows; ++i) {
            // 7919 and 3000 share no factor, so each number below 3000 comes up once, in scattered
            // order: no row replaces another, and insertions hit many places.
            std::string name = "n" + std::to_string(i * 7919 % kRows);
            std::uint16_t flags = i % 3 ? kFile : kFolder;
            table.AddRow(
                flags, -1, { { "Name", name }, { "Ext", name }, { "Size", std::uint64_t(i % 3 ? 2 : 0) } });
            if (i % 10 == 0)
                table.SetSelected(0, true);
        }
        done = true;
    });
    auto walk = [&] {
        // Covers the rows and the counters together. Released in between, a row added by the
        // writer would make the sums differ from the counters.
        auto hold = table.Hold();
        int folders = 0;
        int selected = 0;
        std::uint64_t bytes = 0;
        for (int i = 0; i < table.RowCount(); ++i) {
            const ItemRow* row = table.RowAt(i);
            // Name and Ext were given the same text, so a half-written row would show as a
            // difference. A failing ASSERT leaves just this lambda, so the writer is still joined
            // below.
            ASSERT_STREQ(SlotText(row->Value(1)), SlotText(row->Value(2)));
            folders += row->Has(RowFlag::Folder);
            selected += row->selected;
            bytes += row->Has(RowFlag::HasSize) ? *SlotInt64(row->Value(3)) : 0;
        }
        ASSERT_EQ(folders, table.FolderCount());
        ASSERT_EQ(table.FolderCount() + table.FileCount(), table.RowCount());
        ASSERT_EQ(selected, table.SelectedCount());
        ASSERT_EQ(bytes, table.TotalBytes());
    };
    // The limit on walks ends the loop even if the writer gets the lock rarely.
    for (int walks = 0; walks < 300 && !done; ++walks) {
        std::this_thread::yield(); // let the writer in between two walks
        walk();
    }
    writer.join();
    walk();
    EXPECT_EQ(table.RowCount(), kRows);
}

// A value that decides a row's place, changed in place: the row moves to its place in both
// orders, so the list stays sorted and later rows land right; a rename onto another entry's name
// leaves one row of that name.
struct ReplaceCase {
    const char* name;
    const char* sortColumn;
    bool ascending;
    const char* changed; // the row changed
    Cell change;
    Names display; // display order afterwards, then with "d.txt" (size 250) added
    Names displayAfterAdd;
};

// GoogleTest finds this function through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface and not through TestWithParam, which would bring a second Test base.
class ItemTableReplace : public ItemTableTest, public testing::WithParamInterface<ReplaceCase> { };

// Later than the dates of FillMixed, so a row given this date goes to the front of the files under
// an ascending Modified sort.
const ItemTime kLatest = Day(2024, 6, 1);

TEST_P(ItemTableReplace, ChangedRowsMoveToTheirPlace)
{
    const ReplaceCase& c = GetParam();
    FillMixed(); // files b.txt 300 old, a.txt 100 new, C.txt 200 mid; sorted by name
    // A header click: a new column sorts ascending, the same one again turns the direction.
    if (std::string(c.sortColumn) != "Name")
        m_table.SortBy(c.sortColumn, false);
    if (!c.ascending)
        m_table.SortBy(c.sortColumn, false);
    ASSERT_EQ(m_table.Ascending(), c.ascending);
    const int index = m_table.DisplayIndexOf(c.changed);
    ASSERT_GE(index, 0);
    ASSERT_EQ(m_table.UpdateRow(index, kFile, { c.change }), 1);
    EXPECT_EQ(DisplayKeys(m_table), c.display);
    Names names = NameOrderKeys(m_table);
    // Skips the parent row and the two folders, as the files form a sorted block of their own. The
    // comparison ignores letter case because the name order does.
    EXPECT_TRUE(std::is_sorted(names.begin() + 3, names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    })) << testing::PrintToString(names);
    Add(m_table, kFile, "d.txt", 250, &kLatest);
    EXPECT_EQ(DisplayKeys(m_table), c.displayAfterAdd);
    // Summed from the rows as they are now, so a rename that swallowed another entry must have
    // taken that entry's bytes out of the total. The parent row has no Size, hence the null test.
    std::uint64_t total = 0;
    for (int i = 0; i < m_table.RowCount(); ++i)
        total += m_table.GetInt64(i, "Size") ? *m_table.GetInt64(i, "Size") : 0;
    EXPECT_EQ(m_table.TotalBytes(), total);
}

// A change to another column than the sorted one moves the row in one order only: b.txt renamed to
// 0.txt keeps its 300 bytes and its last place under Size, but comes first among the files by
// name. A size cut to 50 goes before 100. The added d.txt (250) then shows whether later rows find
// their place, for example between 300 and 200 when descending.
INSTANTIATE_TEST_SUITE_P(ItemTable, ItemTableReplace,
    testing::Values(
        ReplaceCase { "RenameByName", "Name", true, "a.txt", { "Name", "e.txt" },
            { "..", "Docs", "src", "b.txt", "C.txt", "e.txt" },
            { "..", "Docs", "src", "b.txt", "C.txt", "d.txt", "e.txt" } },
        ReplaceCase { "RenameByNameDescending", "Name", false, "C.txt", { "Name", "0.txt" },
            { "..", "src", "Docs", "b.txt", "a.txt", "0.txt" },
            { "..", "src", "Docs", "d.txt", "b.txt", "a.txt", "0.txt" } },
        ReplaceCase { "RenameOntoAnotherEntry", "Name", true, "a.txt", { "Name", "C.txt" },
            { "..", "Docs", "src", "b.txt", "C.txt" }, { "..", "Docs", "src", "b.txt", "C.txt", "d.txt" } },
        ReplaceCase { "RenameUnderSizeSort", "Size", true, "b.txt", { "Name", "0.txt" },
            { "..", "Docs", "src", "a.txt", "C.txt", "0.txt" },
            { "..", "Docs", "src", "a.txt", "C.txt", "d.txt", "0.txt" } },
        ReplaceCase { "SizeUnderSizeSort", "Size", true, "b.txt", { "Size", std::uint64_t { 50 } },
            { "..", "Docs", "src", "b.txt", "a.txt", "C.txt" },
            { "..", "Docs", "src", "b.txt", "a.txt", "C.txt", "d.txt" } },
        ReplaceCase { "SizeUnderSizeSortDescending", "Size", false, "a.txt", { "Size", std::uint64_t { 900 } },
            { "..", "src", "Docs", "a.txt", "b.txt", "C.txt" },
            { "..", "src", "Docs", "a.txt", "b.txt", "d.txt", "C.txt" } },
        ReplaceCase { "ModifiedUnderModifiedSort", "Modified", true, "b.txt", { "Modified", &kLatest },
            { "..", "src", "Docs", "b.txt", "a.txt", "C.txt" },
            { "..", "src", "Docs", "b.txt", "d.txt", "a.txt", "C.txt" } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace moraine
