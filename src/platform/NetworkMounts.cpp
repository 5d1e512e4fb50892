// Network mounts from the mount table.
#include "platform/NetworkMounts.h"

#include "platform/Paths.h"

#include <algorithm>
#include <array>

namespace moraine::platform {

namespace {

// Matched exactly against the mount's type. The size must equal the number of names, as a larger
// one would leave empty entries that match an empty type.
constexpr std::array<std::string_view, 16> kNetworkTypes = {
    "cifs",
    "smb3",
    "smbfs",
    "nfs",
    "nfs4",
    "ncpfs",
    "afs",
    "ceph",
    "glusterfs",
    "davfs",
    "fuse.sshfs",
    "fuse.rclone",
    "fuse.s3fs",
    "fuse.curlftpfs",
    "fuse.davfs2",
    "fuse.smbnetfs",
};

struct RemotePlace {
    std::string server;
    std::string path;
};

// Splits "//host/share/sub", "[v6::addr]:/path", "user@host:path" and "host:path".
bool SplitRemote(std::string_view source, RemotePlace& place)
{
    // This form has to be tested first, because the check for a local path below refuses
    // everything that starts with "/".
    if (source.substr(0, 2) == "//" || source.substr(0, 2) == "\\\\") {
        source.remove_prefix(2);
        std::size_t slash = source.find_first_of("/\\");
        std::string_view host = source.substr(0, slash);
        if (host.empty())
            return false;
        place.server = std::string(host);
        // The path keeps its leading slash: "//host/share/sub" gives "host" and "/share/sub", and
        // a bare "//host" gives "/".
        place.path = slash == std::string_view::npos ? "/" : std::string(source.substr(slash));
        std::replace(place.path.begin(), place.path.end(), '\\', '/');
        return true;
    }
    // A single leading slash means a local source such as "/dev/sda1".
    if (source.empty() || source.front() == '/')
        return false;
    std::string_view host;
    std::string_view rest;
    // An IPv6 address contains colons itself, so its end is found by "]:". In "[fe80::1]:/export"
    // `close` is 8, the host is the 7 characters from index 1, and the rest starts at index 10.
    if (source.front() == '[') {
        std::size_t close = source.find("]:");
        if (close == std::string_view::npos)
            return false;
        host = source.substr(1, close - 1);
        rest = source.substr(close + 2);
    } else {
        std::size_t colon = source.find(':');
        // A colon after a slash is part of a local name, as in "dir/a:b", and names no host.
        if (colon == std::string_view::npos || source.substr(0, colon).find('/') != std::string_view::npos)
            return false;
        host = source.substr(0, colon);
        rest = source.substr(colon + 1);
    }
    // The last "@" counts, so a user name may contain one itself.
    if (std::size_t at = host.rfind('@'); at != std::string_view::npos)
        host.remove_prefix(at + 1);
    if (host.empty())
        return false;
    place.server = std::string(host);
    place.path = std::string(rest);
    return true;
}

// The dot is part of the comparison, so "fuseblk" does not pass as a FUSE type here.
bool IsFuse(std::string_view type)
{
    return type == "fuse" || type.substr(0, 5) == "fuse.";
}

// True when a later entry is mounted on the same mount point.
bool Overmounted(const std::vector<MountEntry>& mounts, std::size_t index)
{
    // Later entries lie on top of earlier ones, so only those after `index` can hide it.
    for (std::size_t j = index + 1; j < mounts.size(); ++j) {
        if (mounts[j].mountPoint == mounts[index].mountPoint)
            return true;
    }
    return false;
}

} // namespace

bool IsNetworkMount(const MountEntry& mount)
{
    if (std::find(kNetworkTypes.begin(), kNetworkTypes.end(), mount.fsType) != kNetworkTypes.end())
        return true;
    // Only whether the source can be split matters here; the parts are dropped.
    RemotePlace place;
    return IsFuse(mount.fsType) && SplitRemote(mount.source, place);
}

std::vector<NetworkShare> NetworkShares(const std::vector<MountEntry>& mounts)
{
    std::vector<NetworkShare> shares;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& m = mounts[i];
        // The check runs over the whole table, so a local file system mounted on top hides a share
        // too.
        if (!IsNetworkMount(m) || Overmounted(mounts, i))
            continue;
        RemotePlace place;
        // A listed type may have a source without a host part; the whole source then stands in as
        // the server, with an empty path.
        if (!SplitRemote(m.source, place))
            place = { m.source, {} };
        shares.push_back({ place.server, WithTrailingSlash(m.mountPoint), place.path, m.fsType });
    }
    return shares;
}

std::vector<std::string> NetworkServers()
{
    std::vector<std::string> servers;
    for (const NetworkShare& share : NetworkShares(ReadMountTable())) {
        // The linear search keeps table order, which a sorted set would lose.
        if (std::find(servers.begin(), servers.end(), share.server) == servers.end())
            servers.push_back(share.server);
    }
    return servers;
}

std::vector<NetworkShare> ServerShares(std::string_view server)
{
    // The table is read anew, so a server listed earlier may have no shares by now and give an
    // empty result.
    std::vector<NetworkShare> shares = NetworkShares(ReadMountTable());
    std::erase_if(shares, [server](const NetworkShare& s) { return s.server != server; });
    return shares;
}

} // namespace moraine::platform
