// Chunked search (memmem for an exact match, a folded Horspool scan otherwise) and line counts.
#include "viewer/ViewerSearch.h"

#include "viewer/ViewerFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace moraine::viewer {

namespace {

using FoldTable = std::array<unsigned char, 256>;

FoldTable MakeFold(bool matchCase)
{
    FoldTable fold {};
    for (int c = 0; c < 256; ++c) {
        int f = c;
        if (!matchCase) {
            if (c >= 'A' && c <= 'Z')
                f = c + 32;
            else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // Latin-1's capitals
                f = c + 32;
        }
        fold[static_cast<std::size_t>(c)] = static_cast<unsigned char>(f);
    }
    return fold;
}

// Matches of `needle` (already folded) in `hay`, each offered to `take` (which answers true to
// stop); a Horspool scan on folded bytes.
template <typename Take>
void FoldedMatches(const unsigned char* hay, std::size_t length, const std::string& needle, const FoldTable& fold, Take take)
{
    const std::size_t m = needle.size();
    if (m == 0 || length < m)
        return;
    const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
    std::array<std::size_t, 256> skip;
    skip.fill(m);
    for (std::size_t i = 0; i + 1 < m; ++i)
        for (int c = 0; c < 256; ++c)
            if (fold[static_cast<std::size_t>(c)] == n[i])
                skip[static_cast<std::size_t>(c)] = m - 1 - i;
    const unsigned char last = n[m - 1];
    std::size_t at = 0;
    while (at + m <= length) {
        const unsigned char c = hay[at + m - 1];
        if (fold[c] == last) {
            std::size_t k = 0;
            while (k + 1 < m && fold[hay[at + k]] == n[k])
                ++k;
            if (k + 1 >= m && take(at))
                return;
        }
        at += skip[c];
    }
}

template <typename Take>
void ExactMatches(const unsigned char* hay, std::size_t length, const std::string& needle, Take take)
{
    const std::size_t m = needle.size();
    std::size_t at = 0;
    while (at + m <= length) {
        const void* hit = ::memmem(hay + at, length - at, needle.data(), m);
        if (!hit)
            return;
        const auto found = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - hay);
        if (take(found))
            return;
        at = found + 1;
    }
}

} // namespace

std::int64_t FindInFile(int fd, std::uint64_t size, const SearchRequest& request, const std::atomic<bool>* stop)
{
    const std::size_t m = request.needle.size();
    if (m == 0 || size < m)
        return kNotFound;
    const FoldTable fold = MakeFold(request.matchCase);
    std::string needle = request.needle;
    for (char& c : needle)
        c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
    const auto unit = static_cast<std::uint64_t>(std::max(1, request.unit));
    const auto onGrid = [&](std::uint64_t offset) {
        return offset >= request.textStart && (offset - request.textStart) % unit == 0;
    };
    // Each chunk overlaps the next by m - 1 bytes, so a match across the border is in one of them.
    const std::uint64_t step = kSearchChunk;
    std::string buffer;
    const auto scan = [&](std::uint64_t chunkStart, std::uint64_t lo, std::uint64_t hi, bool keepLast) -> std::int64_t {
        // Matches starting in [lo, hi).
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size - chunkStart, step + m - 1));
        if (!ReadAt(fd, chunkStart, length, buffer))
            return kSearchFailed;
        std::int64_t result = kNotFound;
        const auto take = [&](std::size_t at) {
            const std::uint64_t offset = chunkStart + at;
            if (offset < lo)
                return false;
            if (offset >= hi)
                return true;
            if (!onGrid(offset))
                return false;
            result = static_cast<std::int64_t>(offset);
            return !keepLast;
        };
        const auto* hay = reinterpret_cast<const unsigned char*>(buffer.data());
        if (request.matchCase)
            ExactMatches(hay, buffer.size(), needle, take);
        else
            FoldedMatches(hay, buffer.size(), needle, fold, take);
        return result;
    };
    if (!request.backward) {
        for (std::uint64_t chunk = request.from; chunk + m <= size; chunk += step) {
            if (stop && stop->load(std::memory_order_relaxed))
                return kSearchStopped;
            const std::int64_t found = scan(chunk, chunk, size, false);
            if (found != kNotFound)
                return found;
        }
        return kNotFound;
    }
    std::uint64_t hi = std::min(request.from, size);
    while (hi > 0) {
        if (stop && stop->load(std::memory_order_relaxed))
            return kSearchStopped;
        const std::uint64_t chunk = hi > step ? hi - step : 0;
        const std::int64_t found = scan(chunk, chunk, hi, true);
        if (found != kNotFound)
            return found;
        hi = chunk;
    }
    return kNotFound;
}

// --- Line counts -------------------------------------------------------------------------------------

std::uint64_t CountNewlines(const char* bytes, std::size_t length, int unit, bool littleEndian, std::size_t phase)
{
    std::uint64_t count = 0;
    if (unit == 1) {
        const char* p = bytes;
        const char* end = bytes + length;
        while (p < end) {
            const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!hit)
                break;
            ++count;
            p = static_cast<const char*>(hit) + 1;
        }
        return count;
    }
    for (std::size_t i = phase; i + 1 < length; i += 2) {
        const char lo = littleEndian ? bytes[i] : bytes[i + 1];
        const char hi = littleEndian ? bytes[i + 1] : bytes[i];
        count += lo == '\n' && hi == 0;
    }
    return count;
}

void LineCounts::Count(int fd, std::uint64_t size, std::uint64_t textStart, int unit, bool littleEndian,
    const std::atomic<bool>& stop)
{
    const std::size_t steps = static_cast<std::size_t>(size / kLineCountStep) + 1;
    m_entries.assign(steps, 0);
    std::string buffer;
    std::uint64_t lines = 0;
    m_entries[0] = 0;
    m_known.store(1, std::memory_order_release);
    for (std::size_t i = 1; i < steps; ++i) {
        if (stop.load(std::memory_order_relaxed))
            return;
        const std::uint64_t start = (i - 1) * kLineCountStep;
        if (!ReadAt(fd, start, kLineCountStep, buffer) || buffer.empty())
            return;
        // UTF-16 units stay on their grid: step borders are even, and so is the text's start.
        const std::size_t phase = start < textStart ? static_cast<std::size_t>(textStart - start) % 2 : 0;
        lines += CountNewlines(buffer.data(), buffer.size(), unit, littleEndian, phase);
        m_entries[i] = lines;
        m_known.store(i + 1, std::memory_order_release);
    }
    m_complete.store(true, std::memory_order_release);
}

} // namespace moraine::viewer
