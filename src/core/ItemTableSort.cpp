// The item table: the display order's comparisons, sorting and reversing, and copying a table.
#include "core/ItemTable.h"

#include "core/ItemCompare.h"

#include <algorithm>
#include <functional>

namespace moraine {

namespace {

bool IsSortable(std::uint32_t kind)
{
    return kind & (ColumnKind::Text | ColumnKind::Int | ColumnKind::Int64 | ColumnKind::Time);
}

bool IsNumeric(std::uint32_t kind)
{
    return !(kind & ColumnKind::Text) && (kind & (ColumnKind::Int | ColumnKind::Int64));
}

} // namespace

// The comparator of a column's kind, by precedence Text, Int, Int64, Time; ties are broken by the
// key so that the order is total. A Time column ascending puts the newest first.
int ItemTable::CompareRows(int column, bool ascending, const ItemRow* x, const ItemRow* y) const
{
    int order = 0;
    if (column >= 0 && column < static_cast<int>(m_columns.size())) {
        std::uint32_t kind = m_columns[column].kind;
        ItemSlot a = x->Value(column);
        ItemSlot b = y->Value(column);
        if (kind & ColumnKind::Text)
            order = CompareNames(SlotText(a), SlotText(b));
        else if (kind & ColumnKind::Int)
            order = CompareInts(SlotInt(a), SlotInt(b));
        else if (kind & ColumnKind::Int64)
            order = CompareNumbers(SlotInt64(a), SlotInt64(b));
        else if (kind & ColumnKind::Time)
            order = CompareTimes(SlotTime(b), SlotTime(a));
    }
    if (order == 0 && column != m_keyIndex)
        order = CompareNames(KeyOf(*x), KeyOf(*y));
    return ascending ? order : -order;
}

// A number per row that orders rows as CompareRows does (ascending for Text and numbers, oldest
// first for Time) wherever two numbers differ, so most comparisons of a sort touch no row.
std::uint64_t ItemTable::SortPrefix(int column, const ItemRow* row) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return 0;
    std::uint32_t kind = m_columns[column].kind;
    ItemSlot slot = row->Value(column);
    if (kind & ColumnKind::Text)
        return FoldedPrefix(SlotText(slot));
    if (kind & ColumnKind::Int)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(SlotInt(slot)))
            ^ (std::uint64_t { 1 } << 63);
    if (kind & ColumnKind::Int64)
        return SlotInt64(slot) ? *SlotInt64(slot) : 0;
    if (kind & ColumnKind::Time)
        return TimeKey(SlotTime(slot));
    return 0;
}

void ItemTable::SortRows(ItemRow** first, ItemRow** last, int column, bool ascending) const
{
    if (last - first < 2)
        return;
    struct Entry {
        std::uint64_t prefix;
        ItemRow* row;
    };
    bool isTime = column >= 0 && column < static_cast<int>(m_columns.size())
        && !(m_columns[column].kind & (ColumnKind::Text | ColumnKind::Int | ColumnKind::Int64))
        && (m_columns[column].kind & ColumnKind::Time);
    bool rising = isTime ? !ascending : ascending; // Time ascending is newest first
    std::vector<Entry> entries;
    entries.reserve(last - first);
    for (ItemRow** at = first; at != last; ++at)
        entries.push_back({ SortPrefix(column, *at), *at });
    std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
        if (x.prefix != y.prefix)
            return rising ? x.prefix < y.prefix : x.prefix > y.prefix;
        return CompareRows(column, ascending, x.row, y.row) < 0;
    });
    for (const Entry& entry : entries)
        *first++ = entry.row;
}

int ItemTable::CompareFolderRows(const ItemRow* x, const ItemRow* y) const
{
    return CompareRows(m_folderColumn, m_folderAscending, x, y);
}

int ItemTable::CompareFileRows(const ItemRow* x, const ItemRow* y) const
{
    return CompareRows(m_sortColumn, m_ascending, x, y);
}

void ItemTable::SortBlock(Block block, int column, bool ascending)
{
    if (block.end - block.begin < 2)
        return;
    std::sort(m_displayOrder.begin() + block.begin, m_displayOrder.begin() + block.end,
        [&](const ItemRow* x, const ItemRow* y) { return CompareRows(column, ascending, x, y) < 0; });
    Stale();
}

void ItemTable::ReverseBlock(Block block)
{
    if (block.end - block.begin < 2)
        return;
    std::reverse(m_displayOrder.begin() + block.begin, m_displayOrder.begin() + block.end);
    Stale();
}

void ItemTable::SortNameOrder()
{
    for (bool folders : { true, false }) {
        Block block = NameBlock(folders);
        if (block.end - block.begin >= 2)
            SortRows(m_nameOrder.data() + block.begin, m_nameOrder.data() + block.end, m_keyIndex, true);
    }
}

void ItemTable::SortBy(std::string_view column, bool force)
{
    std::lock_guard lock(m_mutex);
    int index = FindColumn(column);
    if (index >= 0)
        SortByIndex(index, force);
}

void ItemTable::SortByIndex(int column, bool force)
{
    std::lock_guard lock(m_mutex);
    if (column < 0 || column >= static_cast<int>(m_columns.size()) || !IsSortable(m_columns[column].kind))
        return;
    bool changed = column != m_sortColumn;
    m_sortColumn = column;
    if (changed || force) {
        m_ascending = changed ? true : !m_ascending;
        Resort();
    } else {
        Reverse(); // turns the direction too
    }
}

void ItemTable::Resort()
{
    std::lock_guard lock(m_mutex);
    if (Rows() == 0 || m_sortColumn < 0 || !IsSortable(m_columns[m_sortColumn].kind))
        return;
    // Folders have no size of their own to sort by: a numeric column leaves their block as it is.
    if (!IsNumeric(m_columns[m_sortColumn].kind)) {
        SortBlock(DisplayBlock(true), m_sortColumn, m_ascending);
        m_folderColumn = m_sortColumn;
        m_folderAscending = m_ascending;
    }
    SortBlock(DisplayBlock(false), m_sortColumn, m_ascending);
}

void ItemTable::Reverse()
{
    std::lock_guard lock(m_mutex);
    ReverseBlock(DisplayBlock(true));
    ReverseBlock(DisplayBlock(false));
    // The direction follows the rows, so that rows added later land where the order says.
    m_ascending = !m_ascending;
    m_folderAscending = !m_folderAscending;
}

int ItemTable::SortColumn() const
{
    std::lock_guard lock(m_mutex);
    return m_sortColumn;
}

bool ItemTable::Ascending() const
{
    std::lock_guard lock(m_mutex);
    return m_ascending;
}

// --- Copying ----------------------------------------------------------------------------------------------

void ItemTable::CopyFrom(const ItemTable& other)
{
    if (&other == this)
        return;
    // Both locks, taken together so that two tables copied into each other cannot deadlock; the
    // caller usually holds the source's lock already (it is recursive).
    std::scoped_lock lock(m_mutex, other.m_mutex);
    ClearRows();
    CopySchema(other);
    CopyRows(other);
}

void ItemTable::CopySchema(const ItemTable& other)
{
    m_columns = other.m_columns;
    m_totalWidth = other.m_totalWidth;
    m_keyColumn = other.m_keyColumn;
    m_keyIndex = other.m_keyIndex;
    m_sizeIndex = other.m_sizeIndex;
    m_sortColumn = other.m_sortColumn;
    m_ascending = other.m_ascending;
    m_folderColumn = other.m_folderColumn;
    m_folderAscending = other.m_folderAscending;
    m_identity = other.m_identity;
    m_capacity = other.m_capacity;
}

// Copies the rows in name order, then lays out the display order exactly as the source has it:
// both orders sorted by the source's row addresses meet row for row.
void ItemTable::CopyRows(const ItemTable& other)
{
    std::size_t count = other.m_nameOrder.size();
    std::vector<std::pair<const ItemRow*, ItemRow*>> copies;
    std::vector<std::pair<const ItemRow*, std::size_t>> shown;
    copies.reserve(count);
    shown.reserve(count);
    m_nameOrder.reserve(std::max<std::size_t>(count, m_capacity));
    m_displayOrder.assign(count, nullptr);
    for (const ItemRow* source : other.m_nameOrder) {
        ItemRow* copy = CloneRow(*source, m_copySelection);
        m_nameOrder.push_back(copy);
        copies.emplace_back(source, copy);
    }
    for (std::size_t i = 0; i < count; ++i)
        shown.emplace_back(other.m_displayOrder[i], i);
    std::less<const ItemRow*> before;
    std::sort(
        copies.begin(), copies.end(), [&](const auto& x, const auto& y) { return before(x.first, y.first); });
    std::sort(
        shown.begin(), shown.end(), [&](const auto& x, const auto& y) { return before(x.first, y.first); });
    for (std::size_t k = 0; k < count; ++k)
        m_displayOrder[shown[k].second] = copies[k].second;
    m_folderCount = other.m_folderCount;
    m_fileCount = other.m_fileCount;
    m_totalBytes = other.m_totalBytes;
    if (m_copySelection) {
        m_selectedFolders = other.m_selectedFolders;
        m_selectedFiles = other.m_selectedFiles;
        m_selectedBytes = other.m_selectedBytes;
    }
    // Copies show as this table's filter says, whatever the source's filter hid.
    for (ItemRow* row : m_nameOrder) {
        row->filteredOut = 0;
        Admit(*row);
    }
    Stale();
}

} // namespace moraine
