// Properties of one entry on Linux: statx for the times (the birth time where the file system keeps
// one), readlink and realpath for links, the user and group databases for the names.
#include "platform/EntryProperties.h"

#include "platform/Paths.h"
#include "platform/TreeWalk.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine::platform {

namespace {

FileTime FromStatx(const struct statx_timestamp& t)
{
    return { t.tv_sec, t.tv_nsec };
}

// A symbolic link or an unknown type falls to File; ReadEntryProperties therefore tests for
// S_IFLNK itself.
PropertyKind KindOf(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR: return PropertyKind::Folder;
    case S_IFIFO: return PropertyKind::Pipe;
    case S_IFSOCK: return PropertyKind::Socket;
    case S_IFCHR: return PropertyKind::CharacterDevice;
    case S_IFBLK: return PropertyKind::BlockDevice;
    default: return PropertyKind::File;
    }
}

// statx of `path`; 0 or an errno value.
int StatPath(const std::string& path, bool follow, struct statx& out)
{
    constexpr unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_UID | STATX_GID | STATX_MTIME
        | STATX_ATIME | STATX_BTIME;
    // Without `follow` a link is described itself, not its target. AT_NO_AUTOMOUNT keeps a mere
    // look at a path from mounting what an automount point stands for.
    const int flags = (follow ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT;
    return ::statx(AT_FDCWD, path.c_str(), flags, mask, &out) == 0 ? 0 : errno;
}

// Runs a second time for a link whose target can be read, so it must overwrite every value taken
// from the link itself. The mode keeps only the permission and special bits (0100644 becomes
// 0644), so the type survives in `kind` alone.
void TakeValues(const struct statx& st, EntryProperties& p)
{
    p.kind = KindOf(st.stx_mode);
    p.size = st.stx_size;
    p.mode = st.stx_mode & 07777;
    p.uid = st.stx_uid;
    p.gid = st.stx_gid;
    p.modified = FromStatx(st.stx_mtime);
    p.accessed = FromStatx(st.stx_atime);
    // The kernel sets this bit in the answered mask only when it supplied a birth time; asking for
    // one is no guarantee.
    p.hasBirthTime = (st.stx_mask & STATX_BTIME) != 0;
    p.born = p.hasBirthTime ? FromStatx(st.stx_btime) : FileTime {};
}

// The target as stored in the link, not resolved; empty when it cannot be read.
std::string LinkText(const std::string& path)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts a long target without saying so, so a completely filled buffer counts as
        // cut: a target of exactly 256 bytes is read again with 512.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

// Empty when the id has no entry or the lookup fails. ERANGE means the buffer was too small, and
// only that is tried again. The strings in `entry` point into `buffer`, so the name is copied out
// before returning.
std::string UserName(std::uint32_t uid)
{
    std::vector<char> buffer(4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_name ? std::string(found->pw_name) : std::string();
}

std::string GroupName(std::uint32_t gid)
{
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    while (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->gr_name ? std::string(found->gr_name) : std::string();
}

// The count's visitor: figures as the walk goes, handed out at most ten times a second.
class Counter : public WalkVisitor {
public:
    Counter(FolderCount& count, const std::function<bool()>& stopped,
        const std::function<void(const FolderCount&)>& progress)
        : m_count(count)
        , m_stopped(stopped)
        , m_progress(progress)
    {
    }

    bool Stopped() override { return m_stopped && m_stopped(); }
    void EnterFolder(const std::string& path) override
    {
        // The folder entered at depth 0 is where the walk starts and is not counted, only those
        // below it. This relies on each EnterFolder being matched by a LeaveFolder.
        if (m_depth++ > 0)
            ++m_count.folders;
        Pace();
    }
    void LeaveFolder(const std::string&) override { --m_depth; }
    void FolderUnlisted(const std::string&) override { m_count.complete = false; }
    void Entry(const WalkEntry& entry) override
    {
        // Links, pipes and devices count as files too, but only regular files add bytes. A file
        // whose stat fails is counted without its size.
        ++m_count.files;
        if (entry.Kind() == WalkKind::File) {
            if (const std::optional<WalkStat> st = entry.Stat()) {
                // A file with several names counts once, however many of them lie below.
                if (st->links < 2 || m_linked.emplace(st->device, st->inode).second)
                    m_count.bytes += st->size;
            }
        }
        Pace();
    }

private:
    void Pace()
    {
        if (!m_progress)
            return;
        const auto now = std::chrono::steady_clock::now();
        // `m_last` starts at construction, so a walk shorter than 100 ms reports nothing from
        // here; CountFolder's closing call covers it.
        if (now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        m_progress(m_count);
    }

    FolderCount& m_count;
    const std::function<bool()>& m_stopped;
    const std::function<void(const FolderCount&)>& m_progress;
    // Device and inode together, since inode numbers repeat across file systems. Only files with
    // two or more links are stored, which keeps the set small.
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_linked;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    int m_depth = 0;
};

} // namespace

std::optional<EntryProperties> ReadEntryProperties(const std::string& requested, SystemError* error)
{
    auto fail = [&](int code) -> std::optional<EntryProperties> {
        if (error)
            *error = SystemError::FromErrno(code);
        return std::nullopt;
    };
    if (!IsAbsolutePath(requested))
        return fail(kErrorNotAbsolute);
    EntryProperties p;
    p.path = WithoutTrailingSlash(requested);
    // The root has no parent to be named in: its name is its path and its folder is empty.
    p.name = IsRootPath(p.path) ? p.path : std::string(LastComponent(p.path));
    p.folder = IsRootPath(p.path) ? std::string() : ParentPath(p.path);

    struct statx own {};
    if (const int code = StatPath(p.path, false, own); code != 0)
        return fail(code);
    TakeValues(own, p);
    if ((own.stx_mode & S_IFMT) == S_IFLNK) {
        p.link = true;
        p.linkTarget = LinkText(p.path);
        struct statx target {};
        std::optional<std::string> real = RealPath(p.path);
        // Both steps must succeed before the target's values replace the link's. Otherwise the
        // link's own size, mode, owner and times stay.
        if (StatPath(p.path, true, target) == 0 && real) {
            TakeValues(target, p);
            p.resolved = *real;
        } else {
            p.dangling = true;
            p.kind = PropertyKind::File;
        }
    }
    // Looked up only now because a followed link has taken over its target's ids.
    p.owner = UserName(p.uid);
    p.group = GroupName(p.gid);
    p.volume = VolumeOf(p.resolved.empty() ? p.path : p.resolved);
    // A followed link is measured where its target lies, a folder at itself, anything else, a
    // dangling link included, at the folder holding it.
    p.space = QueryVolumeSpace(p.resolved.empty() ? (p.IsFolder() ? p.path : p.folder) : p.resolved);
    if (error)
        *error = {};
    return p;
}

std::string PermissionText(std::uint32_t mode)
{
    std::string text = "---------";
    const char letters[] = "rwx";
    for (int i = 0; i < 9; ++i) {
        // Bits run from owner read (0400) down to execute for others (0001), so 0754 gives
        // "rwxr-xr--".
        if (mode & (0400u >> i))
            text[static_cast<std::size_t>(i)] = letters[i % 3];
    }
    // Shares the execute column, so it must run after the loop: 04755 gives "rwsr-xr-x", while
    // 04644, without execute, gives "rwSr--r--".
    auto special = [&](std::size_t at, std::uint32_t bit, char withExecute, char without) {
        if (mode & bit)
            text[at] = text[at] == 'x' ? withExecute : without;
    };
    special(2, 04000, 's', 'S');
    special(5, 02000, 's', 'S');
    special(8, 01000, 't', 'T');
    return text;
}

// Needs the type bits in `mode`: 040755 gives "drwxr-xr-x", but a mode already cut to 07777, as in
// EntryProperties, starts with "-".
std::string ModeText(std::uint32_t mode)
{
    char kind = '-';
    switch (mode & S_IFMT) {
    case S_IFDIR: kind = 'd'; break;
    case S_IFLNK: kind = 'l'; break;
    case S_IFCHR: kind = 'c'; break;
    case S_IFBLK: kind = 'b'; break;
    case S_IFIFO: kind = 'p'; break;
    case S_IFSOCK: kind = 's'; break;
    default: break;
    }
    return kind + PermissionText(mode);
}

std::string OctalText(std::uint32_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Adds to whatever `count` already holds; nothing is reset here. The last progress call ignores
// the pacing and comes even when the walk failed or was stopped, so the receiver ends with the
// final figures.
SystemError CountFolder(const std::string& path, FolderCount& count, const std::function<bool()>& stopped,
    const std::function<void(const FolderCount&)>& progress)
{
    Counter counter(count, stopped, progress);
    SystemError error = WalkTree(path, counter);
    if (progress)
        progress(count);
    return error;
}

} // namespace moraine::platform
