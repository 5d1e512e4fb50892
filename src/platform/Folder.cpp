// Opened folders and their entry operations (openat and friends, never following a link).
#include "platform/Folder.h"

#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace moraine::platform {

namespace {

constexpr off_t kFlushFirst = 1 << 20;

// Call this directly after the failed call, since a later system call may overwrite errno. Where
// cleanup follows a failure, the code below stores the result first and then closes or unlinks.
SystemError Errno()
{
    return SystemError::FromErrno(errno);
}

// A default SystemError means success and tests false, so callers can write `if (SystemError e =
// ...)` to catch failures and `if (!e)` to go on.
SystemError Ok()
{
    return {};
}

EntryType TypeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryType::File;
    if (S_ISDIR(mode))
        return EntryType::Folder;
    if (S_ISLNK(mode))
        return EntryType::Link;
    if (S_ISFIFO(mode))
        return EntryType::Fifo;
    if (S_ISSOCK(mode))
        return EntryType::Socket;
    // Block and character devices end here, as does a type none of the tests above knows.
    return EntryType::Device;
}

EntryInfo InfoOf(const struct stat& st)
{
    EntryInfo info;
    info.kind = TypeOf(st.st_mode);
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.mode = st.st_mode & 07777;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    info.owner = st.st_uid;
    info.links = st.st_nlink;
    info.modified = st.st_mtim;
    return info;
}

// Accepts -1, so a moved-from Folder and a TempTarget that has been placed can both go through
// their normal cleanup.
void CloseQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The last close of a large abandoned copy takes the system a while (its cached pages are dropped
// and its blocks freed: tens of milliseconds a gigabyte). Its name is gone by then, so nothing of
// it can be seen or left behind: the close goes to a thread of its own and the command goes on.
constexpr long kFuseMagic = 0x65735546;  // statfs f_type of a FUSE volume

void CloseAbandoned(int fd)
{
    constexpr std::int64_t kCloseAside = 64 << 20;
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && static_cast<std::int64_t>(st.st_blocks) * 512 >= kCloseAside) {
        std::thread([fd] { ::close(fd); }).detach();
        return;
    }
    CloseQuietly(fd);
}

// A name no one else uses, for a temporary entry: hidden, and short enough for any folder.
std::string HiddenName()
{
    // One generator per thread needs no lock. The names are merely unlikely to clash, so callers
    // create them in a way that fails with EEXIST and then draw another.
    static thread_local std::mt19937_64 random{ std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()) };
    char name[40];
    // 9 characters, 16 hex digits and 5 more make 30, plus the terminating zero: well within the
    // 40 bytes of `name`.
    std::snprintf(name, sizeof name, ".moraine-%016llx.part", static_cast<unsigned long long>(random()));
    return name;
}

// Extended attributes of `from` onto `to` (descriptors, or a path of a link with the l-calls).
void CopyXattrs(int from, int to)
{
    // Asked with no buffer, the call returns the size needed. Zero (no attributes) and -1 (not
    // supported here) both end the copy without an error, as attributes are best effort.
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(from, names.data(), names.size());
    if (size <= 0)
        return;
    // The list may have shrunk between the two calls; without the trim the loop would read the
    // leftover zero bytes as empty names.
    names.resize(static_cast<std::size_t>(size));
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        // Names lie end to end, each closed by a zero byte. For "user.a" and "user.b", `at` goes
        // 0, 7, 14 and the loop stops at the list's size of 14.
        at += std::strlen(name) + 1;
        ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        // An attribute that vanished or may not be read is skipped, and the rest are still tried.
        if (length < 0)
            continue;
        value.resize(static_cast<std::size_t>(length));
        length = ::fgetxattr(from, name, value.data(), value.size());
        if (length >= 0)
            ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0);
    }
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same file with the same contents as far as the system tells: nothing was written to it
// between the two looks.
bool Unchanged(const struct stat& before, const struct stat& after)
{
    return before.st_dev == after.st_dev && before.st_ino == after.st_ino && before.st_size == after.st_size
        && SameTime(before.st_mtim, after.st_mtim) && SameTime(before.st_ctim, after.st_ctim);
}

// Comes after the contents are written, because writing moves the modification time. `st` should
// date from before the source was read, or its access time may already be that of the copying
// itself.
void CopyTimes(const struct stat& st, int fd)
{
    const timespec times[2] = { st.st_atim, st.st_mtim };
    ::futimens(fd, times);
}

// The bytes of a regular file: a clone where the file system offers one, else copy_file_range,
// else read and write; the holes of a sparse source are skipped and stay holes.
class DataCopy {
public:
    // Borrows both descriptors and the hooks: the caller closes the files and keeps the hooks
    // alive while Run works. `size` is fixed at the start, so a source that grows later is not
    // chased.
    DataCopy(int in, int out, std::uint64_t size, const CopyHooks& hooks)
        : m_in(in), m_out(out), m_size(size), m_hooks(hooks)
    {
    }

    // Copies from `from` on (a continued copy: the bytes before are in the target already).
    SystemError Run(bool sparse, std::uint64_t from = 0)
    {
        m_synced = from;
        if (from == 0 && m_size > 0 && ::ioctl(m_out, FICLONE, m_in) == 0) {
            Report(m_size);
            return Ok();
        }
        if (!sparse)
            return CopyRange(from, m_size);
        // Data segments one by one; what lies between is a hole and is not written.
        off_t at = static_cast<off_t>(from);
        const off_t end = static_cast<off_t>(m_size);
        while (at < end) {
            off_t data = ::lseek(m_in, at, SEEK_DATA);
            if (data < 0) {
                if (errno == ENXIO)
                    break;  // only a hole is left
                return CopyRange(static_cast<std::uint64_t>(at), m_size);  // no SEEK_DATA here
            }
            off_t hole = ::lseek(m_in, data, SEEK_HOLE);
            if (hole < 0 || hole > end)
                hole = end;
            if (SystemError e = CopyRange(static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole)))
                return e;
            at = hole;
        }
        if (::ftruncate(m_out, end) != 0)
            return Errno();
        Report(m_size);
        return Ok();
    }

private:
    // Bounds the work between two checks for an abort. A 10 MiB range goes in requests of 4, 4 and
    // 2 MiB, though the system may copy less than asked.
    static constexpr std::size_t kChunk = 4u << 20;

    void Report(std::uint64_t done)
    {
        if (m_hooks.progress)
            m_hooks.progress(done, m_size);
        // A continuable copy is flushed now and then, so that a later run can trust what it has.
        const ContinuableCopy* c = m_hooks.continuable;
        if (c && c->synced && done < m_size && done - m_synced >= c->checkpoint && ::fdatasync(m_out) == 0) {
            m_synced = done;
            c->synced(done);
        }
    }
    bool Aborted() const { return m_hooks.aborted && m_hooks.aborted(); }

    // Bytes from..to at the same offsets in both files.
    SystemError CopyRange(std::uint64_t from, std::uint64_t to)
    {
        loff_t inAt = static_cast<loff_t>(from);
        loff_t outAt = static_cast<loff_t>(from);
        // The kernel advances `inAt` and `outAt` together by the bytes it copied, so a short copy
        // simply continues from there.
        while (m_kernelCopy && static_cast<std::uint64_t>(inAt) < to) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to - inAt));
            const ssize_t n = ::copy_file_range(m_in, &inAt, m_out, &outAt, want, 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // These errors mean the call cannot serve this pair of files, not that the data is
                // bad. The flag stays off for later segments too, so a sparse file does not repeat
                // the failed attempt for each.
                if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
                    m_kernelCopy = false;
                    break;
                }
                return Errno();
            }
            if (n == 0)
                return SystemError::FromErrno(kErrorSourceChanged);  // shorter than it was
            Report(static_cast<std::uint64_t>(inAt));
            if (Aborted())
                return SystemError::FromErrno(kErrorAborted);
        }
        // Takes up where the kernel copy stopped, keeping what it already wrote. After a complete
        // kernel copy `inAt` has reached `to`, and the call returns success at once.
        return ReadWrite(static_cast<std::uint64_t>(inAt), to);
    }

    SystemError ReadWrite(std::uint64_t from, std::uint64_t to)
    {
        // Kept per thread, so the 1 MiB is allocated once and reused for later files and segments.
        static thread_local std::vector<char> buffer(1u << 20);
        std::uint64_t at = from;
        while (at < to) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - at));
            const ssize_t n = ::pread(m_in, buffer.data(), want, static_cast<off_t>(at));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return Errno();
            }
            // End of file before `to` means the source shrank; going on would loop without
            // progress.
            if (n == 0)
                return SystemError::FromErrno(kErrorSourceChanged);
            // pwrite may take fewer bytes than offered. Of 1000 bytes read, a write of 600 leaves
            // 400, sent from buffer position 600 to file offset `at` + 600.
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = ::pwrite(m_out, buffer.data() + written, static_cast<std::size_t>(n - written),
                                           static_cast<off_t>(at + written));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    return Errno();
                }
                written += w;
            }
            at += static_cast<std::uint64_t>(n);
            Report(at);
            if (Aborted())
                return SystemError::FromErrno(kErrorAborted);
        }
        return Ok();
    }

    int m_in;
    int m_out;
    std::uint64_t m_size;
    const CopyHooks& m_hooks;
    bool m_kernelCopy = true;
    std::uint64_t m_synced = 0;
};

// Renames `name` of folder `from` to `toName` of folder `to` (one volume) without ever replacing
// an entry there (EEXIST). RENAME_NOREPLACE refuses in the kernel; a file system without the flag
// (FUSE, many network mounts) gets a hard link, which refuses an existing name just as well, and
// the removal of the old name; one without hard links either (exFAT, FAT) a look that the name is
// free and then the rename: the one window where another program could make the name in between.
SystemError RenameNoReplace(int from, const std::string& name, int to, const std::string& toName)
{
    if (::renameat2(from, name.c_str(), to, toName.c_str(), RENAME_NOREPLACE) == 0)
        return Ok();
    if (errno != EINVAL && errno != ENOSYS)
        return Errno();
    if (::linkat(from, name.c_str(), to, toName.c_str(), 0) == 0)
        return ::unlinkat(from, name.c_str(), 0) == 0 ? Ok() : Errno();
    if (errno == EEXIST || errno == EXDEV || errno == ENOENT)
        return Errno();
    struct stat st;
    if (::fstatat(to, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return SystemError::FromErrno(EEXIST);
    if (errno != ENOENT)
        return Errno();
    return ::renameat(from, name.c_str(), to, toName.c_str()) == 0 ? Ok() : Errno();
}

// An entry (a link, a FIFO, the link of an unnamed file) made under a hidden name and renamed over
// an old target in one step (Replace::Yes), or made under the target's name itself (Replace::No:
// the system refuses an existing one).
template <typename Make>
SystemError MakeInPlace(int folder, const std::string& target, Replace replace, Make make)
{
    if (replace == Replace::No)
        return make(target) == 0 ? Ok() : Errno();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = HiddenName();
        if (make(hidden) != 0) {
            if (errno == EEXIST)
                continue;
            return Errno();
        }
        TemporaryFiles::Instance().Made(folder, hidden);
        SystemError e;
        if (::renameat(folder, hidden.c_str(), folder, target.c_str()) != 0) {
            e = Errno();
            ::unlinkat(folder, hidden.c_str(), 0);
        }
        TemporaryFiles::Instance().Gone(folder, hidden);
        return e;
    }
    return SystemError::FromErrno(EEXIST);
}

// Whether linkat takes an unnamed file by its descriptor alone (AT_EMPTY_PATH needs a capability
// most users lack): one call less than the path through /proc where it does.
std::atomic<bool> g_linkByDescriptor{ true };

// The file a copy is written into before it takes the target's name.
class TempTarget {
public:
    // The target name is held by reference and the folder descriptor is borrowed, so both must
    // outlive this object.
    TempTarget(int folder, const std::string& target) : m_folder(folder), m_target(target) {}
    ~TempTarget() { Discard(); }

    // `unnamedMode`: the permissions of an unnamed file, which no one can open by a name before
    // it is complete; a named one is made private (0600) until it is.
    SystemError Create(unsigned unnamedMode = 0600)
    {
        TemporaryFiles::Instance().CleanFolder(m_folder);
        m_fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, unnamedMode & 0777);
        if (m_fd >= 0)
            return Ok();
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return Errno();
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_name = HiddenName();
            m_fd = ::openat(m_folder, m_name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (m_fd >= 0) {
                TemporaryFiles::Instance().Made(m_folder, m_name);
                return Ok();
            }
            if (errno != EEXIST)
                break;
        }
        m_name.clear();
        return Errno();
    }

    // A named temporary that is not in the list of temporaries: a killed run leaves it for the
    // journal that names it (a continuable copy).
    SystemError CreateKept()
    {
        TemporaryFiles::Instance().CleanFolder(m_folder);
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_name = HiddenName();
            m_fd = ::openat(m_folder, m_name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (m_fd >= 0) {
                m_listed = false;
                return Ok();
            }
            if (errno != EEXIST)
                break;
        }
        m_name.clear();
        return Errno();
    }

    // Takes over the kept temporary `name` an earlier run left, cut back to its first `bytes`
    // (flushed, so that they count as on the disk from now on).
    SystemError TakeOver(const std::string& name, std::uint64_t bytes)
    {
        const int fd = ::openat(m_folder, name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return Errno();
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) < bytes
            || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0 || ::fdatasync(fd) != 0) {
            ::close(fd);
            if (S_ISREG(st.st_mode))
                ::unlinkat(m_folder, name.c_str(), 0);
            return SystemError::FromErrno(kErrorSourceChanged);
        }
        m_fd = fd;
        m_name = name;
        m_listed = false;
        return Ok();
    }

    int Descriptor() const { return m_fd; }
    const std::string& Name() const { return m_name; }

    // Gives the finished file the target's name; afterwards nothing is discarded.
    SystemError Place(Replace replace)
    {
        SystemError result = m_name.empty() ? PlaceUnnamed(replace) : PlaceNamed(replace);
        if (!result) {
            ::close(m_fd);
            m_fd = -1;
            if (!m_name.empty() && m_listed)
                TemporaryFiles::Instance().Gone(m_folder, m_name);
            m_name.clear();
        }
        return result;
    }

    // Leaves a kept temporary where it is, for a later run.
    void Release()
    {
        CloseQuietly(m_fd);
        m_fd = -1;
        m_name.clear();
    }

    void Discard()
    {
        if (!m_name.empty()) {
            // A FUSE volume keeps a file unlinked while open under a hidden name of its own until
            // it is closed: there the close comes first.
            struct statfs fs;
            if (::fstatfs(m_fd, &fs) == 0 && static_cast<long>(fs.f_type) == kFuseMagic) {
                CloseQuietly(m_fd);
                m_fd = -1;
            }
            ::unlinkat(m_folder, m_name.c_str(), 0);
            if (m_listed)
                TemporaryFiles::Instance().Gone(m_folder, m_name);
        }
        m_name.clear();
        CloseAbandoned(m_fd);
        m_fd = -1;
    }

private:
    int LinkUnnamed(const std::string& name)
    {
        if (g_linkByDescriptor.load(std::memory_order_relaxed)) {
            if (::linkat(m_fd, "", m_folder, name.c_str(), AT_EMPTY_PATH) == 0)
                return 0;
            if (errno != ENOENT)
                return -1;
            g_linkByDescriptor = false;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", m_fd);
        if (::linkat(AT_FDCWD, path, m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != ENOENT)
            return -1;
        return ::linkat(m_fd, "", m_folder, name.c_str(), AT_EMPTY_PATH);  // without /proc
    }

    SystemError PlaceUnnamed(Replace replace)
    {
        // linkat cannot replace an existing name. With Replace::Yes the file therefore gets a
        // hidden name first, and a rename then puts it over the target.
        return MakeInPlace(m_folder, m_target, replace,
                           [this](const std::string& name) { return LinkUnnamed(name); });
    }

    SystemError PlaceNamed(Replace replace)
    {
        if (replace == Replace::Yes)
            return ::renameat(m_folder, m_name.c_str(), m_folder, m_target.c_str()) == 0 ? Ok() : Errno();
        return RenameNoReplace(m_folder, m_name, m_folder, m_target);
    }

    int m_folder;
    const std::string m_target;
    int m_fd = -1;
    std::string m_name;  // empty for an unnamed file
    bool m_listed = true;
};
// Opens entry `name` of `folder`, found a regular file a moment ago, for reading: `in` and `opened`
// (its look) are set when it still is one. O_NONBLOCK: should a FIFO have taken the file's place,
// opening it does not wait for a writer; the look then refuses it.
SystemError OpenRegular(int folder, const std::string& name, int& in, struct stat& opened)
{
    in = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0)
        return Errno();
    if (::fstat(in, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(in);
        in = -1;
        return SystemError::FromErrno(kErrorSourceChanged);
    }
    return Ok();
}

// Writes the regular file `in` (entry `name` of `folder`, `opened` its look once opened) into
// `temp`: its bytes, and once the source proved unchanged its owner, mode, extended attributes and
// times (on the disk too for a durable copy). Only what differs from the new file's own is set.
// With `continuable` the temporary is a kept one, continued from what an earlier run left.
SystemError WriteTemp(int folder, const std::string& name, int in, const struct stat& opened, TempTarget& temp,
                      const CopyHooks& hooks, const ContinuableCopy* continuable)
{
    std::uint64_t from = 0;
    SystemError e;
    if (continuable) {
        const SourceIdentity source{ opened.st_dev, opened.st_ino, static_cast<std::uint64_t>(opened.st_size),
                                     opened.st_mtim };
        std::string left;
        const bool continued = continuable->left && continuable->left(source, left, from) && from <= source.size
            && !temp.TakeOver(left, from);
        if (!continued) {
            from = 0;
            e = temp.CreateKept();
        }
        struct stat made;
        if (!e && ::fstat(temp.Descriptor(), &made) == 0 && continuable->made)
            continuable->made(temp.Name(), made.st_dev, made.st_ino, source, from);
    } else {
        e = temp.Create(opened.st_mode & 0777);
    }
    if (!e) {
        const bool sparse = static_cast<std::uint64_t>(opened.st_blocks) * 512 < static_cast<std::uint64_t>(opened.st_size);
        e = DataCopy(in, temp.Descriptor(), static_cast<std::uint64_t>(opened.st_size), hooks).Run(sparse, from);
    }
    struct stat copied;
    if (!e) {
        // The copy is complete only when it has every byte the source had when it was opened,
        // and the source was not written meanwhile (its size, its change and modification times
        // are as they were) nor replaced by another file under its name.
        struct stat now, named;
        if (::fstat(in, &now) != 0 || !Unchanged(opened, now) || ::fstat(temp.Descriptor(), &copied) != 0
            || copied.st_size != opened.st_size || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
            e = SystemError::FromErrno(kErrorSourceChanged);
    }
    if (!e) {
        const int out = temp.Descriptor();
        mode_t mode = opened.st_mode & 07777;
        if ((copied.st_uid != opened.st_uid || copied.st_gid != opened.st_gid)
            && ::fchown(out, opened.st_uid, opened.st_gid) != 0)
            mode &= 0777;  // set-id bits only for the owner they were meant for
        if ((copied.st_mode & 07777) != mode)
            ::fchmod(out, mode);
        CopyXattrs(in, out);
        CopyTimes(opened, out);
        if (hooks.durable && ::fsync(out) != 0)
            e = Errno();
    }
    return e;
}

}  // namespace

struct PendingCopy::State {
    State(int folder, const std::string& name, Replace replace) : temp(folder, name), replace(replace) {}
    TempTarget temp;
    const Replace replace;
};

PendingCopy::PendingCopy() = default;
PendingCopy::~PendingCopy() = default;
PendingCopy::PendingCopy(PendingCopy&& other) noexcept = default;
PendingCopy& PendingCopy::operator=(PendingCopy&& other) noexcept = default;

SystemError PendingCopy::Place()
{
    if (!m_state)
        return SystemError::FromErrno(EINVAL);
    const SystemError e = m_state->temp.Place(m_state->replace);
    m_state.reset();
    return e;
}

Folder::~Folder()
{
    CloseQuietly(m_fd);
}

Folder::Folder(Folder&& other) noexcept : m_fd(other.m_fd)
{
    // Ownership moves: with -1 here, the other object's destructor does not close the descriptor
    // now held by this one.
    other.m_fd = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    // Without this test, moving an object onto itself would close its descriptor and then lose it.
    if (this != &other) {
        CloseQuietly(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

Folder Folder::Open(const std::string& path, SystemError* error)
{
    // On failure the returned Folder holds -1, so IsOpen answers false. `error` is written on
    // failure alone; a success leaves an earlier value in it.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && error)
        *error = Errno();
    return Folder(fd);
}

Folder Folder::OpenChild(const std::string& name, SystemError* error) const
{
    // O_NOFOLLOW together with O_DIRECTORY makes the open fail when `name` is a link, even one
    // that points to a folder.
    int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && error)
        *error = Errno();
    return Folder(fd);
}

EntryInfo Folder::Self() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return {};
    return InfoOf(st);
}

EntryInfo Folder::Info(const std::string& name, SystemError* error) const
{
    struct stat st;
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (error)
            *error = Errno();
        return {};
    }
    return InfoOf(st);
}

std::vector<std::string> Folder::Names(SystemError* error) const
{
    std::vector<std::string> names;
    // The listing gets a descriptor of its own: closedir closes it, and its position is its own.
    int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Once fdopendir succeeds the stream owns `fd`, so closedir is the one close. If it fails,
    // `fd` is still ours and is closed below.
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (error)
            *error = Errno();
        CloseQuietly(fd);
        return names;
    }
    // readdir returns null both at the end and on an error; errno tells them apart if it was zero
    // before the call. It is cleared again after each entry because adding the name may have
    // changed it. On an error the names read so far are still returned.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    if (errno != 0 && error)
        *error = Errno();
    ::closedir(dir);
    return names;
}

SystemError Folder::MakeFolder(const std::string& name) const
{
    return ::mkdirat(m_fd, name.c_str(), 0700) == 0 ? Ok() : Errno();
}

SystemError Folder::MakeUserFolder(const std::string& name) const
{
    return ::mkdirat(m_fd, name.c_str(), 0777) == 0 ? Ok() : Errno();
}

SystemError Folder::MakeLink(const std::string& name, const std::string& target) const
{
    return ::symlinkat(target.c_str(), m_fd, name.c_str()) == 0 ? Ok() : Errno();
}

SystemError Folder::RemoveFolder(const std::string& name) const
{
    return ::unlinkat(m_fd, name.c_str(), AT_REMOVEDIR) == 0 ? Ok() : Errno();
}

SystemError Folder::RemoveFile(const std::string& name) const
{
    return ::unlinkat(m_fd, name.c_str(), 0) == 0 ? Ok() : Errno();
}

SystemError Folder::Rename(const std::string& name, const Folder& to, const std::string& toName, Replace replace) const
{
    if (replace == Replace::Yes)
        return ::renameat(m_fd, name.c_str(), to.m_fd, toName.c_str()) == 0 ? Ok() : Errno();
    return RenameNoReplace(m_fd, name, to.m_fd, toName);
}

SystemError Folder::CopyFile(const std::string& name, const Folder& to, const std::string& toName, Replace replace,
                             const CopyHooks& hooks) const
{
    struct stat st;
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Errno();
    if (S_ISDIR(st.st_mode))
        return SystemError::FromErrno(EISDIR);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode))
        return SystemError::FromErrno(kErrorSpecialFile);

    struct stat old;
    if (::fstatat(to.m_fd, toName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (old.st_dev == st.st_dev && old.st_ino == st.st_ino)
            return SystemError::FromErrno(kErrorSameFile);
        if (replace == Replace::No)
            return SystemError::FromErrno(EEXIST);
        if (S_ISDIR(old.st_mode))
            return SystemError::FromErrno(EISDIR);
    }

    if (S_ISLNK(st.st_mode)) {
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlinkat(m_fd, name.c_str(), target.data(), target.size());
        if (n < 0)
            return Errno();
        target.resize(static_cast<std::size_t>(n));
        SystemError e = MakeInPlace(to.m_fd, toName, replace,
                                    [&](const std::string& as) { return ::symlinkat(target.c_str(), to.m_fd, as.c_str()); });
        if (!e) {
            const timespec times[2] = { st.st_atim, st.st_mtim };
            ::utimensat(to.m_fd, toName.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        return e;
    }
    if (S_ISFIFO(st.st_mode)) {
        SystemError e = MakeInPlace(to.m_fd, toName, replace, [&](const std::string& as) {
            return ::mkfifoat(to.m_fd, as.c_str(), st.st_mode & 0777);
        });
        if (!e) {
            const timespec times[2] = { st.st_atim, st.st_mtim };
            ::utimensat(to.m_fd, toName.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        return e;
    }

    int in = -1;
    struct stat opened;
    if (SystemError e = OpenRegular(m_fd, name, in, opened))
        return e;
    TempTarget temp(to.m_fd, toName);
    const ContinuableCopy* continuable
        = hooks.continuable && static_cast<std::uint64_t>(opened.st_size) >= hooks.continuable->minimumSize
        ? hooks.continuable
        : nullptr;
    SystemError e = WriteTemp(m_fd, name, in, opened, temp, hooks, continuable);
    ::close(in);
    // A large file replacing another is on the disk before its name appears: ext4 would write it
    // out inside the rename over the old file otherwise, keeping a full-size hidden name in the
    // folder all that time.
    if (!e && replace == Replace::Yes && !hooks.durable && opened.st_size >= kFlushFirst)
        ::sync_file_range(temp.Descriptor(), 0, 0,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    if (!e)
        e = temp.Place(replace);
    if (continuable && e.code == kErrorAborted && continuable->keep && continuable->keep()) {
        // Stopped to be continued later: what it has is flushed and left where it is.
        struct stat st;
        if (::fdatasync(temp.Descriptor()) == 0 && ::fstat(temp.Descriptor(), &st) == 0 && continuable->synced)
            continuable->synced(static_cast<std::uint64_t>(st.st_size));
        temp.Release();
    } else if (continuable) {
        temp.Discard();
        if (continuable->gone)
            continuable->gone();
    }
    if (!e && hooks.durable)
        e = to.Sync();
    return e;
}

SystemError Folder::WriteCopy(const std::string& name, const Folder& to, const std::string& toName, Replace replace,
                              bool look, const CopyHooks& hooks, PendingCopy& copy) const
{
    struct stat old;
    const bool there
        = (look || replace == Replace::Yes) && ::fstatat(to.m_fd, toName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (there) {
        if (replace == Replace::No)
            return SystemError::FromErrno(EEXIST);
        if (S_ISDIR(old.st_mode))
            return SystemError::FromErrno(EISDIR);
    }
    int in = -1;
    struct stat opened;
    if (SystemError e = OpenRegular(m_fd, name, in, opened))
        return e;
    if (there && old.st_dev == opened.st_dev && old.st_ino == opened.st_ino) {
        ::close(in);
        return SystemError::FromErrno(kErrorSameFile);
    }
    auto state = std::make_unique<PendingCopy::State>(to.m_fd, toName, replace);
    const SystemError e = WriteTemp(m_fd, name, in, opened, state->temp, hooks, nullptr);
    ::close(in);
    if (!e)
        copy.m_state = std::move(state);
    return e;
}

Folder::Attributes Folder::SaveAttributes() const
{
    Attributes saved;
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return saved;
    saved.valid = true;
    saved.mode = st.st_mode & 07777;
    saved.owner = st.st_uid;
    saved.group = st.st_gid;
    saved.accessed = st.st_atim;
    saved.modified = st.st_mtim;
    return saved;
}

SystemError Folder::LinkTo(const std::string& existing, const std::string& toName, Replace replace) const
{
    return MakeInPlace(m_fd, toName, replace, [&](const std::string& as) {
        return ::linkat(AT_FDCWD, existing.c_str(), m_fd, as.c_str(), 0);
    });
}

void Folder::CopyAttributesTo(const Folder& target) const
{
    CopyAttributesTo(target, SaveAttributes());
}

void Folder::CopyAttributesTo(const Folder& target, const Attributes& saved) const
{
    if (!saved.valid)
        return;
    mode_t mode = saved.mode;
    if (::fchown(target.m_fd, saved.owner, saved.group) != 0)
        mode &= 01777;
    CopyXattrs(m_fd, target.m_fd);
    ::fchmod(target.m_fd, mode);
    const timespec times[2] = { saved.accessed, saved.modified };
    ::futimens(target.m_fd, times);
}

void Folder::MakeWritable() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || st.st_uid != ::geteuid())
        return;
    // 0300 is owner write and search, both needed to remove entries. A folder with 0555 becomes
    // 0755; one that has both bits is not touched.
    if ((st.st_mode & 0300) != 0300)
        ::fchmod(m_fd, (st.st_mode & 07777) | 0300);
}

SystemError Folder::WriteNewFile(const std::string& name, const std::string& contents) const
{
    int fd = ::openat(m_fd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Errno();
    SystemError e;
    for (std::size_t at = 0; at < contents.size() && !e;) {
        const ssize_t n = ::write(fd, contents.data() + at, contents.size() - at);
        if (n < 0 && errno != EINTR)
            e = Errno();
        else if (n > 0)
            at += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts, unless an
    // earlier error is already held.
    if (::close(fd) != 0 && !e)
        e = Errno();
    if (e)
        ::unlinkat(m_fd, name.c_str(), 0);
    return e;
}

SystemError Folder::SetMode(const std::string& name, unsigned mode) const
{
    return ::fchmodat(m_fd, name.c_str(), mode & 07777, 0) == 0 ? Ok() : Errno();
}

bool Folder::IsSameOrBelow(const EntryInfo& top) const
{
    // A fresh descriptor lets the loop close each step as it climbs without touching `m_fd`.
    // Folders are compared by device and inode, so renamed paths or different spellings do not
    // matter.
    int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int depth = 0; fd >= 0 && depth < 4096; ++depth) {
        struct stat here;
        if (::fstat(fd, &here) != 0)
            break;
        if (here.st_dev == top.device && here.st_ino == top.inode) {
            ::close(fd);
            return true;
        }
        int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat parent;
        // In the root, ".." is the root itself, so equal numbers mark the top. A failed open or
        // fstat also ends the walk, and the answer is then false.
        if (up < 0 || ::fstat(up, &parent) != 0 || (parent.st_dev == here.st_dev && parent.st_ino == here.st_ino)) {
            CloseQuietly(up);
            break;  // the root
        }
        ::close(fd);
        fd = up;
    }
    CloseQuietly(fd);
    return false;
}

SystemError Folder::Sync() const
{
    return ::fsync(m_fd) == 0 ? Ok() : Errno();
}

SystemError Folder::SyncFileSystem() const
{
    return ::syncfs(m_fd) == 0 ? Ok() : Errno();
}

}  // namespace moraine::platform

// --- Joining stretches of files --------------------------------------------------------------------

namespace moraine::platform {

namespace {

// `length` bytes of `in` from `inAt` to `out` at `outAt`: copy_file_range while the kernel takes
// it, reads and writes where it does not. `done` counts the bytes for the progress hook.
SystemError CopyStretch(int in, std::uint64_t inAt, int out, std::uint64_t outAt, std::uint64_t length,
                        const CopyHooks& hooks, std::uint64_t& done, std::uint64_t total)
{
    constexpr std::size_t kChunk = 4u << 20;
    loff_t from = static_cast<loff_t>(inAt);
    loff_t to = static_cast<loff_t>(outAt);
    std::uint64_t left = length;
    bool kernel = true;
    static thread_local std::vector<char> buffer;
    while (left > 0) {
        if (hooks.aborted && hooks.aborted())
            return SystemError::FromErrno(kErrorAborted);
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, left));
        ssize_t n = -1;
        if (kernel) {
            n = ::copy_file_range(in, &from, out, &to, want, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
                kernel = false;
                continue;
            }
        } else {
            buffer.resize(kChunk);
            n = ::pread(in, buffer.data(), want, from);
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::pwrite(out, buffer.data() + written, static_cast<std::size_t>(n - written),
                                           to + written);
                if (w < 0 && errno != EINTR)
                    return Errno();
                written += w > 0 ? w : 0;
            }
            if (n > 0) {
                from += n;
                to += n;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Errno();
        }
        if (n == 0)
            return SystemError::FromErrno(kErrorSourceChanged);  // shorter than it was
        left -= static_cast<std::uint64_t>(n);
        done += static_cast<std::uint64_t>(n);
        if (hooks.progress)
            hooks.progress(done, total);
    }
    return Ok();
}

}  // namespace

SystemError Folder::OpenForReading(const std::string& name, int& fd) const
{
    fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return Errno();
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SystemError e = S_ISDIR(st.st_mode) ? SystemError::FromErrno(EISDIR) : SystemError::FromErrno(kErrorSpecialFile);
        ::close(fd);
        fd = -1;
        return e;
    }
    return Ok();
}

SystemError Folder::WriteJoined(const std::string& toName, const std::vector<JoinSource>& sources, unsigned mode,
                                Replace replace, const CopyHooks& hooks,
                                const std::function<SystemError()>& beforePlace) const
{
    struct stat old;
    if (::fstatat(m_fd, toName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (replace == Replace::No)
            return SystemError::FromErrno(EEXIST);
        if (S_ISDIR(old.st_mode))
            return SystemError::FromErrno(EISDIR);
    }
    std::uint64_t total = 0;
    for (const JoinSource& source : sources)
        total += source.length;
    TempTarget temp(m_fd, toName);
    SystemError e = temp.Create();
    std::uint64_t done = 0;
    for (std::size_t i = 0; !e && i < sources.size(); ++i) {
        int in = -1;
        e = sources[i].folder->OpenForReading(sources[i].name, in);
        if (!e) {
            e = CopyStretch(in, sources[i].offset, temp.Descriptor(), done, sources[i].length, hooks, done, total);
            ::close(in);
        }
    }
    if (!e) {
        ::fchmod(temp.Descriptor(), mode & 0777);
        if (hooks.durable && ::fsync(temp.Descriptor()) != 0)
            e = Errno();
    }
    if (!e && beforePlace)
        e = beforePlace();
    if (!e)
        e = temp.Place(replace);
    return e;
}

}  // namespace moraine::platform
