// Type-ahead search over the display order.
#include "lister/TypeAhead.h"

#include "core/ItemTable.h"

#include <algorithm>
#include <string>

namespace moraine {

namespace {

char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWith(const char* name, char folded)
{
    return name && Fold(name[0]) == folded;
}

// Whether display index i is name position i for every row: the key "Name" sorted ascending,
// which makes both orders the same comparison.
bool DisplayIsNameOrder(const ItemTable& table, int name)
{
    return table.KeyIndex() == name && table.SortColumn() == name && table.Ascending();
}

int ScanRows(const ItemTable& table, int name, char folded, int from)
{
    const int rows = table.RowCount();
    for (int i = from; i < rows; ++i) {
        const ItemRow* row = table.RowAt(i);
        if (row && !row->Has(RowFlag::Folder) && StartsWith(SlotText(row->Value(name)), folded))
            return i;
    }
    return -1;
}

int SearchNameOrder(const ItemTable& table, int name, char folded, int from)
{
    // Names that begin with the letter in either case are neighbours in the name order: the range
    // from the first name not before "x" to the first not before the next character.
    const std::string first(1, folded);
    const std::string next(1, static_cast<char>(folded + 1));
    const int begin = table.FindByName(first, false).position;
    const int end = table.FindByName(next, false).position;
    const int at = std::max(begin, from);
    if (at < end) {
        // A mismatch would mean the orders differ after all: trust only what is seen.
        if (table.RowAt(at) != table.NameRowAt(at) || !StartsWith(table.Key(at), folded))
            return ScanRows(table, name, folded, from);
        return at;
    }
    // Rows with Append sit unsorted behind the blocks, and only there.
    const ItemRow* last = table.RowAt(table.RowCount() - 1);
    return last && last->Has(RowFlag::Append) ? ScanRows(table, name, folded, std::max(from, end)) : -1;
}

} // namespace

int FindTypeAheadRow(const ItemTable& table, char letter, int from)
{
    auto hold = table.Hold();
    const int name = table.FindColumn("Name");
    if (name < 0 || !(table.Column(name).kind & ColumnKind::Text))
        return -1;
    const char folded = Fold(letter);
    from = std::max({ from, table.FolderCount(), 0 });
    if (DisplayIsNameOrder(table, name))
        return SearchNameOrder(table, name, folded, from);
    return ScanRows(table, name, folded, from);
}

} // namespace moraine
