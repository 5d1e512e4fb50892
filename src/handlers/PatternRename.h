// Group Rename's name arithmetic: which names a From/To extension pair takes, and what they become.
#pragma once

#include "handlers/Wildcards.h"

#include <optional>
#include <string>
#include <string_view>

namespace moraine {

// The refusal text for a From/To pair the pattern-rename dialog must not accept, or nullptr when
// the pair is usable: wildcards are refused first, then empty fields, then a "/" in To (the
// renamed entry would land in another folder).
const char* PatternRenameRefusal(std::string_view from, std::string_view to);

// One usable From/To pair, prepared once per Group Rename (one "matchwildcards()" record).
class PatternRenamer {
public:
    PatternRenamer(std::string_view from, std::string_view to);

    // The new name for `name`, or nothing when the name does not match "*." + from (letter case
    // ignored). The last from.size() bytes are replaced by `to`: "Photo.JPG" with jpg -> gif
    // becomes "Photo.gif". Any thread.
    std::optional<std::string> RenamedName(std::string_view name) const;

private:
    WildcardPattern m_pattern;
    std::size_t m_fromSize;
    std::string m_to;
};

}  // namespace moraine
