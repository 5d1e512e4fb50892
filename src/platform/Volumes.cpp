// Volumes from the mount table, labels from /dev/disk/by-label, removability from sysfs.
#include "platform/Volumes.h"

#include "platform/NetworkMounts.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace moraine::platform {

namespace {

// Turns mount table entries into described volumes and answers questions about space and device
// ids. UserMounts picks the entries worth listing; ListVolumes describes those, while VolumeOf
// searches the whole table for the longest mount point that holds a path. Both use Describe for
// the flags and the label, then let StatMountPoint replace the table's device id unless the mount
// is a network one. The space and device id queries go straight to the file system without the
// table.
constexpr std::array<std::string_view, 29> kPseudoTypes = {
    "proc",
    "sysfs",
    "cgroup",
    "cgroup2",
    "devtmpfs",
    "devpts",
    "tmpfs",
    "ramfs",
    "securityfs",
    "debugfs",
    "tracefs",
    "configfs",
    "fusectl",
    "pstore",
    "bpf",
    "mqueue",
    "hugetlbfs",
    "autofs",
    "binfmt_misc",
    "efivarfs",
    "rpc_pipefs",
    "nsfs",
    "selinuxfs",
    "nfsd",
    "squashfs",
    "fuse.gvfsd-fuse",
    "fuse.portal",
    "fuse.xdg-document-portal",
    "fuse.lxcfs",
};
constexpr std::string_view kSnapFuse = "fuse.snapfuse";

constexpr std::array<std::string_view, 5> kSystemPlaces = { "/proc", "/sys", "/dev", "/run", "/snap" };
// Where the desktop mounts media as they are plugged in (udisks), one folder per user.
constexpr std::array<std::string_view, 2> kRemovablePlaces = { "/run/media", "/media" };

bool IsPseudo(const MountEntry& m)
{
    if (m.fsType == "overlay")
        return m.mountPoint != "/";
    return m.fsType == kSnapFuse
        || std::find(kPseudoTypes.begin(), kPseudoTypes.end(), m.fsType) != kPseudoTypes.end();
}

bool InSystemPlace(const MountEntry& m)
{
    // This has to come before the list: /run/media lies under /run, which would rule it out.
    if (MountHolds("/run/media", m.mountPoint))
        return false;
    return std::any_of(kSystemPlaces.begin(), kSystemPlaces.end(),
        [&m](std::string_view place) { return MountHolds(place, m.mountPoint); });
}

// Compares with later entries only, so of several mounts on one mount point just the last, the
// visible one, passes.
bool Overmounted(const std::vector<MountEntry>& mounts, std::size_t index)
{
    for (std::size_t j = index + 1; j < mounts.size(); ++j) {
        if (mounts[j].mountPoint == mounts[index].mountPoint)
            return true;
    }
    return false;
}

// True when `other` shows what `m` shows (or more) of the same device, so `m` adds nothing.
bool Covers(const MountEntry& other, std::size_t otherIndex, const MountEntry& m, std::size_t index)
{
    if (other.device != m.device || otherIndex == index)
        return false;
    // The wider root wins: a mount showing "/" of the device covers one showing "/srv", not the
    // other way round.
    if (other.root != m.root)
        return MountHolds(other.root, m.root);
    if (other.mountPoint.size() != m.mountPoint.size())
        return other.mountPoint.size() < m.mountPoint.size();
    // The last tie-break is strict, so of two equal mounts exactly one covers the other; otherwise
    // both would stay or both would go.
    return otherIndex < index;
}

// The udev escapes of /dev/disk/by-label names ("\x20" for a space).
std::string DecodeLabel(std::string_view name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // All four characters must be there: for "\x20" at 0, index 3 is the last digit.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const std::string hex(name.substr(i + 2, 2));
            char* end = nullptr;
            long value = std::strtol(hex.c_str(), &end, 16);
            // A pair that strtol did not read to its end, such as "2g", is no escape, and the
            // backslash is copied as it stands.
            if (end == hex.c_str() + 2) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

// Device node (resolved) -> label, from /dev/disk/by-label.
std::map<std::string, std::string> ReadLabels()
{
    std::map<std::string, std::string> labels;
    const std::string folder = "/dev/disk/by-label/";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return labels;
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue;
        // The entries are links to device nodes. The resolved node is the key because Describe
        // looks up the resolved mount source; when two labels lead to one node, emplace keeps the
        // first.
        if (auto node = RealPath(folder + d->d_name))
            labels.emplace(*node, DecodeLabel(d->d_name));
    }
    ::closedir(dir);
    return labels;
}

bool ReadFlag(const std::string& file)
{
    std::ifstream in(file);
    char c = 0;
    // A file that cannot be opened or is empty makes get fail, which counts as not removable.
    return in.get(c) && c == '1';
}

// The sysfs "removable" flag of a block device's disk (a partition asks its disk).
bool RemovableDevice(const std::string& source)
{
    struct stat st;
    // The prefix test keeps sources that are no device path, such as "tmpfs" or "server:/export",
    // from being looked up relative to the working directory.
    if (source.substr(0, 5) != "/dev/" || ::stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    const std::string link
        = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    auto folder = RealPath(link);
    if (!folder)
        return false;
    struct stat flag;
    // A disk's folder has the flag itself. A partition's folder, such as .../sdb/sdb1, has none,
    // so the flag is read from the parent, .../sdb/removable.
    if (::stat((*folder + "/removable").c_str(), &flag) == 0)
        return ReadFlag(*folder + "/removable");
    return ReadFlag(ParentPath(*folder) + "removable");
}

bool IsRemovable(const MountEntry& m)
{
    // Optical disc formats are removable wherever they are mounted, without asking the device.
    if (m.fsType == "iso9660" || m.fsType == "udf")
        return true;
    if (std::any_of(kRemovablePlaces.begin(), kRemovablePlaces.end(), [&m](std::string_view place) {
            // The place itself does not count: a file system mounted at /media is not removable
            // for that reason, one at /media/usb is.
            return MountHolds(place, m.mountPoint) && m.mountPoint != place;
        }))
        return true;
    return RemovableDevice(m.source);
}

Volume Describe(const MountEntry& m, const std::map<std::string, std::string>& labels)
{
    Volume v;
    v.root = WithTrailingSlash(m.mountPoint);
    v.fsType = m.fsType;
    v.source = m.source;
    v.device = m.device;
    v.network = IsNetworkMount(m);
    // The network test comes first, so a share mounted below /media is not taken for removable
    // media.
    v.removable = !v.network && IsRemovable(m);
    v.compressible = m.fsType == "btrfs";
    if (!v.network && m.source.substr(0, 1) == "/") {
        if (auto node = RealPath(m.source); node && labels.count(*node))
            v.label = labels.at(*node);
    }
    if (v.label.empty())
        v.label = std::string(LastComponent(m.mountPoint));
    return v;
}

// The mount point's own device id, and whether it is a folder. Network mounts are not asked.
bool StatMountPoint(const std::string& mountPoint, std::uint64_t& device)
{
    struct statx stx;
    // The flags keep the call from triggering an automount and let it answer from cached
    // attributes.
    if (::statx(AT_FDCWD, mountPoint.c_str(), AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &stx) != 0)
        return false;
    // Set before the folder test, so VolumeOf, which ignores the result, gets the id even for a
    // single file bound into place. When statx fails, the caller's value stays.
    device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    return (stx.stx_mode & S_IFMT) == S_IFDIR;
}

} // namespace

std::vector<MountEntry> UserMounts(const std::vector<MountEntry>& mounts)
{
    // Duplicates are judged among the candidates only. Against the whole table, a bind under /run
    // that is never listed could remove the one mount the user should see.
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& m = mounts[i];
        if (Overmounted(mounts, i))
            continue;
        if (m.mountPoint == "/" || (!IsPseudo(m) && !InSystemPlace(m)))
            candidates.push_back(i);
    }
    std::vector<MountEntry> kept;
    for (std::size_t i : candidates) {
        const bool duplicate = std::any_of(candidates.begin(), candidates.end(),
            [&](std::size_t j) { return Covers(mounts[j], j, mounts[i], i); });
        // "/" stays even when another mount covers it, for instance one that shows a wider root of
        // the same device.
        if (!duplicate || mounts[i].mountPoint == "/")
            kept.push_back(mounts[i]);
    }
    return kept;
}

std::vector<Volume> ListVolumes()
{
    const auto labels = ReadLabels();
    std::vector<Volume> volumes;
    for (const MountEntry& m : UserMounts(ReadMountTable())) {
        Volume v = Describe(m, labels);
        // A mount point that cannot be examined is left out too, not only one that is no folder.
        if (!v.network && !StatMountPoint(m.mountPoint, v.device))
            continue;
        volumes.push_back(std::move(v));
    }
    return volumes;
}

std::optional<Volume> VolumeOf(const std::string& path)
{
    if (!IsAbsolutePath(path))
        return std::nullopt;
    // A path that cannot be resolved, such as one that does not exist yet, is matched as it was
    // given.
    const std::string resolved = RealPath(path).value_or(path);
    const std::vector<MountEntry> mounts = ReadMountTable();
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts) {
        // Later entries are mounted over earlier ones, so an equal length takes the later.
        if (MountHolds(m.mountPoint, resolved) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    if (!best)
        return std::nullopt;
    Volume v = Describe(*best, ReadLabels());
    if (!v.network)
        StatMountPoint(best->mountPoint, v.device);
    return v;
}

std::optional<VolumeSpace> QueryVolumeSpace(const std::string& path, SystemError* error)
{
    struct statvfs s;
    if (::statvfs(path.c_str(), &s) != 0) {
        if (error)
            *error = SystemError::FromErrno(errno);
        return std::nullopt;
    }
    if (error)
        *error = {};
    // statvfs counts blocks in units of f_frsize; f_bsize steps in when that is 0. With 1000
    // available blocks of 4096 bytes, 4096000 bytes are free. The casts make the products 64-bit.
    const std::uint64_t unit = s.f_frsize ? s.f_frsize : s.f_bsize;
    return VolumeSpace { static_cast<std::uint64_t>(s.f_bavail) * unit,
        static_cast<std::uint64_t>(s.f_blocks) * unit };
}

std::optional<std::uint64_t> DeviceId(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
}

bool SameDevice(const std::string& a, const std::string& b)
{
    auto da = DeviceId(a);
    auto db = DeviceId(b);
    // Two paths that cannot be examined are not on the same device: a missing id never equals
    // another.
    return da && db && *da == *db;
}

} // namespace moraine::platform
