// The system's mount table as plain values, the source of the volume list and of the network
// neighbourhood.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moraine::platform {

// One mounted file system, one line of /proc/self/mountinfo (escapes such as "\040" decoded).
struct MountEntry {
    std::uint64_t device = 0; // the device id the table gives (major and minor)
    std::string root; // the folder of the file system that is mounted there ("/" for all of it)
    std::string mountPoint; // where it is mounted: "/", "/home", "/media/me/USB STICK"
    std::string fsType; // "ext4", "nfs4", "fuse.sshfs"
    std::string source; // "/dev/sda1", "server:/export", "//server/share"
};

// The entries of a mountinfo text, in its order; malformed lines are left out.
std::vector<MountEntry> ParseMountTable(std::string_view mountinfo);

// The current process's mount table; empty when it cannot be read. Any thread.
std::vector<MountEntry> ReadMountTable();

// True when `path` is `mountPoint` or lies below it (whole components: "/home" holds
// "/home/a" but not "/homework").
bool MountHolds(std::string_view mountPoint, std::string_view path);

} // namespace moraine::platform
