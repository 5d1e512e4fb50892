// The item table's rows: one ItemHeap block per row holding the row, its slots and the copies of
// its values, so that making, copying and freeing a row is one allocation. A value changed later
// (UpdateRow, SetValueAt) gets a block of its own; the space of the copy it replaced is released
// with the row.
#include "core/ItemTable.h"

#include "core/ItemHeap.h"

#include <cstring>
#include <limits>
#include <new>

namespace moraine {

namespace {

using ColumnKind::StoredAs;
using Form = CellValue::Form;

// Shared by every empty Text value, so that an empty cell costs nothing; never freed.
const char kEmptyText[] = "";

std::string_view TextOf(const CellValue* value)
{
    if (!value || value->form() != Form::Text)
        return {};
    std::string_view text = value->text();
    return text.substr(0, text.find('\0')); // values are C strings: cut at the first NUL
}

// The number an Int64 column keeps for `value`, if any.
bool NumberOf(const CellValue* value, std::uint64_t& number)
{
    if (value && value->form() == Form::Number) {
        number = value->number();
        return true;
    }
    if (value && value->form() == Form::Int64Pointer && value->pointer()) {
        number = *static_cast<const std::uint64_t*>(value->pointer());
        return true;
    }
    return false;
}

const ItemTime* TimeOf(const CellValue* value)
{
    return value && value->form() == Form::Time ? static_cast<const ItemTime*>(value->pointer()) : nullptr;
}

// The bytes of the copy a column of stored kind `kind` keeps for `value` (0: none).
std::size_t CopyBytes(std::uint32_t kind, const CellValue* value)
{
    std::uint64_t number;
    switch (kind) {
    case ColumnKind::Text: {
        std::size_t length = TextOf(value).size();
        return length ? length + 1 : 0;
    }
    case ColumnKind::Int64:
        return NumberOf(value, number) ? sizeof(std::uint64_t) : 0;
    case ColumnKind::Time:
        return TimeOf(value) ? sizeof(ItemTime) : 0;
    default:
        return 0;
    }
}

// Makes the slot for `value`: the copy goes to `*cursor` when given (advancing it), else into a
// block of its own.
ItemSlot MakeSlot(std::uint32_t kind, const CellValue* value, char** cursor)
{
    std::size_t bytes = CopyBytes(kind, value);
    if (kind == 0)
        return value && value->form() == Form::Number ? static_cast<ItemSlot>(value->number()) : 0;
    if (bytes == 0)
        return kind == ColumnKind::Text ? reinterpret_cast<ItemSlot>(kEmptyText) : 0;
    char* copy = cursor ? *cursor : static_cast<char*>(ItemHeap::Instance().Allocate(bytes));
    if (cursor)
        *cursor += bytes;
    std::uint64_t number = 0;
    if (kind == ColumnKind::Text) {
        std::string_view text = TextOf(value);
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    } else if (kind == ColumnKind::Int64 && NumberOf(value, number)) {
        std::memcpy(copy, &number, sizeof number);
    } else {
        std::memcpy(copy, TimeOf(value), sizeof(ItemTime));
    }
    return reinterpret_cast<ItemSlot>(copy);
}

// What a slot of a row holds, as a value to copy.
CellValue ValueOfSlot(std::uint32_t kind, ItemSlot slot)
{
    switch (kind) {
    case ColumnKind::Text:
        return CellValue(std::string_view(SlotText(slot)));
    case ColumnKind::Int64:
        return CellValue(SlotInt64(slot));
    case ColumnKind::Time:
        return CellValue(SlotTime(slot));
    default:
        return CellValue(static_cast<std::uint64_t>(slot));
    }
}

} // namespace

std::size_t ItemTable::RowHeadBytes() const
{
    return sizeof(ItemRow) + m_columns.size() * sizeof(ItemSlot);
}

// `values[c]` is what column c gets, or null for nothing (0, "" or no value).
ItemRow* ItemTable::BuildRow(std::uint16_t flags, const CellValue* const* values) const
{
    std::size_t columns = m_columns.size();
    std::size_t packed = 0;
    for (std::size_t c = 0; c < columns; ++c)
        packed += CopyBytes(StoredAs(m_columns[c].kind), values[c]);
    bool pack = packed <= std::numeric_limits<std::uint16_t>::max();
    std::size_t head = RowHeadBytes();
    char* block = static_cast<char*>(ItemHeap::Instance().Allocate(head + (pack ? packed : 0)));
    auto* row = new (block) ItemRow;
    row->flags = flags;
    row->packedBytes = static_cast<std::uint16_t>(pack ? packed : 0);
    char* cursor = block + head;
    // Numbers and times first, so that they stay aligned; texts behind them.
    for (bool texts : { false, true }) {
        for (std::size_t c = 0; c < columns; ++c) {
            std::uint32_t kind = StoredAs(m_columns[c].kind);
            if ((kind == ColumnKind::Text) == texts)
                row->Values()[c] = MakeSlot(kind, values[c], pack ? &cursor : nullptr);
        }
    }
    return row;
}

ItemRow* ItemTable::AssemblePendingRow(std::uint16_t flags, std::span<const Cell> cells) const
{
    m_pending.assign(m_columns.size(), nullptr);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        int column = FindColumnFrom(cells[i].column, static_cast<int>(i));
        if (column >= 0)
            m_pending[column] = &cells[i].value;
    }
    return BuildRow(flags, m_pending.data());
}

// Copies the source's block as it is and moves the slots that point into it; values the source
// keeps in blocks of their own get blocks of their own here too.
ItemRow* ItemTable::CloneRow(const ItemRow& source, bool keepSelection) const
{
    std::size_t head = RowHeadBytes();
    std::size_t bytes = head + source.packedBytes;
    char* block = static_cast<char*>(ItemHeap::Instance().Allocate(bytes));
    std::memcpy(block, &source, bytes);
    auto* row = std::launder(reinterpret_cast<ItemRow*>(block));
    const char* from = reinterpret_cast<const char*>(&source);
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        std::uint32_t kind = StoredAs(m_columns[c].kind);
        ItemSlot& slot = row->Values()[c];
        const char* at = reinterpret_cast<const char*>(slot);
        if (kind == 0 || !slot || at == kEmptyText)
            continue;
        if (at >= from + head && at < from + bytes) {
            slot = reinterpret_cast<ItemSlot>(block + (at - from));
        } else {
            CellValue value = ValueOfSlot(kind, slot);
            slot = MakeSlot(kind, &value, nullptr);
        }
    }
    row->selected = keepSelection ? source.selected : 0;
    row->filteredOut = 0;
    return row;
}

void ItemTable::FreeSlot(const ItemRow& row, int column) const
{
    ItemSlot slot = row.Value(column);
    std::uint32_t kind = StoredAs(m_columns[column].kind);
    if (!slot || kind == 0 || reinterpret_cast<const char*>(slot) == kEmptyText)
        return;
    const char* packed = reinterpret_cast<const char*>(&row) + RowHeadBytes();
    const char* at = reinterpret_cast<const char*>(slot);
    if (at >= packed && at < packed + row.packedBytes)
        return;
    std::size_t bytes = kind == ColumnKind::Text ? std::strlen(at) + 1
        : kind == ColumnKind::Int64              ? sizeof(std::uint64_t)
                                                 : sizeof(ItemTime);
    ItemHeap::Instance().Free(reinterpret_cast<void*>(slot), bytes);
}

void ItemTable::FreeRow(ItemRow* row) const
{
    if (!row)
        return;
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        FreeSlot(*row, static_cast<int>(c));
    ItemHeap::Instance().Free(row, RowHeadBytes() + row->packedBytes);
}

void ItemTable::StoreValue(ItemRow& row, int column, const CellValue& value) const
{
    ItemSlot slot = MakeSlot(StoredAs(m_columns[column].kind), &value, nullptr);
    FreeSlot(row, column);
    row.Values()[column] = slot;
}

} // namespace moraine
