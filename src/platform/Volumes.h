// The volumes of the device list and the volume query: which mounted file systems a user cares
// about, their labels and free space, and which volume holds a path.
//
// Every function is thread-safe and reads the mount table afresh. Only QueryVolumeSpace,
// DeviceId and SameDevice ask the file system itself, so a hung network mount blocks only them.
#pragma once

#include "platform/MountTable.h"
#include "platform/SystemError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moraine::platform {

struct Volume {
    std::string root; // the mount root, ending with "/"
    std::string label; // the volume label, else the mount root's last component ("" for "/")
    std::string fsType; // as the mount table names it: "ext4", "vfat", "nfs4", "fuse.sshfs"
    std::string source; // the device or remote source: "/dev/sdb1", "server:/export"
    std::uint64_t device = 0; // equal for every path on this volume (see DeviceId)
    bool removable = false; // removable media: never ask them for free space unasked
    bool network = false; // a network file system (see NetworkMounts.h)
    bool compressible = false; // per-file compression can be set here (btrfs)
};

// The rule of the device list, applied to a mount table. A mount is left out when
// - its type is a pseudo file system: proc, sysfs, cgroup, cgroup2, devtmpfs, devpts, tmpfs,
//   ramfs, securityfs, debugfs, tracefs, configfs, fusectl, pstore, bpf, mqueue, hugetlbfs,
//   autofs, binfmt_misc, efivarfs, rpc_pipefs, nsfs, selinuxfs, nfsd, squashfs (package
//   images), the desktop's own FUSE services (fuse.gvfsd-fuse, fuse.portal,
//   fuse.xdg-document-portal, fuse.lxcfs, fuse.snapfuse), or overlay anywhere but at "/";
// - it lies under /proc, /sys, /dev, /run (except /run/media, where removable media go) or
//   /snap;
// - it is hidden by a later mount on the same mount point;
// - it is a bind duplicate: another listed mount of the same device shows a folder that holds
//   this one's (a shorter root), or the same root at a shorter mount point.
// "/" is always kept. The order of the table is kept.
std::vector<MountEntry> UserMounts(const std::vector<MountEntry>& mounts);

// The device list's volumes: UserMounts of the current table, each described as below, leaving
// out mount points that are not folders (single files bound into place).
std::vector<Volume> ListVolumes();

// The volume that holds `path`: the mount with the longest mount root that holds it, out of
// the whole table (a folder on a tmpfs is on that tmpfs). `path` is resolved with realpath
// first when it can be. Nothing for a relative path or an unreadable table.
std::optional<Volume> VolumeOf(const std::string& path);

// Free space of the volume holding `path` (statvfs): free bytes are those an ordinary user may
// still write.
struct VolumeSpace {
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
};
std::optional<VolumeSpace> QueryVolumeSpace(const std::string& path, SystemError* error = nullptr);

// The device id of the file system holding `path` (links followed); nothing when it cannot be
// examined. Two paths are on the same drive when their ids are equal.
std::optional<std::uint64_t> DeviceId(const std::string& path);
bool SameDevice(const std::string& a, const std::string& b);

} // namespace moraine::platform
