// The Group Rename walk.
#include "handlers/GroupRename.h"

#include "core/ItemTable.h"
#include "handlers/PatternRename.h"
#include "platform/Paths.h"
#include "platform/RenameEntry.h"

#include <optional>

namespace moraine {

namespace {

// One row as the walk reads it under the table's lock.
struct RowRead {
    bool exists = false;
    bool candidate = false;  // selected and not the ".." row
    std::string name;        // the name tested against the pattern
    std::string path;        // container mode: the row's full path
};

RowRead readRow(const ItemTable& table, int index, GroupRenameMode mode)
{
    auto hold = table.Hold();
    RowRead read;
    const ItemRow* row = table.RowAt(index);
    if (!row)
        return read;
    read.exists = true;
    read.candidate = row->selected && !row->Has(RowFlag::Parent);
    if (!read.candidate)
        return read;
    if (mode == GroupRenameMode::Folder) {
        read.name = table.GetText(index, "Name");
    } else {
        read.path = table.GetText(index, "Path");
        read.name = std::string(platform::LastComponent(read.path));
    }
    return read;
}

}  // namespace

bool GroupRenameHost::MoveEntry(const std::string& source, const std::string& target)
{
    return !platform::RenameEntry(source, target).Failed();
}

int GroupRenameRows(ItemTable& table, GroupRenameMode mode, const std::string& folder,
                    const std::string& from, const std::string& to, GroupRenameHost& host)
{
    // Whatever the prompt answered, a refused pair renames nothing.
    if (PatternRenameRefusal(from, to))
        return 0;
    const PatternRenamer renamer(from, to);
    int renamed = 0;
    for (int index = 0;; ++index) {
        const RowRead row = readRow(table, index, mode);
        if (!row.exists)
            break;
        if (!row.candidate)
            continue;
        const std::optional<std::string> newName = renamer.RenamedName(row.name);
        if (!newName)
            continue;
        const std::string source =
            mode == GroupRenameMode::Folder ? platform::JoinPath(folder, row.name) : row.path;
        const std::string entryFolder = platform::ParentPath(source);
        const std::string target = platform::JoinPath(entryFolder, *newName);
        if (!host.MoveEntry(source, target))
            continue;
        ++renamed;
        if (mode == GroupRenameMode::Folder) {
            host.AnnounceRemoval(row.name, {});
            host.AnnounceAddition(*newName, {});
        } else {
            host.AnnounceRemoval(row.name, entryFolder);
            host.AnnounceAddition(*newName, entryFolder);
            host.RemoveOwnRow(source);
            host.AddOwnRow(target);
        }
        // The search results may be keyed by the full path, a folder always is by name.
        const bool keyedByPath = mode == GroupRenameMode::Container && table.KeyColumn() == "Path";
        const int landed = table.DisplayIndexOf(keyedByPath ? target : *newName);
        if (landed > index)
            --index;
    }
    return renamed;
}

}  // namespace moraine
