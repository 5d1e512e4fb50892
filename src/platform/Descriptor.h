// An open file descriptor owned by one scope: closed when it goes.
#pragma once

#include <utility>

#include <unistd.h>

namespace moraine::platform {

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_fd; }
    // Hands the descriptor on; this object no longer closes it.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes the one held and keeps `fd` instead.
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }

private:
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int m_fd;
};

} // namespace moraine::platform
