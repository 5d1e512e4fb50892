// The list view's geometry as pure functions: the layout of rows and scroll bars in a client area,
// the cells of a row, and where a cell's text goes.
#pragma once

#include "core/ItemValues.h"

#include <QRect>

#include <vector>

namespace moraine {

inline constexpr int kHeaderHeight = 18; // rows start below it
inline constexpr int kHeaderItemsHeight = 17; // the header items; a line follows at y 17
inline constexpr int kDefaultEntrySpacing = 7;

// What the layout steps need to know, and what they decide.
struct ViewLayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    int rowHeight = 1;
    int rowCount = 0;
    int totalWidth = 0;
    int verticalBarWidth = 0;
    int horizontalBarHeight = 0;
};
struct ViewLayout {
    int visibleRows = 0;
    int visibleWidth = 0;
    bool verticalBar = false;
    bool horizontalBar = false;
};
// Visible rows from the height below the header; a vertical bar when the rows do not fit (and the
// visible width loses its width); a horizontal bar when the columns are wider than the visible
// width (and the visible rows lose its height). A horizontal bar that leaves rows hidden brings the
// vertical bar with it, so that no row is ever out of reach.
ViewLayout ComputeLayout(const ViewLayoutInput& input);

// The cell of one drawn column: a Joined column adds its width to the cell before it and has none.
struct CellSpan {
    int column = -1;
    int x = 0;
    int width = 0;
};
// The cells of a row whose first column starts at `x`, in column order, Joined columns left out.
std::vector<CellSpan> RowCells(const std::vector<ColumnDef>& columns, int x);

// The cell that draws `column` (a Joined column's is the cell before it); column -1 when none does.
CellSpan CellOf(const std::vector<CellSpan>& cells, const std::vector<ColumnDef>& columns, int column);

// Where a Text-like value is drawn in its cell: the right edge 5 pixels inside the cell (13 for
// right-aligned columns), the bottom 2 pixels above the row's lower edge.
QRect CellTextRect(const CellSpan& cell, int rowTop, int rowHeight, int align);

// The row position (0 = the first visible row) under y, or -1 above the rows.
int RowPositionAt(int y, int rowHeight);

} // namespace moraine
