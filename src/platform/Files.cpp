// POSIX file services.
#include "platform/Files.h"

#include <cerrno>
#include <unistd.h>

namespace moraine::platform {

bool WriteOnce(int fd, std::string_view data)
{
    if (fd < 0)
        return false;
    ssize_t n;
    do {
        n = ::write(fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(data.size());
}

}  // namespace moraine::platform
