// Tree walks over open folder descriptors: readdir's entry types, *at() calls relative to the
// folder being listed, O_NOFOLLOW everywhere.
#include "platform/TreeWalk.h"

#include "platform/MountTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace moraine::platform {

namespace {

// The size must match the list: spare elements would be empty strings and would match an empty
// type.
constexpr std::array<std::string_view, 25> kVirtualTypes = {
    "proc", "sysfs", "cgroup", "cgroup2", "devtmpfs", "devpts", "securityfs", "debugfs", "tracefs",
    "configfs", "fusectl", "pstore", "bpf", "mqueue", "hugetlbfs", "autofs", "binfmt_misc", "efivarfs",
    "rpc_pipefs", "nsfs", "selinuxfs", "nfsd", "fuse.gvfsd-fuse", "fuse.portal", "fuse.xdg-document-portal",
};
constexpr std::string_view kLxcfs = "fuse.lxcfs";

// statfs magics of the kernel's virtual file systems, known without the mount table.
constexpr std::array<long, 20> kVirtualMagics = {
    0x9fa0, // proc
    0x62656572, // sysfs
    0x27e0eb, // cgroup
    0x63677270, // cgroup2
    0x1cd1, // devpts
    0x73636673, // securityfs
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x62656570, // configfs
    0x65735543, // fusectl
    0x6165676c, // pstore
    static_cast<long>(0xcafe4a11), // bpf
    0x19800202, // mqueue
    static_cast<long>(0x958458f6), // hugetlbfs
    0x0187, // autofs
    0x42494e4d, // binfmt_misc
    static_cast<long>(0xde5e81e4), // efivarfs
    0x67596969, // rpc_pipefs
    0x6e736673, // nsfs
    static_cast<long>(0xf97cff8c), // selinuxfs
};
// Magics shared by virtual and ordinary file systems (devtmpfs and tmpfs; every FUSE file
// system): the mount table decides.
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kFuseMagic = 0x65735546;

// Link can come out only if the mode was read without following links. Pipes, sockets and devices
// are Special.
WalkKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return WalkKind::File;
    if (S_ISDIR(mode))
        return WalkKind::Folder;
    if (S_ISLNK(mode))
        return WalkKind::Link;
    return WalkKind::Special;
}

// Some file systems leave the type unknown in their listings. The empty result tells WalkEntries
// to stat the entry instead.
std::optional<WalkKind> KindOfDirent(unsigned char type)
{
    switch (type) {
    case DT_REG: return WalkKind::File;
    case DT_DIR: return WalkKind::Folder;
    case DT_LNK: return WalkKind::Link;
    case DT_UNKNOWN: return std::nullopt;
    default: return WalkKind::Special;
    }
}

FileTime TimeOf(const struct timespec& t)
{
    return { static_cast<std::int64_t>(t.tv_sec), static_cast<std::uint32_t>(t.tv_nsec) };
}

// A folder swapped for a link after it was listed is refused here, so the walk cannot be led out
// of its tree. Returns -1 with errno set on failure.
int OpenFolderAt(int dirFd, const char* name)
{
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The path without its trailing "/" (but "/" stays), so that O_NOFOLLOW applies to its last part.
std::string WithoutTrailingSlash(const std::string& path)
{
    std::string out = path;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string WithTrailingSlash(const std::string& path)
{
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

} // namespace

// The whole type must match, including case, so "fuse.sshfs" is not virtual although other "fuse."
// types are.
bool IsVirtualFileSystemType(std::string_view fsType)
{
    return fsType == kLxcfs || std::find(kVirtualTypes.begin(), kVirtualTypes.end(), fsType) != kVirtualTypes.end();
}

// --- ReadOnlyFile ----------------------------------------------------------------------------------------

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so only one of the two objects closes the descriptor.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size)
{
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept
{
    // A self-move would otherwise close the descriptor and then keep its number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
    }
    return *this;
}

long ReadOnlyFile::Read(char* buffer, std::size_t size)
{
    // A read interrupted by a signal before it got data is repeated. 0 means the end of the file,
    // and -1 leaves the cause in errno.
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, size);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno != EINTR)
            return -1;
    }
}

// --- WalkEntry -------------------------------------------------------------------------------------------

std::optional<WalkStat> WalkEntry::Stat() const
{
    if (!m_statTried) {
        // Set before the call, so a failure is remembered as well: an entry that has vanished
        // gives an empty result each time without another system call.
        m_statTried = true;
        struct stat st;
        if (::fstatat(m_dirFd, m_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            m_stat = WalkStat { static_cast<std::uint64_t>(st.st_size), TimeOf(st.st_mtim),
                static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                static_cast<std::uint64_t>(st.st_nlink) };
    }
    return m_stat;
}

bool WalkEntry::Readable() const
{
    // faccessat would follow the link and judge its target, so a link counts as readable when its
    // own data can be read.
    if (m_kind == WalkKind::Link)
        return Stat().has_value();
    // AT_EACCESS checks with the effective user, as an open would; the default is the real user.
    return ::faccessat(m_dirFd, m_name, R_OK, AT_EACCESS) == 0;
}

ReadOnlyFile WalkEntry::Open(SystemError* error) const
{
    ReadOnlyFile file;
    // `code` is passed by value, so errno is read before any cleanup can change it.
    auto fail = [&](int code) {
        if (error)
            *error = SystemError::FromErrno(code);
        return ReadOnlyFile();
    };
    if (m_kind != WalkKind::File)
        return fail(EINVAL);
    // Non-blocking, so that a file swapped for a pipe after the listing cannot hold the open.
    const int fd = ::openat(m_dirFd, m_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    // Stored before the checks, so that each failing return below closes the descriptor through
    // the destructor of `file`.
    file.m_fd = fd;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    // The kind from the listing may be out of date. This tests what was really opened, and the
    // size also comes from the open file.
    if (!S_ISREG(st.st_mode))
        return fail(EINVAL);
    file.m_size = static_cast<std::uint64_t>(st.st_size);
    if (error)
        *error = {};
    return file;
}

// --- The walk --------------------------------------------------------------------------------------------

class TreeWalker {
public:
    explicit TreeWalker(WalkVisitor& visitor) : m_visitor(visitor) {}

    // Walks the open folder `fd` (owned from here on) at `path` (ending with "/"). False when the
    // visitor stopped the walk.
    bool Walk(int fd, const std::string& path, std::optional<dev_t> parentDevice)
    {
        struct stat st;
        // The virtual check runs only for the start folder and where the device differs from the
        // parent's, that is at a mount point, which saves a statfs for every ordinary folder. A
        // virtual folder is passed over without a call to the visitor, and true lets the walk go
        // on with its siblings.
        if (::fstat(fd, &st) != 0 || ((!parentDevice || *parentDevice != st.st_dev) && IsVirtual(fd, st.st_dev))) {
            ::close(fd);
            return true;
        }
        // On success the DIR owns `fd` and closedir closes it; only after a failure must it be
        // closed by hand.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            // The visitor still gets a matching enter and leave for a folder that cannot be
            // listed, with the notice first.
            m_visitor.FolderUnlisted(path);
            m_visitor.EnterFolder(path);
            m_visitor.LeaveFolder(path);
            return true;
        }
        m_visitor.EnterFolder(path);
        const bool went = WalkEntries(dir, path, st.st_dev);
        ::closedir(dir);
        // A stopped walk skips LeaveFolder here and in the folders above, so a visitor cannot
        // count on matching pairs once it has stopped.
        if (went)
            m_visitor.LeaveFolder(path);
        return went;
    }

    // `device` is that of the containing folder, so that an entry which is itself a mount point
    // still gets the virtual check.
    void VisitOne(int dirFd, const std::string& folder, const std::string& name, WalkKind kind, dev_t device)
    {
        if (kind == WalkKind::Folder) {
            VisitFolder(dirFd, folder + name + "/", name.c_str(), device);
            return;
        }
        m_visitor.Entry(WalkEntry(dirFd, folder, name.c_str(), kind));
    }

private:
    bool WalkEntries(DIR* dir, const std::string& path, dev_t device)
    {
        const int dirFd = ::dirfd(dir);
        // Asked before each read, so a stop during the last entry also gives false. True means
        // that the listing ran to its end.
        while (!m_visitor.Stopped()) {
            errno = 0;
            const struct dirent* d = ::readdir(dir);
            if (!d)
                return true;
            const char* name = d->d_name;
            // Skips "." and "..", which would send the walk round in circles or upwards. Names
            // such as "..." or "..a" pass, as their third character is not the terminator.
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            std::optional<WalkKind> kind = KindOfDirent(d->d_type);
            if (!kind) {
                struct stat st;
                if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone meanwhile
                kind = KindOfMode(st.st_mode);
            }
            if (*kind == WalkKind::Folder) {
                // False travels up through each level, so a stop deep in the tree ends the whole
                // walk.
                if (!VisitFolder(dirFd, path + name + "/", name, device))
                    return false;
            } else {
                m_visitor.Entry(WalkEntry(dirFd, path, name, *kind));
            }
        }
        return false;
    }

    bool VisitFolder(int dirFd, const std::string& path, const char* name, dev_t device)
    {
        // A folder that cannot be opened, for example for lack of permission, is reported and the
        // walk goes on. The folders above stay open during the recursion, so the descriptors in
        // use grow with the depth.
        const int fd = OpenFolderAt(dirFd, name);
        if (fd < 0) {
            m_visitor.FolderUnlisted(path);
            m_visitor.EnterFolder(path);
            m_visitor.LeaveFolder(path);
            return !m_visitor.Stopped();
        }
        return Walk(fd, path, device);
    }

    bool IsVirtual(int fd, dev_t device)
    {
        struct statfs fs;
        // When in doubt the folder counts as ordinary and is walked.
        if (::fstatfs(fd, &fs) != 0)
            return false;
        const long magic = static_cast<long>(fs.f_type);
        if (std::find(kVirtualMagics.begin(), kVirtualMagics.end(), magic) != kVirtualMagics.end())
            return true;
        if (magic != kTmpfsMagic && magic != kFuseMagic)
            return false;
        // The table is read at most once per walker, and only when a tmpfs or FUSE folder needs
        // it.
        if (!m_mountsRead) {
            m_mounts = ReadMountTable();
            m_mountsRead = true;
        }
        for (const MountEntry& m : m_mounts) {
            // Both must match. /dev and a tmpfs on /tmp share one magic, but the table lists the
            // first as "devtmpfs", which is skipped, and the second as "tmpfs", which is walked.
            if (m.device == device && IsVirtualFileSystemType(m.fsType))
                return true;
        }
        return false;
    }

    WalkVisitor& m_visitor;
    std::vector<MountEntry> m_mounts;
    bool m_mountsRead = false;
};

SystemError WalkTree(const std::string& folder, WalkVisitor& visitor)
{
    // A start folder that is itself a link fails here, before the visitor is called.
    const int fd = ::open(WithoutTrailingSlash(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return SystemError::FromErrno(error);
    }
    TreeWalker walker(visitor);
    // No parent device means that the start folder is always checked: a walk of "/proc" succeeds
    // without a call to the visitor. The result is dropped, so a stopped walk is no error either.
    walker.Walk(fd, WithTrailingSlash(folder), std::nullopt);
    return {};
}

SystemError VisitEntry(const std::string& folder, const std::string& name, WalkVisitor& visitor)
{
    // Unlike in WalkTree, the folder may be reached through a link; only the entry itself is not
    // followed.
    const int dirFd = ::open(WithoutTrailingSlash(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return SystemError::FromErrno(errno);
    struct stat st;
    SystemError result;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Kept now, because the close below may change errno.
        result = SystemError::FromErrno(errno);
    } else {
        struct stat folderStat;
        const dev_t device = ::fstat(dirFd, &folderStat) == 0 ? folderStat.st_dev : 0;
        TreeWalker walker(visitor);
        walker.VisitOne(dirFd, WithTrailingSlash(folder), name, KindOfMode(st.st_mode), device);
    }
    ::close(dirFd);
    return result;
}

} // namespace moraine::platform
