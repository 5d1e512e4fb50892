// Layout and cells.
#include "lister/ListGeometry.h"

#include <algorithm>

namespace moraine {

namespace {
constexpr int kAlignRight = 2;
} // namespace

// The second check of the vertical bar is there because the horizontal bar costs height. With a
// client of 100 by 200, rows of 18 and bars of 16, ten rows fit in 182 pixels and need no vertical
// bar. Columns of 120 exceed the 96 visible, so the horizontal bar appears, nine rows remain in
// 166 pixels, and the vertical bar follows, leaving a width of 80.
ViewLayout ComputeLayout(const ViewLayoutInput& in)
{
    const int rowHeight = std::max(1, in.rowHeight);
    const int rowsArea = in.clientHeight - kHeaderHeight;
    ViewLayout out;
    out.visibleRows = std::max(0, rowsArea / rowHeight);
    out.verticalBar = out.visibleRows < in.rowCount;
    // Never below 0: the viewport the control keeps is clamped there, and a layout that asked for
    // less would differ from it every time and run again for ever.
    out.visibleWidth = std::max(0, in.clientWidth - (out.verticalBar ? in.verticalBarWidth : 0) - 4);
    out.horizontalBar = out.visibleWidth < in.totalWidth;
    if (out.horizontalBar) {
        out.visibleRows = std::max(0, (rowsArea - in.horizontalBarHeight) / rowHeight);
        if (!out.verticalBar && out.visibleRows < in.rowCount) {
            out.verticalBar = true;
            out.visibleWidth = std::max(0, out.visibleWidth - in.verticalBarWidth);
        }
    }
    return out;
}

// Widths 20, 100 and 50, the last one Joined, give from x 2 the cells (2, 20) and (22, 150).
std::vector<CellSpan> RowCells(const std::vector<ColumnDef>& columns, int x)
{
    std::vector<CellSpan> cells;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        if (columns[i].kind & ColumnKind::Joined)
            continue;
        int width = columns[i].width;
        if (i + 1 < static_cast<int>(columns.size()) && (columns[i + 1].kind & ColumnKind::Joined))
            width += columns[i + 1].width;
        cells.push_back({ i, x, width });
        x += width;
    }
    return cells;
}

CellSpan CellOf(const std::vector<CellSpan>& cells, const std::vector<ColumnDef>& columns, int column)
{
    while (column > 0 && column < static_cast<int>(columns.size())
        && (columns[column].kind & ColumnKind::Joined))
        --column;
    for (const CellSpan& cell : cells) {
        if (cell.column == column)
            return cell;
    }
    return CellSpan {};
}

QRect CellTextRect(const CellSpan& cell, int rowTop, int rowHeight, int align)
{
    const int inset = align == kAlignRight ? 13 : 5;
    return QRect(cell.x, rowTop, std::max(0, cell.width - inset), std::max(0, rowHeight - 2));
}

int RowPositionAt(int y, int rowHeight)
{
    // This test must come before the division, which rounds toward zero: y 10 with rows of 18
    // would give -8 / 18 = 0, the first row, instead of -1.
    if (y < kHeaderHeight)
        return -1;
    return (y - kHeaderHeight) / std::max(1, rowHeight);
}

} // namespace moraine
