// Group Rename's walk over a folder's or the search results' rows: every selected entry whose name
// ends in "." + From is renamed to end in "." + To, and the lists are told. The folder handler
// wraps it with the pattern-rename dialog, the list's loading state and the recount.
#pragma once

#include <string>

namespace moraine {

class ItemTable;

// What the walk needs from the handler that runs it. Called on the walk's (worker) thread with
// the table's lock not held, so an announcement may change the table through its lists.
class GroupRenameHost {
public:
    virtual ~GroupRenameHost() = default;

    // Renames `source` to `target`; false when the system refuses. The default never replaces an
    // existing entry (platform::RenameEntry).
    virtual bool MoveEntry(const std::string& source, const std::string& target);

    // Every list showing `folder` drops the row `name` / gains a row for `name`. An empty folder
    // means the handler's own folder (folder mode).
    virtual void AnnounceRemoval(const std::string& name, const std::string& folder) = 0;
    virtual void AnnounceAddition(const std::string& name, const std::string& folder) = 0;

    // Search-results mode only: the container's own row for the file at `path`.
    virtual void RemoveOwnRow(const std::string& path) {}
    virtual void AddOwnRow(const std::string& path) {}
};

enum class GroupRenameMode {
    Folder,     // rows are the entries of `folder`, named by their "Name" value
    Container,  // rows are files anywhere, each with its full path in "Path"
};

// Walks the rows from first to last (the ".." row and unselected rows are passed over) and renames
// each matching entry through `host`. A refused rename is passed over silently. When the renamed
// entry's new row lands behind the current one, the walk looks at the current place again, so the
// row that moved into it is not skipped. A pair that PatternRenameRefusal refuses renames nothing.
// Answers the number of entries renamed. Takes the table's lock only to read a row.
int GroupRenameRows(ItemTable& table, GroupRenameMode mode, const std::string& folder,
                    const std::string& from, const std::string& to, GroupRenameHost& host);

}  // namespace moraine
