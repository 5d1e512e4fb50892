// Synchronize's comparison over a hash index of the other list.
#include "handlers/dir/SynchronizeRows.h"

#include "core/ItemTable.h"

#include <string>
#include <string_view>
#include <tuple>
#include <functional>
#include <vector>

namespace moraine {

namespace {

// What the index keeps of a row of the other list (its name and time by value: the lock is let
// go before the index is used).
struct OtherRow {
    std::size_t nameAt = 0; // in OtherIndex::m_names
    std::size_t nameSize = 0;
    std::uint64_t size = 0;
    ItemTime modified;
    bool hasTime = false;
};

// An open-addressing hash index over the other list's names, all kept in one buffer: one
// allocation for the names and two for the index, however many rows there are.
class OtherIndex {
public:
    explicit OtherIndex(const ItemTable& table)
    {
        auto hold = table.Hold();
        const int nameColumn = table.FindColumn("Name");
        const int sizeColumn = table.FindColumn("Size");
        const int timeColumn = table.FindColumn("Modified");
        if (nameColumn < 0)
            return;
        m_rows.reserve(static_cast<std::size_t>(table.RowCount()));
        for (int i = 0; i < table.RowCount(); ++i) {
            const ItemRow* row = table.RowAt(i);
            if (!row || row->Has(RowFlag::Parent))
                continue;
            OtherRow other;
            const std::string_view name = SlotText(row->Value(nameColumn));
            other.nameAt = m_names.size();
            other.nameSize = name.size();
            m_names.append(name);
            if (sizeColumn >= 0) {
                if (const std::uint64_t* size = SlotInt64(row->Value(sizeColumn)))
                    other.size = *size;
            }
            if (timeColumn >= 0) {
                if (const ItemTime* time = SlotTime(row->Value(timeColumn))) {
                    other.modified = *time;
                    other.hasTime = true;
                }
            }
            m_rows.push_back(other);
        }
        std::size_t slots = 16;
        while (slots < m_rows.size() * 2)
            slots *= 2;
        m_mask = slots - 1;
        m_slots.assign(slots, kEmpty);
        for (std::uint32_t i = 0; i < m_rows.size(); ++i) {
            std::size_t at = Hash(NameOf(m_rows[i])) & m_mask;
            while (m_slots[at] != kEmpty)
                at = (at + 1) & m_mask;
            m_slots[at] = i;
        }
    }

    bool Empty() const { return m_rows.empty(); }

    // The row named exactly `name`, or null. (Keys are unique in a list, so the first will do.)
    const OtherRow* Find(std::string_view name) const
    {
        if (m_rows.empty())
            return nullptr;
        for (std::size_t at = Hash(name) & m_mask; m_slots[at] != kEmpty; at = (at + 1) & m_mask) {
            const OtherRow& row = m_rows[m_slots[at]];
            if (NameOf(row) == name)
                return &row;
        }
        return nullptr;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xffffffffu;
    static std::size_t Hash(std::string_view name) { return std::hash<std::string_view> {}(name); }
    std::string_view NameOf(const OtherRow& row) const { return { m_names.data() + row.nameAt, row.nameSize }; }

    std::string m_names;
    std::vector<OtherRow> m_rows;
    std::vector<std::uint32_t> m_slots;
    std::size_t m_mask = 0;
};

auto ToTheSecond(const ItemTime& t)
{
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Whether `order` (source against other: -1, 0, 1) is what the mode asks: 1 the source after or
// above, 2 before or below, 3 equal.
bool Holds(int mode, int order)
{
    switch (mode) {
    case 1: return order > 0;
    case 2: return order < 0;
    case 3: return order == 0;
    default: return true;
    }
}

template <class T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

bool SynchronizePicks(SynchronizeModes modes, const SyncValues& source, const SyncValues& other)
{
    // Size modes: 1 smaller, 2 larger; the comparison is the other way round from the time's.
    if (modes.sizeMode != 0) {
        const int order = Order(source.size, other.size);
        if (!Holds(modes.sizeMode == 1 ? 2 : modes.sizeMode == 2 ? 1 : modes.sizeMode, order))
            return false;
    }
    if (modes.timeMode != 0) {
        if (!source.modified || !other.modified)
            return false;
        if (!Holds(modes.timeMode, Order(ToTheSecond(*source.modified), ToTheSecond(*other.modified))))
            return false;
    }
    return true;
}

int SynchronizeRows(const ItemTable& source, const ItemTable& other, SynchronizeModes modes,
    const std::function<bool()>& stopped, const std::function<void(int row)>& pick)
{
    const OtherIndex index(other);
    int picked = 0;
    auto hold = source.Hold();
    const int nameColumn = source.FindColumn("Name");
    const int sizeColumn = source.FindColumn("Size");
    const int timeColumn = source.FindColumn("Modified");
    const bool compared = modes.timeMode != 0 || modes.sizeMode != 0;
    if (nameColumn < 0 || (index.Empty() && !modes.unmatched))
        return picked;
    for (int i = 0; i < source.RowCount(); ++i) {
        if (stopped && stopped())
            break;
        const ItemRow* row = source.RowAt(i);
        if (!row || row->Has(RowFlag::Parent))
            continue;
        const OtherRow* found = index.Find(SlotText(row->Value(nameColumn)));
        if (!found) {
            if (modes.unmatched) {
                pick(i);
                ++picked;
            }
            continue;
        }
        if (!compared)
            continue;
        SyncValues mine;
        if (sizeColumn >= 0) {
            if (const std::uint64_t* size = SlotInt64(row->Value(sizeColumn)))
                mine.size = *size;
        }
        if (timeColumn >= 0)
            mine.modified = SlotTime(row->Value(timeColumn));
        const SyncValues theirs { found->size, found->hasTime ? &found->modified : nullptr };
        if (SynchronizePicks(modes, mine, theirs)) {
            pick(i);
            ++picked;
        }
    }
    return picked;
}

}  // namespace moraine
