// Rows of the folder handler's views.
#include "handlers/dir/DirRows.h"

#include "handlers/dir/DirValues.h"

namespace moraine {

namespace {

constexpr int kIconDeferred = 1;
constexpr int kIconBuilt = -1;

// A deferred icon is stored as 0 whatever handle was passed in, so a row marked for the icon pass
// never carries a handle as well.
CellValue IconCell(ItemSlot icon, bool deferIcon)
{
    return static_cast<std::uint64_t>(deferIcon ? 0 : icon);
}

// The defaults stand for "not known": no time and size 0. A size of 0 is therefore ambiguous here,
// and the HasSize flag from EntryFlags tells an empty file from an unknown size.
struct EntryValues {
    std::string attributes;
    std::optional<ItemTime> modified;
    std::uint64_t size = 0;
};

// Attribute letters are taken even from an incomplete entry, but time and size only from a
// complete one. Folders and links to folders keep size 0.
EntryValues ValuesOf(const platform::FolderEntry& entry)
{
    EntryValues v;
    v.attributes = platform::AttributeLetters(entry.attributes);
    if (entry.complete) {
        v.modified = ModifiedTime(entry.modified);
        if (!entry.IsFolderLike())
            v.size = entry.size;
    }
    return v;
}

// An unknown time becomes a null cell, not a zero time, which would read as a real date.
CellValue TimeCell(const std::optional<ItemTime>& time)
{
    return time ? CellValue(*time) : CellValue(nullptr);
}

} // namespace

// Folder and HasSize exclude each other, while OverlayA is added independently. A link to a folder
// gets Folder and OverlayA, a complete plain file HasSize alone, and a plain file whose details
// could not be read no flag at all.
std::uint16_t EntryFlags(const platform::FolderEntry& entry)
{
    std::uint16_t flags = 0;
    if (entry.IsFolderLike())
        flags |= RowFlag::Folder;
    else if (!entry.IsLink() && entry.complete)
        flags |= RowFlag::HasSize;
    if (entry.IsLink())
        flags |= RowFlag::OverlayA;
    return flags;
}

// FillFolder passes mark 0 and UpdateDir passes 1, so that rows added during an update survive the
// sweep that follows.
int AddFolderRow(
    ItemTable& table, const platform::FolderEntry& entry, ItemSlot icon, bool deferIcon, int mark)
{
    const EntryValues v = ValuesOf(entry);
    // The size goes in by address, so `v` has to stay alive until the call is done; a temporary
    // would not do.
    return table.AddRow(EntryFlags(entry), -1,
        {
            { "Icon", IconCell(icon, deferIcon) },
            { "Name", entry.name },
            { "Ext", ExtensionText(entry.name) },
            { "Size", &v.size },
            { "Attributes", v.attributes },
            { "Modified", TimeCell(v.modified) },
            { "ItemId", 0 },
            { "IconIndex", deferIcon ? kIconDeferred : kIconBuilt },
            { "Checked", mark },
        });
}

// Entries are identified by their whole path here, and the extension is taken from that path too.
// There is no "Checked" cell, as the sweep does not serve this view.
int AddContainerRow(
    ItemTable& table, const std::string& fullPath, const platform::FolderEntry& entry, ItemSlot icon)
{
    const EntryValues v = ValuesOf(entry);
    return table.AddRow(EntryFlags(entry), -1,
        {
            { "Icon", IconCell(icon, false) },
            { "Path", fullPath },
            { "Ext", ExtensionText(fullPath) },
            { "Size", &v.size },
            { "Attributes", v.attributes },
            { "Modified", TimeCell(v.modified) },
            { "ItemId", 0 },
            { "IconIndex", kIconBuilt },
        });
}

// Name, Icon and IconIndex are left alone: the row was found by its name, and an icon already
// built is kept. "Checked" becomes 1 to carry the row through SweepUnchecked.
void UpdateFolderRow(ItemTable& table, int index, const platform::FolderEntry& entry)
{
    const EntryValues v = ValuesOf(entry);
    table.UpdateRow(index, EntryFlags(entry),
        {
            { "Ext", ExtensionText(entry.name) },
            { "Size", &v.size },
            { "Attributes", v.attributes },
            { "Modified", TimeCell(v.modified) },
            { "ItemId", 0 },
            { "Checked", 1 },
        });
}

// The cells differ because a view's row may name only columns which that view has. The device list
// has no parent row, so it adds nothing and answers -1.
int AddParentRow(ItemTable& table, DirView view)
{
    const std::uint64_t zero = 0;
    switch (view) {
    case DirView::Container:
        return table.AddRow(RowFlag::ParentRow, -1,
            { { "Path", ".." }, { "Ext", "" }, { "Size", &zero }, { "Attributes", "" },
                { "IconIndex", kIconBuilt } });
    case DirView::Folder:
        return table.AddRow(RowFlag::ParentRow, -1,
            { { "Name", ".." }, { "Ext", "" }, { "Size", &zero }, { "Attributes", "" },
                { "IconIndex", kIconBuilt }, { "Checked", 0 } });
    case DirView::Shares:
        return table.AddRow(
            RowFlag::ParentRow, -1, { { "Name", ".." }, { "Comment", "" }, { "IconIndex", kIconBuilt } });
    case DirView::Network:
        return table.AddRow(RowFlag::ParentRow, -1, { { "Name", ".." }, { "Comment", "" } });
    case DirView::BookmarkFolder:
        return table.AddRow(RowFlag::ParentRow | DirRowFlag::Bookmark, -1, { { "Name", ".." } });
    case DirView::DeviceList:
        break;
    }
    return -1;
}

int AddVolumeRow(ItemTable& table, const platform::Volume& volume, const std::string& freeText, ItemSlot icon)
{
    return table.AddRow(RowFlag::Folder, -1,
        {
            { "Icon", IconCell(icon, false) },
            { "Name", volume.root },
            { "Label", volume.label },
            { "Free MB", freeText },
            { "ItemId", 0 },
        });
}

int AddHomeRow(ItemTable& table, const std::string& home, const std::string& freeText, ItemSlot icon)
{
    // The parent flag keeps it first and out of the selection; without NoOp it opens as a folder.
    return table.AddRow(RowFlag::Folder | RowFlag::Parent, -1,
        {
            { "Icon", IconCell(icon, false) },
            { "Name", home },
            { "Label", "Home" },
            { "Free MB", freeText },
            { "ItemId", 0 },
        });
}

int AddNetworkEntryRow(ItemTable& table, const std::string& networkName, ItemSlot icon)
{
    return table.AddRow(RowFlag::Folder | RowFlag::Append, -1,
        {
            { "Icon", IconCell(icon, false) },
            { "Name", "" },
            { "Label", networkName },
            { "Free MB", "" },
            { "ItemId", 0 },
        });
}

// The flag alone makes the line; the row has no cells, so code reading rows cannot count on a Name
// or Label here.
int AddSeparatorRow(ItemTable& table)
{
    return table.AddRow(DirRowFlag::SeparatorRow, -1, std::span<const Cell>());
}

int AddServerRow(ItemTable& table, const std::string& server, ItemSlot icon)
{
    return table.AddRow(RowFlag::Folder | RowFlag::Append, -1,
        {
            { "Icon", IconCell(icon, false) },
            { "Name", server },
            { "Comment", "" },
            { "ItemId", 0 },
        });
}

// A remote path "srv:/data" of type "nfs" reads "srv:/data (nfs)".
std::string ShareComment(const platform::NetworkShare& share)
{
    return share.remotePath + " (" + share.fsType + ")";
}

// LoadShares passes icon 0 with `deferIcon` set, which gives IconIndex 1 and leaves the icon to
// the later pass.
int AddShareRow(ItemTable& table, const platform::NetworkShare& share, ItemSlot icon, bool deferIcon)
{
    return table.AddRow(RowFlag::Folder, -1,
        {
            { "Icon", IconCell(icon, deferIcon) },
            { "Name", share.mountRoot },
            { "Comment", ShareComment(share) },
            { "ItemId", 0 },
            { "IconIndex", deferIcon ? kIconDeferred : kIconBuilt },
        });
}

// The folder test comes first, so an entry marked as both folder and FTP site is treated as a
// folder.
std::uint16_t BookmarkFlags(const BookmarkEntry& entry)
{
    if (entry.isFolder)
        return DirRowFlag::Bookmark | RowFlag::Folder | RowFlag::Append;
    if (entry.isFTP)
        return DirRowFlag::Bookmark | DirRowFlag::FtpBookmark | RowFlag::Append;
    return DirRowFlag::Bookmark | RowFlag::Append;
}

void AddBookmarkRows(ItemTable& table, const BookmarkLevel& level, ItemSlot icon)
{
    // No node means there is no bookmark tree, which is different from a level without entries:
    // that one can still get its ".." row.
    if (!level.node)
        return;
    if (level.hasParent)
        AddParentRow(table, DirView::BookmarkFolder);
    for (const BookmarkEntry& entry : level.entries) {
        // The node goes into ItemId as a mere handle, where other rows have 0. It identifies the
        // bookmark later and is not dereferenced here.
        const CellValue node = CellValue::Handle(entry.node);
        if (level.hasParent) {
            table.AddRow(BookmarkFlags(entry), -1,
                { { "Icon", IconCell(icon, false) }, { "Name", entry.name }, { "ItemId", node } });
        } else {
            table.AddRow(BookmarkFlags(entry), -1,
                { { "Icon", IconCell(icon, false) }, { "Name", "" }, { "Label", entry.name },
                    { "Free MB", "" }, { "ItemId", node } });
        }
    }
}

// Second half of the update: the caller first marks what still exists, then this removes the rest.
// Run without that marking, it would remove every row lacking the Parent flag, given more than one
// row.
int SweepUnchecked(ItemTable& table)
{
    // One hold spans the whole sweep, because positions in name order are valid only while nobody
    // else adds or removes rows.
    auto hold = table.Hold();
    // A view without the column has no marks to judge by, so nothing is removed there.
    const int checked = table.FindColumn("Checked");
    if (checked < 0 || table.EntryCount() <= 1)
        return 0;
    int removed = 0;
    // In name order, so that rows a filter keeps out of sight are swept too.
    for (int position = 0; position < table.EntryCount();) {
        const ItemRow* row = table.NameRowAt(position);
        if (row->Has(RowFlag::Parent) || SlotInt(row->Value(checked)) != 0) {
            // The mark is reset for the next update; left at 1, the row would survive that sweep
            // even if its file were gone.
            if (!row->Has(RowFlag::Parent))
                table.SetValueAtName(position, checked, 0);
            ++position;
        } else {
            // The position is not advanced, as the next row moves into the gap. With "..", a (0)
            // and b (1), a is removed at position 1, b is then examined at position 1 and kept,
            // and the loop ends at 2 with one row removed.
            table.RemoveNameRowAt(position);
            ++removed;
        }
    }
    return removed;
}

} // namespace moraine
