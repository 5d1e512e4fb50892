// How Moraine runs Info-ZIP's unzip and zip: found on PATH, without the environment variables
// they read options from, with every member name passed so that it matches only itself, and the
// archive passed so that its name is never taken for a pattern or an option. Shared by the zip
// handler and the folder handler's Unarchive.
#pragma once

#include "platform/ChildProcess.h"
#include "platform/SystemError.h"

#include <string>
#include <string_view>
#include <vector>

namespace moraine {

namespace infozip {

inline constexpr const char* kUnzip = "unzip";
inline constexpr const char* kZip = "zip";

// The texts of the messages about the programs themselves.
inline constexpr const char* kErrorStarting = "Error starting unzip";
inline constexpr const char* kErrorStartingZip = "Error starting zip";

// True for a path whose last name ends in ".zip" in any letter case.
bool IsZipName(std::string_view path);

// How to start `tool` (kUnzip or kZip) with the cleaned environment; its program is empty
// when the tool is not on PATH.
platform::ChildLaunch Launch(const char* tool);

// The pattern unzip matches against exactly the member `name` and nothing else: its wildcard
// characters ("*", "?", "[", "]") and backslashes escaped with a backslash, and a leading "-"
// escaped too, so that it is never read as an option.
std::string LiteralMember(std::string_view name);

// Hands the archive at `path` to `child` for unzip, which reads its archive argument as a
// pattern: the answer in `argument` names the file opened now and holds no pattern character.
bool PassArchive(platform::ChildProcess& child, const std::string& path, std::string& argument,
                 platform::SystemError* error);

// unzip shows a control character of a member's name as "^" and a letter, and a "^" that is in the
// name as it is: a shown name with "^X" in it may be either. Of `shown` (names as unzip listed
// them), those that are the stored names themselves: unzip finds a member by each of them taken
// literally. The archive is passed as PassArchive does.
std::vector<std::string> StoredAsShown(const std::string& archive, const std::vector<std::string>& shown);

// What the start failure of `tool` tells the user: the fixed text, and why.
std::string StartFailure(const char* tool, const platform::SystemError& error);

// unzip's own lines about the archive, with the name the child saw replaced by the archive's.
std::string ToolLines(std::string text, const std::string& argument, const std::string& archive);

}  // namespace infozip

}  // namespace moraine
