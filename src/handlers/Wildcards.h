// The wildcard matcher of Select, Find and Group Rename: "*" and "?" against one name.
#pragma once

#include <string>
#include <string_view>

namespace moraine {

// 1 when `name` matches `pattern`, else 0. ASCII letters match in either case; other bytes match
// only themselves. "?" takes exactly one byte, "*" any stretch of bytes (none too). A "*" that
// took too little is retried further on, so "*a" matches "banana" and "*.txt" matches
// "a.txt.txt". Only the last "*" seen is ever retried, which is enough for "*" and "?" and keeps
// a match linear in practice (name length times pattern length at worst). Any thread; writes no
// trace record (a command writes one through WildcardPattern).
int matchwildcards(std::string_view name, std::string_view pattern);

// One pattern used by one command over many names. Constructing it writes the command's
// "matchwildcards()" trace record; Matches writes nothing, so a folder of 100,000 names costs
// one record. Matches is const and may be called from any thread.
class WildcardPattern {
public:
    explicit WildcardPattern(std::string_view pattern);

    bool Matches(std::string_view name) const;

private:
    std::string m_pattern;  // folded to ASCII lower case once
};

}  // namespace moraine
