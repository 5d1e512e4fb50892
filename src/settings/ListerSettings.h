// The values a lister and the main view keep themselves: the folder a lister showed when it
// closed, its start-up folder, its column widths and the two divider positions.
// User-interface thread only.
#pragma once

#include "settings/Profile.h"

#include <string>
#include <string_view>

namespace moraine {

// Stored values are outside input: each reader gives its default for a value out of bounds.
inline constexpr size_t kMaxLocationPath = 4096;
inline constexpr int kMaxColumnWidth = 10000;
// Either lister keeps at least this share of the width.
inline constexpr int kMinListerPercentage = 5;
inline constexpr int kMaxListerPercentage = 95;

// "Cache" "ExitFolder%d"; `missing` when there is none, empty (the device list) when longer than
// kMaxLocationPath.
std::string ExitFolder(const Profile& profile, int lister, const std::string& missing = {});
void SetExitFolder(Profile& profile, int lister, std::string_view path);

// "Listview Layout" "StartupDir%d"; `missing` when there is none (a stored empty value is the
// device list).
std::string StartupDir(const Profile& profile, int lister, const std::string& missing = {});
void SetStartupDir(Profile& profile, int lister, std::string_view path);

// "Listview Columns" "Width%d_%d_%d" (lister, view kind, column); -1 = keep the built-in width
// (also for a stored width outside 0 to kMaxColumnWidth).
inline constexpr int kBuiltInWidth = -1;
int ColumnWidth(const Profile& profile, int lister, int viewKind, int column);
void SetColumnWidth(Profile& profile, int lister, int viewKind, int column, int width);

// "Listview Layout" "LeftModListPercentage" and "LeftListviewPercentage", percent, default 50
// (also for a stored value outside kMinListerPercentage to kMaxListerPercentage).
int LeftModListPercentage(const Profile& profile);
void SetLeftModListPercentage(Profile& profile, int percent);
int LeftListviewPercentage(const Profile& profile);
void SetLeftListviewPercentage(Profile& profile, int percent);

} // namespace moraine
