// Names and defaults of the listers' own values.
#include "settings/ListerSettings.h"

#include <cstdio>

namespace moraine {

namespace {
// The number is appended without padding: "ExitFolder" and 1 give "ExitFolder1".
std::string Indexed(const char* prefix, int n)
{
    return prefix + std::to_string(n);
}

// A stored folder longer than any location path is a damaged store: the device list instead.
std::string BoundedPath(std::string path)
{
    return path.size() > kMaxLocationPath ? std::string() : path;
}

int BoundedPercentage(int percent)
{
    // A value out of range goes to the middle, not to the nearest bound: 95 stays 95, but 96 and 4
    // both give 50.
    return percent < kMinListerPercentage || percent > kMaxListerPercentage ? 50 : percent;
}
} // namespace

std::string ExitFolder(const Profile& profile, int lister, const std::string& missing)
{
    return BoundedPath(profile.ReadString("Cache", Indexed("ExitFolder", lister), missing));
}

void SetExitFolder(Profile& profile, int lister, std::string_view path)
{
    // The setters here write what they are given; the bounds are applied by the readers.
    profile.WriteString("Cache", Indexed("ExitFolder", lister), path);
}

std::string StartupDir(const Profile& profile, int lister, const std::string& missing)
{
    return BoundedPath(profile.ReadString("Listview Layout", Indexed("StartupDir", lister), missing));
}

void SetStartupDir(Profile& profile, int lister, std::string_view path)
{
    profile.WriteString("Listview Layout", Indexed("StartupDir", lister), path);
}

namespace {
std::string WidthName(int lister, int viewKind, int column)
{
    // Three ints of at most 11 characters, "Width" and two underscores make 40 characters plus the
    // terminator, so the name is never cut. Lister 1, view kind 0, column 3 gives "Width1_0_3".
    char name[48];
    std::snprintf(name, sizeof name, "Width%d_%d_%d", lister, viewKind, column);
    return name;
}
} // namespace

int ColumnWidth(const Profile& profile, int lister, int viewKind, int column)
{
    // A missing value reads as -1 and stays -1. Both 0 and 10000 are kept as real widths, while
    // 10001 turns into -1.
    const int width = profile.ReadInt("Listview Columns", WidthName(lister, viewKind, column), kBuiltInWidth);
    return width < 0 || width > kMaxColumnWidth ? kBuiltInWidth : width;
}

void SetColumnWidth(Profile& profile, int lister, int viewKind, int column, int width)
{
    profile.WriteInt("Listview Columns", WidthName(lister, viewKind, column), width);
}

int LeftModListPercentage(const Profile& profile)
{
    // A missing value and one out of range end alike at 50.
    return BoundedPercentage(profile.ReadInt("Listview Layout", "LeftModListPercentage", 50));
}

void SetLeftModListPercentage(Profile& profile, int percent)
{
    profile.WriteInt("Listview Layout", "LeftModListPercentage", percent);
}

int LeftListviewPercentage(const Profile& profile)
{
    return BoundedPercentage(profile.ReadInt("Listview Layout", "LeftListviewPercentage", 50));
}

void SetLeftListviewPercentage(Profile& profile, int percent)
{
    profile.WriteInt("Listview Layout", "LeftListviewPercentage", percent);
}

} // namespace moraine
