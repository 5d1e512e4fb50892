// Column layouts of the folder handler's views.
#include "handlers/dir/DirColumns.h"

#include <array>

namespace moraine {

namespace {

using namespace ColumnKind;

// The device list names volumes by their mount root ("/media/me/USB STICK/"), so its Name column
// is as wide as the other views' rather than a drive letter's three characters; "Free MB" holds
// eight digits and two decimals whole.
const std::array<ColumnDef, 5> kDeviceList = { {
    { "Icon", Icon, 24, 0 },
    { "Name", Text, 20, 0 },
    { "Label", Text, 20, 0 },
    { "Free MB", Text, 10, 2 }, // "%.2f" of a volume of some terabytes, with the right-aligned margin
    { "ItemId", Hidden, 0, 0 },
} };

const std::array<ColumnDef, 4> kNetwork = { {
    { "Icon", Icon, 24, 0 },
    { "Name", Text, 20, 0 },
    { "Comment", Text, 30, 0 },
    { "ItemId", Hidden, 0, 0 },
} };

const std::array<ColumnDef, 5> kShares = { {
    { "Icon", Icon, 24, 0 },
    { "Name", Text, 15, 0 },
    { "Comment", Text, 30, 0 },
    { "ItemId", Hidden, 0, 0 },
    { "IconIndex", IconSlot, 0, 0 },
} };

const std::array<ColumnDef, 9> kFolder = { {
    { "Icon", Icon, 24, 0 },
    { "Name", Text, 15, 0 },
    { "Ext", Text | Joined, 5, 0 },
    { "Size", Int64, 10, 2 },
    { "Attributes", Text, 5, 0 },
    { "Modified", Time, 11, 0 },
    { "ItemId", Hidden, 0, 0 },
    { "IconIndex", IconSlot | Hidden, 0, 0 },
    { "Checked", Hidden, 0, 0 },
} };

const std::array<ColumnDef, 8> kContainer = { {
    { "Icon", Icon, 24, 0 },
    { "Path", Text, 30, 0 },
    { "Ext", Text | Joined, 5, 0 },
    { "Size", Int64, 10, 2 },
    { "Attributes", Text, 5, 0 },
    { "Modified", Time, 11, 0 },
    { "ItemId", Hidden, 0, 0 },
    { "IconIndex", IconSlot, 0, 0 },
} };

const std::array<ColumnDef, 3> kBookmarkFolder = { {
    { "Icon", Icon, 24, 0 },
    { "Name", Text, 20, 0 },
    { "ItemId", Hidden, 0, 0 },
} };

} // namespace

std::span<const ColumnDef> DirColumns(DirView view)
{
    switch (view) {
    case DirView::DeviceList:
        return kDeviceList;
    case DirView::Network:
        return kNetwork;
    case DirView::Shares:
        return kShares;
    case DirView::Folder:
        return kFolder;
    case DirView::Container:
        return kContainer;
    case DirView::BookmarkFolder:
        return kBookmarkFolder;
    }
    return kFolder;
}

std::string_view DirKeyColumn(DirView view)
{
    return view == DirView::Container ? "Path" : "Name";
}

} // namespace moraine
