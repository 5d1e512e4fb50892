// Chunked search (memmem for an exact match, a folded Horspool scan otherwise) and line counts.
#include "viewer/ViewerSearch.h"

#include "viewer/ViewerFile.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moraine::viewer {

namespace {

using FoldTable = std::array<unsigned char, 256>;

FoldTable MakeFold(bool matchCase, bool latin1)
{
    FoldTable fold {};
    for (int c = 0; c < 256; ++c) {
        int f = c;
        if (!matchCase) {
            if (c >= 'A' && c <= 'Z')
                f = c + 32;
            else if (latin1 && c >= 0xC0 && c <= 0xDE && c != 0xD7) // Latin-1's capitals
                f = c + 32;
        }
        fold[static_cast<std::size_t>(c)] = static_cast<unsigned char>(f);
    }
    return fold;
}

// The bytes of the needle compared as a byte of the text is: OR-ed with 0x20 first for a letter
// whose case does not matter (its capital then compares equal), else as it is.
struct NeedleByte {
    unsigned char orMask = 0;
    unsigned char value = 0;
};

std::vector<NeedleByte> Compile(const std::string& needle, const FoldTable& fold)
{
    std::vector<NeedleByte> bytes;
    for (char ch : needle) {
        const auto c = static_cast<unsigned char>(ch);
        NeedleByte b;
        // A folded byte that differs from its capital only by 0x20 (ASCII, Latin-1 letters).
        b.orMask = fold[c] == fold[c ^ 0x20] ? 0x20 : 0;
        b.value = static_cast<unsigned char>(b.orMask ? (c | 0x20) : c);
        bytes.push_back(b);
    }
    return bytes;
}

bool Equal(const unsigned char* at, const std::vector<NeedleByte>& needle)
{
    for (std::size_t k = 0; k < needle.size(); ++k)
        if ((at[k] | needle[k].orMask) != needle[k].value)
            return false;
    return true;
}

// Every match of `needle` in `hay`, offered to `take` in order (it answers true to stop). The
// first and last bytes of the needle are compared at sixteen places at once; only where both
// fit is the rest compared.
template <typename Take>
void Matches(const unsigned char* hay, std::size_t length, const std::vector<NeedleByte>& needle, Take take)
{
    const std::size_t m = needle.size();
    if (m == 0 || length < m)
        return;
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i firstOr = _mm_set1_epi8(static_cast<char>(needle.front().orMask));
    const __m128i firstValue = _mm_set1_epi8(static_cast<char>(needle.front().value));
    const __m128i lastOr = _mm_set1_epi8(static_cast<char>(needle.back().orMask));
    const __m128i lastValue = _mm_set1_epi8(static_cast<char>(needle.back().value));
    for (; at + m - 1 + 16 <= length; at += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + at));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + at + m - 1));
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(first, firstOr), firstValue),
            _mm_cmpeq_epi8(_mm_or_si128(last, lastOr), lastValue));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (bits) {
            const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(bits));
            if (Equal(hay + place, needle) && take(place))
                return;
            bits &= bits - 1;
        }
    }
#endif
    for (; at + m <= length; ++at)
        if (Equal(hay + at, needle) && take(at))
            return;
}

} // namespace

std::int64_t FindInFile(int fd, std::uint64_t size, const SearchRequest& request, const std::atomic<bool>* stop)
{
    const std::size_t m = request.needle.size();
    if (m == 0 || size < m)
        return kNotFound;
    const std::vector<NeedleByte> needle = Compile(request.needle, MakeFold(request.matchCase, request.foldLatin1));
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
        Matches(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size(), needle, take);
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
