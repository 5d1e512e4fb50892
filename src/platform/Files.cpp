// POSIX file services.
#include "platform/Files.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine::platform {

namespace {

// Takes $HOME only when it is an absolute path, so a value such as "work" is passed over for the
// password database. Empty when neither source gives a folder, which the callers test before
// adding anything to it. A trailing "/" is not assured.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    // The entry lies in storage the C library reuses; returning it as a string copies it out.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string xdgFolder(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    std::string home = homeFolder();
    // The fallbacks begin with "/": "/home/u" and "/.cache" give "/home/u/.cache". Without the
    // test for an empty home the result would be "/.cache", a folder at the root.
    return home.empty() ? std::string() : home + fallback;
}

// An empty path becomes "/", so callers rule out the empty "no such folder" answer first.
std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

bool isOwnFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

// Only an interrupted call that wrote nothing is repeated. A short write counts as failure instead
// of being continued, because a second call could land after another writer's data. Empty data
// succeeds, as 0 bytes are asked and 0 are written.
bool WriteOnce(int fd, std::string_view data)
{
    if (fd < 0)
        return false;
    ssize_t n;
    do {
        n = ::write(fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(data.size());
}

bool WriteAll(int fd, std::string_view data)
{
    if (fd < 0)
        return false;
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes taken counts as failure too; going on would loop with the same data.
        if (n <= 0)
            return false;
        // After a short write of 4 out of 10 bytes, the next round starts at the fifth byte with 6
        // left.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string StateFolder()
{
    std::string base = xdgFolder("XDG_STATE_HOME", "/.local/state");
    if (base.empty())
        return {};
    std::string folder = withSlash(base) + "Moraine/";
    return MakePrivateFolder(folder) ? folder : std::string();
}

std::string HomeFolder()
{
    const std::string home = homeFolder();
    return home.empty() ? home : withSlash(home);
}

std::string DataHomeFolder()
{
    std::string base = xdgFolder("XDG_DATA_HOME", "/.local/share");
    return base.empty() ? base : withSlash(base);
}

std::string TempFolderPath()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        // Any bit for group or others rules the folder out: 0700 & 077 is 0, while 0750 & 077 is
        // 050 and leads to the cache folder below.
        struct stat st;
        // The runtime folder must be ours alone; anything else is no place for scratch files.
        if (::stat(runtime, &st) == 0 && isOwnFolder(st) && (st.st_mode & 077) == 0)
            return withSlash(runtime) + "Moraine/VexTemp/";
    }
    std::string cache = xdgFolder("XDG_CACHE_HOME", "/.cache");
    return cache.empty() ? std::string() : withSlash(cache) + "Moraine/VexTemp/";
}

// Walks the path from the left and calls mkdir for each prefix. "/a//b/" makes "/a" and then
// "/a//b"; the empty pieces at the doubled and the last slash are skipped. For "/" alone no prefix
// is found, `path` stays empty and the answer is false.
bool MakePrivateFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/')
        return false;
    std::string path;
    std::size_t start = 1;
    while (start <= folder.size()) {
        std::size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        if (slash > start) {
            path = folder.substr(0, slash);
            // EEXIST says only that something has that name. A file in the middle makes the next
            // mkdir fail, and one in the last place is caught by the lstat below.
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        start = slash + 1;
    }
    struct stat st;
    // `path` has no trailing "/" here, so lstat sees a link in the last place as a link and
    // refuses it. Links among the parents are followed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The comparison takes in the set-id and sticky bits, so 02700 is reset as well as 0755. A
    // folder of another user keeps its mode.
    if (isOwnFolder(st) && (st.st_mode & 07777) != 0700)
        ::chmod(path.c_str(), 0700);
    return true;
}

namespace {

// Removes the folder `name` inside the open folder `parentFd` with everything below it. Every step
// is relative to an opened folder and opens nothing through a link.
void RemoveTreeAt(int parentFd, const char* name, int depth)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // From here the stream owns `fd`, and closedir closes it. The calls relative to `fd` must
    // therefore all come before closedir.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    // The names are gathered before anything is deleted, since removing entries during a readdir
    // loop makes it unspecified what is still listed. They are copied because the next readdir may
    // overwrite the entry.
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        struct stat st;
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            entries.emplace_back(std::string(entryName), S_ISDIR(st.st_mode));
    }
    for (const auto& [entryName, isFolder] : entries) {
        // Each level keeps a descriptor open, hence the limit. Subfolders of a folder at depth 256
        // are left alone, so that folder and those above it are not empty and stay as well.
        if (isFolder && depth < 256)
            RemoveTreeAt(fd, entryName.c_str(), depth + 1);
        else if (!isFolder)
            ::unlinkat(fd, entryName.c_str(), 0);
    }
    ::closedir(dir);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

} // namespace

std::string MakeScratchFolder(const std::string& parent)
{
    std::string pattern = parent;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += kScratchFolderPrefix;
    pattern += "XXXXXX";
    // mkdtemp replaces the six X in the string's own buffer, so `pattern` holds the real name
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern + "/";
}

// Lists the folder first, sorting its entries into plain ones and scratch folders, and deletes
// afterwards. Single deletions that fail are not reported; they show in the final rmdir, which
// refuses a folder that still holds something.
bool EraseFilesAndFolder(const std::string& path)
{
    // A trailing "/" would make the system follow a link that stands in the folder's place.
    std::string folder = path;
    // Stops at one character so that "/" does not become an empty path.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder that does not exist is already gone, which is success. Other errors, such as a link
    // in its place, answer false with nothing touched.
    if (fd < 0)
        return errno == ENOENT;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<std::string> files;
    std::vector<std::string> scratch;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A folder without the scratch prefix goes into neither list, so it survives and makes the
        // result false.
        if (!S_ISDIR(st.st_mode))
            files.emplace_back(name);
        else if (name.starts_with(kScratchFolderPrefix))
            scratch.emplace_back(name);
    }
    // Relative to the opened folder: a name swapped for a link meanwhile cannot lead elsewhere.
    for (const std::string& name : files)
        ::unlinkat(fd, name.c_str(), 0);
    for (const std::string& name : scratch)
        RemoveTreeAt(fd, name.c_str(), 0);
    ::closedir(dir);
    // Fails, as it should, while subfolders remain.
    return ::rmdir(folder.c_str()) == 0 || errno == ENOENT;
}

bool TouchEntry(const std::string& path)
{
    // A null time pointer sets both times to now.
    return ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

// False also when the entry cannot be examined, for instance because a parent folder may not be
// searched.
bool EntryExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty file answers 0, which is distinct from nothing.
std::optional<std::uint64_t> FileSize(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// Looks without opening, so a FIFO at `path` cannot make it wait. access() judges by the real user
// id, not the effective one.
bool IsReadableFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

bool RemoveRegularFile(const std::string& path)
{
    struct stat st;
    // The type check is what spares a link, since unlink would remove the link itself.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
}

// Names come in the order the system lists them, unsorted.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// ---- LockedFile ----

LockedFile::~LockedFile()
{
    Close();
}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : m_fd(other.m_fd), m_error(other.m_error), m_path(std::move(other.m_path))
{
    // Otherwise the destructor of `other` would close the descriptor and with it drop the lock.
    other.m_fd = -1;
}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_error = other.m_error;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

// Whatever the object held is released first, even if this attempt then fails. `path` must be the
// caller's own string, since Close() clears the one Path() refers to.
LockedFile::Result LockedFile::Acquire(const std::string& path, Open open, Wait wait)
{
    Close();
    m_error = 0;
    int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    if (open == Open::CreateIfMissing)
        flags |= O_CREAT;
    // A few rounds are enough: another round is needed only when the name went away meanwhile.
    for (int round = 0; round < 16; ++round) {
        int fd = ::open(path.c_str(), flags, 0600);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return m_error == ENOENT ? Result::Missing : Result::Failed;
        }
        struct stat held;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            m_error = errno ? errno : EINVAL;
            ::close(fd);
            return Result::Failed;
        }
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | (wait == Wait::No ? LOCK_NB : 0));
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            // Saved before close, which may change errno.
            int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::HeldElsewhere;
            m_error = error;
            return Result::Failed;
        }
        // The holder we waited for may have removed the name (a clean exit) or another run may
        // have made a new file under it: then this open file is nobody's, so look at the name again.
        struct stat named;
        // Example: we wait on inode 10 while its holder calls Remove() and Close(). Our lock then
        // succeeds on a file with link count 0, so it is closed and the next round opens the name
        // afresh. A different inode under the name means it was replaced. Members are set only
        // after this test, so failures leave the object closed.
        if (::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            m_fd = fd;
            m_path = path;
            return Result::Locked;
        }
        ::close(fd);
    }
    m_error = EAGAIN;
    return Result::Failed;
}

namespace {
// One observer for the whole process, empty unless set; Create() calls it on its own thread.
std::function<void(const std::string&)> g_createObserver;
}

void LockedFile::SetCreateObserver(std::function<void(const std::string& path)> observer)
{
    g_createObserver = std::move(observer);
}

LockedFile::Result LockedFile::Create(const std::string& path)
{
    Close();
    m_error = 0;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Beside the target because a hard link cannot cross file systems: "/s/log" gives
    // "/s/.log.new-XXXXXX".
    std::string temp = folder + "." + name + ".new-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return Result::Failed;
    }
    // Nobody else knows the file yet, so the lock is ours at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Result::Failed;
    }
    if (g_createObserver)
        g_createObserver(path);
    // link refuses a name that exists, where rename would replace it. The lock belongs to the open
    // file, so it holds under the new name too.
    int linked = ::link(temp.c_str(), path.c_str());
    int error = errno;
    ::unlink(temp.c_str());
    if (linked == 0) {
        m_fd = fd;
        m_path = path;
        return Result::Locked;
    }
    ::close(fd);
    if (error == EEXIST)
        return Result::Exists;
    // These errors are taken to mean that linking does not work here. Acquire() has no Exists
    // answer, so a caller must also expect HeldElsewhere from this path.
    if (error == EPERM || error == EOPNOTSUPP || error == EXDEV || error == EMLINK)
        return Acquire(path, Open::CreateIfMissing, Wait::No);
    m_error = error;
    return Result::Failed;
}

std::int64_t LockedFile::Size() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

// pread leaves the file position alone and may return fewer bytes than asked before the end.
long LockedFile::ReadAt(std::int64_t offset, char* buffer, std::size_t size) const
{
    if (m_fd < 0)
        return -1;
    ssize_t n;
    do {
        n = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

bool LockedFile::Truncate(std::int64_t size)
{
    return m_fd >= 0 && ::ftruncate(m_fd, static_cast<off_t>(size)) == 0;
}

// Must come before Close(), which forgets the path. A waiter in Acquire() then finds the link
// count at 0 and tries the name again.
bool LockedFile::Remove()
{
    return m_fd >= 0 && ::unlink(m_path.c_str()) == 0;
}

// May be called repeatedly. The error number is kept, so it can still be read after a failure.
void LockedFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

}  // namespace moraine::platform
