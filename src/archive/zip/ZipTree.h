// An archive's members as a tree of folders: a location inside an archive is the archive's path
// and a folder inside it ("/home/me/a.zip/docs/sub/"); a folder shows the files and sub-folders
// right below it, made from the members' paths whether or not the archive stores an entry of
// the folder itself.
#pragma once

#include "archive/zip/ZipListing.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace moraine {

struct ZipLocation {
    std::string archive;  // the archive file's path
    std::string folder;   // inside it: "" the top, else "docs/sub/" (each part a plain name)
};

// Splits `path` at the first of its parts that names an archive (`isArchive` asked of the path
// up to there, in order from the left): "/a/b.zip/docs//sub/" is "/a/b.zip" and "docs/sub/".
// Nothing when no part of it is an archive, or when a part inside it is "." or "..".
std::optional<ZipLocation> SplitZipLocation(const std::string& path,
                                            const std::function<bool(const std::string&)>& isArchive);

// The location's path: the archive's at the top, else the archive's, "/" and the folder.
std::string ZipLocationPath(const ZipLocation& location);

// Where ".." goes from a folder inside an archive: one folder up, the top; nothing at the top.
std::optional<ZipLocation> ZipParent(const ZipLocation& location);

// One row of a folder of the archive.
struct ZipTreeRow {
    std::string name;    // shown: the file's or sub-folder's own name
    std::string member;  // the member's stored name; a folder's ends with "/" ("docs/sub/")
    bool folder = false;
    bool escaped = false;         // unzip showed a control character of the name escaped
    std::uint64_t size = 0;       // files only
    std::uint64_t compressed = 0;
    std::string ratio;
};

// Whether a member's name stays inside the folder it is extracted into: not absolute, no ".."
// part. Names that do not, and names with an empty or "." part ("a//b", "./a"), are shown at the
// top with their whole names, as files (never opened when they do not stay inside).
bool StaysInside(const std::string& name);

// The rows of `folder` ("" the top): each sub-folder once, files in the order the listing has
// them.
std::vector<ZipTreeRow> ZipFolderRows(const std::vector<ZipEntry>& entries, const std::string& folder);

// The stored names that a row stands for: a file its own; a folder its entry (when the archive
// has one) and every member below it.
std::vector<std::string> MembersOf(const std::vector<ZipEntry>& entries, const ZipTreeRow& row);

}  // namespace moraine
