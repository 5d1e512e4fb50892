// The network neighbourhood of this system: the servers of mounted network file systems and
// each server's shares (its mounts). Thread-safe; reads the mount table only, never the network.
#pragma once

#include "platform/MountTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace moraine::platform {

// One mounted share of a server.
struct NetworkShare {
    std::string server; // host name or address, without user name or brackets
    std::string mountRoot; // the local folder it is mounted on, ending with "/"
    std::string remotePath; // the path on the server: "/export/home", "/share/sub"
    std::string fsType; // "nfs4", "cifs", "fuse.sshfs"
};

// True for a network file system: cifs, smb3, smbfs, nfs, nfs4, ncpfs, afs, ceph, glusterfs,
// davfs, fuse.sshfs, fuse.rclone, fuse.s3fs, fuse.curlftpfs, fuse.davfs2, fuse.smbnetfs, and any
// other FUSE mount whose source names a remote place ("host:path", "user@host:path",
// "//host/share").
bool IsNetworkMount(const MountEntry& mount);

// The shares among `mounts`, in table order; a mount hidden by a later one on the same mount
// point is left out.
std::vector<NetworkShare> NetworkShares(const std::vector<MountEntry>& mounts);

// The servers of the current table's shares, each once, in table order.
std::vector<std::string> NetworkServers();

// The current table's shares of `server` (compared exactly).
std::vector<NetworkShare> ServerShares(std::string_view server);

} // namespace moraine::platform
