// Storing and loading column widths.
#include "lister/ColumnWidths.h"

#include "core/ItemTable.h"
#include "settings/ListerSettings.h"

namespace moraine {

bool SaveColumnWidths(Profile& profile, int lister, std::uint8_t viewKind, const ItemTable& table)
{
    if (viewKind == 0)
        return false;
    auto hold = table.Hold();
    for (int column = 0; column < table.ColumnCount(); ++column) {
        const ColumnDef def = table.Column(column);
        if (def.kind & ~ColumnKind::Hidden)
            SetColumnWidth(profile, lister, viewKind, column, def.width);
    }
    return true;
}

bool LoadColumnWidths(const Profile& profile, int lister, std::uint8_t viewKind, ItemTable& table)
{
    if (viewKind == 0)
        return false;
    auto hold = table.Hold();
    bool changed = false;
    for (int column = 0; column < table.ColumnCount(); ++column) {
        // -1 is "none stored"; any other negative value is damage and keeps the built-in width.
        const int width = ColumnWidth(profile, lister, viewKind, column);
        if (width < 0 || width == table.Column(column).width)
            continue;
        table.SetColumnWidth(column, width);
        changed = true;
    }
    if (changed)
        table.RecalcWidth();
    return changed;
}

} // namespace moraine
