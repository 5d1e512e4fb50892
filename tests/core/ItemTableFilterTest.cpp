// The item table's filter: display indexes and counters of the shown rows, the name order of all
// of them, rows coming in and renamed while it is on, and copies into and out of a filtered table.
#include "core/ItemTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moraine;

namespace {

void Define(ItemTable& table)
{
    table.DefineColumns({ { "Name", ColumnKind::Text, 10, 0 }, { "Size", ColumnKind::Int64, 10, 2 } });
    table.SetKeyColumn("Name");
}

int Add(ItemTable& table, const std::string& name, std::uint64_t size, bool folder = false)
{
    return table.AddRow(folder ? RowFlag::Folder : RowFlag::HasSize, -1, { { "Name", name }, { "Size", &size } });
}

std::vector<std::string> Shown(const ItemTable& table)
{
    std::vector<std::string> keys;
    for (int i = 0; i < table.RowCount(); ++i)
        keys.emplace_back(table.Key(i));
    return keys;
}

bool Txt(std::string_view key, bool folder)
{
    return folder || (key.size() > 4 && key.substr(key.size() - 4) == ".txt");
}

TEST(ItemTableFilter, ShownRowsCountersAndTheNameOrder)
{
    ItemTable table;
    Define(table);
    table.AddRow(RowFlag::ParentRow, -1, { { "Name", ".." } });
    Add(table, "dir", 0, true);
    Add(table, "a.txt", 10);
    Add(table, "b.log", 20);
    Add(table, "c.txt", 30);
    table.SetSelected(3, true);  // b.log
    table.SetSelected(4, true);  // c.txt
    table.SetFilter(Txt);
    EXPECT_EQ(Shown(table), (std::vector<std::string>{ "..", "dir", "a.txt", "c.txt" }));
    EXPECT_EQ(table.FileCount(), 2);
    EXPECT_EQ(table.FolderCount(), 2);
    EXPECT_EQ(table.TotalBytes(), 40u);
    EXPECT_EQ(table.HiddenCount(), 1);
    EXPECT_EQ(table.EntryCount(), 5);
    EXPECT_EQ(table.SelectedFiles(), 1);  // b.log went out of sight and out of the selection
    EXPECT_EQ(table.SelectedBytes(), 30u);
    EXPECT_TRUE(table.FindByName("b.log", false).found);
    EXPECT_EQ(table.DisplayIndexOf("b.log"), -1);
    EXPECT_EQ(table.DisplayIndexOf("c.txt"), 3);

    // New rows: a hidden one answers kHiddenRow, a shown one its shown index.
    EXPECT_EQ(Add(table, "d.log", 1), ItemTable::kHiddenRow);
    EXPECT_EQ(Add(table, "b.txt", 1), 3);
    // A rename out of the filter hides the row; one into it shows it.
    table.UpdateRow(table.DisplayIndexOf("a.txt"), RowFlag::HasSize, { { "Name", "a.log" } });
    EXPECT_EQ(Shown(table), (std::vector<std::string>{ "..", "dir", "b.txt", "c.txt" }));
    EXPECT_EQ(table.RemoveRowAt(2), 1);  // b.txt, by its shown index
    EXPECT_EQ(table.EntryCount(), 6);

    // A copy out of it holds every row; a copy into a filtered table passes through its filter.
    ItemTable copy;
    copy.CopyFrom(table);
    EXPECT_EQ(copy.RowCount(), 6);
    EXPECT_FALSE(copy.Filtered());
    ItemTable filtered;
    filtered.SetFilter([](std::string_view key, bool) { return key != "dir"; });
    filtered.CopyFrom(copy);
    EXPECT_EQ(Shown(filtered), (std::vector<std::string>{ "..", "a.log", "b.log", "c.txt", "d.log" }));

    table.SetFilter({});
    EXPECT_EQ(table.RowCount(), 6);
    EXPECT_EQ(table.HiddenCount(), 0);
}

}  // namespace
