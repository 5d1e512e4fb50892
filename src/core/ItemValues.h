// The vocabulary of item tables: column kinds, row flags, the calendar record of a Time value, the
// raw value slot, a row, and what a caller hands over for one cell.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace moraine {

// One value of a row: an inline number or handle, or a pointer to the row's own copy of a Text,
// Time or Int64 value. 64 bits wide here, so that pointers and handles fit.
using ItemSlot = std::uintptr_t;

// Column kind bits. A column has one value kind, optionally with `Joined`.
namespace ColumnKind {
inline constexpr std::uint32_t Text = 0x01; // slot: const char* (never null)
inline constexpr std::uint32_t Int = 0x02; // slot: int32_t, inline
inline constexpr std::uint32_t Time = 0x04; // slot: const ItemTime*, may be null
inline constexpr std::uint32_t Icon = 0x08; // slot: icon handle, inline, not owned
inline constexpr std::uint32_t Hidden = 0x10; // slot: any value, inline; not drawn
inline constexpr std::uint32_t IconSlot = 0x20; // slot: the row's icon index, inline; not drawn
inline constexpr std::uint32_t Int64 = 0x40; // slot: const uint64_t*, may be null
inline constexpr std::uint32_t Joined = 0x80; // drawn inside the previous column's cell
// The kinds whose values are copies owned by the row.
inline constexpr std::uint32_t HeapKinds = Text | Time | Int64;
// How a column of `kind` stores its values: Text, Int64 or Time (copies), or 0 (inline).
constexpr std::uint32_t StoredAs(std::uint32_t kind)
{
    return kind & Text ? Text : kind & Int64 ? Int64 : kind & Time ? Time : 0;
}
} // namespace ColumnKind

// Row flag bits.
namespace RowFlag {
inline constexpr std::uint16_t Folder = 0x0001; // in the folder block, counted as a folder
inline constexpr std::uint16_t Append = 0x0002; // added at the very end, unsorted, no duplicate check
inline constexpr std::uint16_t Parent = 0x0004; // the ".." row: first, never moved by sorting
inline constexpr std::uint16_t Separator = 0x0008; // drawn as a line
inline constexpr std::uint16_t OverlayB = 0x0010; // second overlay over the icon
inline constexpr std::uint16_t OverlayA = 0x0020; // overlay over the icon
inline constexpr std::uint16_t NoOp = 0x0040; // never acted on by selection operations
inline constexpr std::uint16_t HasSize = 0x0080; // the "Size" value is real and counts in the totals
inline constexpr std::uint16_t Handler1 = 0x4000; // meaning given by the handler
inline constexpr std::uint16_t Handler2 = 0x8000; // meaning given by the handler
// The ".." row of every list: first, a folder, never selected.
inline constexpr std::uint16_t ParentRow = Folder | Parent | NoOp;
} // namespace RowFlag

// A date and time as calendar fields, the layout of a Time value (16 bytes).
struct ItemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t weekday = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
    friend bool operator==(const ItemTime&, const ItemTime&) = default;
};
static_assert(sizeof(ItemTime) == 16);

// One column of a table's schema.
struct ColumnDef {
    std::string name; // looked up ignoring ASCII case
    std::uint32_t kind = 0; // ColumnKind bits
    std::int32_t width = 0; // pixels (DefineColumns scales character widths by CharWidth)
    std::int32_t align = 0; // 0 left, 1 centre, 2 right
};

// A row: its flags, its selection mark and, right behind it in the same block, one slot per
// column in column order, followed by the copies of its values. Rows are made and freed by their
// table only.
struct alignas(ItemSlot) ItemRow {
    std::uint16_t flags = 0;
    std::uint16_t packedBytes = 0; // the table's bookkeeping: bytes of values kept behind the slots
    std::uint16_t selected = 0; // 1 when selected, else 0
    std::uint16_t filteredOut = 0; // the table's bookkeeping: 1 while its filter hides the row

    ItemSlot* Values() { return reinterpret_cast<ItemSlot*>(this + 1); }
    const ItemSlot* Values() const { return reinterpret_cast<const ItemSlot*>(this + 1); }
    ItemSlot Value(int column) const { return Values()[column]; }
    bool Has(std::uint16_t flag) const { return (flags & flag) != 0; }
};
static_assert(sizeof(ItemRow) % sizeof(ItemSlot) == 0);

// Reading a raw slot by its column's kind.
inline const char* SlotText(ItemSlot slot)
{
    return slot ? reinterpret_cast<const char*>(slot) : "";
}
inline std::int32_t SlotInt(ItemSlot slot)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(slot));
}
inline const ItemTime* SlotTime(ItemSlot slot)
{
    return reinterpret_cast<const ItemTime*>(slot);
}
inline const std::uint64_t* SlotInt64(ItemSlot slot)
{
    return reinterpret_cast<const std::uint64_t*>(slot);
}

// What a caller gives for one cell. The column's kind decides how it is stored: a Text column
// copies text (anything else becomes ""); a Time column copies an ItemTime (null or anything else
// is "no time"); an Int64 column copies a number (null or a non-number is "no value"); the inline
// kinds store a number or a handle (pointers to text, times or numbers store 0). The value only
// refers to the caller's data; the table copies what it keeps before AddRow returns.
class CellValue {
public:
    enum class Form : std::uint8_t { Null, Number, Text, Time, Int64Pointer };

    CellValue(std::nullptr_t) { }
    CellValue(const char* text)
        : m_form(Form::Text)
        , m_text(text ? text : "")
    {
    }
    CellValue(std::string_view text)
        : m_form(Form::Text)
        , m_text(text)
    {
    }
    CellValue(const std::string& text)
        : m_form(Form::Text)
        , m_text(text)
    {
    }
    // Integers up to 32 bits are sign- or zero-extended; 64-bit integers are kept whole.
    template <std::integral T>
    CellValue(T number)
        : m_form(Form::Number)
        , m_number(std::is_signed_v<T> ? static_cast<std::uint64_t>(static_cast<std::int64_t>(number))
                                       : static_cast<std::uint64_t>(number))
    {
    }
    CellValue(const ItemTime* time)
        : m_form(Form::Time)
        , m_pointer(time)
    {
    }
    CellValue(const ItemTime& time)
        : m_form(Form::Time)
        , m_pointer(&time)
    {
    }
    CellValue(const std::uint64_t* number)
        : m_form(Form::Int64Pointer)
        , m_pointer(number)
    {
    }
    // An inline handle (an icon, an item id): stored as its address, never owned.
    static CellValue Handle(const void* handle)
    {
        return CellValue(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle)));
    }

    Form form() const { return m_form; }
    std::string_view text() const { return m_text; }
    std::uint64_t number() const { return m_number; }
    const void* pointer() const { return m_pointer; }

private:
    Form m_form = Form::Null;
    std::string_view m_text;
    std::uint64_t m_number = 0;
    const void* m_pointer = nullptr;
};

// One (column name, value) pair of AddRow and UpdateRow.
struct Cell {
    std::string_view column;
    CellValue value;
};

} // namespace moraine
