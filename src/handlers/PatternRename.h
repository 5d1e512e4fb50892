// Group Rename's name arithmetic: which names a From/To extension pair takes, and what they become.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moraine {

// The refusal text for a From/To pair the pattern-rename dialog must not accept, or nullptr when
// the pair is usable: wildcards are refused first, then empty fields.
const char* PatternRenameRefusal(std::string_view from, std::string_view to);

// The new name for `name` under the pair, or nothing when the name does not match "*." + from
// (matchwildcards, so letter case is ignored). The last from.size() bytes are replaced by `to`:
// "Photo.JPG" with jpg -> gif becomes "Photo.gif". Any thread.
std::optional<std::string> PatternRenamedName(std::string_view name, std::string_view from,
                                              std::string_view to);

}  // namespace moraine
