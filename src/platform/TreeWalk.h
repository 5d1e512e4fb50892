// Walking a folder tree for the bulk commands (folder sizes, Find): every entry below a folder,
// without following a symbolic link and without entering a virtual file system (/proc, /sys,
// devices, the desktop's FUSE services), where a walk would meet endless or blocking files.
//
// Names are the bytes the system gave. Every call may block on a slow file system: call it from a
// worker thread. Nothing here keeps state between calls.
#pragma once

#include "platform/FolderReader.h"
#include "platform/SystemError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moraine::platform {

enum class WalkKind : std::uint8_t {
    File,    // a regular file
    Folder,  // a folder (only ever seen by WalkVisitor::EnterFolder)
    Link,    // a symbolic link, never followed
    Special, // a device, pipe or socket: never opened
};

// What a stat of an entry tells the bulk commands; a link's own values, never its target's.
struct WalkStat {
    std::uint64_t size = 0;
    FileTime modified;
    std::uint64_t device = 0;  // with `inode`, the same file under every hard link
    std::uint64_t inode = 0;
    std::uint64_t links = 1;   // hard links to it
};

// A regular file opened for reading. Moves, closes itself.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The length when it was opened.
    std::uint64_t Size() const { return m_size; }
    // Up to `size` bytes from the current position, going on after interrupted reads; 0 at the
    // end, -1 on failure.
    long Read(char* buffer, std::size_t size);

private:
    friend class WalkEntry;
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// One entry of a folder met by a walk. Valid only during the visitor call that got it.
class WalkEntry {
public:
    // The folder being listed, ending with "/", and the entry's name in it.
    const std::string& Folder() const { return m_folder; }
    std::string_view Name() const { return m_name; }
    std::string Path() const { return m_folder + m_name; }
    WalkKind Kind() const { return m_kind; }

    // The entry's own size and modification time (one stat on first use, links not followed);
    // nothing when it cannot be examined (gone meanwhile).
    std::optional<WalkStat> Stat() const;
    // Whether this process may read the entry (a link: always, it is not followed).
    bool Readable() const;
    // Opens a regular file for reading; a link, a special file or a file replaced by one of them
    // meanwhile is never opened (the result is then closed, with the error in `error`).
    ReadOnlyFile Open(SystemError* error = nullptr) const;

private:
    friend class TreeWalker;
    int m_dirFd = -1;
    const std::string& m_folder;
    const char* m_name; // NUL-terminated: the listing's own bytes
    WalkKind m_kind = WalkKind::File;
    mutable std::optional<WalkStat> m_stat;
    mutable bool m_statTried = false;

    WalkEntry(int dirFd, const std::string& folder, const char* name, WalkKind kind)
        : m_dirFd(dirFd), m_folder(folder), m_name(name), m_kind(kind)
    {
    }
};

// What a walk tells its caller. Called on the walking thread.
class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // Read between entries: true ends the walk at once.
    virtual bool Stopped() { return false; }
    // A folder is entered (its path ends with "/") and, after everything in it, left. A folder
    // that cannot be listed is entered and left without entries.
    virtual void EnterFolder(const std::string& path) {}
    virtual void LeaveFolder(const std::string& path) {}
    // A folder below the walked one could not be opened or listed (it is entered and left
    // without entries all the same).
    virtual void FolderUnlisted(const std::string& path) {}
    // Every entry that is not a folder: files, links (also links to folders), special files.
    virtual void Entry(const WalkEntry& entry) = 0;
};

// Walks `folder` (with or without a trailing "/") and everything below it, depth first, in the
// order the file system lists each folder. Links are reported, never followed, `folder` itself
// included (a link given as `folder` is not walked: ELOOP). Folders on a virtual file system are
// not entered, `folder` itself included. Answers the error when `folder` cannot be listed; a
// folder below it that cannot be listed only adds nothing.
SystemError WalkTree(const std::string& folder, WalkVisitor& visitor);

// Reports the one entry `name` of `folder` to `visitor` as a walk would (a folder is walked);
// ENOENT when there is no such entry.
SystemError VisitEntry(const std::string& folder, const std::string& name, WalkVisitor& visitor);

// Whether a mounted file system of this type (as the mount table names it) is virtual: the
// kernel's own views (proc, sysfs, cgroup, devtmpfs, ...) and the desktop's FUSE services.
// Memory file systems (tmpfs, ramfs) hold ordinary files and are not virtual.
bool IsVirtualFileSystemType(std::string_view fsType);

} // namespace moraine::platform
