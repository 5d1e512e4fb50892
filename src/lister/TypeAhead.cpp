// Type-ahead search over the display order, and the typed text.
#include "lister/TypeAhead.h"

#include "core/ItemTable.h"

#include <algorithm>

namespace moraine {

namespace {

unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The first `prefix.size()` bytes of `name`, folded, compared with the folded prefix: <0, 0, >0.
int ComparePrefix(const char* name, std::string_view prefix)
{
    if (!name)
        name = "";
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const unsigned char a = Fold(static_cast<unsigned char>(name[i]));
        const unsigned char b = Fold(static_cast<unsigned char>(prefix[i]));
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
    return 0;
}

bool Matches(const ItemRow* row, int name, std::string_view prefix)
{
    return row && !row->Has(RowFlag::Parent) && ComparePrefix(SlotText(row->Value(name)), prefix) == 0;
}

// Whether display index i is name position i for every row: the key "Name" sorted ascending,
// which makes both orders the same comparison; Append rows sit unsorted behind the blocks.
bool DisplayIsNameOrder(const ItemTable& table, int name)
{
    if (table.Filtered() || table.KeyIndex() != name || table.SortColumn() != name || !table.Ascending())
        return false; // a filter leaves name positions and display rows apart
    const ItemRow* last = table.RowAt(table.RowCount() - 1);
    return !(last && last->Has(RowFlag::Append));
}

int ScanRows(const ItemTable& table, int name, std::string_view prefix, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (Matches(table.RowAt(i), name, prefix))
            return i;
    }
    return -1;
}

// The matches of one block of the name order, [begin, end): the names that begin with the
// prefix are neighbours there, because the order compares folded names first.
struct Range {
    int begin = 0;
    int end = 0;
};

Range BlockMatches(const ItemTable& table, int name, std::string_view prefix, int lo, int hi)
{
    auto lower = [&](int from, int to, bool after) {
        while (from < to) {
            const int mid = from + (to - from) / 2;
            const int c = ComparePrefix(SlotText(table.NameRowAt(mid)->Value(name)), prefix);
            if (c < 0 || (after && c == 0))
                from = mid + 1;
            else
                to = mid;
        }
        return from;
    };
    const int begin = lower(lo, hi, false);
    return { begin, lower(begin, hi, true) };
}

int SearchNameOrder(const ItemTable& table, int name, std::string_view prefix, int from)
{
    const int folders = table.FolderCount();
    const int first = table.HasParentRow() ? 1 : 0;
    const Range ranges[2] = { BlockMatches(table, name, prefix, std::min(first, folders), folders),
        BlockMatches(table, name, prefix, folders, table.RowCount()) };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Range& range : ranges) {
            const int at = std::max(range.begin, pass == 0 ? from : 0);
            if (at < range.end) {
                // A mismatch would mean the orders differ after all: trust only what is seen.
                if (!Matches(table.RowAt(at), name, prefix))
                    return -2;
                return at;
            }
        }
    }
    return -1;
}

} // namespace

int FindPrefixRow(const ItemTable& table, std::string_view prefix, int from)
{
    auto hold = table.Hold();
    const int name = table.FindColumn("Name");
    const int rows = table.RowCount();
    if (name < 0 || !(table.Column(name).kind & ColumnKind::Text) || prefix.empty() || rows == 0)
        return -1;
    from = std::clamp(from, 0, rows);
    if (from == rows)
        from = 0;
    if (DisplayIsNameOrder(table, name)) {
        const int found = SearchNameOrder(table, name, prefix, from);
        if (found != -2)
            return found;
    }
    const int found = ScanRows(table, name, prefix, from, rows);
    return found >= 0 ? found : ScanRows(table, name, prefix, 0, from);
}

// --- The typed text ----------------------------------------------------------------------------------

void TypeAheadText::Add(std::string_view character, std::int64_t nowMs)
{
    if (!m_any || nowMs - m_last > kIntervalMs || nowMs < m_last)
        Clear();
    m_any = true;
    m_last = nowMs;
    if (m_text.empty())
        m_firstSize = character.size();
    if (m_text.size() + character.size() <= kMaxBytes)
        m_text += character;
}

void TypeAheadText::Clear()
{
    m_text.clear();
    m_firstSize = 0;
    m_any = false;
}

std::string_view TypeAheadText::First() const
{
    return std::string_view(m_text).substr(0, m_firstSize);
}

bool TypeAheadText::Repeated() const
{
    if (m_firstSize == 0 || m_text.size() <= m_firstSize)
        return false;
    const std::string_view first = First();
    for (std::size_t at = 0; at < m_text.size(); at += m_firstSize) {
        if (std::string_view(m_text).substr(at, m_firstSize) != first)
            return false;
    }
    return true;
}

} // namespace moraine
