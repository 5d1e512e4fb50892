// The volume rule over written mount tables, the real volume list and volume query, and the
// network neighbourhood taken from mount tables.
#include "platform/Volumes.h"
#include "platform/NetworkMounts.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace moraine::platform;
using moraine::test::TempTree;

namespace {

// Keeps the order of the mounts, so comparing the result with a list checks the order as well as
// the choice.
std::vector<std::string> MountPoints(const std::vector<MountEntry>& mounts)
{
    std::vector<std::string> points;
    for (const MountEntry& m : mounts)
        points.push_back(m.mountPoint);
    return points;
}

TEST(MountTable, ParsesFieldsEscapesAndOptionalFields)
{
    // The optional fields before the lone dash vary in number: two in the first row, none in the
    // last. The doubled backslash reaches the parser as \040, the octal escape for a space.
    const auto mounts = ParseMountTable(
        "36 35 98:0 /mnt1 /mnt/a\\040b rw,noatime master:1 shared:2 - ext3 /dev/root rw,errors=continue\n"
        "this line is not a mount\n"
        "40 1 0:45 / /net rw - nfs4 srv:/export rw\n");
    // The line in the middle is dropped without ending the parse. This has to be an ASSERT because
    // the checks below index both entries.
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].root, "/mnt1");
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/a b");
    EXPECT_EQ(mounts[0].fsType, "ext3");
    EXPECT_EQ(mounts[0].source, "/dev/root");
    EXPECT_NE(mounts[0].device, mounts[1].device);
    EXPECT_EQ(mounts[1].source, "srv:/export");
}

TEST(MountTable, UserMountsFollowTheRule)
{
    struct Case {
        const char* row;
        std::string table;
        std::vector<std::string> kept;
    };
    // Roots decide what counts as a duplicate. In the bind row, device 8:5 is already shown whole
    // at /data, so its /sub and its second mount go. In the btrfs row both mounts are on 0:40, but
    // /@ is only a string prefix of /@home, not its parent folder, so both stay. The container's
    // root is kept although it is an overlay, while the overlay below it goes.
    const Case table[] = {
        { "desktop",
            "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
            "2 1 0:5 / /proc rw - proc proc rw\n"
            "3 1 0:6 / /sys rw - sysfs sysfs rw\n"
            "4 3 0:7 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
            "5 1 0:8 / /dev rw - devtmpfs udev rw\n"
            "6 1 0:9 / /run rw - tmpfs tmpfs rw\n"
            "7 1 8:3 / /home rw - ext4 /dev/sda3 rw\n"
            "8 1 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
            "9 1 7:1 / /snap/core/123 ro - squashfs /dev/loop1 ro\n"
            "10 6 8:17 / /run/media/me/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
            "11 1 0:10 / /tmp rw - tmpfs tmpfs rw\n"
            "12 6 0:11 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n",
            { "/", "/home", "/boot/efi", "/run/media/me/USB STICK" } },
        { "container",
            "1 0 0:30 / / rw - overlay overlay rw\n"
            "2 1 0:31 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
            "3 1 8:1 /var/lib/docker/containers/c/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n",
            { "/", "/etc/hosts" } },
        { "bind duplicates",
            "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
            "2 1 8:5 / /data rw - ext4 /dev/sda5 rw\n"
            "3 1 8:5 /sub /srv/sub rw - ext4 /dev/sda5 rw\n"
            "4 1 8:5 / /mnt/data-again rw - ext4 /dev/sda5 rw\n",
            { "/", "/data" } },
        { "btrfs subvolumes are not duplicates",
            "1 0 0:40 /@ / rw - btrfs /dev/nvme0n1p2 rw\n"
            "2 1 0:40 /@home /home rw - btrfs /dev/nvme0n1p2 rw\n",
            { "/", "/home" } },
        { "a later mount hides an earlier one",
            "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
            "2 1 8:17 / /mnt/x rw - ext4 /dev/sdb1 rw\n"
            "3 1 8:33 / /mnt/x rw - xfs /dev/sdc1 rw\n",
            { "/", "/mnt/x" } },
    };
    // Only mount points are compared, so the row with a hidden mount shows that /mnt/x is listed
    // once, not which of its two file systems is meant.
    for (const Case& c : table) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(MountPoints(UserMounts(ParseMountTable(c.table))), c.kept);
    }
}

TEST(Volumes, ListHasTheRootAndNoPseudoFileSystems)
{
    // This reads the machine the test runs on, so the checks are rules that hold for any list
    // rather than fixed names.
    const std::vector<Volume> volumes = ListVolumes();
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(), [](const Volume& v) { return v.root == "/"; }));
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.root);
        // Roots end in a slash, which "/" meets by itself; NetworkShares gives its mount roots the
        // same form.
        EXPECT_EQ(v.root.back(), '/');
        for (const char* pseudo : { "proc", "sysfs", "cgroup", "cgroup2", "devtmpfs", "devpts", "tmpfs" })
            EXPECT_NE(v.fsType, pseudo);
        EXPECT_FALSE(MountHolds("/proc", v.root) || MountHolds("/sys", v.root));
        EXPECT_TRUE(v.root == "/" || !v.label.empty())
            << "every other volume has a label or a last component";
    }
}

TEST(Volumes, TheVolumeHoldingATempPath)
{
    TempTree tree;
    tree.Make("sub/file", "x");
    const std::string path = tree.Path("sub/file");
    auto volume = VolumeOf(path);
    ASSERT_TRUE(volume);
    // The temp folder may be reached through a symbolic link, so the volume root is compared with
    // the resolved path.
    auto real = RealPath(path);
    ASSERT_TRUE(real);
    EXPECT_TRUE(MountHolds(volume->root, *real)) << volume->root;
    EXPECT_EQ(volume->device, DeviceId(path));
    EXPECT_TRUE(SameDevice(path, tree.Root()));
    // /proc is a file system of its own and so has another device number. A path that does not
    // exist is on no device and matches nothing.
    EXPECT_FALSE(SameDevice(path, "/proc"));
    EXPECT_FALSE(SameDevice(path, tree.Path("missing")));

    auto space = QueryVolumeSpace(volume->root);
    ASSERT_TRUE(space);
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    // The error is an optional out parameter: the successful query above leaves it out, and this
    // one receives the errno value of the failure.
    SystemError error;
    EXPECT_FALSE(QueryVolumeSpace(tree.Path("missing/"), &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(VolumeOf("relative/path"));
}

TEST(NetworkMounts, ServersAndSharesFromTheMountTable)
{
    // The sources name their server in different ways: //server/path for cifs, host:/path for nfs,
    // brackets round an IPv6 address, and user@host for sshfs.
    const auto mounts = ParseMountTable("1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                        "2 1 0:50 / /mnt/music rw - cifs //nas/music/rock rw\n"
                                        "3 1 0:51 / /mnt/home rw - nfs4 nas:/export/home rw\n"
                                        "4 1 0:52 / /mnt/v6 rw - nfs [fe80::1]:/data rw\n"
                                        "5 1 0:53 / /home/me/remote rw - fuse.sshfs me@host.lan:/srv rw\n"
                                        "6 1 0:54 / /home/me/cloud rw - fuse.mystery box:/bucket rw\n"
                                        "7 1 0:55 / /home/me/vault rw - fuse.encfs encfs rw\n"
                                        "8 1 0:56 / /run/user/1000/doc rw - fuse.portal portal rw\n");
    struct Expected {
        std::string server, mountRoot, remotePath, fsType;
    };
    // Brackets and the user name are stripped from the server, and the mount root gains a final
    // slash. The unknown type fuse.mystery counts because its source reads as host:/path; ext4,
    // encfs and the portal name no server and are left out, so eight mounts give five shares.
    const Expected table[] = {
        { "nas", "/mnt/music/", "/music/rock", "cifs" },
        { "nas", "/mnt/home/", "/export/home", "nfs4" },
        { "fe80::1", "/mnt/v6/", "/data", "nfs" },
        { "host.lan", "/home/me/remote/", "/srv", "fuse.sshfs" },
        { "box", "/home/me/cloud/", "/bucket", "fuse.mystery" },
    };
    const std::vector<NetworkShare> shares = NetworkShares(mounts);
    // The loop uses one index for both lists, so unequal sizes have to stop the test here.
    ASSERT_EQ(shares.size(), std::size(table));
    for (std::size_t i = 0; i < shares.size(); ++i) {
        SCOPED_TRACE(table[i].mountRoot);
        EXPECT_EQ(shares[i].server, table[i].server);
        EXPECT_EQ(shares[i].mountRoot, table[i].mountRoot);
        EXPECT_EQ(shares[i].remotePath, table[i].remotePath);
        EXPECT_EQ(shares[i].fsType, table[i].fsType);
    }
}

} // namespace
