// The item table: schema, row values, getters and counters. Placement, sorting and copying live in
// ItemTablePlace.cpp, ItemTableSort.cpp and ItemTableFill.cpp.
#include "core/ItemTable.h"

#include "core/ItemCompare.h"
#include "core/ItemHeap.h"

#include <cstring>
#include <new>

namespace moraine {

namespace {

// Shared by every empty Text value, so that an empty cell costs no allocation; never freed.
const char kEmptyText[] = "";

std::uint32_t StoredKind(std::uint32_t kind)
{
    if (kind & ColumnKind::Text)
        return ColumnKind::Text;
    if (kind & ColumnKind::Int64)
        return ColumnKind::Int64;
    if (kind & ColumnKind::Time)
        return ColumnKind::Time;
    return 0;
}

ItemSlot CopyText(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return reinterpret_cast<ItemSlot>(kEmptyText);
    auto* copy = static_cast<char*>(ItemHeap::Instance().Allocate(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return reinterpret_cast<ItemSlot>(copy);
}

template <typename T> ItemSlot CopyBlock(const void* value)
{
    if (!value)
        return 0;
    void* copy = ItemHeap::Instance().Allocate(sizeof(T));
    std::memcpy(copy, value, sizeof(T));
    return reinterpret_cast<ItemSlot>(copy);
}

ItemSlot CopyNumber(std::uint64_t number)
{
    return CopyBlock<std::uint64_t>(&number);
}

} // namespace

ItemTable::ItemTable() = default;

ItemTable::~ItemTable()
{
    ClearRows();
}

// --- Rows and values -------------------------------------------------------------------------------

ItemRow* ItemTable::AllocateRow(std::uint16_t flags) const
{
    std::size_t bytes = sizeof(ItemRow) + m_columns.size() * sizeof(ItemSlot);
    void* block = ItemHeap::Instance().Allocate(bytes);
    auto* row = new (block) ItemRow;
    row->flags = flags;
    std::memset(row->Values(), 0, m_columns.size() * sizeof(ItemSlot));
    return row;
}

void ItemTable::FreeRow(ItemRow* row) const
{
    if (!row)
        return;
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        FreeValue(m_columns[c].kind, row->Values()[c]);
    ItemHeap::Instance().Free(row, sizeof(ItemRow) + m_columns.size() * sizeof(ItemSlot));
}

void ItemTable::FreeValue(std::uint32_t kind, ItemSlot slot) const
{
    if (!slot)
        return;
    switch (StoredKind(kind)) {
    case ColumnKind::Text:
        if (reinterpret_cast<const char*>(slot) != kEmptyText)
            ItemHeap::Instance().Free(reinterpret_cast<void*>(slot), std::strlen(SlotText(slot)) + 1);
        break;
    case ColumnKind::Int64:
        ItemHeap::Instance().Free(reinterpret_cast<void*>(slot), sizeof(std::uint64_t));
        break;
    case ColumnKind::Time:
        ItemHeap::Instance().Free(reinterpret_cast<void*>(slot), sizeof(ItemTime));
        break;
    default:
        break;
    }
}

ItemSlot ItemTable::CopyValue(std::uint32_t kind, ItemSlot slot) const
{
    switch (StoredKind(kind)) {
    case ColumnKind::Text:
        return CopyText(SlotText(slot));
    case ColumnKind::Int64:
        return CopyBlock<std::uint64_t>(SlotInt64(slot));
    case ColumnKind::Time:
        return CopyBlock<ItemTime>(SlotTime(slot));
    default:
        return slot;
    }
}

void ItemTable::StoreValue(ItemRow& row, int column, const CellValue& value) const
{
    std::uint32_t kind = m_columns[column].kind;
    ItemSlot stored = 0;
    using Form = CellValue::Form;
    switch (StoredKind(kind)) {
    case ColumnKind::Text:
        stored = CopyText(value.form() == Form::Text ? value.text() : std::string_view());
        break;
    case ColumnKind::Int64:
        if (value.form() == Form::Int64Pointer)
            stored = CopyBlock<std::uint64_t>(value.pointer());
        else if (value.form() == Form::Number)
            stored = CopyNumber(value.number());
        break;
    case ColumnKind::Time:
        if (value.form() == Form::Time)
            stored = CopyBlock<ItemTime>(value.pointer());
        break;
    default:
        if (value.form() == Form::Number)
            stored = static_cast<ItemSlot>(value.number());
        break;
    }
    FreeValue(kind, row.Values()[column]);
    row.Values()[column] = stored;
}

ItemRow* ItemTable::AssemblePendingRow(std::uint16_t flags, std::span<const Cell> cells) const
{
    ItemRow* row = AllocateRow(flags);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        int column = FindColumnFrom(cells[i].column, static_cast<int>(i));
        if (column >= 0)
            StoreValue(*row, column, cells[i].value);
    }
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (StoredKind(m_columns[c].kind) == ColumnKind::Text && !row->Values()[c])
            row->Values()[c] = reinterpret_cast<ItemSlot>(kEmptyText);
    }
    return row;
}

ItemRow* ItemTable::CloneRow(const ItemRow& source, bool keepSelection) const
{
    ItemRow* row = AllocateRow(source.flags);
    row->selected = keepSelection ? source.selected : 0;
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        row->Values()[c] = CopyValue(m_columns[c].kind, source.Values()[c]);
    return row;
}

// Callers usually give the cells in column order, so the column at the cell's own position is
// tried first.
int ItemTable::FindColumnFrom(std::string_view name, int hint) const
{
    int count = static_cast<int>(m_columns.size());
    if (hint < count && CompareFolded(name, m_columns[hint].name.c_str()) == 0)
        return hint;
    for (int c = 0; c < count; ++c) {
        if (CompareFolded(name, m_columns[c].name.c_str()) == 0)
            return c;
    }
    return -1;
}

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

std::uint64_t ItemTable::CountedSize(const ItemRow& row) const
{
    return row.Has(RowFlag::HasSize) ? SizeOf(row) : 0;
}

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
    ClearRows();
    m_columns.assign(columns.begin(), columns.end());
    for (ColumnDef& column : m_columns) {
        if (!(column.kind & (ColumnKind::Icon | ColumnKind::Hidden)))
            column.width *= m_charWidth;
    }
    RecalcWidth();
    UpdateSizeColumn();
    m_keyIndex = FindColumn(m_keyColumn);
    if (m_keyIndex < 0 || !(m_columns[m_keyIndex].kind & ColumnKind::Text)) {
        m_keyIndex = -1;
        for (int c = 0; c < ColumnCount() && m_keyIndex < 0; ++c) {
            if (m_columns[c].kind & ColumnKind::Text)
                m_keyIndex = c;
        }
        m_keyColumn = m_keyIndex >= 0 ? m_columns[m_keyIndex].name : std::string();
    }
    if (m_sortColumn < 0 || m_sortColumn >= ColumnCount()) {
        m_sortColumn = m_keyIndex;
        m_ascending = true;
    }
    if (m_folderColumn < 0 || m_folderColumn >= ColumnCount()) {
        m_folderColumn = m_keyIndex;
        m_folderAscending = true;
    }
}

void ItemTable::UpdateSizeColumn()
{
    m_sizeIndex = FindColumn("Size");
}

int ItemTable::SetKeyColumn(std::string_view column)
{
    std::lock_guard lock(m_mutex);
    int index = FindColumn(column);
    if (index < 0 || !(m_columns[index].kind & ColumnKind::Text))
        return -1;
    FlushStaged();
    m_keyIndex = index;
    m_keyColumn = m_columns[index].name;
    m_sortColumn = index;
    m_ascending = true;
    m_folderColumn = index;
    m_folderAscending = true;
    if (RowCount() > 0) {
        SortNameOrder();
        SortBlock(DisplayBlock(true), index, true);
        SortBlock(DisplayBlock(false), index, true);
    }
    return index;
}

void ItemTable::SetKeyIdentity(KeyIdentity identity)
{
    std::lock_guard lock(m_mutex);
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
    for (const ColumnDef& column : m_columns)
        m_totalWidth += column.width;
}

int ItemTable::CharWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_charWidth;
}

void ItemTable::SetCharWidth(int pixels)
{
    std::lock_guard lock(m_mutex);
    m_charWidth = pixels;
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
    std::lock_guard lock(m_mutex);
    return index >= 0 && index < RowCount() ? m_displayOrder[index] : nullptr;
}

const ItemRow* ItemTable::NameRowAt(int position) const
{
    std::lock_guard lock(m_mutex);
    return position >= 0 && position < RowCount() ? m_nameOrder[position] : nullptr;
}

ItemSlot ItemTable::GetValueAt(int index, int column) const
{
    std::lock_guard lock(m_mutex);
    const ItemRow* row = RowAt(index);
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
    return c >= 0 && (m_columns[c].kind & ColumnKind::Text) ? SlotText(GetValueAt(index, c)) : "";
}

std::int32_t ItemTable::GetInt(int index, std::string_view column) const
{
    return SlotInt(GetValue(index, column));
}

const ItemTime* ItemTable::GetTime(int index, std::string_view column) const
{
    std::lock_guard lock(m_mutex);
    int c = FindColumn(column);
    return c >= 0 && StoredKind(m_columns[c].kind) == ColumnKind::Time ? SlotTime(GetValueAt(index, c))
                                                                       : nullptr;
}

const std::uint64_t* ItemTable::GetInt64(int index, std::string_view column) const
{
    std::lock_guard lock(m_mutex);
    int c = FindColumn(column);
    return c >= 0 && StoredKind(m_columns[c].kind) == ColumnKind::Int64 ? SlotInt64(GetValueAt(index, c))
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
constexpr std::uint16_t kBlockFlags = RowFlag::Folder | RowFlag::Parent;
}

int ItemTable::UpdateRow(int index, std::uint16_t flags, std::initializer_list<Cell> cells)
{
    return UpdateRow(index, flags, std::span<const Cell>(cells.begin(), cells.size()));
}

int ItemTable::UpdateRow(int index, std::uint16_t flags, std::span<const Cell> cells)
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= RowCount())
        return 0;
    ItemRow& row = *m_displayOrder[index];
    std::uint64_t counted = CountedSize(row);
    std::string oldKey = KeyOf(row);
    row.flags = static_cast<std::uint16_t>((flags & ~kBlockFlags) | (row.flags & kBlockFlags));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        int column = FindColumnFrom(cells[i].column, static_cast<int>(i));
        if (column >= 0)
            StoreValue(row, column, cells[i].value);
    }
    AfterValueChange(row, counted, oldKey.c_str());
    return 1;
}

void ItemTable::SetValueAt(int index, int column, const CellValue& value)
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= RowCount() || column < 0 || column >= ColumnCount())
        return;
    ItemRow& row = *m_displayOrder[index];
    std::uint64_t counted = CountedSize(row);
    std::string oldKey = KeyOf(row);
    StoreValue(row, column, value);
    AfterValueChange(row, counted, oldKey.c_str());
}

void ItemTable::SetFlags(int index, std::uint16_t flags)
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= RowCount())
        return;
    ItemRow& row = *m_displayOrder[index];
    std::uint64_t counted = CountedSize(row);
    row.flags = static_cast<std::uint16_t>((flags & ~kBlockFlags) | (row.flags & kBlockFlags));
    AfterValueChange(row, counted, KeyOf(row));
}

// Keeps the totals and the name order true after a row's values or flags changed in place.
void ItemTable::AfterValueChange(ItemRow& row, std::uint64_t oldCounted, const char* oldKey)
{
    std::uint64_t counted = CountedSize(row);
    m_totalBytes += counted - oldCounted;
    if (row.selected)
        m_selectedBytes += counted - oldCounted;
    if (std::strcmp(oldKey, KeyOf(row)) != 0)
        RepositionInNameOrder(&row);
}

void ItemTable::SetSelected(int index, bool on)
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= RowCount())
        return;
    ItemRow& row = *m_displayOrder[index];
    if (static_cast<bool>(row.selected) == on)
        return;
    int step = on ? 1 : -1;
    (row.Has(RowFlag::Folder) ? m_selectedFolders : m_selectedFiles) += step;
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
    return m_folderCount + m_fileCount;
}

int ItemTable::FolderCount() const
{
    std::lock_guard lock(m_mutex);
    return m_folderCount;
}

int ItemTable::FileCount() const
{
    std::lock_guard lock(m_mutex);
    return m_fileCount;
}

int ItemTable::SelectedCount() const
{
    std::lock_guard lock(m_mutex);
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
    return m_totalBytes;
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
    if (m_sizeIndex < 0)
        return;
    m_totalBytes = 0;
    m_selectedBytes = 0;
    for (const ItemRow* row : m_nameOrder) {
        std::uint64_t counted = CountedSize(*row);
        m_totalBytes += counted;
        if (row->selected)
            m_selectedBytes += counted;
    }
}

void ItemTable::ResetCounters()
{
    m_folderCount = m_fileCount = 0;
    m_selectedFolders = m_selectedFiles = 0;
    m_totalBytes = m_selectedBytes = 0;
}

// --- Lock ------------------------------------------------------------------------------------------------

void ItemTable::Lock() const
{
    m_mutex.lock();
}

void ItemTable::Unlock() const
{
    m_mutex.unlock();
}

std::unique_lock<std::recursive_mutex> ItemTable::Hold() const
{
    return std::unique_lock(m_mutex);
}

} // namespace moraine
