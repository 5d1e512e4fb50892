// Private tmpfs mounts for child processes.
#include "support/PrivateMount.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace moraine::test {

namespace {
bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    // The text may sit in the stream's buffer, so the result is taken after the flush: the kernel
    // refuses a bad id map only when the write reaches it.
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}
}  // namespace

bool MountPrivateTmpfs(const std::string& folder, const std::string& options, std::string* error)
{
    // The move happens once per process; later calls only mount another tmpfs in the same
    // namespace.
    static bool unshared = false;
    if (!unshared) {
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) != 0)
                return Fail(error, "unshare");
        } else {
            // Both ids are read before unshare, because in a new user namespace without maps they
            // would read as the overflow id.
            const uid_t uid = ::geteuid();
            const gid_t gid = ::getegid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return Fail(error, "unshare");
            // Without privilege in the parent namespace, the kernel accepts a gid_map only after
            // setgroups is denied, so this write comes first.
            WriteFile("/proc/self/setgroups", "deny");
            // For uid 1000 the line is "1000 1000 1": one id, the same inside and outside.
            if (!WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n")
                || !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
                return Fail(error, "id maps");
        }
        // Our mounts stay ours: nothing propagates back to the parent's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return Fail(error, "make private");
        unshared = true;
    }
    if (::mount("moraine-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return Fail(error, "mount tmpfs");
    return true;
}

bool RemountReadOnly(const std::string& folder, std::string* error)
{
    // A remount needs neither source nor type. It fails with EBUSY while a file there is open for
    // writing.
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return Fail(error, "remount read-only");
    return true;
}

}  // namespace moraine::test
