// The wildcard matcher of Select, Find and Group Rename: "*" and "?" against one name.
#pragma once

#include <string_view>

namespace moraine {

// 1 when `name` matches `pattern`, else 0. ASCII letters match in either case; other bytes match
// only themselves. "?" takes exactly one byte; "*" takes the shortest stretch of the name up to the
// first occurrence of the literal run behind it, and is never retried further on, so "*.txt" does
// not match "a.txt.txt". A "*" as the pattern's last character matches whatever is left.
// Any thread; writes one trace record per call.
int matchwildcards(std::string_view name, std::string_view pattern);

}  // namespace moraine
