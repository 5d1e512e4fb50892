// A lister's column widths in the store ("Listview Columns" "Width<lister>_<view kind>_<column>"),
// kept per view kind so that a layout's widths are only ever given back to the same layout.
// User-interface thread (the profile belongs to it); each takes the table's lock.
#pragma once

#include <cstdint>

namespace moraine {

class ItemTable;
class Profile;

// Stores the width of every column whose kind has any bit besides Hidden. Kind 0 stores nothing
// and answers false.
bool SaveColumnWidths(Profile& profile, int lister, std::uint8_t viewKind, const ItemTable& table);

// Gives every column the width stored for it under this view kind, where one is stored (a
// negative stored width counts as none). Answers
// whether any width changed (the caller then rebuilds its header). Kind 0 loads nothing.
bool LoadColumnWidths(const Profile& profile, int lister, std::uint8_t viewKind, ItemTable& table);

} // namespace moraine
