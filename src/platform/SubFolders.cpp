// Sub-folders on Linux: one readdir pass with the entry types it gives, a stat per folder for its
// link count, and a listing only where the count says nothing.
#include "platform/SubFolders.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine::platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsDotName(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The first sub-folder of the open folder `fd` (taken over and closed).
bool ListsSubFolder(int fd)
{
    DirHandle dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }
    const int dirfd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsDotName(entry->d_name))
            continue;
        if (entry->d_type == DT_DIR)
            return true;
        if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
            continue;
        struct stat st { };
        if (::fstatat(dirfd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            return true;
    }
    return false;
}

// Whether the folder `name` of `dirfd` (whose stat is `st`, of the folder itself) has
// sub-folders. File systems that count a folder's links give 2 + its sub-folders; those that do
// not (btrfs, many FUSE and network file systems) answer 1 or 0, and are listed.
bool HasSubFoldersAt(int dirfd, const char* name, const struct stat& st)
{
    if (st.st_nlink > 2)
        return true;
    if (st.st_nlink == 2)
        return false;
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 && ListsSubFolder(fd);
}

} // namespace

SystemError ReadSubFolders(const std::string& folder, std::vector<SubFolder>& out)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return SystemError::FromErrno(errno);
    DirHandle dir(::fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return SystemError::FromErrno(error);
    }
    const int dirfd = ::dirfd(dir.get());
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                return SystemError::FromErrno(errno);
            return {};
        }
        if (IsDotName(entry->d_name))
            continue;
        const unsigned char type = entry->d_type;
        if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        struct stat st { };
        bool link = type == DT_LNK;
        if (type == DT_UNKNOWN) {
            if (::fstatat(dirfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            link = S_ISLNK(st.st_mode);
        }
        // A link counts when it leads to a folder; then its target's count is the one to read.
        if (link || type == DT_DIR) {
            if (::fstatat(dirfd, entry->d_name, &st, 0) != 0)
                continue; // gone meanwhile, or a dangling link
        }
        if (!S_ISDIR(st.st_mode))
            continue;
        SubFolder sub;
        sub.name = entry->d_name;
        sub.link = link;
        sub.hasSubFolders = HasSubFoldersAt(dirfd, entry->d_name, st);
        out.push_back(std::move(sub));
    }
}

bool HasSubFolders(const std::string& folder)
{
    struct stat st { };
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return HasSubFoldersAt(AT_FDCWD, folder.c_str(), st);
}

} // namespace moraine::platform
