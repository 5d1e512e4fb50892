// Storing and loading column widths.
#include "lister/ColumnWidths.h"

#include "core/ItemTable.h"
#include "settings/ListerSettings.h"

namespace moraine {

bool SaveColumnWidths(Profile& profile, int lister, std::uint8_t viewKind, const ItemTable& table)
{
    if (viewKind == 0)
        return false;
    // A copy of the columns, so that the save (one for all of them) runs without the table's lock.
    const std::vector<ColumnDef> columns = table.Columns();
    platform::Store::Batch batch(profile.Store());
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        if (columns[static_cast<size_t>(column)].kind & ~ColumnKind::Hidden)
            SetColumnWidth(profile, lister, viewKind, column, columns[static_cast<size_t>(column)].width);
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
