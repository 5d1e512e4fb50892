// A single left-to-right walk over the pattern, without backtracking.
#include "handlers/Wildcards.h"

#include "core/Trace.h"

namespace moraine {

namespace {

constexpr const char* kTraceSource = "Global";

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isWildcard(char c)
{
    return c == '*' || c == '?';
}

// Position of the first occurrence of `run` in `name` at or after `from`, ignoring ASCII case.
std::string_view::size_type findFolded(std::string_view name, std::string_view run, std::size_t from)
{
    if (run.size() > name.size())
        return std::string_view::npos;
    for (std::size_t start = from; start + run.size() <= name.size(); ++start) {
        std::size_t i = 0;
        while (i < run.size() && foldAscii(name[start + i]) == foldAscii(run[i]))
            ++i;
        if (i == run.size())
            return start;
    }
    return std::string_view::npos;
}

}  // namespace

int matchwildcards(std::string_view name, std::string_view pattern)
{
    TRACE("matchwildcards()");
    std::size_t n = 0;
    std::size_t p = 0;
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '?') {
            if (n >= name.size())
                return 0;
            ++n;
            ++p;
        } else if (c == '*') {
            if (p + 1 == pattern.size())
                return 1;
            std::size_t runEnd = p + 1;
            while (runEnd < pattern.size() && !isWildcard(pattern[runEnd]))
                ++runEnd;
            std::string_view run = pattern.substr(p + 1, runEnd - p - 1);
            if (!run.empty()) {
                auto found = findFolded(name, run, n);
                if (found == std::string_view::npos)
                    return 0;
                n = found + run.size();
            }
            p = runEnd;
        } else {
            if (n >= name.size() || foldAscii(name[n]) != foldAscii(c))
                return 0;
            ++n;
            ++p;
        }
    }
    return n == name.size() ? 1 : 0;
}

}  // namespace moraine
