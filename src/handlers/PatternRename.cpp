// Pattern-rename checks and the renamed name.
#include "handlers/PatternRename.h"

#include "handlers/Wildcards.h"

namespace moraine {

const char* PatternRenameRefusal(std::string_view from, std::string_view to)
{
    auto hasWildcard = [](std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; };
    if (hasWildcard(from) || hasWildcard(to))
        return "Additional patterns not allowed.";
    if (from.empty() || to.empty())
        return "Empty patterns not allowed.";
    return nullptr;
}

std::optional<std::string> PatternRenamedName(std::string_view name, std::string_view from,
                                              std::string_view to)
{
    std::string pattern = "*.";
    pattern += from;
    if (!matchwildcards(name, pattern))
        return std::nullopt;
    // A match ends in "." + from, so the name is longer than from and the dot stays.
    std::string renamed(name.substr(0, name.size() - from.size()));
    renamed += to;
    return renamed;
}

}  // namespace moraine
