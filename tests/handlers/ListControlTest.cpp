// The list control's view logic without a display: header items, scrolling around added and
// removed rows, selection, the view kept across a re-read, and change hooks on the list's thread.
#include "handlers/ListControl.h"

#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace moraine;

namespace {

// Records the hooks, with the thread they ran on.
class RecordingList : public ListControl {
public:
    using ListControl::ListControl;
    // Both ends of a pair are inclusive: a change covering a table of 60 rows is recorded as (0,
    // 59).
    std::vector<std::pair<int, int>> rows;
    int layouts = 0, loadings = 0;
    std::vector<std::thread::id> threads;

protected:
    void RowsChanged(int from, int to) override
    {
        rows.emplace_back(from, to);
        threads.push_back(std::this_thread::get_id());
    }
    void LayoutChanged() override { ++layouts; }
    void LoadingChanged() override { ++loadings; }
};

struct ListControlTest : testing::Test {
    DirCache cache { 2 };
    platform::IconProvider imageList;
    IconCache icons;
    // Built from the three members above, so it is declared after them; members are initialized in
    // declaration order and destroyed in reverse.
    RecordingList list { cache, imageList, icons };

    // `count` files named f00, f01, ... with a Name of 100 pixels and a right-aligned Size.
    void Fill(int count)
    {
        ItemTable& table = list.Table();
        table.DefineColumns({ { "Name", ColumnKind::Text, 100, 0 }, { "Size", ColumnKind::Int, 50, 2 } });
        for (int i = 0; i < count; ++i) {
            // The zero keeps name order equal to the order of adding: f09 comes before f10. This
            // holds up to 99, since "f100" would sort between f10 and f11.
            std::string name = (i < 10 ? "f0" : "f") + std::to_string(i);
            table.AddRow(0, -1, { { "Name", name }, { "Size", i } });
        }
        list.EndLoading();
    }
    // The qualified call is needed because this member hides the namespace's function of the same
    // name.
    int Send(unsigned message) { return static_cast<int>(moraine::Send(&list, message)); }
};

} // namespace

TEST_F(ListControlTest, HeaderItemsCarryIconWidthsAndRightAlignedGaps)
{
    // Seven columns, but four header items: the icon, icon slot and hidden columns get none.
    // `column` stays the table's own index, so the items carry 2, 3, 5 and 6. The icon's 20 pixels
    // go to Name, giving 100 + 5 + 20 - 4 = 121. Date, the first one shown after the right-aligned
    // Size, gets 10 more: 60 + 10 - 4 = 66. The hidden column's width of 9 turns up nowhere.
    list.Table().DefineColumns({ { "Icon", ColumnKind::Icon, 20, 0 },
        { "IconIndex", ColumnKind::IconSlot, 0, 0 }, { "Name", ColumnKind::Text, 100, 0 },
        { "Size", ColumnKind::Int, 50, 2 }, { "Id", ColumnKind::Hidden, 9, 0 },
        { "Date", ColumnKind::Time, 60, 0 }, { "Time", ColumnKind::Time | ColumnKind::Joined, 40, 0 } });
    list.RebuildHeader();
    struct Expected {
        const char* title;
        int column, width, align;
    } expected[] = { { "Name", 2, 100 + 5 + 20 - 4, 0 }, { "Size", 3, 50 + 0 - 4, 2 },
        { "Date", 5, 60 + 10 - 4, 0 }, { "Time", 6, 40 - 4, 0 } };
    std::vector<HeaderItem> items = list.HeaderItems();
    // Must stop the test on a mismatch, because the loop below indexes `expected` by the number of
    // items returned.
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].title, expected[i].title);
        EXPECT_EQ(items[i].column, expected[i].column);
        EXPECT_EQ(items[i].width, expected[i].width) << items[i].title;
        EXPECT_EQ(items[i].align, expected[i].align);
    }
}

TEST_F(ListControlTest, AddedAndRemovedRowsKeepTheViewInPlace)
{
    list.SetViewport(5, 100);
    Fill(20);
    list.ScrollToRow(10);
    // ShowAddedRow takes the row index that AddRow returns. "a-first" sorts before f00 and lands
    // above the top row 10, so the same files stay on screen only if the top becomes 11. "z-last"
    // lands below the view and must move nothing.
    list.ShowAddedRow(list.Table().AddRow(0, -1, { { "Name", "a-first" } }));
    EXPECT_EQ(list.FirstVisibleRow(), 11) << "a row above the view shifts it down";
    list.ShowAddedRow(list.Table().AddRow(0, -1, { { "Name", "z-last" } }));
    EXPECT_EQ(list.FirstVisibleRow(), 11);

    // -1 asks for the last page. There are 22 rows by now, so the top is 17; once f05 is gone, 21
    // rows allow 21 - 5 = 16 at most.
    list.ScrollToRow(-1);
    EXPECT_EQ(list.FirstVisibleRow(), 22 - 5);
    EXPECT_EQ(list.RemoveRowByName("f05"), 1);
    EXPECT_EQ(list.FirstVisibleRow(), 16) << "the view would run past the last row";
    // A name already gone and an index past the end both report 0 rows removed instead of failing.
    EXPECT_EQ(list.RemoveRowByName("f05"), 0);
    EXPECT_EQ(list.RemoveRowAt(99), 0);
}

TEST_F(ListControlTest, ScrollingIsBoundedByTheLastPageAndTheColumns)
{
    list.SetViewport(5, 100);
    Fill(20);
    // With 20 rows and 5 visible the highest top row is 15, so 16 is cut back to it. Of the
    // negative rows, -1 means the end, while -7 is clamped to the start.
    struct Case {
        int row;
        int top;
    } rows[] = { { 0, 0 }, { 7, 7 }, { 15, 15 }, { 16, 15 }, { -1, 15 }, { -7, 0 } };
    for (const Case& c : rows) {
        list.ScrollToRow(c.row);
        EXPECT_EQ(list.FirstVisibleRow(), c.top) << c.row;
    }
    // The columns are 100 + 50 = 150 pixels wide in a view of 100, which leaves offsets from 0 to
    // 50. Here a negative value has no special meaning.
    struct Offset {
        int pixels;
        int left;
    } offsets[] = { { 10, 10 }, { -3, 0 }, { 50, 50 }, { 51, 50 } };
    for (const Offset& c : offsets) {
        list.ScrollToOffset(c.pixels);
        EXPECT_EQ(list.HorizontalOffset(), c.left) << c.pixels;
    }
    // The last case left the offset at 50. Now 150 pixels fit into 200, so resizing alone has to
    // bring it back to 0, with no scroll call.
    list.SetViewport(30, 200);
    EXPECT_EQ(list.FirstVisibleRow(), 0) << "everything fits";
    EXPECT_EQ(list.HorizontalOffset(), 0);
}

TEST_F(ListControlTest, SelectionChangesAndCounts)
{
    Fill(6);
    // The ends may come in either order and both are included: 4 down to 1 selects rows 1, 2, 3
    // and 4.
    list.SelectRange(true, 4, 1);
    EXPECT_EQ(list.SelectedCounts().rows, 4);
    EXPECT_EQ(list.SelectedCounts().bytes, 0u) << "no HasSize rows";
    // Six rows have indexes 0 to 5, so 6 and -1 are the nearest values outside; they give -1 and
    // leave the selection alone.
    EXPECT_EQ(list.SetRowSelected(6, true), -1);
    EXPECT_EQ(list.SetRowSelected(-1, true), -1);
    EXPECT_EQ(list.SetRowSelected(0, true), 1);
    EXPECT_EQ(list.Counts().rows, 6);
    list.SetSingleSelect(true);
    // Had this deselection worked, the count would be 0. The five rows are the four of the range
    // and row 0.
    list.SelectRange(false, 0, 5);
    EXPECT_EQ(list.SelectedCounts().rows, 5) << "ignored in a single-select list";
}

TEST_F(ListControlTest, ARereadKeepsWidthsSortAndOffsetsPerTheSettings)
{
    // Each case after the first turns one setting off, and only the value belonging to that
    // setting may fall back to what the re-read itself left: width 100, sorting by Name, top row
    // 0.
    struct Case {
        const char* name;
        bool fieldSizes, sort, offsets;
        int nameWidth;
        bool byName;
        int top;
    } cases[] = {
        { "all on", true, true, true, 130, false, 4 },
        { "widths off", false, true, true, 100, false, 4 },
        { "sort off", true, false, true, 130, true, 4 },
        { "offsets off", true, true, false, 130, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A list of its own for each case, so no saved view or sorting carries over from the case
        // before.
        RecordingList view(cache, imageList, icons);
        ListLayoutSettings layout;
        layout.RefreshRememberFieldSizes = c.fieldSizes;
        layout.RefreshRememberSort = c.sort;
        layout.RefreshRememberOffsets = c.offsets;
        view.SetLayoutSettings(layout);
        view.SetViewport(5, 100);
        auto fill = [&] {
            ItemTable& table = view.Table();
            table.DefineColumns({ { "Name", ColumnKind::Text, 100, 0 }, { "Size", ColumnKind::Int, 50, 2 } });
            for (int i = 0; i < 20; ++i)
                table.AddRow(0, -1, { { "Name", "f" + std::to_string(100 + i) }, { "Size", 100 - i } });
        };
        fill();
        view.Table().SetColumnWidth(0, 130);
        view.Table().RecalcWidth();
        // Sorting twice by the same column reverses the direction. Sizes fall as names rise (f100
        // has 100, f119 has 81), so descending Size and ascending Name give the same row order,
        // and row 4 is the same file in every case.
        view.Table().SortBy("Size", false);
        view.Table().SortBy("Size", false); // descending
        view.ScrollToRow(4);
        // The view has to be saved before the second fill, which defines the columns anew with
        // their default widths.
        EXPECT_EQ(moraine::Send(&view, UM_SAVEVIEW), 1);

        // The re-read: columns defined again, the new table in name order, the view at its top.
        fill();
        view.Table().SortBy("Name", false);
        view.ScrollToRow(0);
        // The answer is 1 even with widths off, where the column stays at 100. It therefore
        // doesn't tell whether a width was changed.
        EXPECT_EQ(moraine::Send(&view, UM_RESTOREWIDTHS), 1);
        moraine::Send(&view, UM_RESTOREVIEW);
        view.EndLoading();
        EXPECT_EQ(view.Table().Column(0).width, c.nameWidth);
        EXPECT_EQ(view.Table().SortColumn(), c.byName ? 0 : 1);
        EXPECT_EQ(view.Table().Ascending(), c.byName);
        EXPECT_EQ(view.FirstVisibleRow(), c.top);
    }
}

TEST_F(ListControlTest, NothingToSaveOrRestoreWithoutColumns)
{
    EXPECT_EQ(Send(UM_SAVEVIEW), 0);
    EXPECT_EQ(Send(UM_RESTOREWIDTHS), 0);
    Fill(3);
    // Two columns are saved here and only one is defined next, so the saved widths can't be
    // matched to the new columns and the restore answers 0.
    Send(UM_SAVEVIEW);
    list.Table().DefineColumns({ { "Name", ColumnKind::Text, 100, 0 } });
    EXPECT_EQ(Send(UM_RESTOREWIDTHS), 0) << "another column count";
}

TEST_F(ListControlTest, ChangesFromAWorkerReachTheHooksOnTheListsThread)
{
    list.SetViewport(5, 100);
    Fill(10);
    // Delivers what Fill has queued, so that the records cleared next don't fill up again with its
    // changes once the worker is done.
    ProcessMessages();
    list.rows.clear();
    list.loadings = 0;
    Thread worker;
    worker.Start([&] {
        list.BeginLoading();
        for (int i = 0; i < 50; ++i)
            list.ShowAddedRow(list.Table().AddRow(0, -1, { { "Name", "n" + std::to_string(i) } }));
        list.EndLoading();
        list.SetRowSelected(2, true);
    });
    // Joining handles no messages, so the hooks can't have run yet. It also ends the worker before
    // this thread reads the records.
    worker.Join();
    EXPECT_TRUE(list.rows.empty()) << "nothing runs before the list's thread turns";
    ProcessMessages();
    ASSERT_EQ(list.rows.size(), 1u) << "one batch";
    // 10 rows from Fill and 50 from the worker make 60, the last being 59. All the separate
    // additions and the selection arrive as this one range.
    EXPECT_EQ(list.rows[0], (std::pair<int, int>(0, 59)));
    EXPECT_EQ(list.threads[0], std::this_thread::get_id());
    // Loading began and ended before this thread took its turn, so the two changes are reported by
    // a single call.
    EXPECT_EQ(list.loadings, 1);
}

// A filter shrinks the list: the rows that went out of sight are repainted as well, and the view
// and the cursor stay within the shown rows.
TEST_F(ListControlTest, AFilterRepaintsEveryRowItHidAndKeepsTheViewOnShownRows)
{
    list.SetViewport(5, 100);
    Fill(20);
    list.ScrollToRow(15);
    list.SetCursorRow(19);
    ProcessMessages();
    list.rows.clear();
    list.SetFilter({ "f0*", false, false });
    ProcessMessages();
    ASSERT_FALSE(list.rows.empty());
    EXPECT_EQ(list.rows.back().first, 0);
    EXPECT_GE(list.rows.back().second, 19);
    EXPECT_EQ(list.Table().RowCount(), 10);
    EXPECT_EQ(list.FirstVisibleRow(), 5);
    EXPECT_EQ(list.CursorRow(), 9);
}
