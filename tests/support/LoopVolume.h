// A real file system of a kind the test names (btrfs, exFAT through FUSE, ...), made by the test: an image file
// formatted by that file system's mkfs, attached to a free loop device that lets go of the image by
// itself once unmounted, and mounted in a mount namespace of the process's own (PrivateMount.h).
// The mount is for a child process only (FaultChild): the namespace ends with the child, taking
// the mount and with it the loop device, so nothing is left behind whatever the child did.
//
//     TEST(Something, OnBtrfs) {
//         if (FaultChild::InChild()) {
//             if (!MountImage(FaultChild::Root() + "btrfs.img", folder, "btrfs", &why)) {
//                 FaultChild::Report("unavailable: " + why);
//                 return;
//             }
//             FaultChild::Report("mounted");
//             ... the test on `folder` ...
//         }
//         ... skip unless LoopDevicesMissing() is "", MakeImage, start the child, read its lines ...
//     }
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moraine::test {

// Why this process cannot attach loop devices, or "" when it can: there is no /dev/loop-control,
// or the process is not root.
std::string LoopDevicesMissing();

// Makes `image` a sparse file of `bytes` and formats it: `mkfs` is the program's name (looked up
// in PATH, /usr/sbin and /sbin) and its options; the image's path goes last. False with the
// reason (a missing program, its own error output).
bool MakeImage(
    const std::string& image, std::uint64_t bytes, const std::vector<std::string>& mkfs, std::string* error);

// In the child: attaches `image` to a free loop device, cleared by itself when the file system is
// unmounted, and mounts it as `type` on the existing folder `folder`, in this process's own mount
// namespace. False with the system's reason.
bool MountImage(
    const std::string& image, const std::string& folder, const std::string& type, std::string* error);

// Why this process cannot mount a FUSE file system, or "" when it can: there is no /dev/fuse, or
// it cannot be opened.
std::string FuseMissing();

// Why this process cannot serve an image through FUSE (MountFuseImage), or "" when it can: FUSE
// or the loop devices are missing (FuseMissing, LoopDevicesMissing).
std::string FuseImageMissing();

// In the child: attaches `image` to a loop device as MountImage does and serves it on `folder`
// with the FUSE program `program` (looked up as mkfs is, started as "program -d device folder",
// which stays in the foreground). The program ends with this process (SIGTERM: it unmounts and
// ends, and the namespace and the loop device go with it). Returns once the mount is there; false with the reason when
// the program ended first or gave no mount within ten seconds.
bool MountFuseImage(
    const std::string& image, const std::string& folder, const std::string& program, std::string* error);

} // namespace moraine::test
