// Type-ahead by first letter: the first file row at or after a display position whose "Name"
// begins with the letter, ASCII case ignored.
#pragma once

namespace moraine {

class ItemTable;

// The display index of the first row at or after `from` (and not in the folder block) whose
// "Name" begins with `letter` (an ASCII letter, either case), or -1 without a "Name" column or a
// match. Takes the table's lock.
//
// Cost: when the table shows its key column "Name" in ascending order (the usual listing), the
// display order is the name order and the search is two binary searches; otherwise it walks the
// rows from `from`.
int FindTypeAheadRow(const ItemTable& table, char letter, int from);

} // namespace moraine
