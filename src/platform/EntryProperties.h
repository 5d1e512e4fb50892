// What the Properties dialog shows of one file system entry: its kind, link target, size,
// permissions, owner and group, times and volume; and the count of a folder's contents.
//
// Names and paths are bytes. Every call may block on a slow file system; CountFolder is meant for
// a worker thread.
#pragma once

#include "platform/FolderReader.h"
#include "platform/SystemError.h"
#include "platform/Volumes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace moraine::platform {

enum class PropertyKind : std::uint8_t {
    File,
    Folder,
    Pipe,
    Socket,
    CharacterDevice,
    BlockDevice,
};

struct EntryProperties {
    std::string path;      // as asked, without a trailing "/" (but "/" for the root)
    std::string name;      // the last component ("/" for the root)
    std::string folder;    // the folder that holds it, ending with "/" ("" for the root)
    // What the entry is; for a link that resolves, what it leads to.
    PropertyKind kind = PropertyKind::File;
    bool link = false;
    std::string linkTarget;  // the link's text, as stored
    bool dangling = false;   // a link whose target is missing or cannot be reached
    std::string resolved;    // a link's target as a full path ("" when dangling)
    // For a link that resolves, the values below are its target's (what the user opens); for a
    // dangling link, the link's own.
    std::uint64_t size = 0;
    std::uint32_t mode = 0;  // permission bits, 07777
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::string owner;  // the user's name; "" when the user database does not know the id
    std::string group;  // the group's name; "" when unknown
    FileTime modified;
    FileTime accessed;
    FileTime born;
    bool hasBirthTime = false;  // the file system records a creation time
    std::optional<Volume> volume;
    std::optional<VolumeSpace> space;

    bool IsFolder() const { return kind == PropertyKind::Folder; }
};

// Reads the properties of `path` (absolute). Nothing, with the reason in `error`, when the entry
// cannot be examined. Any thread.
std::optional<EntryProperties> ReadEntryProperties(const std::string& path, SystemError* error = nullptr);

// "rwxr-x---" for the permission bits, with s/S and t/T for set-id and sticky bits.
std::string PermissionText(std::uint32_t mode);
// "drwxr-xr-x", "-rw-r--r--", "lrwxrwxrwx" as "ls -l" shows them: the entry's kind and its
// permission letters, from st_mode bits.
std::string ModeText(std::uint32_t mode);
// "0750", "4755": the bits in octal, four digits.
std::string OctalText(std::uint32_t mode);

// What a folder holds, everything below it counted.
struct FolderCount {
    std::uint64_t files = 0;    // everything that is not a folder (links and special files too)
    std::uint64_t folders = 0;  // folders below it, itself not counted
    std::uint64_t bytes = 0;    // the sizes of its regular files, each hard-linked file once
    bool complete = true;       // false when a folder below could not be listed
};

// Counts the folder `path` and everything below it, never following a link and never entering a
// virtual file system. `stopped` is asked between entries: true ends the count early. `progress`
// is called now and then (about ten times a second) with the figures so far. Both are called on
// the calling thread. Answers the error when `path` itself cannot be listed.
SystemError CountFolder(const std::string& path, FolderCount& count, const std::function<bool()>& stopped,
    const std::function<void(const FolderCount&)>& progress);

} // namespace moraine::platform
