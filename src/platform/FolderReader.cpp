// Folder reading on Linux: readdir over an open folder, statx relative to its descriptor.
#include "platform/FolderReader.h"

#include "platform/Descriptor.h"
#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace moraine::platform {

namespace {

// A ".hidden" larger than this is read only this far; it is a list of names, not data.
constexpr std::size_t kHiddenListLimit = 4 * 1024 * 1024;

// Lets a unique_ptr close the folder stream on every return path of ReadFolder; unique_ptr skips
// the call when it holds null.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// What one stat call tells, from statx or (on kernels without it) fstatat.
struct StatResult {
    // For mode 0100644 this holds 0100000 and `permissions` holds 0644; StatAt splits the two with
    // S_IFMT and 07777.
    unsigned type = 0; // S_IFMT bits
    std::uint32_t permissions = 0;
    std::uint64_t size = 0;
    FileTime modified;
    FileTime accessed;
    FileTime born;
    bool hasBirthTime = false;
};

enum class Follow { No, Yes };

FileTime FromStatx(const struct statx_timestamp& t)
{
    return { t.tv_sec, t.tv_nsec };
}

FileTime FromTimespec(const struct timespec& t)
{
    return { static_cast<std::int64_t>(t.tv_sec), static_cast<std::uint32_t>(t.tv_nsec) };
}

// Returns 0 or an errno value.
int StatAt(int dirfd, const char* name, Follow follow, StatResult& out)
{
    // Shared by all threads and set once statx reports ENOSYS, so later calls go straight to
    // fstatat. Threads that meet ENOSYS at the same moment each fall through on their own; storing
    // true twice changes nothing.
    static std::atomic<bool> statxMissing { false };
    const int linkFlag = follow == Follow::Yes ? 0 : AT_SYMLINK_NOFOLLOW;
    if (!statxMissing) {
        struct statx stx;
        constexpr unsigned mask
            = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME;
        // AT_NO_AUTOMOUNT keeps a listing from mounting an automount point merely because its row
        // is examined.
        if (::statx(dirfd, name, linkFlag | AT_NO_AUTOMOUNT, mask, &stx) == 0) {
            out.type = stx.stx_mode & S_IFMT;
            out.permissions = stx.stx_mode & 07777;
            out.size = stx.stx_size;
            out.modified = FromStatx(stx.stx_mtime);
            out.accessed = FromStatx(stx.stx_atime);
            // A successful statx may still lack the birth time, as not every file system keeps
            // one. The returned mask tells, and without the bit `born` is reset to zero rather
            // than filled from an unset field.
            out.hasBirthTime = (stx.stx_mask & STATX_BTIME) != 0;
            out.born = out.hasBirthTime ? FromStatx(stx.stx_btime) : FileTime {};
            return 0;
        }
        // Only ENOSYS means the call itself is unavailable; every other error concerns this entry
        // and is returned without trying fstatat.
        if (errno != ENOSYS)
            return errno;
        statxMissing = true;
    }
    struct stat st;
    if (::fstatat(dirfd, name, &st, linkFlag | AT_NO_AUTOMOUNT) != 0)
        return errno;
    out.type = st.st_mode & S_IFMT;
    out.permissions = st.st_mode & 07777;
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.modified = FromTimespec(st.st_mtim);
    out.accessed = FromTimespec(st.st_atim);
    out.hasBirthTime = false;
    out.born = {};
    return 0;
}

// For a link that resolves, `st` describes the target. That is why `kind` is not touched here:
// Read has already set it from the link itself. S_IFLNK is excluded so that a dangling link, whose
// own values arrive here, does not count as special.
void TakeValues(const StatResult& st, FolderEntry& entry)
{
    entry.special = st.type != S_IFREG && st.type != S_IFDIR && st.type != S_IFLNK;
    entry.size = st.size;
    entry.modified = st.modified;
    entry.accessed = st.accessed;
    entry.born = st.born;
    entry.hasBirthTime = st.hasBirthTime;
    entry.permissions = st.permissions;
}

EntryKind KindOf(unsigned type)
{
    if (type == S_IFDIR)
        return EntryKind::Folder;
    if (type == S_IFLNK)
        return EntryKind::Link;
    return EntryKind::File;
}

// Used only when stat failed, so the listing's type byte is all there is. DT_UNKNOWN, which some
// file systems give for every entry and ReadEntry passes itself, becomes File.
EntryKind KindFromListing(unsigned char dtype)
{
    if (dtype == DT_DIR)
        return EntryKind::Folder;
    if (dtype == DT_LNK)
        return EntryKind::Link;
    return EntryKind::File;
}

using HiddenList = std::unordered_set<std::string>;

// Examines the entries of one open folder.
class EntryReader {
public:
    // `hidden` (when given) is the folder's ".hidden" list, read once for several readers.
    EntryReader(int dirfd, const std::string& folder, ReadExtras extras, const HiddenList* hidden = nullptr)
        : m_dirfd(dirfd)
        , m_extras(extras)
        , m_hidden(hidden ? *hidden : m_ownHidden)
    {
        // `m_hidden` was bound to `m_ownHidden` before this assignment; filling the same object
        // here makes the names visible through the reference.
        if (!hidden)
            m_ownHidden = LoadHiddenList(dirfd);
        if (HasExtra(extras, ReadExtras::DosAttributes)) {
            m_path = folder;
            // The empty test comes first because back() on an empty string is undefined. "/data"
            // becomes "/data/" with a prefix length of 6, while "/" stays as it is.
            if (m_path.empty() || m_path.back() != '/')
                m_path += '/';
            m_prefixLength = m_path.size();
            // FAT keeps A and S itself and has no extended attributes.
            struct statfs fs;
            m_fat = ::fstatfs(dirfd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
        }
    }

    // Fills `entry` for `name`. Returns 0, ENOENT when the entry is gone, or the error that kept
    // it from being examined (then `entry` is incomplete but still worth listing).
    int Read(const char* name, unsigned char dtype, FolderEntry& entry)
    {
        // The caller reuses `entry`, and in the parallel path its name may just have been moved
        // away, so every field is set again on each outcome the caller keeps. On ENOENT the entry
        // is left half filled and callers must skip it.
        entry.name.assign(name);
        entry.linkTarget = LinkTarget::None;
        entry.attributes = 0;
        StatResult st;
        if (int error = StatAt(m_dirfd, name, Follow::No, st)) {
            if (error != ENOENT)
                MarkIncomplete(dtype, entry);
            return error;
        }
        entry.complete = true;
        entry.kind = KindOf(st.type);
        if (entry.kind == EntryKind::Link) {
            StatResult target;
            // Any failure to follow the link counts as dangling, and `st` then keeps the link's
            // own values from the first call.
            if (StatAt(m_dirfd, name, Follow::Yes, target) == 0) {
                entry.linkTarget = target.type == S_IFDIR ? LinkTarget::Folder : LinkTarget::File;
                st = target;
            } else {
                entry.linkTarget = LinkTarget::Dangling;
            }
        }
        // The order matters: BasicAttributes reads the permissions stored here, and both attribute
        // steps read `linkTarget`, which must be settled by now.
        TakeValues(st, entry);
        entry.attributes = BasicAttributes(entry);
        if (entry.linkTarget != LinkTarget::Dangling && !entry.special)
            entry.attributes |= ExtraAttributes(entry);
        return 0;
    }

private:
    // Replaces the whole entry, since a reused one still holds the previous entry's size, times
    // and permissions. The name is moved out first because the assignment would erase it.
    void MarkIncomplete(unsigned char dtype, FolderEntry& entry)
    {
        std::string name = std::move(entry.name);
        entry = FolderEntry();
        entry.name = std::move(name);
        entry.kind = KindFromListing(dtype);
        entry.complete = false;
        if (IsHidden(entry.name))
            entry.attributes = AttrHidden;
    }

    std::uint32_t BasicAttributes(const FolderEntry& entry) const
    {
        std::uint32_t attributes = 0;
        if (IsHidden(entry.name))
            attributes |= AttrHidden;
        // A dangling link's own mode says nothing about what can be written.
        if (entry.linkTarget != LinkTarget::Dangling && (entry.permissions & S_IWUSR) == 0)
            attributes |= AttrReadOnly;
        return attributes;
    }

    std::uint32_t ExtraAttributes(const FolderEntry& entry)
    {
        std::uint32_t attributes = 0;
        if (HasExtra(m_extras, ReadExtras::DosAttributes))
            attributes |= DosAttributes(entry.name);
        if (HasExtra(m_extras, ReadExtras::CompressionFlag) && CompressionFlag(entry))
            attributes |= AttrCompressed;
        return attributes;
    }

    // The path is cut back to its prefix and the name appended: with "/data/" and "a.txt" getxattr
    // sees "/data/a.txt". It follows links, so a resolving link shows its target's bits, as it
    // does its target's size. Writing to `m_path` means one reader must not serve two threads.
    std::uint32_t DosAttributes(const std::string& name)
    {
        if (m_fat)
            return FatAttributes(name);
        // No getxattrat in this C library: one path, its buffer reused across entries.
        m_path.resize(m_prefixLength);
        m_path += name;
        char value[256];
        ssize_t n = ::getxattr(m_path.c_str(), kDosAttributesXattr, value, sizeof value);
        // A missing attribute, a file system without them and a value longer than the buffer all
        // end here as no bits set.
        if (n <= 0)
            return 0;
        return ParseDosAttributes(std::string_view(value, static_cast<std::size_t>(n)))
            & (AttrArchive | AttrSystem);
    }

    std::uint32_t FatAttributes(const std::string& name) const
    {
        // O_NONBLOCK keeps the open from waiting if a pipe has taken the name since the entry was
        // examined.
        Descriptor fd(::openat(m_dirfd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        std::uint32_t attributes = 0;
        if (fd.Get() < 0 || ::ioctl(fd.Get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0)
            return 0;
        return attributes & (AttrArchive | AttrSystem); // the same bits as FAT's ATTR_ARCH, ATTR_SYS
    }

    bool CompressionFlag(const FolderEntry& entry) const
    {
        // O_DIRECTORY makes the open fail, and the flag read as unset, if the folder was replaced
        // by something else after it was examined.
        const int folderFlag = entry.IsFolderLike() ? O_DIRECTORY : 0;
        Descriptor fd(
            ::openat(m_dirfd, entry.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | folderFlag));
        if (fd.Get() < 0)
            return false;
        int flags = 0; // the kernel reads and writes an int, whatever the header's prototype says
        return ::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_COMPR_FL) != 0;
    }

    bool IsHidden(const std::string& name) const
    {
        return (!name.empty() && name.front() == '.') || (!m_hidden.empty() && m_hidden.count(name) != 0);
    }

public:
    // Static and public so that ExamineInParallel can load the list once before any reader exists.
    // A missing or unreadable list gives an empty set.
    static HiddenList LoadHiddenList(int dirfd)
    {
        HiddenList hidden;
        // O_NONBLOCK matters before the type is known: opening a pipe named ".hidden" would
        // otherwise wait for a writer. fstat then rejects whatever is not a regular file.
        Descriptor fd(::openat(dirfd, ".hidden", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            return hidden;
        std::string text;
        char buffer[16384];
        ssize_t n;
        // The limit is tested before each read, so the text can pass it by at most one buffer less
        // a byte.
        while (text.size() < kHiddenListLimit && (n = ::read(fd.Get(), buffer, sizeof buffer)) != 0) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t start = 0;
        // One name per line, taken byte for byte. "a\n\nb" gives "a", skips the empty line where
        // `end` equals `start`, and takes "b" although no newline follows it.
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                hidden.emplace(text, start, end - start);
            start = end + 1;
        }
        return hidden;
    }

private:
    // Borrowed: the caller keeps the descriptor open for as long as the reader is used.
    int m_dirfd;
    ReadExtras m_extras;
    HiddenList m_ownHidden;
    // Must stay declared after `m_ownHidden`, the object it refers to when no shared list is
    // given.
    const HiddenList& m_hidden;
    std::string m_path; // the folder's path and "/", then the current name
    std::size_t m_prefixLength = 0;
    bool m_fat = false; // a FAT volume: A and S from its own attributes
};

// Names go to calls relative to the folder's descriptor. One starting with "/" would ignore that
// descriptor, and "a/b" or ".." would reach outside the folder's own entries.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

std::string AttributeLetters(std::uint32_t attributes)
{
    // The table's order, not the bits' values, decides the order of the letters: 0x23 gives "AHR".
    static constexpr struct {
        std::uint32_t bit;
        char letter;
    } kLetters[] = { { AttrArchive, 'A' }, { AttrHidden, 'H' }, { AttrReadOnly, 'R' }, { AttrSystem, 'S' },
        { AttrCompressed, 'C' }, { AttrTemporary, 'T' } };
    std::string letters;
    for (const auto& l : kLetters) {
        if (attributes & l.bit)
            letters += l.letter;
    }
    return letters;
}

namespace {

// Folders with this many entries are examined on a few threads, in batches, while the caller
// visits the batches already done; below it the caller examines them alone.
constexpr std::size_t kParallelFrom = 4096;
// The unit a thread claims and the caller waits for. At the threshold of 4096 names there are four
// batches.
constexpr std::size_t kBatch = 1024;

struct ListedName {
    std::string name;
    unsigned char type;
};

// A copy the program is writing under a hidden name of its own is no entry of the folder yet: a
// list read while it is there would keep its row after it took its real name.
bool IsOwnTemporary(const char* name)
{
    return name[0] == '.' && name[1] == 'm' && TemporaryFiles::IsTemporaryName(name);
}

// Each character is read only after the one before it proved to be a dot, so the test never passes
// the terminator. ".hidden" and "..a" are not matched.
bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int ExamineThreads()
{
    // May be 0 when the count is unknown; the clamp then still gives one thread. 6 cores give 3
    // threads, 16 give 4.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores / 2, 1u, 4u));
}

// Each entry's statx (and extended attribute) is a system call of its own; a few threads make
// them at once, and the caller visits the batches in the listing's order as they are done.
void ExamineInParallel(int dirfd, const std::string& folder, ReadExtras extras,
    const std::vector<ListedName>& names, const FolderVisitor& visit)
{
    const HiddenList hidden = EntryReader::LoadHiddenList(dirfd);
    // Rounds up: 5000 names make 5 batches, the last holding 904.
    const std::size_t batches = (names.size() + kBatch - 1) / kBatch;
    // Sized before the threads start and never resized, so each thread can fill its own batch
    // without a lock.
    std::vector<std::vector<FolderEntry>> done(batches);
    // vector<bool> packs its elements into shared words, so even writes to different batches need
    // the mutex.
    std::vector<bool> ready(batches, false); // guarded by `mutex`
    std::mutex mutex;
    std::condition_variable readyChanged;
    std::atomic<std::size_t> next { 0 };
    auto examine = [&] {
        // One reader per thread, because its path buffer changes with each name; the hidden list
        // is shared and only read.
        EntryReader reader(dirfd, folder, extras, &hidden);
        FolderEntry entry;
        // fetch_add hands each batch to exactly one thread. A thread leaves when the number it
        // draws is past the last batch.
        for (std::size_t batch; (batch = next.fetch_add(1)) < batches;) {
            std::vector<FolderEntry>& out = done[batch];
            const std::size_t end = std::min(names.size(), (batch + 1) * kBatch);
            out.reserve(end - batch * kBatch);
            for (std::size_t i = batch * kBatch; i < end; ++i) {
                if (reader.Read(names[i].name.c_str(), names[i].type, entry) != ENOENT)
                    out.push_back(std::move(entry));
            }
            {
                // Setting the flag under the mutex also publishes the batch: a caller that sees it
                // true may read the entries without holding the lock.
                std::lock_guard lock(mutex);
                ready[batch] = true;
            }
            readyChanged.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < ExamineThreads(); ++i)
        threads.emplace_back(examine);
    for (std::size_t batch = 0; batch < batches; ++batch) {
        {
            std::unique_lock lock(mutex);
            // The predicate covers a batch finished before the caller came to wait, and wakes
            // meant for other batches. Waiting on batches by number keeps the listing's order even
            // when later ones finish first.
            readyChanged.wait(lock, [&] { return ready[batch]; });
        }
        for (const FolderEntry& entry : done[batch])
            visit(entry);
        // Swapping with an empty vector frees the batch's memory at once, which clear() would not,
        // so visited entries do not pile up.
        std::vector<FolderEntry>().swap(done[batch]);
    }
    // The threads use this function's locals by reference, so they must end before it returns.
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

SystemError ReadFolder(const std::string& folder, ReadExtras extras, const FolderVisitor& visit)
{
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        return SystemError::FromErrno(errno);
    const int dirfd = fd.Get();
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(dirfd));
    if (!dir)
        return SystemError::FromErrno(errno);
    fd.Release(); // the DIR owns it now

    // The names first: a large folder is then examined on several threads.
    std::vector<ListedName> names;
    SystemError listing;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir.get());
        if (!d) {
            if (errno != 0)
                listing = SystemError::FromErrno(errno);
            break;
        }
        if (!IsDotOrDotDot(d->d_name) && !IsOwnTemporary(d->d_name))
            names.push_back({ d->d_name, d->d_type });
    }
    if (names.size() >= kParallelFrom) {
        ExamineInParallel(dirfd, folder, extras, names, visit);
        return listing;
    }
    EntryReader reader(dirfd, folder, extras);
    FolderEntry entry;
    for (const ListedName& listed : names) {
        if (reader.Read(listed.name.c_str(), listed.type, entry) != ENOENT)
            visit(entry);
    }
    return listing;
}

SystemError CheckFolderReadable(const std::string& folder)
{
    // Uses the same flags as ReadFolder, so the same permission and type checks apply.
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.Get() < 0 ? SystemError::FromErrno(errno) : SystemError {};
}

SystemError ReadFolder(const std::string& folder, ReadExtras extras, std::vector<FolderEntry>& entries)
{
    // push_back copies the entry, as it must: ReadFolder fills the same object again for the next
    // name.
    return ReadFolder(folder, extras, [&entries](const FolderEntry& entry) { entries.push_back(entry); });
}

SystemError ReadEntry(
    const std::string& folder, const std::string& name, ReadExtras extras, FolderEntry& entry)
{
    if (!IsPlainName(name))
        return SystemError::FromErrno(EINVAL);
    // O_PATH needs no read permission on the folder, yet the descriptor still serves as the base
    // for the relative calls.
    Descriptor fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        return SystemError::FromErrno(errno);
    // Each call loads the ".hidden" list anew, so for many names of one folder ReadFolder does
    // less work.
    EntryReader reader(fd.Get(), folder, extras);
    return SystemError::FromErrno(reader.Read(name.c_str(), DT_UNKNOWN, entry));
}

std::uint32_t ParseDosAttributes(std::string_view value)
{
    if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X'))
        return 0;
    std::uint32_t bits = 0;
    // Stops after eight digits, which fill the 32 bits, or at the first character that is not a
    // hexadecimal digit, such as a NUL before binary data. "0x21" goes from 2 to 0x21, archive and
    // read-only; DosAttributes then keeps only the archive bit.
    for (std::size_t i = 2; i < value.size() && i < 10; ++i) {
        const char c = value[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        bits = (bits << 4) | digit;
    }
    return bits;
}

std::string FormatDosAttributes(std::uint32_t attributes)
{
    // The longest text is "0x", eight digits and the terminator, 11 bytes. 0x24 gives "0x24",
    // which ParseDosAttributes turns back into the same bits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", attributes);
    return text;
}

} // namespace moraine::platform
