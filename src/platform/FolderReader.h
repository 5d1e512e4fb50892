// Reading a folder: every entry but "." and ".." with what a folder row needs (kind, link target,
// size, times, permission bits, attribute letters), in one pass over the folder.
//
// Names are the bytes the system gave. Every function here is thread-safe and keeps no state
// between calls; each call may block on a slow file system, so call it from a worker thread.
#pragma once

#include "platform/SystemError.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace moraine::platform {

// The attribute bits of an entry; their letters are shown in the order "A H R S C T".
enum FileAttribute : std::uint32_t {
    AttrReadOnly = 0x01, // the owner may not write
    AttrHidden = 0x02, // the name starts with "." or is listed in the folder's ".hidden"
    AttrSystem = 0x04, // kept in the extended attribute "user.DOSATTRIB"
    AttrArchive = 0x20, // kept in the extended attribute "user.DOSATTRIB"
    AttrTemporary = 0x100, // never set on this system
    AttrCompressed = 0x800, // the file system's per-file compression flag (FS_COMPR_FL)
};

// The letters of the bits set in `attributes`, in the order "AHRSCT" ("" when none is set).
std::string AttributeLetters(std::uint32_t attributes);

// Attributes that cost a system call per entry; asked for only where they are shown.
enum class ReadExtras : unsigned {
    None = 0,
    DosAttributes = 1, // A and S: one getxattr per entry
    CompressionFlag = 2, // C: one open and ioctl per file or folder (not for devices or pipes)
    All = 3,
};
constexpr ReadExtras operator|(ReadExtras a, ReadExtras b)
{
    return static_cast<ReadExtras>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasExtra(ReadExtras set, ReadExtras one)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// A point in time: seconds and nanoseconds since 1970-01-01 00:00 UTC.
struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    friend bool operator==(const FileTime&, const FileTime&) = default;
};

enum class EntryKind : std::uint8_t {
    File, // a regular file, or a device, pipe or socket (see `special`)
    Folder,
    Link, // a symbolic link; `linkTarget` says what it points at
};

enum class LinkTarget : std::uint8_t {
    None, // not a link
    File,
    Folder,
    Dangling, // the target is missing or cannot be reached (including link loops)
};

struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::File;
    LinkTarget linkTarget = LinkTarget::None;
    // Not a regular file or folder (device, pipe, socket): never opened by the reader.
    bool special = false;
    // False when the entry was listed but could not be examined (a folder that may be read but
    // not searched); then only `name` and `kind` (from the listing) are known.
    bool complete = true;
    // For a link that resolves, size, times, permissions and `special` are its target's (what the
    // user opens); for a dangling link they are the link's own. A folder's size is what the
    // file system reports for it.
    std::uint64_t size = 0;
    FileTime modified;
    FileTime accessed;
    FileTime born; // meaningful only when hasBirthTime
    bool hasBirthTime = false; // the file system reports a birth time (statx)
    std::uint32_t permissions = 0; // the mode's permission bits (07777)
    std::uint32_t attributes = 0; // FileAttribute bits

    bool IsLink() const { return kind == EntryKind::Link; }
    // A folder, or a link that resolves to one.
    bool IsFolderLike() const { return kind == EntryKind::Folder || linkTarget == LinkTarget::Folder; }
};

using FolderVisitor = std::function<void(const FolderEntry&)>;

// Calls `visit` once for every entry of `folder` (with or without a trailing "/") in the order
// the file system lists them, always on the calling thread. A large folder is listed first and
// its entries examined on a few threads of their own, batch by batch, while `visit` takes the
// batches already done. The entry passed is reused between calls; copy what you keep.
// The folder's ".hidden" list is read once. An entry removed while the folder is read is left
// out. Returns the error when the folder cannot be opened or listed (missing, not a folder, no
// permission); entries visited before a listing error stay visited.
SystemError ReadFolder(const std::string& folder, ReadExtras extras, const FolderVisitor& visit);

// The same, collecting the entries into `entries` (appended).
SystemError ReadFolder(const std::string& folder, ReadExtras extras, std::vector<FolderEntry>& entries);

// Whether `folder` can be opened for listing, without listing it: the error ReadFolder would
// meet first (missing, not a folder, no permission), or success.
SystemError CheckFolderReadable(const std::string& folder);

// One entry `name` of `folder`, as ReadFolder would give it (the folder's ".hidden" included).
// A name that is empty, "." or "..", or holds a "/", is refused with EINVAL; a missing entry
// gives ENOENT; an entry that cannot be examined gives that error with `entry` incomplete. The
// folder need not be readable, only searchable.
SystemError ReadEntry(
    const std::string& folder, const std::string& name, ReadExtras extras, FolderEntry& entry);

// The extended attribute that keeps the A and S bits, and its value format: a text "0x" and
// hexadecimal digits, optionally followed by a NUL and binary data (what file servers write).
inline constexpr const char* kDosAttributesXattr = "user.DOSATTRIB";
// The attribute bits in such a value (every bit the value holds, not only A and S); 0 when the
// value does not start with "0x".
std::uint32_t ParseDosAttributes(std::string_view value);
// The value that records `attributes`, in the text form every reader understands.
std::string FormatDosAttributes(std::uint32_t attributes);

} // namespace moraine::platform
