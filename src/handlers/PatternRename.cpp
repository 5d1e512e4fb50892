// Pattern-rename checks and the renamed name.
#include "handlers/PatternRename.h"

namespace moraine {

const char* PatternRenameRefusal(std::string_view from, std::string_view to)
{
    auto hasWildcard = [](std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; };
    if (hasWildcard(from) || hasWildcard(to))
        return "Additional patterns not allowed.";
    if (from.empty() || to.empty())
        return "Empty patterns not allowed.";
    if (to.find('/') != std::string_view::npos)
        return "The new extension must not contain \"/\".";
    return nullptr;
}

PatternRenamer::PatternRenamer(std::string_view from, std::string_view to)
    : m_pattern(std::string("*.").append(from)), m_fromSize(from.size()), m_to(to)
{
}

std::optional<std::string> PatternRenamer::RenamedName(std::string_view name) const
{
    if (!m_pattern.Matches(name))
        return std::nullopt;
    // A match ends in "." + from, so the name is longer than from and the dot stays.
    std::string renamed(name.substr(0, name.size() - m_fromSize));
    renamed += m_to;
    return renamed;
}

}  // namespace moraine
