// Loop-mounted images for tests.
#include "support/LoopVolume.h"

#include "platform/ChildProcess.h"
#include "platform/Descriptor.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace moraine::test {

namespace {

// `code` takes errno as it stands at the call; a caller whose failure does not come from errno
// passes its own, such as EINVAL. The false result lets callers report and return in one
// statement.
bool Fail(std::string* error, const std::string& what, int code = errno)
{
    if (error)
        *error = what + ": " + std::strerror(code);
    return false;
}

// mkfs programs often live in the sbin folders, which PATH may leave out. A match in PATH wins,
// then /usr/sbin, then /sbin; the result is empty when none of them has the program.
std::string FindTool(const std::string& name)
{
    std::string found = platform::FindProgram(name);
    for (const char* folder : { "/usr/sbin/", "/sbin/" }) {
        if (!found.empty())
            break;
        const std::string candidate = folder + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            found = candidate;
    }
    return found;
}

// Attaches `image` with autoclear to a free loop device, left open in `loop`: a device set to
// clear itself lets go of the image as soon as nobody holds it, so it is held until it is mounted.
bool Attach(int image, std::string& device, platform::Descriptor& loop, std::string* error)
{
    platform::Descriptor control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    if (control.Get() < 0)
        return Fail(error, "/dev/loop-control");
    // Another process may take the free device first: ask again then.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The call names a free device but does not reserve it: 7 gives /dev/loop7, which another
        // process can still configure before us.
        const int number = ::ioctl(control.Get(), LOOP_CTL_GET_FREE);
        if (number < 0)
            return Fail(error, "LOOP_CTL_GET_FREE");
        device = "/dev/loop" + std::to_string(number);
        loop.Reset(::open(device.c_str(), O_RDWR | O_CLOEXEC));
        if (loop.Get() < 0)
            return Fail(error, device);
        // LOOP_CONFIGURE sets the backing file and the autoclear flag in one call, so the device
        // is never attached without the flag.
        struct loop_config config { };
        config.fd = static_cast<__u32>(image);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop.Get(), LOOP_CONFIGURE, &config) == 0)
            return true;
        // EBUSY means the device was taken in the meantime, so the next round asks for another
        // number and Reset replaces this descriptor. Other errors end the search at once.
        if (errno != EBUSY)
            return Fail(error, "LOOP_CONFIGURE " + device);
    }
    return Fail(error, "no free loop device", EBUSY);
}

} // namespace

std::string LoopDevicesMissing()
{
    if (::access("/dev/loop-control", F_OK) != 0)
        return "this system has no loop devices (/dev/loop-control is missing)";
    if (::geteuid() != 0)
        return "loop devices can be attached by root only";
    return {};
}

bool MakeImage(
    const std::string& image, std::uint64_t bytes, const std::vector<std::string>& mkfs, std::string* error)
{
    if (mkfs.empty())
        return Fail(error, "no mkfs program named", EINVAL);
    {
        // O_TRUNC drops an earlier image's content, and ftruncate then sets the length without
        // writing data. The block closes the file before mkfs opens it by path.
        platform::Descriptor file(::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (file.Get() < 0 || ::ftruncate(file.Get(), static_cast<off_t>(bytes)) != 0)
            return Fail(error, image);
    }
    platform::ChildLaunch launch;
    launch.program = FindTool(mkfs.front());
    if (launch.program.empty())
        return Fail(error, mkfs.front() + " is not installed", ENOENT);
    launch.arguments.assign(mkfs.begin() + 1, mkfs.end());
    launch.arguments.push_back(image);
    const platform::ChildResult result = platform::RunChild(launch);
    if (!result.started)
        return Fail(error, launch.program + ": " + result.startError.text, result.startError.code);
    if (!result.status.Success()) {
        if (error)
            *error = launch.program + " failed: " + result.errors;
        return false;
    }
    return true;
}

bool MountImage(
    const std::string& image, const std::string& folder, const std::string& type, std::string* error)
{
    // Later calls in this process reuse the namespace. The flag is set only after both steps
    // succeed, so no mount is made while propagation may still be on.
    static bool unshared = false;
    if (!unshared) {
        if (::unshare(CLONE_NEWNS) != 0)
            return Fail(error, "unshare");
        // Our mounts stay ours: nothing propagates back to the parent's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return Fail(error, "make private");
        unshared = true;
    }
    platform::Descriptor file(::open(image.c_str(), O_RDWR | O_CLOEXEC));
    if (file.Get() < 0)
        return Fail(error, image);
    std::string device;
    platform::Descriptor loop(-1);
    if (!Attach(file.Get(), device, loop, error))
        return false;
    // Once mounted, the file system holds the device itself, so `loop` and `file` can close on
    // return.
    if (::mount(device.c_str(), folder.c_str(), type.c_str(), 0, nullptr) != 0)
        return Fail(error, "mount " + type + " from " + device); // closing `loop` clears the device
    return true;
}

} // namespace moraine::test
