// The value formats of the folder handler's rows and labels.
#pragma once

#include "core/ItemValues.h"
#include "handlers/ArchiveMembers.h"  // ModifiedTime
#include "platform/FolderReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moraine {

// The text behind the last dot of the last name in `path` ("" when that name has no dot), so a
// dotted folder in a container's full path lends nothing to a file without an extension.
std::string_view ExtensionText(std::string_view path);

// "Free MB": the megabytes (bytes / 1048576) with "%.2f"; "" when the query failed.
std::string FreeMegabytesText(std::optional<std::uint64_t> freeBytes);
// The right-hand label: the same figure followed by "MB"; "" when the query failed.
std::string FreeLabelText(std::optional<std::uint64_t> freeBytes);

// True for a FAT file system under any of its names: "FAT", "vfat", "msdos" (any letter case).
bool IsFatFileSystem(std::string_view fsName);

// The label as the label box shows it: FAT keeps labels in capitals, so a FAT label of two or more
// characters keeps its first character and has the rest turned to lower case ("DATA" -> "Data").
// Only ASCII letters change; other bytes stay as they are.
std::string DisplayLabel(std::string_view label, std::string_view fsName);

} // namespace moraine
