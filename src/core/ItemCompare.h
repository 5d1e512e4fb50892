// Comparisons of item-table values: names ignoring ASCII case, numbers and calendar times.
// Each answers <0, 0 or >0 in the natural sense (smaller, older, alphabetically first).
#pragma once

#include "core/ItemValues.h"

#include <cstdint>
#include <string_view>

namespace moraine {

// ASCII letters compared without case; every other byte by its unsigned value.
int CompareFolded(const char* a, const char* b);
int CompareFolded(std::string_view a, const char* b);
// Folded first, then the exact bytes: a total order in which names that differ only in case are
// neighbours.
int CompareNames(const char* a, const char* b);
int CompareNames(std::string_view a, const char* b);
// The first eight bytes of CompareFolded's order as one number: texts whose prefixes differ compare
// as their prefixes do.
std::uint64_t FoldedPrefix(const char* text);
// Year, month, day and hour as one number: times whose keys differ compare as their keys do; 0 for
// null.
std::uint64_t TimeKey(const ItemTime* time);
// Null is smaller than every number.
int CompareNumbers(const std::uint64_t* x, const std::uint64_t* y);
int CompareInts(std::int32_t x, std::int32_t y);
// Year, month, day, hour, minute, second (weekday and milliseconds do not count); null is older
// than every time.
int CompareTimes(const ItemTime* x, const ItemTime* y);

} // namespace moraine
