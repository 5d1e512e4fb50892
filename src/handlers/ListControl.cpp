// The list control's view logic: scrolling, selection, header items, the loading state, the view
// kept across a re-read, and the batching of changes for the drawing side.
#include "handlers/ListControl.h"

#include "core/Trace.h"

#include <algorithm>

namespace moraine {

namespace {
// Keeps a list's scroll position, cursor, header and loading state in step with the rows of
// m_table. Operations take the table lock, change that state and record what became stale through
// Mark and RowsDirty, which post one UM_VIEW_CHANGED; DeliverPending later hands the gathered
// changes to the drawing calls. Across a re-read, SaveView stores widths, sorting, offsets and the
// cursor's entry, RestoreWidths and RestoreView bring them back as the settings allow, and
// LeaveLoading places the cursor and lets row redraws through again.
constexpr const char* kTraceSource = "ListView";
} // namespace

ListControl::ListControl(DirCache& cache, platform::IconProvider& imageList, IconCache& icons)
    : m_cache(cache)
    , m_imageList(imageList)
    , m_icons(icons)
{
}

ListControl::~ListControl()
{
    // A cache build still waiting for its table goes straight to its icon pass, which stops at
    // once, saves what it has and lets the slot go.
    m_stopEvent.Set();
    // Set after the stop event, so that a build woken by it already finds the stop request.
    m_goEvent.Set();
    // The build thread works with members of this object, so it has to end before they are
    // destroyed.
    m_buildThread.Join();
}

// ---- Wiring --------------------------------------------------------------------------------------

void ListControl::SetLister(Lister* lister)
{
    m_lister = lister;
}

void ListControl::SetHandler(CacheClient* handler)
{
    m_handler = handler;
}

CacheClient* ListControl::Handler() const
{
    return m_handler.load();
}

void ListControl::SetLayoutSettings(const ListLayoutSettings& layout)
{
    // The settings are copied as flags; a later change to them reaches the list only through
    // another call.
    m_cacheRememberSel = layout.CacheRememberSel != 0;
    m_cacheRememberOffsets = layout.CacheRememberOffsets != 0;
    m_refreshRememberSort = layout.RefreshRememberSort != 0;
    m_refreshRememberFieldSizes = layout.RefreshRememberFieldSizes != 0;
    m_refreshRememberOffsets = layout.RefreshRememberOffsets != 0;
}

// ---- View state ----------------------------------------------------------------------------------

void ListControl::SetViewport(int visibleRows, int visibleWidth)
{
    auto hold = m_table.Hold();
    // Negative sizes, as from a window too small for its header, count as 0, which keeps the page
    // arithmetic below valid.
    m_visibleRows = std::max(0, visibleRows);
    m_visibleWidth = std::max(0, visibleWidth);
    Layout();
    Mark(&Pending::layout);
}

int ListControl::FirstVisibleRow() const
{
    auto hold = m_table.Hold();
    return m_top;
}

int ListControl::HorizontalOffset() const
{
    auto hold = m_table.Hold();
    return m_left;
}

int ListControl::VisibleRows() const
{
    auto hold = m_table.Hold();
    return m_visibleRows;
}

int ListControl::VisibleWidth() const
{
    auto hold = m_table.Hold();
    return m_visibleWidth;
}

bool ListControl::IsLoading() const
{
    auto hold = m_table.Hold();
    return m_loading;
}

bool ListControl::IsBusy() const
{
    auto hold = m_table.Hold();
    return m_busy;
}

bool ListControl::IsSingleSelect() const
{
    auto hold = m_table.Hold();
    return m_singleSelect;
}

bool ListControl::SortsOnClick() const
{
    auto hold = m_table.Hold();
    return m_sortOnClick;
}

std::vector<HeaderItem> ListControl::HeaderItems() const
{
    auto hold = m_table.Hold();
    return m_header;
}

void ListControl::SetBusy(bool busy)
{
    auto hold = m_table.Hold();
    m_busy = busy;
    Mark(&Pending::busy);
}

// ---- Helpers (table lock held) --------------------------------------------------------------------

// The parts of the layout that are logic, not geometry: a view that shows every row or every
// pixel of the columns has nothing to scroll.
void ListControl::Layout()
{
    if (m_visibleRows >= m_table.RowCount())
        m_top = 0;
    if (m_visibleWidth >= m_table.TotalWidth())
        m_left = 0;
}

int ListControl::LastPageTop() const
{
    // The largest top row that still fills the view: 100 rows with 20 visible give 80, and 10 rows
    // with 20 visible give 0 rather than -10.
    return std::max(0, m_table.RowCount() - m_visibleRows);
}

int ListControl::MaxOffset() const
{
    return std::max(0, m_table.TotalWidth() - m_visibleWidth);
}

bool ListControl::RowVisible(int row) const
{
    return row >= m_top && row < m_top + m_visibleRows && row < m_table.RowCount();
}

void ListControl::RestoreOffsets(int top, int left)
{
    // Clamped against the table as it is now, since a re-read may have shrunk it: a saved top of
    // 500 becomes 80 when 100 rows are left and 20 are visible.
    m_left = std::clamp(left, 0, MaxOffset());
    m_top = std::clamp(top, 0, LastPageTop());
    Layout();
}

// The cursor on `row`, with the view moved as little as it takes to show it.
void ListControl::PlaceCursor(int row)
{
    const int rows = m_table.RowCount();
    const int old = m_cursor;
    // An empty table gives 0, not -1; CursorRow is what reports -1 for it.
    m_cursor = std::clamp(row, 0, std::max(0, rows - 1));
    // Without a height there is no page to fit the cursor into, so the top stays. Otherwise, with
    // 10 rows visible from top 0, a cursor on row 12 moves the top to 3, making row 12 the last
    // one shown.
    if (m_visibleRows > 0) {
        if (m_cursor < m_top)
            m_top = m_cursor;
        else if (m_cursor >= m_top + m_visibleRows)
            m_top = m_cursor - m_visibleRows + 1;
        m_top = std::clamp(m_top, 0, LastPageTop());
    }
    // The range takes in both the row the cursor left and the one it reached, along with those
    // between them.
    RowsDirty(std::min(old, m_cursor), std::max(old, m_cursor));
}

void ListControl::EnterLoading()
{
    // Holds back row redraws only; Mark still gets through, so the loading change itself is
    // announced.
    m_noRedraw = true;
    m_loading = true;
    Mark(&Pending::loading);
}

void ListControl::LeaveLoading()
{
    // The entry the cursor was on before a re-read keeps it only where the view shows it; the
    // view stays as the offsets settings put it.
    const int wanted = m_cursorAfterLoad.empty() ? -1 : m_table.DisplayIndexOf(m_cursorAfterLoad);
    m_cursorAfterLoad.clear();
    // A name given through SetCursorAfterLoad may scroll the view to its row; one remembered by
    // SaveView may not, and the cursor goes to the top visible row when its entry lies outside the
    // view.
    if (wanted >= 0 && (m_cursorScrolls || RowVisible(wanted)))
        PlaceCursor(wanted);
    else if (wanted >= 0)
        m_cursor = m_top;
    else
        m_cursor = std::clamp(m_cursor, 0, std::max(0, m_table.RowCount() - 1));
    m_cursorScrolls = false;
    Layout();
    m_loading = false;
    // Has to be cleared before AllRowsDirty, which would otherwise be dropped. PlaceCursor above
    // ran while redraws were still held back, so this full redraw covers its rows too.
    m_noRedraw = false;
    Mark(&Pending::loading);
    Mark(&Pending::layout);
    AllRowsDirty();
}

// Ends sorted by `column` in the given direction. A table is always in its sort order, so only a
// change of column or direction sorts; a header click on the same column toggles the direction.
void ListControl::SortTo(int column, bool ascending)
{
    // Sorting by a new column settles the column first; if that leaves the wrong direction, the
    // second call, now on the same column, flips it. The second test also checks the column, so
    // nothing is flipped when the table did not take it.
    if (m_table.SortColumn() != column)
        m_table.SortByIndex(column, true);
    if (m_table.SortColumn() == column && m_table.Ascending() != ascending)
        m_table.SortByIndex(column, true);
}

// ---- Change batching -----------------------------------------------------------------------------

void ListControl::RowsDirty(int from, int to)
{
    if (m_noRedraw)
        return;
    if (to < from)
        std::swap(from, to);
    std::lock_guard guard(m_pendingMutex);
    // A negative from means no rows are pending. Ranges merge into one span: 3 to 5 followed by 10
    // to 12 becomes 3 to 12, so rows between may be redrawn without need.
    m_pending.from = m_pending.from < 0 ? from : std::min(m_pending.from, from);
    m_pending.to = std::max(m_pending.to, to);
    PostPending();
}

void ListControl::AllRowsDirty()
{
    RowsDirty(0, std::max(0, m_table.RowCount() - 1));
}

void ListControl::Mark(bool Pending::*flag)
{
    std::lock_guard guard(m_pendingMutex);
    m_pending.*flag = true;
    PostPending();
}

void ListControl::PostPending()
{
    // The caller holds m_pendingMutex. One message in flight is enough, as changes made before it
    // is handled join the same Pending.
    if (m_pending.posted)
        return;
    m_pending.posted = true;
    Post(this, UM_VIEW_CHANGED);
}

void ListControl::DeliverPending()
{
    Pending pending;
    {
        std::lock_guard guard(m_pendingMutex);
        // The swap leaves a fresh Pending behind, so a change made from now on posts a message of
        // its own. The calls below run outside the mutex and may therefore mark further changes
        // without blocking on it.
        std::swap(pending, m_pending);
    }
    if (pending.loading)
        LoadingChanged();
    if (pending.busy)
        BusyChanged();
    if (pending.layout)
        LayoutChanged();
    if (pending.from >= 0)
        RowsChanged(pending.from, pending.to);
}

// ---- Operations ----------------------------------------------------------------------------------

void ListControl::ShowAddedRow(int result)
{
    auto hold = m_table.Hold();
    if (result == ItemTable::kHiddenRow)
        return; // the filter keeps it out of sight
    if (result < 0) {
        RowsDirty(-result, -result);
        return;
    }
    // A row inserted above the view pushes the rest down, so the top follows to keep the same
    // entries in sight: top 10 with a new row at 4 becomes 11. A row inserted exactly at the top
    // is shown instead.
    if (result < m_top)
        ++m_top;
    // The cursor stays on its entry, which has moved down by one. The first row of an empty table
    // has no such entry, so the cursor remains at 0.
    if (result <= m_cursor && m_table.RowCount() > 1)
        ++m_cursor;
    Layout();
    Mark(&Pending::layout);
    // Each row from the new one to the end has shifted, so all of them are stale.
    RowsDirty(result, std::max(result, m_table.RowCount() - 1));
}

int ListControl::RemoveRowAt(int row)
{
    auto hold = m_table.Hold();
    if (!m_table.RemoveRowAt(row))
        return 0;
    // Pulls the view up by one when the shorter table no longer fills it, so that no blank line
    // opens at the bottom while rows are hidden above.
    if (m_top > 0 && m_top + m_visibleRows > m_table.RowCount())
        --m_top;
    // Removing row 2 moves a cursor on 5 to 4, where its entry now is. Removing row 5 itself
    // leaves the cursor on 5, now the next entry, unless that was the last row; then it steps up.
    if (row < m_cursor || m_cursor >= m_table.RowCount())
        m_cursor = std::max(0, m_cursor - 1);
    Layout();
    Mark(&Pending::layout);
    // The end is RowCount, one past the last row, so that the line the table no longer fills is
    // redrawn as well.
    RowsDirty(std::min(row, m_top), std::max(row, m_table.RowCount()));
    return 1;
}

int ListControl::RemoveRowByName(std::string_view name)
{
    auto hold = m_table.Hold();
    int row = m_table.DisplayIndexOf(name);
    // RemoveRowAt takes the table lock again while it is held here, so the lock must allow
    // nesting. Holding it throughout keeps the row number valid between lookup and removal.
    return row < 0 ? 0 : RemoveRowAt(row);
}

void ListControl::SelectRange(bool on, int from, int to)
{
    auto hold = m_table.Hold();
    if (m_singleSelect)
        return;
    if (to < from)
        std::swap(from, to);
    // Bounds may come in either order and reach beyond the table; they are cut to the existing
    // rows. In an empty table the end becomes -1 and nothing is selected.
    from = std::max(from, 0);
    to = std::min(to, m_table.RowCount() - 1);
    if (from > to)
        return;
    for (int row = from; row <= to; ++row)
        m_table.SetSelected(row, on);
    RowsDirty(from, to);
}

int ListControl::SetRowSelected(int row, bool on, bool now)
{
    auto hold = m_table.Hold();
    if (row < 0 || row >= m_table.RowCount())
        return -1;
    m_table.SetSelected(row, on);
    // Every redraw goes out at the next turn of the list's thread; `now` asks nothing more.
    if (RowVisible(row))
        RowsDirty(row, row);
    return 1;
}

ListCounts ListControl::Counts() const
{
    auto hold = m_table.Hold();
    // All four numbers are read under one hold, so they describe the same state of the table.
    return { m_table.RowCount(), m_table.FolderCount(), m_table.FileCount(), m_table.TotalBytes() };
}

ListCounts ListControl::SelectedCounts() const
{
    auto hold = m_table.Hold();
    return { m_table.SelectedCount(), m_table.SelectedFolders(), m_table.SelectedFiles(),
        m_table.SelectedBytes() };
}

void ListControl::ScrollToRow(int row)
{
    auto hold = m_table.Hold();
    const int last = LastPageTop();
    // -1 asks for the end. With 100 rows and 20 visible, both -1 and 95 give top 80, while other
    // negative rows give 0.
    m_top = (row == -1 || row > last) ? last : std::max(0, row);
    Layout();
    Mark(&Pending::layout);
    AllRowsDirty();
}

int ListControl::CursorRow() const
{
    auto hold = m_table.Hold();
    const int rows = m_table.RowCount();
    return rows == 0 ? -1 : std::min(m_cursor, rows - 1);
}

void ListControl::SetCursorRow(int row)
{
    auto hold = m_table.Hold();
    const int top = m_top;
    PlaceCursor(row);
    // PlaceCursor marks only the rows the cursor passed; once the view has scrolled, every visible
    // line shows a different entry.
    if (m_top != top) {
        Mark(&Pending::layout);
        AllRowsDirty();
    }
}

void ListControl::SetCursorAfterLoad(const std::string& name)
{
    auto hold = m_table.Hold();
    m_cursorAfterLoad = name;
    // Lets LeaveLoading scroll to this entry. Since the name is set, RestoreView does not replace
    // it with the remembered cursor, so an explicit request wins over the saved view.
    m_cursorScrolls = true;
}

void ListControl::ScrollToOffset(int pixels)
{
    auto hold = m_table.Hold();
    m_left = std::clamp(pixels, 0, MaxOffset());
    Mark(&Pending::layout);
    AllRowsDirty();
}

void ListControl::SortByHeader(std::string_view column)
{
    auto hold = m_table.Hold();
    TRACE("begin sort");
    m_table.SortBy(column, false);
    TRACE("end sort");
    AllRowsDirty();
}

// An icon column has no item: its width goes to the next item. Hidden and icon-index columns
// take no room. A right-aligned item leaves 10 pixels of its own to the next.
void ListControl::RebuildHeader()
{
    auto hold = m_table.Hold();
    m_header.clear();
    int carry = 5;
    // The column's index goes into the item because skipped columns make header positions and
    // table columns differ.
    const std::vector<ColumnDef> columns = m_table.Columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const ColumnDef& column = columns[i];
        if (column.kind & ColumnKind::Icon) {
            carry += column.width;
            continue;
        }
        if (column.kind & (ColumnKind::Hidden | ColumnKind::IconSlot))
            continue;
        // A first icon column of 20 followed by one of 200 gives an item of 200 + 25 - 4 = 221. A
        // plain column of 80 after it gets 76, or 86 when the item before it is right-aligned.
        m_header.push_back({ column.name, i, column.width + carry - 4, column.align });
        carry = column.align == 2 ? 10 : 0;
    }
    Mark(&Pending::layout);
}

void ListControl::BeginLoading()
{
    auto hold = m_table.Hold();
    EnterLoading();
}

void ListControl::EndLoading()
{
    auto hold = m_table.Hold();
    LeaveLoading();
}

void ListControl::SetSingleSelect(bool on)
{
    auto hold = m_table.Hold();
    m_singleSelect = on;
}

void ListControl::SetSortOnClick(bool on)
{
    auto hold = m_table.Hold();
    m_sortOnClick = on;
}

// ---- The view kept across a re-read ---------------------------------------------------------------

LRESULT ListControl::SaveView()
{
    auto hold = m_table.Hold();
    // Without columns there is no view to save, and whatever was remembered earlier stays as it
    // is.
    if (m_table.ColumnCount() == 0)
        return 0;
    m_remembered.widths.clear();
    for (const ColumnDef& column : m_table.Columns())
        m_remembered.widths.push_back(column.width);
    m_remembered.sortColumn = m_table.SortColumn();
    m_remembered.ascending = m_table.Ascending();
    m_remembered.left = m_left;
    m_remembered.top = m_top;
    // In an empty table this is -1, and an empty name is remembered, which RestoreView takes as no
    // cursor to restore.
    const int cursor = std::min(m_cursor, m_table.RowCount() - 1);
    m_remembered.cursor = cursor >= 0 && m_table.Key(cursor) ? m_table.Key(cursor) : "";
    m_remembered.valid = true;
    return 1;
}

LRESULT ListControl::RestoreWidths()
{
    if (!m_refreshRememberFieldSizes)
        return 1;
    auto hold = m_table.Hold();
    const auto& widths = m_remembered.widths;
    // Widths are matched by position, so they fit only a table with the same number of columns;
    // otherwise the table keeps its own.
    if (!m_remembered.valid || widths.empty() || static_cast<int>(widths.size()) != m_table.ColumnCount())
        return 0;
    for (int i = 0; i < static_cast<int>(widths.size()); ++i)
        m_table.SetColumnWidth(i, widths[i]);
    m_table.RecalcWidth();
    // Saved widths serve once: a second call without a new SaveView answers 0.
    m_remembered.widths.clear();
    RebuildHeader();
    Layout();
    return 1;
}

LRESULT ListControl::RestoreView()
{
    auto hold = m_table.Hold();
    if (!m_remembered.valid)
        return 0;
    // Sorting comes before the offsets, as these refer to rows in the sorted order. The column is
    // checked against the table, which may have fewer columns since the re-read.
    if (m_refreshRememberSort && m_sortOnClick && m_remembered.sortColumn >= 0
        && m_remembered.sortColumn < m_table.ColumnCount())
        SortTo(m_remembered.sortColumn, m_remembered.ascending);
    if (m_refreshRememberOffsets)
        RestoreOffsets(m_remembered.top, m_remembered.left);
    if (!m_remembered.cursor.empty() && m_cursorAfterLoad.empty())
        m_cursorAfterLoad = m_remembered.cursor;
    Mark(&Pending::layout);
    AllRowsDirty();
    return 1;
}

void ListControl::RedrawCell(int row, int column)
{
    bool visible;
    {
        auto hold = m_table.Hold();
        visible = RowVisible(row) && column >= 0 && column < m_table.ColumnCount();
    }
    // The lock is released before the drawing call, which goes out directly instead of through the
    // pending batch.
    if (visible)
        CellChanged(row, column);
}

// ---- Messages ------------------------------------------------------------------------------------

LRESULT ListControl::OnMessage(unsigned message, WPARAM wparam, LPARAM lparam)
{
    // Only the cases whose message carries strings may dereference these; in others, such as
    // UM_REDRAW_CELL, the same parameters are plain numbers.
    const auto* first = reinterpret_cast<const std::string*>(wparam);
    const auto* second = reinterpret_cast<const std::string*>(lparam);
    static const std::string none;
    switch (message) {
    case UM_VIEW_CHANGED:
        DeliverPending();
        return 0;
    case UM_REDRAW_CELL:
        RedrawCell(static_cast<int>(wparam), static_cast<int>(lparam));
        return 0;
    case UM_SAVEVIEW:
        return SaveView();
    case UM_RESTOREWIDTHS:
        return RestoreWidths();
    case UM_RESTOREVIEW:
        return RestoreView();
    case UM_CACHE_ADD:
        return OnCacheAdd(first ? *first : none, second ? *second : none);
    case UM_CACHE_REMOVE:
        return OnCacheRemove(first ? *first : none, second ? *second : none);
    case UM_SLOT_REMOVE:
        return OnSlotRemove(static_cast<int>(wparam), second ? *second : none);
    case UM_ACTIVATED:
        // wparam 0: the program was activated; slot + 1: only a list holding that slot.
        if (wparam != 0 && static_cast<int>(wparam) - 1 != m_slot.load())
            return 0;
        return OnActivated();
    default:
        return 0;
    }
}

} // namespace moraine
