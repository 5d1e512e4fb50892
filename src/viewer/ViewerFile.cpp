// Block reads of a viewed file, with a small least-recently-used set of blocks kept.
#include "viewer/ViewerFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine::viewer {

// Serves any byte range of one open regular file out of fixed-size blocks. Read and ByteAt turn an
// offset into a block index and go through BlockAt, which fills a missing block with ReadAt. pread
// leaves the descriptor's own position alone, so other readers of the descriptor are not
// disturbed. A reference from BlockAt holds only until the next BlockAt, Refresh or Open, since
// its slot may be reused or moved.
bool ReadAt(int fd, std::uint64_t offset, std::size_t length, std::string& buffer)
{
    buffer.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, buffer.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            buffer.resize(done);
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    buffer.resize(done);
    return true;
}

ViewerFile::~ViewerFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ViewerFile::Open(const std::string& path, std::string* error)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, which the type check
    // below then turns away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    struct stat facts {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        if (error)
            *error = S_ISDIR(facts.st_mode) ? "It is a folder" : "It is not a regular file";
        ::close(fd);
        return false;
    }
    // Reads block like any file's from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The old descriptor goes only once the new file has passed its checks, so a failed Open
    // leaves the current file in use.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_path = path;
    m_size = static_cast<std::uint64_t>(facts.st_size);
    m_blocks.clear();
    return true;
}

bool ViewerFile::Refresh()
{
    struct stat facts {};
    if (m_fd < 0 || ::fstat(m_fd, &facts) != 0)
        return false;
    const auto size = static_cast<std::uint64_t>(facts.st_size);
    // Dropped even when the size is the same: the bytes may have been rewritten in place.
    m_blocks.clear();
    if (size == m_size)
        return false;
    m_size = size;
    return true;
}

const std::string& ViewerFile::BlockAt(std::uint64_t index)
{
    ++m_tick;
    for (Block& block : m_blocks) {
        if (block.index == index) {
            block.used = m_tick;
            return block.bytes;
        }
    }
    Block* slot = nullptr;
    if (m_blocks.size() < kKeptBlocks) {
        slot = &m_blocks.emplace_back();
    } else {
        // With every slot taken, the block with the oldest tick gives way; its string is filled
        // again in place.
        slot = &*std::min_element(
            m_blocks.begin(), m_blocks.end(), [](const Block& a, const Block& b) { return a.used < b.used; });
    }
    slot->index = index;
    slot->used = m_tick;
    if (!ReadAt(m_fd, index * kBlockSize, kBlockSize, slot->bytes)) {
        // What could be read stays; the rest reads as the end of the file.
    }
    return slot->bytes;
}

std::string ViewerFile::Read(std::uint64_t offset, std::size_t length)
{
    std::string out;
    if (m_fd < 0 || offset >= m_size)
        return out;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_size - offset));
    out.reserve(length);
    while (length > 0) {
        const std::string& block = BlockAt(offset / kBlockSize);
        // With blocks of 262144 bytes, offset 262150 is byte 6 of block 1.
        const std::size_t inside = static_cast<std::size_t>(offset % kBlockSize);
        // A block can end before m_size says so, after a shrink or a failed read; without this the
        // loop would take nothing and never end.
        if (inside >= block.size())
            break;
        const std::size_t take = std::min(length, block.size() - inside);
        out.append(block, inside, take);
        offset += take;
        length -= take;
    }
    return out;
}

int ViewerFile::ByteAt(std::uint64_t offset)
{
    if (m_fd < 0 || offset >= m_size)
        return -1;
    const std::string& block = BlockAt(offset / kBlockSize);
    const std::size_t inside = static_cast<std::size_t>(offset % kBlockSize);
    if (inside >= block.size())
        return -1;
    // Unsigned, so that byte 0xFF comes out as 255 and not as the -1 of the end.
    return static_cast<unsigned char>(block[inside]);
}

} // namespace moraine::viewer
