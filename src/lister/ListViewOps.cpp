// The list view's operations for handlers and the lister: rows shown and removed, selection,
// scrolling to a row or an offset, sorting, the header, and the loading state.
#include "lister/ListView.h"

#include "core/Trace.h"
#include "lister/ListHeader.h"

#include <algorithm>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "ListView";
}

// A result of zero or more is the index of a row just inserted. A negative one means the row
// already stood in the table, so only its picture changes.
void ListView::ShowAddedRow(int result)
{
    // For example -4 redraws row 4 in place, without scrolling or a new layout.
    if (result < 0) {
        RedrawRow(-result);
        return;
    }
    const int row = result;
    if (row < m_first) {
        // Keep the rows in view where they are.
        ++m_first;
    } else if (!m_noRedraw && row - m_first < m_visibleRows) {
        // Shifting the pixels from the new row's top downwards by one row height leaves only the
        // new row to paint. QRect::bottom() is the last pixel inside the area, hence the + 1 in
        // the height.
        const QRect area = RowsArea();
        const int top = kHeaderHeight + (row - m_first) * m_rowHeight;
        scroll(0, m_rowHeight, QRect(area.left(), top, area.width(), area.bottom() + 1 - top));
        RedrawRow(row);
    }
    RunLayout();
}

int ListView::RemoveRowAt(int row)
{
    if (!m_table.RemoveRowAt(row))
        return 0;
    // Steps back one row if the view would now reach past the end: with m_first 10, 20 rows
    // visible and 29 left, 30 > 29 makes it 9.
    if (m_first > 0 && m_first + m_visibleRows > m_table.RowCount())
        --m_first;
    RunLayout();
    RedrawRows();
    return 1;
}

int ListView::RemoveRowByName(std::string_view name)
{
    if (!m_table.RemoveRowByName(name))
        return 0;
    if (m_first > 0 && m_first + m_visibleRows > m_table.RowCount())
        --m_first;
    RunLayout();
    RedrawRows();
    return 1;
}

// The ends may come in either order and may lie outside the table. Rows already in the wanted
// state are skipped and not repainted.
void ListView::SelectRange(bool on, int from, int to)
{
    if (m_singleSelect)
        return;
    auto hold = m_table.Hold();
    // An empty table gives last = -1, so high is negative and the loop does not run.
    const int last = m_table.RowCount() - 1;
    const int low = std::max(0, std::min(from, to));
    const int high = std::min(last, std::max(from, to));
    for (int row = low; row <= high; ++row) {
        if (m_table.IsSelected(row) == on)
            continue;
        m_table.SetSelected(row, on);
        RedrawRow(row);
    }
}

int ListView::SetRowSelected(int row, bool on, bool now)
{
    if (row < 0 || row >= m_table.RowCount())
        return -1;
    m_table.SetSelected(row, on);
    // With `now` false only the table changes; the row keeps its old look until something else
    // repaints it.
    if (now)
        RedrawRow(row);
    return 1;
}

ListCounts ListView::Counts() const
{
    // The hold lasts until the result is built, so all four figures are read under it.
    auto hold = m_table.Hold();
    return { m_table.RowCount(), m_table.FolderCount(), m_table.FileCount(), m_table.TotalBytes() };
}

ListCounts ListView::SelectedCounts() const
{
    auto hold = m_table.Hold();
    return { m_table.SelectedCount(), m_table.SelectedFolders(), m_table.SelectedFiles(),
        m_table.SelectedBytes() };
}

void ListView::ScrollToRow(int row)
{
    const int last = LastPageRow();
    // A negative row goes to the last page, not to the top, so a caller that may compute one, such
    // as wheelEvent, has to clamp to 0 first.
    MoveToRow(row < 0 || row > last ? last : row);
}

void ListView::ScrollToOffset(int pixels)
{
    // Columns narrower than the view give 0, which keeps the clamp's range valid and the offset at
    // the left edge.
    const int most = std::max(0, m_table.TotalWidth() - m_visibleWidth);
    MoveToOffset(std::clamp(pixels, 0, most));
}

void ListView::SortByHeader(std::string_view column)
{
    TRACE("begin sort");
    m_table.SortBy(column, false);
    TRACE("end sort");
    RedrawRows();
}

void ListView::RebuildHeader()
{
    m_header->SetItems(BuildHeaderItems(m_table.Columns()));
    RunLayout();
}

void ListView::BeginLoading()
{
    // A disabled widget gets no mouse release, so a drag in progress and its auto-scroll must end
    // here.
    StopTracking();
    m_noRedraw = true;
    m_loading = true;
    setEnabled(false);
    update(RowsArea());
}

void ListView::EndLoading()
{
    // Layout and scroll bars are settled while m_noRedraw is still set; the single update() at the
    // end then paints the result.
    RunLayout();
    UpdateScrollBars();
    m_loading = false;
    m_noRedraw = false;
    // A list that is still busy stays disabled after its loading ends.
    setEnabled(!m_busy);
    update();
}

} // namespace moraine
