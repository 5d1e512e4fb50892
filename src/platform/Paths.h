// POSIX path helpers for the handlers. Paths are bytes; a folder's path ends with "/". Nothing
// here touches the file system except RealPath.
#pragma once

#include "platform/SystemError.h"

#include <optional>
#include <string>
#include <string_view>

namespace moraine::platform {

// The path separator and the root folder, for code that must not spell them itself.
inline constexpr char kSeparator = '/';
inline constexpr std::string_view kRootPath = "/";

// True for a path that starts at the root.
bool IsAbsolutePath(std::string_view path);

// True for a name the user typed for one entry of a folder (Copy As, Move As, Rename): not empty,
// not "." or "..", no "/" and no NUL. Such a name can only name an entry of the target folder.
bool IsPlainName(std::string_view name);

// True for "/" (and runs of slashes only, like "//").
bool IsRootPath(std::string_view path);

// The folder that holds `path`, ending with "/": "/a/b/" and "/a/b" give "/a/", "/a" gives "/".
// The root and the empty path have no parent and give "". Repeated slashes count as one.
std::string ParentPath(std::string_view path);

// `path` with one "/" at its end; the empty path stays empty (it names no folder).
std::string WithTrailingSlash(std::string_view path);

// `path` without its trailing slashes, except that the root stays "/".
std::string WithoutTrailingSlash(std::string_view path);

// `folder` and `name` with exactly one "/" between them; an empty folder gives `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

// The last name in `path`: "/a/b/" and "/a/b" give "b", "b" gives "b", the root gives "".
std::string_view LastComponent(std::string_view path);

// The absolute path with every link, "." and ".." resolved (realpath), without a trailing slash
// except for the root. On failure returns nothing and, when asked, the system's error.
std::optional<std::string> RealPath(const std::string& path, SystemError* error = nullptr);

} // namespace moraine::platform
