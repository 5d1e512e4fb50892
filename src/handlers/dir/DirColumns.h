// The column layouts of the folder handler's views: the device list, the network, a server's
// shares, a folder, the search-results container and a bookmark folder inside the device list.
#pragma once

#include "core/ItemValues.h"

#include <span>
#include <string_view>

namespace moraine {

enum class DirView {
    DeviceList,
    Network,
    Shares,
    Folder,
    Container,
    BookmarkFolder,
};

// The columns of `view` as DefineColumns takes them (widths in characters, in pixels for icon
// columns). The tables live for the whole run.
std::span<const ColumnDef> DirColumns(DirView view);

// The column rows are sorted and found by: "Path" in the container, "Name" everywhere else.
std::string_view DirKeyColumn(DirView view);

// The folder handler's own row flags.
namespace DirRowFlag {
inline constexpr std::uint16_t Bookmark = RowFlag::Handler1; // a row of the bookmark tree
inline constexpr std::uint16_t FtpBookmark = RowFlag::Handler2; // an FTP site of the bookmark tree
// The line between the volumes and the bookmarks of the device list.
inline constexpr std::uint16_t SeparatorRow = RowFlag::Separator | RowFlag::Append;
} // namespace DirRowFlag

} // namespace moraine
