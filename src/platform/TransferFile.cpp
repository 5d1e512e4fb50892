// POSIX side of the transfer files.
#include "platform/TransferFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine::platform {

namespace {
SystemError LastError()
{
    return SystemError::FromErrno(errno);
}
}  // namespace

TransferFile::~TransferFile()
{
    Close();
}

TransferFile::TransferFile(TransferFile&& other) noexcept : m_fd(other.m_fd)
{
    // The moved-from object gives up the descriptor, so its destructor closes nothing and the file
    // has one owner.
    other.m_fd = -1;
}

TransferFile& TransferFile::operator=(TransferFile&& other) noexcept
{
    // Moving an object onto itself must skip the Close, which would end the very file it is meant
    // to keep.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

TransferFile TransferFile::CreateNew(const std::string& path, SystemError& error)
{
    // O_EXCL makes an existing name, even a dangling link, fail with EEXIST; the umask still
    // narrows 0666.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    error = fd < 0 ? LastError() : SystemError{};
    return TransferFile(fd);
}

TransferFile TransferFile::OpenForAppend(const std::string& path, SystemError& error)
{
    // Without O_CREAT a missing file fails with ENOENT instead of being made, and O_APPEND puts
    // each write at the end as it is then, even if the file grew meanwhile.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    error = fd < 0 ? LastError() : SystemError{};
    TransferFile file(fd);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        error = SystemError::FromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        file.Close();
    }
    return file;
}

TransferFile TransferFile::OpenForReading(const std::string& path, SystemError& error)
{
    // O_NONBLOCK keeps the open of a pipe without a writer from hanging before its type can be
    // checked; it is cleared again once the file proves regular.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    error = fd < 0 ? LastError() : SystemError{};
    TransferFile file(fd);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        error = LastError();
        file.Close();
    } else if (fd >= 0 && !S_ISREG(st.st_mode)) {
        error = SystemError::FromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        file.Close();
    } else if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return file;
}

TransferFile TransferFile::CreateBeside(const std::string& target, std::string& path, SystemError& error)
{
    std::string pattern = target + ".part-XXXXXX";
    // mkostemp writes the name it chose over the X's in `pattern`, which is why `path` is set from
    // it, and only on success.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    error = fd < 0 ? LastError() : SystemError{};
    if (fd >= 0) {
        ::fchmod(fd, 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
        path = pattern;
    }
    return TransferFile(fd);
}

int64_t TransferFile::Size() const
{
    struct stat st;
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool TransferFile::Write(const char* data, std::size_t size, SystemError& error)
{
    while (size > 0) {
        ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a full disk, otherwise the loop could spin forever.
        // Bytes written before a failure stay in the file.
        if (n <= 0) {
            error = n < 0 ? LastError() : SystemError::FromErrno(ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long TransferFile::Read(char* data, std::size_t size, SystemError& error)
{
    for (;;) {
        ssize_t n = ::read(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = LastError();
        // Only an interrupted read is repeated; fewer bytes than asked for are passed on as they
        // are.
        return static_cast<long>(n);
    }
}

TransferFile::Sent TransferFile::SendTo(intptr_t socket, std::size_t size)
{
    // Through a buffer of 64 KiB: on loopback a plain copy feeds the receiving side faster than
    // sendfile's page references do.
    Sent sent;
    char buffer[64 * 1024];
    ssize_t got;
    do
        got = ::read(m_fd, buffer, std::min(size, sizeof buffer));
    while (got < 0 && errno == EINTR);
    // A `size` of 0 also ends here and looks like the end of the file.
    if (got <= 0) {
        if (got < 0)
            sent.error = LastError();
        return sent;
    }
    ssize_t put;
    do
        put = ::send(static_cast<int>(socket), buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
    while (put < 0 && errno == EINTR);
    // Saved now because the lseek below may overwrite errno.
    const int code = errno;
    // What the socket did not take is read again next time.
    const ssize_t unsent = got - std::max<ssize_t>(put, 0);
    if (unsent > 0)
        ::lseek(m_fd, -static_cast<off_t>(unsent), SEEK_CUR);
    if (put >= 0) {
        sent.bytes = static_cast<long>(put);
        return sent;
    }
    if (code == EAGAIN || code == EWOULDBLOCK) {
        sent.wouldBlock = true;
        return sent;
    }
    sent.socketFailed = true;
    sent.error = SystemError::FromErrno(code);
    return sent;
}

bool TransferFile::Close(SystemError* error)
{
    if (m_fd < 0)
        return true;
    int result = ::close(m_fd);
    // Cleared whatever close answered, so a descriptor is never closed twice; a second Close
    // returns true, and a failure is reported only once.
    m_fd = -1;
    if (result != 0 && error)
        *error = LastError();
    return result == 0;
}

LocalKind LocalFileKind(const std::string& path, int64_t* size)
{
    struct stat st;
    // Only ENOENT counts as missing: a path that cannot be examined, say for lack of permission,
    // is Other, not a free name.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? LocalKind::Missing : LocalKind::Other;
    if (S_ISDIR(st.st_mode))
        return LocalKind::Folder;
    if (!S_ISREG(st.st_mode))
        return LocalKind::Other;
    if (size)
        *size = st.st_size;
    return LocalKind::File;
}

SystemError ReplaceFile(const std::string& from, const std::string& to)
{
    // The rename swaps the name in one step, so `to` is either the old file or the new one; across
    // file systems it fails with EXDEV.
    return ::rename(from.c_str(), to.c_str()) == 0 ? SystemError{} : LastError();
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

SystemError WritePrivateFile(const std::string& path, const std::string& data)
{
    // The 0600 here applies only to a file made by this call; an existing one keeps its mode until
    // the fchmod below.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return LastError();
    ::fchmod(fd, 0600);
    SystemError error;
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? LastError() : SystemError::FromErrno(ENOSPC);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The first error wins: a failing close is reported only when every write went through.
    if (::close(fd) != 0 && !error)
        error = LastError();
    return error;
}

void ResetOnClose(intptr_t descriptor)
{
    // Lingering on with a time of zero makes close drop unsent data and send a reset, so this must
    // come before the socket is closed.
    linger option{1, 0};
    ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

}  // namespace moraine::platform
