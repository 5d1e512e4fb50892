// rename() replaces its target silently; renameat2 with RENAME_NOREPLACE refuses in the kernel,
// with no window between a check and the rename.
#include "platform/RenameEntry.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace moraine::platform {

SystemError RenameEntry(const std::string& source, const std::string& target)
{
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return SystemError::FromErrno(error);
    // A file system without the flag (some network and FUSE mounts): check, then rename.
    struct stat existing;
    if (::lstat(target.c_str(), &existing) == 0)
        return SystemError::FromErrno(EEXIST);
    if (::rename(source.c_str(), target.c_str()) == 0)
        return {};
    return SystemError::FromErrno(errno);
}

} // namespace moraine::platform
