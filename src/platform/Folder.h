// An opened folder, and the entry operations the file-operation engine builds on. Every operation
// names an entry relative to an opened folder and never follows a symbolic link in that entry's
// place, so a walk that goes from folder to sub-folder through these objects cannot be led out of
// the tree by a folder swapped for a link while it runs.
//
// Names are bytes: one entry of the folder, never a path ("a/b" is refused by the system as an
// entry that does not exist or by IsPlainName before). Any thread; one object is used by one
// thread at a time.
#pragma once

#include "platform/SystemError.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace moraine::platform {

enum class EntryType { Missing, File, Folder, Link, Fifo, Device, Socket };

// What lstat tells of an entry (a link is described itself, not what it points to).
struct EntryInfo {
    EntryType kind = EntryType::Missing;
    std::uint64_t size = 0;
    unsigned mode = 0;  // the permission bits, with set-id and sticky bits
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    unsigned owner = 0;
    std::uint64_t links = 1;  // names of the file (hard links)
    timespec modified{};

    bool Exists() const { return kind != EntryType::Missing; }
    // The same file system object (a hard link, a link followed elsewhere, the same name).
    bool SameAs(const EntryInfo& other) const
    {
        return Exists() && other.Exists() && device == other.device && inode == other.inode;
    }
    // The "R" attribute: the owner may not write.
    bool ReadOnly() const { return (mode & 0200) == 0; }
};

// Which file a copy's source is: a copy continued later goes on only while the source is still
// the same file with the same size and modification time.
struct SourceIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    timespec modified{};
    bool operator==(const SourceIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// Whether an existing target may be replaced.
enum class Replace { No, Yes };

class Folder;

// One stretch of a regular file that WriteJoined writes into its new file: entry `name` of
// `folder` (not owned), `length` bytes from `offset`.
struct JoinSource {
    const Folder* folder = nullptr;
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A large file's copy that a later run can continue (a job that keeps a journal): it is written
// into a named hidden temporary file in the target folder, which a killed process leaves behind
// and which the process-wide list of temporaries does not remove; the hooks tell the journal.
// Called on the copying thread.
struct ContinuableCopy {
    // Files smaller than this are copied as any other.
    std::uint64_t minimumSize = 8u << 20;
    // Bytes between two flushes of the temporary (and `synced` calls).
    std::uint64_t checkpoint = 64u << 20;
    // The temporary an earlier run left for this target, for the source as it is now: true with
    // its name in the target folder and the bytes of it to trust; the copy goes on from there.
    std::function<bool(const SourceIdentity& source, std::string& name, std::uint64_t& bytes)> left;
    // The temporary `name` (its device and inode) is being written for `source`, `synced` bytes of
    // it on the disk already (a continued one).
    std::function<void(const std::string& name, std::uint64_t device, std::uint64_t inode,
                       const SourceIdentity& source, std::uint64_t synced)>
        made;
    // `bytes` of it are on the disk.
    std::function<void(std::uint64_t bytes)> synced;
    // It is gone: in place under the target's name, or removed.
    std::function<void()> gone;
    // Asked when the copy is stopped (an abort): true leaves the temporary, flushed, for a later
    // run (a job kept for the next start).
    std::function<bool()> keep;
};

// Hooks of one file copy, called on the copying thread.
struct CopyHooks {
    // Read after each chunk; true stops the copy (nothing is left behind).
    std::function<bool()> aborted;
    // After each chunk: bytes copied so far and the file's size.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Flush the copy and its folder to the disk before answering success (a move deletes the
    // source next, so the copy must survive a crash).
    bool durable = false;
    // Not owned; null copies as any file.
    const ContinuableCopy* continuable = nullptr;
};

// A copy of a regular file written whole into its temporary file in the target folder and not
// named yet (Folder::WriteCopy): several can be written at once and then named one by one in the
// order of a walk. Destroyed unplaced, it leaves nothing behind.
class PendingCopy {
public:
    PendingCopy();
    ~PendingCopy();
    PendingCopy(PendingCopy&& other) noexcept;
    PendingCopy& operator=(PendingCopy&& other) noexcept;

    bool Written() const { return m_state != nullptr; }
    // Gives the copy its name: by Replace::No an existing entry of that name is never replaced
    // (EEXIST), by Replace::Yes a file is, in one step. Once placed (or on any failure) the copy is
    // no longer pending.
    SystemError Place();

private:
    friend class Folder;
    struct State;
    std::unique_ptr<State> m_state;
};

class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Opens the folder `path` (absolute), following links on the way as a path the user gave is
    // meant: the starting point of a walk. Entries below it are reached with OpenChild.
    static Folder Open(const std::string& path, SystemError* error = nullptr);
    // Opens the sub-folder `name`; a link in its place is not followed.
    Folder OpenChild(const std::string& name, SystemError* error = nullptr) const;

    bool IsOpen() const { return m_fd >= 0; }
    EntryInfo Self() const;
    // Entry `name` (kind Missing with ENOENT in `error` when there is none).
    EntryInfo Info(const std::string& name, SystemError* error = nullptr) const;
    // Every entry but "." and "..", in the system's order.
    std::vector<std::string> Names(SystemError* error = nullptr) const;

    // Makes sub-folder `name` with mode 0700 (the source's mode is given with CopyAttributesTo once
    // it is filled, so that a read-only source folder can be copied). EEXIST when anything of that
    // name exists.
    SystemError MakeFolder(const std::string& name) const;
    // Makes sub-folder `name` as the user asks for one: mode 0777 less the umask. EEXIST when
    // anything of that name exists.
    SystemError MakeUserFolder(const std::string& name) const;
    // Makes the symbolic link `name` pointing to `target` (a shortcut). EEXIST when anything of
    // that name exists: a link never replaces an entry.
    SystemError MakeLink(const std::string& name, const std::string& target) const;
    // Removes the empty sub-folder `name` / the non-folder entry `name` (a link itself).
    SystemError RemoveFolder(const std::string& name) const;
    SystemError RemoveFile(const std::string& name) const;
    // Renames entry `name` to `toName` in `to` (the same volume; EXDEV otherwise). With Replace::No
    // an existing target is never replaced (EEXIST); with Replace::Yes a file replaces the old
    // target in one step, as the system's rename does.
    SystemError Rename(const std::string& name, const Folder& to, const std::string& toName, Replace replace) const;

    // Copies entry `name` (a regular file, a link as a link, a FIFO as a new FIFO) to `toName` in
    // `to`. The copy is written into a temporary file in `to` (unnamed where the file system
    // allows, else a hidden name made exclusively), given the mode, owner where allowed, extended
    // attributes and times, and only then put in place: with Replace::No the system refuses an
    // existing target (EEXIST, also found before any byte is copied), with Replace::Yes the old
    // file is replaced in one step. On any failure or abort the old target is untouched and no
    // partial file is left. A target that is the source itself is refused (kErrorSameFile); a
    // device or socket is refused unopened (kErrorSpecialFile); a folder target is EISDIR.
    // Data goes by the fastest way the system has: a reflink clone, else copy_file_range in
    // chunks of 4 MiB, else reads and writes; holes of sparse files stay holes.
    SystemError CopyFile(const std::string& name, const Folder& to, const std::string& toName, Replace replace,
                         const CopyHooks& hooks) const;
    // The first half of CopyFile for `name`, which the caller found a regular file (Info): the
    // copy written with everything CopyFile gives it, held in `copy` until its Place, which names
    // it by `replace` as CopyFile does. With Replace::No and `look`, an existing `toName` is
    // refused (EEXIST) before anything is written; without `look`, only Place finds it (a folder
    // the walk made holds only what the walk puts there). With Replace::Yes an existing folder is
    // EISDIR and the source itself kErrorSameFile. Should the entry be something else by now,
    // kErrorSourceChanged. `to` must outlive `copy`.
    SystemError WriteCopy(const std::string& name, const Folder& to, const std::string& toName, Replace replace,
                          bool look, const CopyHooks& hooks, PendingCopy& copy) const;

    // This folder's mode, owner and times as they are now: what a copy of it is given once it is
    // filled, after the walk that filled it may have changed the source's times (a move removes
    // the entries it took).
    struct Attributes {
        bool valid = false;
        unsigned mode = 0;
        unsigned owner = 0;
        unsigned group = 0;
        timespec accessed{};
        timespec modified{};
    };
    Attributes SaveAttributes() const;
    // Makes `toName` in this folder another name of the file at the full path `existing` (a hard
    // link; a link at that path is linked itself, not followed). With Replace::No an existing
    // entry is never replaced (EEXIST); with Replace::Yes a file is replaced in one step.
    SystemError LinkTo(const std::string& existing, const std::string& toName, Replace replace) const;

    // Writes the new file `toName` from `sources`, one after the other, by the rules of CopyFile:
    // into a temporary file first, with `mode`, put in place only when every byte is there (and
    // `beforePlace`, when given, answered success), Replace as there, nothing left behind on a
    // failure or an abort. A source shorter than its stretch fails with kErrorSourceChanged. The
    // bytes go by copy_file_range where the file systems allow, else by reads and writes; the
    // progress hook counts bytes over all sources.
    SystemError WriteJoined(const std::string& toName, const std::vector<JoinSource>& sources, unsigned mode,
                            Replace replace, const CopyHooks& hooks,
                            const std::function<SystemError()>& beforePlace = {}) const;
    // Opens the regular file `name` for reading (a link in its place is refused); `fd` gets the
    // descriptor, which the caller closes.
    SystemError OpenForReading(const std::string& name, int& fd) const;

    // Gives `target` (a folder copied from this one) this folder's mode, extended attributes and
    // times, as they are now or as `saved` kept them. Failures of single attributes are ignored,
    // as a copy onto another file system loses what it cannot hold.
    void CopyAttributesTo(const Folder& target) const;
    void CopyAttributesTo(const Folder& target, const Attributes& saved) const;
    // Adds owner write and search to this folder's mode when they are missing and the folder is
    // ours (emptying a read-only folder for good).
    void MakeWritable() const;
    // Makes the file `name` (mode 0600, EEXIST when anything of that name exists) holding
    // `contents`; a file that could not be written whole is removed again.
    SystemError WriteNewFile(const std::string& name, const std::string& contents) const;
    // Sets the mode bits of entry `name` (a link is never changed).
    SystemError SetMode(const std::string& name, unsigned mode) const;
    // True when this folder is `top` or lies below it (found by walking up through "..").
    bool IsSameOrBelow(const EntryInfo& top) const;
    // Flushes the folder's entries to the disk / everything written to this folder's file system.
    SystemError Sync() const;
    SystemError SyncFileSystem() const;

private:
    explicit Folder(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace moraine::platform
