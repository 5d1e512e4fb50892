// Comparisons of item-table values.
#include "core/ItemCompare.h"

#include <array>
#include <cstring>

namespace moraine {

namespace {

// Orders names, numbers and calendar times, and packs names and times into number keys for a quick
// first comparison. Text goes through a table that folds ASCII capitals, computed at compile time
// and so ready during static initialisation. Keys that differ settle the order; equal keys decide
// nothing, so the full comparison must follow.
constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

int CompareFolded(const char* a, const char* b)
{
    auto p = reinterpret_cast<const unsigned char*>(a);
    auto q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        unsigned char c = kFold[*p];
        unsigned char d = kFold[*q];
        if (c != d)
            return c < d ? -1 : 1;
        // Both texts ended together. A shorter text already differed above, since its end folds to
        // 0: "ab" sorts before "abc".
        if (!c)
            return 0;
    }
}

int CompareFolded(std::string_view a, const char* b)
{
    auto q = reinterpret_cast<const unsigned char*>(b);
    for (std::size_t i = 0;; ++i, ++q) {
        unsigned char c = i < a.size() ? kFold[static_cast<unsigned char>(a[i])] : 0;
        unsigned char d = kFold[*q];
        if (c != d)
            return c < d ? -1 : 1;
        if (!c)
            return i < a.size() ? 1 : 0; // an embedded NUL in `a` sorts after b's end
    }
}

int CompareNames(const char* a, const char* b)
{
    if (int folded = CompareFolded(a, b))
        return folded;
    // Names that differ only in case are settled here: "README" sorts before "readme", as 'R'
    // (0x52) is below 'r' (0x72).
    return Sign(std::strcmp(a, b));
}

int CompareNames(std::string_view a, const char* b)
{
    if (int folded = CompareFolded(a, b))
        return folded;
    return Sign(a.compare(b));
}

std::uint64_t FoldedPrefix(const char* text)
{
    auto p = reinterpret_cast<const unsigned char*>(text);
    std::uint64_t prefix = 0;
    int i = 0;
    // Earlier bytes move up as later ones arrive, so the first weighs most and the numbers compare
    // like text read from the left.
    for (; i < 8 && p[i]; ++i)
        prefix = (prefix << 8) | kFold[p[i]];
    return i == 8 ? prefix : prefix << (8 * (8 - i));
}

// 13:05 and 13:40 of one day share a key, so CompareTimes must tell them apart.
std::uint64_t TimeKey(const ItemTime* time)
{
    if (!time)
        return 0;
    // Whole fields only, so that a key never disagrees with CompareTimes, whatever the values.
    return std::uint64_t { time->year } << 48 | std::uint64_t { time->month } << 32
        | std::uint64_t { time->day } << 16 | time->hour;
}

int CompareNumbers(const std::uint64_t* x, const std::uint64_t* y)
{
    if (!x || !y)
        return (x != nullptr) - (y != nullptr);
    // Compared, not subtracted: 1 - 2 would wrap to a huge unsigned number.
    return (*x > *y) - (*x < *y);
}

int CompareInts(std::int32_t x, std::int32_t y)
{
    return (x > y) - (x < y);
}

int CompareTimes(const ItemTime* x, const ItemTime* y)
{
    if (!x || !y)
        return (x != nullptr) - (y != nullptr);
    const std::uint16_t ItemTime::*fields[] = { &ItemTime::year, &ItemTime::month, &ItemTime::day,
        &ItemTime::hour, &ItemTime::minute, &ItemTime::second };
    for (auto field : fields) {
        if (x->*field != y->*field)
            return x->*field < y->*field ? -1 : 1;
    }
    return 0;
}

} // namespace moraine
