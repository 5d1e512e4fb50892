// The values a lister and the main view keep themselves: the folder a lister showed when it
// closed, its start-up folder, its column widths and the two divider positions.
// User-interface thread only.
#pragma once

#include "settings/Profile.h"

#include <string>
#include <string_view>

namespace moraine {

// "Cache" "ExitFolder%d"; empty (the device list) when missing.
std::string ExitFolder(const Profile& profile, int lister);
void SetExitFolder(Profile& profile, int lister, std::string_view path);

// "Listview Layout" "StartupDir%d"; empty when missing.
std::string StartupDir(const Profile& profile, int lister);
void SetStartupDir(Profile& profile, int lister, std::string_view path);

// "Listview Columns" "Width%d_%d_%d" (lister, view kind, column); -1 = keep the built-in width.
inline constexpr int kBuiltInWidth = -1;
int ColumnWidth(const Profile& profile, int lister, int viewKind, int column);
void SetColumnWidth(Profile& profile, int lister, int viewKind, int column, int width);

// "Listview Layout" "LeftModListPercentage" and "LeftListviewPercentage", percent, default 50.
int LeftModListPercentage(const Profile& profile);
void SetLeftModListPercentage(Profile& profile, int percent);
int LeftListviewPercentage(const Profile& profile);
void SetLeftListviewPercentage(Profile& profile, int percent);

} // namespace moraine
