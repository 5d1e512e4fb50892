// Find's test of one file against its criteria, and the text search inside a file.
#pragma once

#include "handlers/dir/FindCriteria.h"
#include "handlers/Wildcards.h"
#include "platform/TreeWalk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace moraine {

// Searches files for one text in blocks of kFindBlockSize bytes, so that a text across a block
// border is found as well. Each byte equal to the text's first character (either case with
// ignoreCase) is compared with the whole text there (ASCII case ignored with ignoreCase). One
// object per command, one thread at a time: it keeps its buffer between files.
class TextSearch {
public:
    TextSearch(std::string text, bool ignoreCase);
    // True when the file holds the text; false for a shorter file or a read error.
    bool In(platform::ReadOnlyFile& file);

private:
    bool FoundIn(const char* data, std::size_t size) const;

    std::string m_text; // folded to lower case with ignoreCase
    bool m_ignoreCase;
    char m_first = 0;
    char m_firstOther = 0; // the first character's other case, or m_first
    std::vector<char> m_buffer;
};

// The file match of a Find, prepared once per command: constructing it writes the command's
// "matchwildcards()" trace record (when there is a pattern). One thread at a time.
class FileMatcher {
public:
    // `now`: seconds since 1970 UTC, taken when the command started.
    FileMatcher(const FindCriteria& criteria, std::int64_t now);

    // In order, the first failing step making it no match: the name against the pattern; the
    // entry may be read; the size (strictly greater or less than the limit); the modification
    // day (from date1 on, before date2) or time (since the same time of day the months or days
    // before now); the text. A link is matched by its own size and time and never holds text;
    // a special file (device, pipe, socket) is never opened, so it never holds text either.
    bool Matches(const platform::WalkEntry& entry);

private:
    bool DateMatches(const platform::FileTime& modified) const;

    FindCriteria m_criteria;
    std::optional<WildcardPattern> m_pattern;
    std::int64_t m_since = 0; // "During previous": the earliest modification second that matches
    std::optional<TextSearch> m_search;
};

}  // namespace moraine
