// The attribute and time setters on Linux: chmod for R, the folder's ".hidden" for H,
// "user.DOSATTRIB" (or the FAT attributes) for A and S, the inode flags for C, utimensat for times.
#include "platform/FileAttributes.h"

#include "platform/Descriptor.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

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

// Changes permission bits, the folder's list of hidden names, the DOS bits, the compression flag
// and the timestamps of an entry. The attribute setters share one path: read the present state,
// work out the wanted one, return success when both agree, and write otherwise. The DOS bits take
// one of two routes, chosen by the file system the path lies on. A list of hidden names is never
// edited in place but built in memory and swapped in by a rename. Failures come back as a
// SystemError made from errno, and an empty SystemError means success.
constexpr const char* kHiddenList = ".hidden";
// A ".hidden" is a list of names; one bigger than this is not rewritten (nothing of it is lost).
constexpr std::size_t kHiddenListMax = 16 * 1024 * 1024;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// The result is built before the returning function's locals are destroyed, so a Descriptor that
// closes on the way out cannot change the error reported.
SystemError Errno()
{
    return SystemError::FromErrno(errno);
}

bool WriteAllTo(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take less than it was given: if 4 of 10 bytes go out, the loop goes on with
        // the remaining 6.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// --- .hidden -------------------------------------------------------------------------------------

struct HiddenFile {
    // Set only once the list has been opened and accepted as a regular file of bearable size; st
    // describes an old list only when this is true.
    bool exists = false;
    std::string text;
    struct stat st { };
};

SystemError ReadHiddenFile(const std::string& path, HiddenFile& file)
{
    // O_NOFOLLOW makes a link fail here, and O_NONBLOCK keeps a FIFO of that name from blocking
    // the open until a writer comes; the type check below then turns it away.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // No list yet is no error: the text stays empty and exists stays false, so hiding a name
        // starts a new list.
        if (errno == ENOENT)
            return {};
        // ELOOP is how O_NOFOLLOW reports a link; it becomes the same EPERM that other unsuitable
        // entries get below.
        return SystemError::FromErrno(errno == ELOOP ? EPERM : errno);
    }
    if (::fstat(fd.Get(), &file.st) != 0)
        return Errno();
    if (!S_ISREG(file.st.st_mode))
        return SystemError::FromErrno(EPERM);
    if (static_cast<std::uint64_t>(file.st.st_size) > kHiddenListMax)
        return SystemError::FromErrno(EFBIG);
    file.exists = true;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Errno();
        }
        file.text.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, since the file can grow after fstat() gave its size.
        if (file.text.size() > kHiddenListMax)
            return SystemError::FromErrno(EFBIG);
    }
    return {};
}

// The list without every line that is exactly `name`; `found` tells whether there was one.
std::string WithoutName(const std::string& text, const std::string& name, bool& found)
{
    std::string kept;
    kept.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The line runs from start to end, and next also covers its newline. Taking "b" out of
        // "a\nb\nc" looks at 0-1, 2-3 and 4-5, skips the bytes from 2 to 4 and leaves "a\nc"; the
        // last line needs no newline.
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        // Whole lines are compared, so "b" does not match "bc", and a name listed twice loses both
        // lines.
        if (std::string_view(text).substr(start, end - start) == name)
            found = true;
        else
            kept.append(text, start, next - start);
        start = next;
    }
    return kept;
}

// Writes `text` beside `target` and renames it over `target` in one step.
SystemError ReplaceFile(const std::string& target, const std::string& text, const HiddenFile& old)
{
    // The temporary file lies in the target's folder because rename() cannot cross file systems.
    // mkostemp() writes the chosen characters over the Xs, so temp holds the real name afterwards.
    std::string temp = target + ".tmp-XXXXXX";
    Descriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return Errno();
    // Takes the error as an argument, so errno is read before unlink() can overwrite it.
    auto fail = [&temp](int error) {
        ::unlink(temp.c_str());
        return SystemError::FromErrno(error);
    };
    if (old.exists) {
        // A list kept by its owner stays theirs; a failure here leaves the new file ours.
        if (old.st.st_uid != ::geteuid() || old.st.st_gid != ::getegid())
            (void)::fchown(fd.Get(), old.st.st_uid, old.st.st_gid);
        // Comes after fchown(), which may clear the set-user-ID and set-group-ID bits.
        if (::fchmod(fd.Get(), old.st.st_mode & 07777) != 0)
            return fail(errno);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // mkostemp() makes the file with mode 0600; a new list gets the mode of an ordinary new
        // file instead, for example 0644 under a mask of 022.
        if (::fchmod(fd.Get(), 0666 & ~mask) != 0)
            return fail(errno);
    }
    // The contents are flushed before the rename, so after a crash the name should not lead to a
    // half-written list.
    if (!WriteAllTo(fd.Get(), text) || ::fsync(fd.Get()) != 0)
        return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(errno);
    return {};
}

// --- A and S -------------------------------------------------------------------------------------

bool OnFat(const std::string& path)
{
    // A failing statfs() counts as "not FAT"; the caller then tries the extended attribute and
    // reports that call's error.
    struct statfs fs;
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

// The FAT attribute bits match FileAttribute's: ATTR_SYS is AttrSystem, ATTR_ARCH AttrArchive.
static_assert(ATTR_SYS == AttrSystem && ATTR_ARCH == AttrArchive);

SystemError SetFatAttributes(const std::string& path, std::uint32_t bits, std::uint32_t mask)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return Errno();
    std::uint32_t attributes = 0;
    if (::ioctl(fd.Get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0)
        return Errno();
    // Bits outside the mask, such as FAT's own read-only and hidden bits, go back as they were
    // read.
    const std::uint32_t wanted = (attributes & ~mask) | (bits & mask);
    if (wanted == attributes)
        return {};
    if (::ioctl(fd.Get(), FAT_IOCTL_SET_ATTRIBUTES, &wanted) != 0)
        return Errno();
    return {};
}

// The bits the extended attribute holds now; false with errno when it cannot be read (a missing
// attribute reads as 0).
bool ReadDosXattr(const std::string& path, std::uint32_t& bits)
{
    char value[256];
    ssize_t n = ::getxattr(path.c_str(), kDosAttributesXattr, value, sizeof value);
    if (n >= 0) {
        // The value has no terminating zero, so the length returned by the call bounds the text.
        bits = ParseDosAttributes(std::string_view(value, static_cast<std::size_t>(n)));
        return true;
    }
    if (errno == ENODATA) {
        bits = 0;
        return true;
    }
    // ERANGE means that the value exists but does not fit the 256-byte buffer. Every other error
    // stays in errno for the caller.
    if (errno != ERANGE)
        return false;
    // Longer than the text form: a file server's value with data behind the text.
    const ssize_t size = ::getxattr(path.c_str(), kDosAttributesXattr, nullptr, 0);
    if (size < 0)
        return false;
    std::string whole(static_cast<std::size_t>(size), '\0');
    n = ::getxattr(path.c_str(), kDosAttributesXattr, whole.data(), whole.size());
    if (n < 0)
        return false;
    bits = ParseDosAttributes(std::string_view(whole.data(), static_cast<std::size_t>(n)));
    return true;
}

SystemError WriteDosXattr(const std::string& path, std::uint32_t bits)
{
    const std::string value = FormatDosAttributes(bits);
    // Flags of 0 let the call create the attribute or replace it, so a first write and a later one
    // go the same way.
    if (::setxattr(path.c_str(), kDosAttributesXattr, value.data(), value.size(), 0) == 0)
        return {};
    const int error = errno;
    struct stat st;
    // The retry is only for EACCES on a file of ours that lacks the owner's write bit. In all
    // other cases, and when chmod() fails too, the first error is the one reported.
    if (error != EACCES || ::stat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()
        || (st.st_mode & S_IWUSR))
        return SystemError::FromErrno(error);
    // Our own read-only file: writable for the moment of the change, then as it was.
    if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return SystemError::FromErrno(error);
    const int result = ::setxattr(path.c_str(), kDosAttributesXattr, value.data(), value.size(), 0);
    // Saved before the mode is put back, because that chmod() may change errno. The mode is
    // restored whether or not the attribute was written: 0444 becomes 0644 and then 0444 again.
    const int setError = errno;
    ::chmod(path.c_str(), st.st_mode & 07777);
    return result == 0 ? SystemError {} : SystemError::FromErrno(setError);
}

} // namespace

SystemError SetReadOnly(const std::string& path, bool readOnly)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return Errno();
    // Drops the file type bits, so that the comparison below and chmod() see permission and
    // special bits only.
    const mode_t mode = st.st_mode & 07777;
    // The way back is not an exact undo: 0664 made read-only is 0444, and made writable again it
    // is 0644.
    const mode_t wanted = readOnly ? (mode & ~kWriteBits) : (mode | S_IWUSR);
    if (wanted == mode)
        return {};
    if (::chmod(path.c_str(), wanted) != 0)
        return Errno();
    return {};
}

SystemError SetHiddenListed(const std::string& folder, const std::string& name, bool hidden)
{
    // A newline inside the name would turn it into two entries of the list.
    if (!IsPlainName(name) || name.find('\n') != std::string::npos)
        return SystemError::FromErrno(EINVAL);
    const std::string path = JoinPath(folder, kHiddenList);
    HiddenFile file;
    if (SystemError error = ReadHiddenFile(path, file))
        return error;
    bool listed = false;
    std::string without = WithoutName(file.text, name, listed);
    // Covers hiding a listed name and showing an unlisted one. Showing a name in a folder without
    // a list ends here too, so no empty list is created.
    if (listed == hidden)
        return {};
    std::string text;
    if (hidden) {
        text = std::move(file.text);
        // Without this, adding "c" to a list that ends in "b" with no newline would give the
        // single name "bc".
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += name;
        text += '\n';
    } else {
        // Taking out the last name leaves an empty list in place; the file is not deleted.
        text = std::move(without);
    }
    return ReplaceFile(path, text, file);
}

SystemError SetDosAttributes(const std::string& path, std::uint32_t bits, std::uint32_t mask)
{
    // Other bits are dropped from the mask here. When nothing remains, the call succeeds without
    // looking at the path at all.
    mask &= AttrArchive | AttrSystem;
    if (mask == 0)
        return {};
    if (OnFat(path))
        return SetFatAttributes(path, bits, mask);
    std::uint32_t current = 0;
    if (!ReadDosXattr(path, current))
        return Errno();
    // Only masked bits come from the caller. With archive as 32 and system as 4, a current value
    // of 36, a mask of 32 and bits of 0 give 4: archive is cleared and system stays.
    const std::uint32_t wanted = (current & ~mask) | (bits & mask);
    if (wanted == current)
        return {};
    return WriteDosXattr(path, wanted);
}

SystemError SetCompressed(const std::string& path, bool compressed)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return Errno();
    int flags = 0; // the kernel reads and writes an int, whatever the header's prototype says
    if (::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) != 0)
        return Errno();
    // Turning compression on also clears the opposing flag below: 0x400 (FS_NOCOMP_FL) becomes 0x4
    // (FS_COMPR_FL). Turning it off clears just 0x4 and leaves an existing 0x400 alone.
    int wanted = compressed ? (flags | FS_COMPR_FL) : (flags & ~FS_COMPR_FL);
    // "Do not compress" and "compress" cannot both be asked for.
    if (compressed)
        wanted &= ~FS_NOCOMP_FL;
    if (wanted == flags)
        return {};
    if (::ioctl(fd.Get(), FS_IOC_SETFLAGS, &wanted) != 0)
        return Errno();
    return {};
}

SystemError ReadFileTimes(const std::string& path, FileTimes& times)
{
    struct statx stx;
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_ATIME | STATX_MTIME | STATX_BTIME, &stx)
        != 0) {
        // ENOSYS means that the kernel has no statx(); stat() then supplies the two times it
        // knows.
        if (errno != ENOSYS)
            return Errno();
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return Errno();
        // Clears what the caller's structure held before, so hasBirthTime is false on this route.
        times = {};
        times.accessed = { static_cast<std::int64_t>(st.st_atim.tv_sec),
            static_cast<std::uint32_t>(st.st_atim.tv_nsec) };
        times.modified = { static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::uint32_t>(st.st_mtim.tv_nsec) };
        return {};
    }
    times.accessed = { stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec };
    times.modified = { stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec };
    // statx() can succeed without a birth time; the returned mask tells whether the field was
    // filled in.
    times.hasBirthTime = (stx.stx_mask & STATX_BTIME) != 0;
    times.born = times.hasBirthTime ? FileTime { stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec } : FileTime {};
    return {};
}

SystemError SetFileTimes(
    const std::string& path, const std::optional<FileTime>& accessed, const std::optional<FileTime>& modified)
{
    // With neither time given the call succeeds without checking that the path exists.
    if (!accessed && !modified)
        return {};
    auto whenOf = [](const std::optional<FileTime>& time) {
        struct timespec ts { };
        if (!time) {
            // UTIME_OMIT tells utimensat() to leave this time alone, so its present value need not
            // be read and written back.
            ts.tv_nsec = UTIME_OMIT;
        } else {
            ts.tv_sec = static_cast<time_t>(time->seconds);
            ts.tv_nsec = static_cast<long>(time->nanoseconds);
        }
        return ts;
    };
    // The order is fixed by utimensat(): access time first, modification time second.
    const struct timespec times[2] = { whenOf(accessed), whenOf(modified) };
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return Errno();
    return {};
}

FileTime TimeNow()
{
    // CLOCK_REALTIME counts from the Unix epoch as file times do, so the result can be compared
    // with them or passed to SetFileTimes().
    struct timespec ts { };
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return { static_cast<std::int64_t>(ts.tv_sec), static_cast<std::uint32_t>(ts.tv_nsec) };
}

} // namespace moraine::platform
