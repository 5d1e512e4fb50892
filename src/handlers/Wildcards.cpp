// Wildcard matching with one backtrack point: the last "*" is retried one byte further on
// whenever the literal part behind it stops matching.
#include "handlers/Wildcards.h"

#include "core/Trace.h"

namespace moraine {

namespace {

constexpr const char* kTraceSource = "Global";

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `pattern` is already folded; `name` is folded byte by byte as it is read.
bool matchFolded(std::string_view name, std::string_view pattern)
{
    constexpr std::size_t kNoStar = std::string_view::npos;
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starAt = kNoStar;  // pattern position behind the last "*" seen
    std::size_t starTook = 0;      // name position where that "*" stopped taking bytes
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = ++p;
            starTook = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == foldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != kNoStar) {
            // The "*" takes one more byte and the rest is tried again behind it.
            p = starAt;
            n = ++starTook;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string folded(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = foldAscii(c);
    return out;
}

}  // namespace

int matchwildcards(std::string_view name, std::string_view pattern)
{
    return matchFolded(name, folded(pattern)) ? 1 : 0;
}

WildcardPattern::WildcardPattern(std::string_view pattern) : m_pattern(folded(pattern))
{
    TRACE("matchwildcards()");
}

bool WildcardPattern::Matches(std::string_view name) const
{
    return matchFolded(name, m_pattern);
}

}  // namespace moraine
