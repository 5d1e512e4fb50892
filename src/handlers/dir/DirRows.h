// The rows of the folder handler's views, built into an item table that has the view's columns
// (DirColumns). The caller holds whatever lock the table's users need; each function is one or a
// few table operations, which take the table's own lock.
//
// Icons are handles for the Icon column, made by the caller; 0 is "no icon". Rows built with
// `deferIcon` carry IconIndex 1 and no icon (the list's icon pass fills them in), the others
// IconIndex -1 and their icon.
#pragma once

#include "core/ItemTable.h"
#include "handlers/dir/DirColumns.h"
#include "platform/FolderReader.h"
#include "platform/NetworkMounts.h"
#include "platform/Volumes.h"

#include <string>
#include <vector>

namespace moraine {

class BookmarkNode;

// The row flags of a folder entry: Folder for a folder or a link to one; HasSize for every other
// entry that is not a link and whose size is known; OverlayA for a link (a dangling one is a file
// row with the overlay).
std::uint16_t EntryFlags(const platform::FolderEntry& entry);

// A folder view's row for `entry`; "Checked" is `mark`. Answers the row's index (see AddRow).
int AddFolderRow(
    ItemTable& table, const platform::FolderEntry& entry, ItemSlot icon, bool deferIcon, int mark);

// The container's row for the entry at `fullPath`, built with its icon.
int AddContainerRow(
    ItemTable& table, const std::string& fullPath, const platform::FolderEntry& entry, ItemSlot icon);

// Brings the folder row at display `index` up to date with `entry` and sets its "Checked".
void UpdateFolderRow(ItemTable& table, int index, const platform::FolderEntry& entry);

// The ".." row of `view` (Name or Path "..", everything else empty or zero, no icon).
int AddParentRow(ItemTable& table, DirView view);

// The device list: a volume (Name = mount root, its label, the free megabytes text), the
// network entry (empty Name, Label = the network's name) and the separator line.
int AddVolumeRow(
    ItemTable& table, const platform::Volume& volume, const std::string& freeText, ItemSlot icon);
int AddNetworkEntryRow(ItemTable& table, const std::string& networkName, ItemSlot icon);
// The device list's first row: the home folder `home` (ending with "/"), labelled "Home". It stays
// at the top whatever the order of the volumes below it, opens like a volume and is never selected.
int AddHomeRow(ItemTable& table, const std::string& home, const std::string& freeText, ItemSlot icon);
int AddSeparatorRow(ItemTable& table);

// The network: one server. A server's shares: one mounted share (Name = the folder it is
// mounted on, Comment = the remote path and the file-system type).
int AddServerRow(ItemTable& table, const std::string& server, ItemSlot icon);
int AddShareRow(ItemTable& table, const platform::NetworkShare& share, ItemSlot icon, bool deferIcon);
std::string ShareComment(const platform::NetworkShare& share);

// One level of the bookmark tree as rows show it, copied on the thread that owns the tree.
struct BookmarkEntry {
    const BookmarkNode* node = nullptr; // identity only; never read off that thread
    std::string name;
    bool isFolder = false;
    bool isFTP = false;
};
struct BookmarkLevel {
    const BookmarkNode* node = nullptr; // the folder shown; null when there is no bookmark tree
    bool hasParent = false; // a folder below the root: shown on its own with a ".." row
    std::vector<BookmarkEntry> entries;
};

// The flags of a bookmark row: a bookmark folder, an FTP site or a folder bookmark.
std::uint16_t BookmarkFlags(const BookmarkEntry& entry);

// The bookmark rows of `level`: at the top of the device list each row has an empty Name and the
// node's name as its Label; a folder below the root gets a ".." row and Names. `icon` is a
// folder's. The table has the device list's or the bookmark folder's columns.
void AddBookmarkRows(ItemTable& table, const BookmarkLevel& level, ItemSlot icon);

// UpdateDir's sweep: every row after the parent row keeps its place when its "Checked" is set
// (which is cleared) and is removed otherwise. Answers the number of rows removed.
int SweepUnchecked(ItemTable& table);

} // namespace moraine
