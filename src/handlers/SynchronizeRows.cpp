// Synchronize's comparison over a hash index of the other list.
#include "handlers/SynchronizeRows.h"

#include "core/ItemTable.h"

#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace moraine {

namespace {

// What the index keeps of a row of the other list (its time by value: the lock is let go).
struct OtherRow {
    std::uint64_t size = 0;
    ItemTime modified;
    bool hasTime = false;
};

auto ToTheSecond(const ItemTime& t)
{
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool Holds(int mode, int order)
{
    switch (mode) {
    case 1: return order > 0; // newer / the mode's first choice: the source is larger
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

std::unordered_map<std::string, OtherRow> IndexOf(const ItemTable& table)
{
    std::unordered_map<std::string, OtherRow> index;
    auto hold = table.Hold();
    const int nameColumn = table.FindColumn("Name");
    const int sizeColumn = table.FindColumn("Size");
    const int timeColumn = table.FindColumn("Modified");
    if (nameColumn < 0)
        return index;
    index.reserve(static_cast<std::size_t>(table.RowCount()));
    for (int i = 0; i < table.RowCount(); ++i) {
        const ItemRow* row = table.RowAt(i);
        if (!row || row->Has(RowFlag::Parent))
            continue;
        OtherRow other;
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
        index.emplace(SlotText(row->Value(nameColumn)), other);
    }
    return index;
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

std::vector<int> SynchronizeRows(const ItemTable& source, const ItemTable& other, SynchronizeModes modes,
    const std::function<bool()>& stopped)
{
    const std::unordered_map<std::string, OtherRow> index = IndexOf(other);
    std::vector<int> picked;
    auto hold = source.Hold();
    const int nameColumn = source.FindColumn("Name");
    const int sizeColumn = source.FindColumn("Size");
    const int timeColumn = source.FindColumn("Modified");
    if (nameColumn < 0 || index.empty())
        return picked;
    std::string name;
    for (int i = 0; i < source.RowCount(); ++i) {
        if (stopped && stopped())
            break;
        const ItemRow* row = source.RowAt(i);
        if (!row || row->Has(RowFlag::Parent))
            continue;
        name.assign(SlotText(row->Value(nameColumn)));
        const auto found = index.find(name);
        if (found == index.end())
            continue;
        SyncValues mine;
        if (sizeColumn >= 0) {
            if (const std::uint64_t* size = SlotInt64(row->Value(sizeColumn)))
                mine.size = *size;
        }
        if (timeColumn >= 0)
            mine.modified = SlotTime(row->Value(timeColumn));
        const SyncValues theirs { found->second.size, found->second.hasTime ? &found->second.modified : nullptr };
        if (SynchronizePicks(modes, mine, theirs))
            picked.push_back(i);
    }
    return picked;
}

}  // namespace moraine
