// The file a viewer shows, read in blocks as they are needed and never whole: a file of any size
// opens at once, and only the few blocks on screen (and the search's own chunks) are in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moraine::viewer {

class ViewerFile {
public:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    static constexpr std::size_t kKeptBlocks = 16;

    ViewerFile() = default;
    ~ViewerFile();
    ViewerFile(const ViewerFile&) = delete;
    ViewerFile& operator=(const ViewerFile&) = delete;

    // Opens `path` for reading; false with the system's text in `error` (a folder, a missing file,
    // no permission).
    bool Open(const std::string& path, std::string* error = nullptr);
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    // The size when the file was opened (or last Reopen'ed).
    std::uint64_t Size() const { return m_size; }
    // Takes up a size the file has grown or shrunk to since (a log being written); true when it
    // changed. The blocks kept are dropped.
    bool Refresh();

    // The bytes from `offset` on, at most `length` (fewer at the end of the file or on a read error).
    std::string Read(std::uint64_t offset, std::size_t length);
    // The byte at `offset`, or -1 past the end.
    int ByteAt(std::uint64_t offset);
    // The descriptor, for readers that stream the file by themselves (search, line count).
    int Descriptor() const { return m_fd; }

private:
    struct Block {
        std::uint64_t index = UINT64_MAX;
        std::uint64_t used = 0; // the tick of its last use
        std::string bytes;
    };
    const std::string& BlockAt(std::uint64_t index);

    int m_fd = -1;
    std::string m_path;
    std::uint64_t m_size = 0;
    std::uint64_t m_tick = 0;
    std::vector<Block> m_blocks;
};

// Reads up to `length` bytes at `offset` of `fd` into `buffer` (resized to what was read),
// retrying short reads and EINTR. False on an error.
bool ReadAt(int fd, std::uint64_t offset, std::size_t length, std::string& buffer);

} // namespace moraine::viewer
