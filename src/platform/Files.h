// File services of the host that the core needs before anything else: single unbuffered writes for
// the trace log, files held with an advisory lock, the program's own folders (state, scratch).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moraine::platform {

// Writes `data` with one write call at the file's end (the descriptor is opened for appending).
// Returns false on failure; the caller decides whether that matters.
bool WriteOnce(int fd, std::string_view data);

// Writes all of `data`, going on after short writes. False on the first failure.
bool WriteAll(int fd, std::string_view data);

// The folder of the files Moraine keeps between runs that are not settings (trace logs, bug
// reports): $XDG_STATE_HOME/Moraine/, default ~/.local/state/Moraine/. Made (mode 0700) when
// missing. Ends with "/"; empty when it cannot be made.
std::string StateFolder();

// The user's home folder ($HOME, else the password database's), ending with "/"; empty without one.
std::string HomeFolder();

// The user's data folder: $XDG_DATA_HOME/, default ~/.local/share/. Ends with "/"; not made here;
// empty without a home.
std::string DataHomeFolder();

// The scratch folder: $XDG_RUNTIME_DIR/Moraine/VexTemp/, or $XDG_CACHE_HOME/Moraine/VexTemp/
// (default ~/.cache) when there is no usable runtime folder. Ends with "/"; not made here.
std::string TempFolderPath();

// Makes `folder` and its missing parents with mode 0700; a folder that exists already and is ours
// is narrowed to 0700. True when it is a folder afterwards.
bool MakePrivateFolder(const std::string& folder);

// Folders for single opened files inside the scratch folder: MakeScratchFolder makes a new one
// (mode 0700) named kScratchFolderPrefix and six random characters inside `parent`, answering its
// path with a trailing "/", or "" when it cannot be made.
inline constexpr std::string_view kScratchFolderPrefix = "open-";
std::string MakeScratchFolder(const std::string& parent);

// Deletes every entry of `folder` that is not a folder (a symbolic link is removed, never
// followed) and every folder made by MakeScratchFolder with all it holds (links inside are
// removed, never followed), then removes `folder` itself when that left it empty. Does nothing when `folder` is
// not a folder that can be opened (a link to a folder included). True when `folder` is gone.
// Never changes the process's current folder.
bool EraseFilesAndFolder(const std::string& folder);

// Whether something (a link too, dangling or not) stands at `path`; whether a regular file does
// (not a link to one).
bool EntryExists(const std::string& path);
bool IsRegularFile(const std::string& path);
// A folder, or a link to one.
bool IsFolder(const std::string& path);
// The size of the file `path` names (a link is followed); nothing when it names no regular file.
std::optional<std::uint64_t> FileSize(const std::string& path);
// A regular file (a link to one counts) that this process may read.
bool IsReadableFile(const std::string& path);

// Removes `path` when it is a regular file (a link or a folder in its place stays). True when it
// was removed.
bool RemoveRegularFile(const std::string& path);

// Sets the access and modification times of the entry at `path` (a link itself, never what it
// points to) to now. True on success.
bool TouchEntry(const std::string& path);

// Names of the entries of `folder`, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// A regular file opened for reading and appending, held with an exclusive advisory lock (flock)
// while this object has it open. The lock belongs to the open file, so another process, and another
// LockedFile of this process, cannot take it meanwhile; it is released when the file is closed or
// the process ends, however it ends. The descriptor is not inherited by child processes.
// One thread uses an object at a time.
class LockedFile {
public:
    enum class Open { Existing, CreateIfMissing };
    enum class Wait { No, Yes };
    enum class Result { Locked, HeldElsewhere, Missing, Exists, Failed };

    LockedFile() = default;
    ~LockedFile();
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens `path` (made with mode 0600 under CreateIfMissing) and takes its lock. With Wait::No a
    // lock held by another open answers HeldElsewhere; Wait::Yes waits for it. A file whose name
    // was removed or replaced while we waited is not taken: the name is tried again. Missing when
    // there is no such file (Open::Existing); Failed for every other failure (ErrorNumber()).
    Result Acquire(const std::string& path, Open open, Wait wait);

    // Makes a new, empty file `path` (mode 0600) that is already locked when its name appears:
    // it is made and locked under a temporary name beside it and then linked into place, so no
    // other process ever sees it unlocked. Exists when the name is taken (nothing is changed
    // then); on a file system without hard links it falls back to Acquire(CreateIfMissing).
    Result Create(const std::string& path);
    // Test seam: called by Create() between making the file and giving it its name.
    static void SetCreateObserver(std::function<void(const std::string& path)> observer);

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    int ErrorNumber() const { return m_error; }

    // -1 on failure.
    std::int64_t Size() const;
    // Reads up to `size` bytes from `offset`; 0 at the end, -1 on failure.
    long ReadAt(std::int64_t offset, char* buffer, std::size_t size) const;
    bool Truncate(std::int64_t size);
    // Removes the file's name; the lock stays until Close(), so nobody takes the file in between.
    bool Remove();
    void Close();

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
};

}  // namespace moraine::platform
