// Searching a viewed file and counting its lines, streamed in chunks on a thread of the caller's
// choosing: a 10 GB file is searched with a few MiB of memory, and a match that straddles two
// chunks is found like any other.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace moraine::viewer {

struct SearchRequest {
    std::string needle;     // the bytes to find, in the file's encoding
    bool matchCase = false; // off: ASCII letters match either case
    bool backward = false;  // the last match that starts before `from`
    std::uint64_t from = 0; // forward: the first match starting at or after it
    std::uint64_t textStart = 0;
    int unit = 1;           // matches start on this code-unit grid (from textStart)
    bool foldLatin1 = false; // Latin-1's capitals too (a Latin-1 file), not only ASCII's
};

inline constexpr std::int64_t kNotFound = -1;
inline constexpr std::int64_t kSearchStopped = -2;
inline constexpr std::int64_t kSearchFailed = -3;

// The offset of the match, kNotFound, kSearchStopped when `stop` was set, kSearchFailed on a read
// error. Reads `fd` up to `size` in chunks of kSearchChunk.
std::int64_t FindInFile(int fd, std::uint64_t size, const SearchRequest& request, const std::atomic<bool>* stop = nullptr);
inline constexpr std::size_t kSearchChunk = 256 * 1024;

// Newlines counted per kLineCountStep bytes: entry i is the number of lines that start before
// offset i * kLineCountStep, so the line number of any offset is one short count away.
class LineCounts {
public:
    static constexpr std::uint64_t kLineCountStep = 1024 * 1024;

    // Counts the newline units of `fd` up to `size`, adding one entry per step; stops early (and
    // keeps what it has) when `stop` is set. Thread-safe against Known() and Entry().
    void Count(int fd, std::uint64_t size, std::uint64_t textStart, int unit, bool littleEndian,
        const std::atomic<bool>& stop);
    // The number of steps counted so far.
    std::size_t Known() const { return m_known.load(std::memory_order_acquire); }
    // Lines starting before i * kLineCountStep, for i < Known().
    std::uint64_t Entry(std::size_t i) const { return m_entries[i]; }
    bool Complete() const { return m_complete.load(std::memory_order_acquire); }

private:
    std::vector<std::uint64_t> m_entries;
    std::atomic<std::size_t> m_known { 0 };
    std::atomic<bool> m_complete { false };
};

// Newline units in `bytes` (for UTF-16, pairs on the grid from `phase`).
std::uint64_t CountNewlines(const char* bytes, std::size_t length, int unit, bool littleEndian, std::size_t phase);

} // namespace moraine::viewer
