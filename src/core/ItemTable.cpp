// The item table: schema, getters, changes in place and counters. Rows and their values are made
// in ItemTableRows.cpp; placement, sorting, copying and the bulk fill have files of their own.
#include "core/ItemTable.h"

#include "core/ItemCompare.h"
#include "core/ItemHeap.h"

#include <algorithm>
#include <cstring>

namespace moraine {

ItemTable::ItemTable() = default;

ItemTable::~ItemTable()
{
    ClearRows();
}

// Callers usually give the cells in column order, so the column at the cell's own position is
// tried first.
int ItemTable::FindColumnFrom(std::string_view name, int hint) const
{
    // A name that fits no column gives -1, and names match without regard to ASCII case. With
    // columns Icon, Name, Size and cells Name, Size, the first cell tries hint 0 (Icon), misses,
    // and the loop finds 1. `hint` is checked only against the upper end, so callers pass 0 or
    // more. No lock is taken here; the callers hold m_mutex.
    int count = static_cast<int>(m_columns.size());
    if (hint < count && CompareFolded(name, m_columns[hint].name.c_str()) == 0)
        return hint;
    for (int c = 0; c < count; ++c) {
        if (CompareFolded(name, m_columns[c].name.c_str()) == 0)
            return c;
    }
    return -1;
}

// Reads the slot by the kind of the Size column, because the same slot is a pointer for Int64 and
// the number itself for Int. No Size column, a null Int64 or a column of another kind all count as
// 0.
std::uint64_t ItemTable::SizeOf(const ItemRow& row) const
{
    if (m_sizeIndex < 0)
        return 0;
    std::uint32_t kind = m_columns[m_sizeIndex].kind;
    ItemSlot slot = row.Value(m_sizeIndex);
    if (kind & ColumnKind::Int64) {
        const std::uint64_t* size = SlotInt64(slot);
        return size ? *size : 0;
    }
    if (kind & ColumnKind::Int)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(SlotInt(slot)));
    return 0;
}

// What a row adds to the byte totals. Adding, removing and changing a row must all measure it this
// way, or the totals drift: a row without HasSize counts 0 even when its Size cell holds a number.
std::uint64_t ItemTable::CountedSize(const ItemRow& row) const
{
    return row.Has(RowFlag::HasSize) ? SizeOf(row) : 0;
}

// The text still belongs to the row. Code that is about to store a value copies it into a
// std::string first, since the store may replace the very text pointed to.
const char* ItemTable::KeyOf(const ItemRow& row) const
{
    return m_keyIndex >= 0 ? SlotText(row.Value(m_keyIndex)) : "";
}

// --- Schema ------------------------------------------------------------------------------------------

void ItemTable::DefineColumns(std::initializer_list<ColumnDef> columns)
{
    DefineColumns(std::span<const ColumnDef>(columns.begin(), columns.size()));
}

void ItemTable::DefineColumns(std::span<const ColumnDef> columns)
{
    std::lock_guard lock(m_mutex);
    // The rows go first: their slots can be read only with the kinds and positions of the columns
    // they were filled for.
    ClearRows();
    m_columns.assign(columns.begin(), columns.end());
    for (ColumnDef& column : m_columns) {
        // Text and number widths arrive in characters and become pixels here: 12 at a character
        // width of 7 is 84. Icon and hidden columns keep the given number. SetCharWidth and the
        // two minimum setters only store their values, so they have to be called before this to
        // count.
        if (!(column.kind & (ColumnKind::Icon | ColumnKind::Hidden)))
            column.width *= m_charWidth;
        if ((column.kind & ColumnKind::Time) && !(column.kind & ColumnKind::Hidden))
            column.width = std::max(column.width, m_minimumTimeWidth);
        if ((column.kind & ColumnKind::Int64) && !(column.kind & ColumnKind::Hidden))
            column.width = std::max(column.width, m_minimumSizeWidth);
    }
    RecalcWidth();
    UpdateSizeColumn();
    // The key column survives a new schema by name, as long as a Text column of that name exists.
    // Otherwise the first Text column takes over; with none, the index is -1 and KeyOf answers ""
    // for every row.
    m_keyIndex = FindColumn(m_keyColumn);
    if (m_keyIndex < 0 || !(m_columns[m_keyIndex].kind & ColumnKind::Text)) {
        m_keyIndex = -1;
        for (int c = 0; c < ColumnCount() && m_keyIndex < 0; ++c) {
            if (m_columns[c].kind & ColumnKind::Text)
                m_keyIndex = c;
        }
        m_keyColumn = m_keyIndex >= 0 ? m_columns[m_keyIndex].name : std::string();
    }
    // The sort choices are kept by index, not by name: one still in range stays with its
    // direction. Going from five columns to three, a sort on column 4 falls back to the key
    // column, ascending.
    if (m_sortColumn < 0 || m_sortColumn >= ColumnCount()) {
        m_sortColumn = m_keyIndex;
        m_ascending = true;
    }
    if (m_folderColumn < 0 || m_folderColumn >= ColumnCount()) {
        m_folderColumn = m_keyIndex;
        m_folderAscending = true;
    }
}

// m_sizeIndex is a cached lookup that SizeOf relies on, so it must be refreshed whenever the
// columns are replaced.
void ItemTable::UpdateSizeColumn()
{
    m_sizeIndex = FindColumn("Size");
}

int ItemTable::SetKeyColumn(std::string_view column)
{
    std::lock_guard lock(m_mutex);
    int index = FindColumn(column);
    // A refused column leaves the key, the sorting and the rows as they were.
    if (index < 0 || !(m_columns[index].kind & ColumnKind::Text))
        return -1;
    // Staged rows are flushed while the old key is still in force, before the fields below change.
    FlushStaged();
    m_keyIndex = index;
    m_keyColumn = m_columns[index].name;
    m_sortColumn = index;
    m_ascending = true;
    m_folderColumn = index;
    m_folderAscending = true;
    // A new key invalidates the name order as well as the display order, so both are rebuilt; the
    // two display blocks are sorted apart and never mix.
    if (Rows() > 0) {
        SortNameOrder();
        SortBlock(DisplayBlock(true), index, true);
        SortBlock(DisplayBlock(false), index, true);
    }
    return index;
}

void ItemTable::SetKeyIdentity(KeyIdentity identity)
{
    std::lock_guard lock(m_mutex);
    // Only the rule is stored; rows already in the table are not compared again here.
    m_identity = identity;
}

KeyIdentity ItemTable::Identity() const
{
    std::lock_guard lock(m_mutex);
    return m_identity;
}

int ItemTable::ColumnCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_columns.size());
}

ColumnDef ItemTable::Column(int index) const
{
    std::lock_guard lock(m_mutex);
    // Answers a copy, which stays good after the lock is gone; an index out of range gives a
    // default ColumnDef.
    return index >= 0 && index < ColumnCount() ? m_columns[index] : ColumnDef {};
}

std::vector<ColumnDef> ItemTable::Columns() const
{
    std::lock_guard lock(m_mutex);
    return m_columns;
}

int ItemTable::FindColumn(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    return FindColumnFrom(name, 0);
}

std::string ItemTable::KeyColumn() const
{
    std::lock_guard lock(m_mutex);
    return m_keyColumn;
}

int ItemTable::KeyIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_keyIndex;
}

// The total width is not touched: TotalWidth answers the old sum until RecalcWidth runs.
void ItemTable::SetColumnWidth(int index, int pixels)
{
    std::lock_guard lock(m_mutex);
    if (index >= 0 && index < ColumnCount())
        m_columns[index].width = pixels;
}

int ItemTable::TotalWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_totalWidth;
}

void ItemTable::RecalcWidth()
{
    std::lock_guard lock(m_mutex);
    m_totalWidth = 0;
    // Hidden columns are added too, with whatever width they carry.
    for (const ColumnDef& column : m_columns)
        m_totalWidth += column.width;
}

int ItemTable::CharWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_charWidth;
}

// Changes no existing column; the next DefineColumns uses it. ScaleWidths is the way to convert
// widths already in pixels.
void ItemTable::SetCharWidth(int pixels)
{
    std::lock_guard lock(m_mutex);
    m_charWidth = pixels;
}

int ItemTable::MinimumTimeWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_minimumTimeWidth;
}

void ItemTable::SetMinimumTimeWidth(int pixels)
{
    std::lock_guard lock(m_mutex);
    m_minimumTimeWidth = pixels;
}

int ItemTable::MinimumSizeWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_minimumSizeWidth;
}

void ItemTable::SetMinimumSizeWidth(int pixels)
{
    std::lock_guard lock(m_mutex);
    m_minimumSizeWidth = pixels;
}

void ItemTable::ScaleWidths(int from, int to)
{
    std::lock_guard lock(m_mutex);
    // Also keeps the division below from dividing by zero.
    if (from <= 0 || to <= 0)
        return;
    for (ColumnDef& column : m_columns) {
        if (column.kind & (ColumnKind::Icon | ColumnKind::Hidden))
            continue;
        // Multiplied in long long so that a wide column cannot overflow int, and divided last to
        // keep precision: 84 pixels from 7 to 9 become 108, while 50 become 64, the fraction being
        // cut.
        if (from != to)
            column.width = static_cast<int>(static_cast<long long>(column.width) * to / from);
        // Applied even when `from` equals `to`, so a call with equal values is enough to enforce
        // minimums that were changed since. They only ever widen a column.
        if (column.kind & ColumnKind::Time)
            column.width = std::max(column.width, m_minimumTimeWidth);
        if (column.kind & ColumnKind::Int64)
            column.width = std::max(column.width, m_minimumSizeWidth);
    }
    RecalcWidth();
}

bool ItemTable::CopySelection() const
{
    std::lock_guard lock(m_mutex);
    return m_copySelection;
}

void ItemTable::SetCopySelection(bool on)
{
    std::lock_guard lock(m_mutex);
    m_copySelection = on;
}

// --- Reading ------------------------------------------------------------------------------------------

const ItemRow* ItemTable::RowAt(int index) const
{
    // The lock ends with the call but the pointer does not: a caller that shares the table with
    // other threads keeps Hold() for as long as it uses the row.
    std::lock_guard lock(m_mutex);
    return ShownAt(index);
}

const ItemRow* ItemTable::NameRowAt(int position) const
{
    std::lock_guard lock(m_mutex);
    // Positions here count through the name order, not the display order, so they are not
    // interchangeable with the indexes RowAt takes.
    return position >= 0 && position < Rows() ? m_nameOrder[position] : nullptr;
}

ItemSlot ItemTable::GetValueAt(int index, int column) const
{
    std::lock_guard lock(m_mutex);
    const ItemRow* row = RowAt(index);
    // A missing row or column answers 0, which cannot be told from a stored 0.
    return row && column >= 0 && column < ColumnCount() ? row->Value(column) : 0;
}

ItemSlot ItemTable::GetValue(int index, std::string_view column) const
{
    std::lock_guard lock(m_mutex);
    return GetValueAt(index, FindColumn(column));
}

const char* ItemTable::GetText(int index, std::string_view column) const
{
    std::lock_guard lock(m_mutex);
    int c = FindColumn(column);
    // The kind is checked before the slot is read as text, since a number in the slot would
    // otherwise be taken for a pointer.
    return c >= 0 && (m_columns[c].kind & ColumnKind::Text) ? SlotText(GetValueAt(index, c)) : "";
}

std::int32_t ItemTable::GetInt(int index, std::string_view column) const
{
    // Needs no lock of its own: GetValue locks, and the slot comes back by value.
    return SlotInt(GetValue(index, column));
}

const ItemTime* ItemTable::GetTime(int index, std::string_view column) const
{
    std::lock_guard lock(m_mutex);
    int c = FindColumn(column);
    // StoredAs strips the kind down to how the value is stored, so extra bits in the kind do not
    // hide a time column. Null stands for a missing row's or column's time as well as a column of
    // another kind.
    return c >= 0 && ColumnKind::StoredAs(m_columns[c].kind) == ColumnKind::Time
        ? SlotTime(GetValueAt(index, c))
        : nullptr;
}

const std::uint64_t* ItemTable::GetInt64(int index, std::string_view column) const
{
    std::lock_guard lock(m_mutex);
    int c = FindColumn(column);
    return c >= 0 && ColumnKind::StoredAs(m_columns[c].kind) == ColumnKind::Int64
        ? SlotInt64(GetValueAt(index, c))
        : nullptr;
}

const char* ItemTable::Key(int index) const
{
    std::lock_guard lock(m_mutex);
    const ItemRow* row = RowAt(index);
    return row ? KeyOf(*row) : "";
}

std::uint16_t ItemTable::GetFlags(int index) const
{
    std::lock_guard lock(m_mutex);
    const ItemRow* row = RowAt(index);
    return row ? row->flags : 0;
}

bool ItemTable::IsSelected(int index) const
{
    std::lock_guard lock(m_mutex);
    const ItemRow* row = RowAt(index);
    return row && row->selected;
}

// --- Changing values ------------------------------------------------------------------------------

namespace {
// Flags an in-place change may not alter, because the row's block and the folder and file counters
// depend on them. Giving a folder row just HasSize leaves it Folder and HasSize; giving Folder to
// a file row has no effect on that bit.
constexpr std::uint16_t kBlockFlags = RowFlag::Folder | RowFlag::Parent;
}

int ItemTable::UpdateRow(int index, std::uint16_t flags, std::initializer_list<Cell> cells)
{
    return UpdateRow(index, flags, std::span<const Cell>(cells.begin(), cells.size()));
}

int ItemTable::UpdateRow(int index, std::uint16_t flags, std::span<const Cell> cells)
{
    std::lock_guard lock(m_mutex);
    if (!ShownAt(index))
        return 0;
    ItemRow& row = *ShownAt(index);
    // Size and key are taken before anything is stored: AfterValueChange works from the difference
    // between old and new. The flags count as well, since HasSize decides whether the size is
    // counted.
    std::uint64_t counted = CountedSize(row);
    std::string oldKey = KeyOf(row);
    row.flags = static_cast<std::uint16_t>((flags & ~kBlockFlags) | (row.flags & kBlockFlags));
    bool placed = false; // a value that decides the row's place changed
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A cell naming an unknown column is skipped; the other cells are still stored and the
        // answer is still 1.
        int column = FindColumnFrom(cells[i].column, static_cast<int>(i));
        if (column >= 0) {
            StoreValue(row, column, cells[i].value);
            placed = placed || column == m_sortColumn;
        }
    }
    AfterValueChange(row, counted, oldKey.c_str(), placed);
    return 1;
}

void ItemTable::SetValueAt(int index, int column, const CellValue& value)
{
    std::lock_guard lock(m_mutex);
    if (!ShownAt(index) || column < 0 || column >= ColumnCount())
        return;
    ItemRow& row = *ShownAt(index);
    std::uint64_t counted = CountedSize(row);
    std::string oldKey = KeyOf(row);
    StoreValue(row, column, value);
    AfterValueChange(row, counted, oldKey.c_str(), column == m_sortColumn);
}

void ItemTable::SetValueAtName(int position, int column, const CellValue& value)
{
    // Once the value is stored, the row may have moved in the name order, so after a key change
    // `position` may name another row.
    std::lock_guard lock(m_mutex);
    if (position < 0 || position >= Rows() || column < 0 || column >= ColumnCount())
        return;
    ItemRow& row = *m_nameOrder[position];
    std::uint64_t counted = CountedSize(row);
    std::string oldKey = KeyOf(row);
    StoreValue(row, column, value);
    AfterValueChange(row, counted, oldKey.c_str(), column == m_sortColumn);
}

void ItemTable::SetFlags(int index, std::uint16_t flags)
{
    std::lock_guard lock(m_mutex);
    if (!ShownAt(index))
        return;
    ItemRow& row = *ShownAt(index);
    std::uint64_t counted = CountedSize(row);
    row.flags = static_cast<std::uint16_t>((flags & ~kBlockFlags) | (row.flags & kBlockFlags));
    // The key cannot change here, so the comparison in AfterValueChange finds it equal and the row
    // keeps its place; only the byte totals can move.
    const std::string key = KeyOf(row);
    AfterValueChange(row, counted, key.c_str(), false);
}

// Keeps the totals and both orders true after a row's values or flags changed in place: a new
// key re-places the row in the name order (and replaces another row of that key), and a new key
// or a new value of the sort column re-places it in the display order, so the orders stay
// sorted for every row added later.
void ItemTable::AfterValueChange(ItemRow& row, std::uint64_t oldCounted, const char* oldKey, bool sortValueChanged)
{
    std::uint64_t counted = CountedSize(row);
    // Unsigned arithmetic wraps, so a shrinking size works too: from 500 to 200 the difference
    // wraps, and a total of 1000 still ends at 700.
    m_totalBytes += counted - oldCounted;
    if (row.selected)
        m_selectedBytes += counted - oldCounted;
    if (counted != oldCounted && Filtering())
        Stale(); // the shown total
    // Compared byte for byte, so a change of letter case alone counts as a new key.
    const bool keyChanged = std::strcmp(oldKey, KeyOf(row)) != 0;
    // Admit comes before Replace, so another row with the new key is dealt with before this one is
    // put in its new place.
    if (keyChanged)
        Admit(row);
    if (keyChanged || sortValueChanged)
        Replace(&row, keyChanged);
}

void ItemTable::SetSelected(int index, bool on)
{
    std::lock_guard lock(m_mutex);
    if (!ShownAt(index))
        return;
    ItemRow& row = *ShownAt(index);
    // An unchanged state must return early, or the row would be counted twice. A parent row cannot
    // be selected, though clearing it is allowed.
    if (static_cast<bool>(row.selected) == on || (on && row.Has(RowFlag::Parent)))
        return;
    int step = on ? 1 : -1;
    (row.Has(RowFlag::Folder) ? m_selectedFolders : m_selectedFiles) += step;
    // Selecting a 300-byte file adds 1 to the selected files and 300 to the selected bytes;
    // clearing it takes the same amounts off, as AfterValueChange keeps the sum in step with size
    // changes in between.
    std::uint64_t counted = CountedSize(row);
    if (on)
        m_selectedBytes += counted;
    else
        m_selectedBytes -= counted;
    row.selected = on ? 1 : 0;
}

// --- Counters ------------------------------------------------------------------------------------------

int ItemTable::RowCount() const
{
    std::lock_guard lock(m_mutex);
    return ShownCount();
}

int ItemTable::FolderCount() const
{
    std::lock_guard lock(m_mutex);
    if (!Filtering())
        return m_folderCount;
    // With a filter on, the shown counters may be out of date after a change, so they are brought
    // up to date before being read. FileCount and TotalBytes do the same.
    EnsureShown();
    return m_shownFolders;
}

bool ItemTable::HasParentRow() const
{
    std::lock_guard lock(m_mutex);
    return HasPinnedRow();
}

int ItemTable::FileCount() const
{
    std::lock_guard lock(m_mutex);
    if (!Filtering())
        return m_fileCount;
    EnsureShown();
    return m_shownFiles;
}

int ItemTable::SelectedCount() const
{
    std::lock_guard lock(m_mutex);
    // The selection counters are running totals with no separate figures for a filter.
    return m_selectedFolders + m_selectedFiles;
}

int ItemTable::SelectedFolders() const
{
    std::lock_guard lock(m_mutex);
    return m_selectedFolders;
}

int ItemTable::SelectedFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_selectedFiles;
}

std::uint64_t ItemTable::TotalBytes() const
{
    std::lock_guard lock(m_mutex);
    if (!Filtering())
        return m_totalBytes;
    EnsureShown();
    return m_shownBytes;
}

std::uint64_t ItemTable::SelectedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_selectedBytes;
}

int ItemTable::Capacity() const
{
    std::lock_guard lock(m_mutex);
    return m_capacity;
}

void ItemTable::RecalcTotals()
{
    std::lock_guard lock(m_mutex);
    // Without a Size column the totals are left untouched.
    if (m_sizeIndex < 0)
        return;
    m_totalBytes = 0;
    m_selectedBytes = 0;
    // Walks the name order rather than the shown rows, so the totals do not depend on the filter;
    // Stale then has the filtered figures worked out anew.
    for (const ItemRow* row : m_nameOrder) {
        std::uint64_t counted = CountedSize(*row);
        m_totalBytes += counted;
        if (row->selected)
            m_selectedBytes += counted;
    }
    Stale();
}

// Takes no lock, so the caller must hold it. The shown counters and the capacity are not reset.
void ItemTable::ResetCounters()
{
    m_folderCount = m_fileCount = 0;
    m_selectedFolders = m_selectedFiles = 0;
    m_totalBytes = m_selectedBytes = 0;
}

// --- Lock ------------------------------------------------------------------------------------------------

void ItemTable::Lock() const
{
    // The mutex is recursive: the holding thread can go on calling the table's methods, which lock
    // again. Each Lock needs its own Unlock on the same thread.
    m_mutex.lock();
}

void ItemTable::Unlock() const
{
    m_mutex.unlock();
}

std::unique_lock<std::recursive_mutex> ItemTable::Hold() const
{
    // Like Lock, but released when the returned object goes out of scope, also on an early return
    // or an exception.
    return std::unique_lock(m_mutex);
}

} // namespace moraine
