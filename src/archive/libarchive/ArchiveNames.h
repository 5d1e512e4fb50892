// Names around the archives read through libarchive: which file names are such archives, where
// the archive ends in a path that leads into it, and the member names and link targets that may
// be written into a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moraine {

// The file name ends in one of the kinds shown as folders (any letter case): .tar, .tar.gz,
// .tgz, .tar.bz2, .tbz2, .tbz, .tar.xz, .txz, .tar.zst, .tzst, .7z, .iso, .rar.
bool IsArchiveName(std::string_view path);

// A path into an archive: the archive file and the folder inside it ("" its top, else members'
// folder names joined by "/", no slash at either end).
struct ArchivePath {
    std::string archive;
    std::string inner;
};

// The first leading part of an absolute `path` that has an archive's name and is a regular file
// (a link to one counts), with the rest as the folder inside. Nothing when no part is one.
std::optional<ArchivePath> SplitArchivePath(std::string_view path);

// `archive` joined with a folder inside it.
std::string JoinArchivePath(const std::string& archive, std::string_view inner);

// A member's name as it may be written below a folder: leading "/" and "./" parts dropped, empty
// and "." parts dropped, no trailing "/"; "" for the top folder itself ("./"). Nothing for a name
// with a ".." part.
std::optional<std::string> CleanMemberName(std::string_view name);

// A symbolic link at `link` (a clean name below the extraction's folder) may point at `target`:
// a relative target whose ".." parts all lead it and climb no higher than the link's own folder
// reaches, with no ".." further on. So the link resolves inside the folder, through folders
// extracted as folders and links held to the same rule.
bool LinkTargetStaysInside(std::string_view link, std::string_view target);

}  // namespace moraine
