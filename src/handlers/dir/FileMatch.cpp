// Find's file match and text search.
#include "handlers/dir/FileMatch.h"

#include "platform/LocalDates.h"
#include "platform/LocalTime.h"

#include <algorithm>
#include <cstring>

namespace moraine {

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

// --- TextSearch -------------------------------------------------------------------------------------------

TextSearch::TextSearch(std::string text, bool ignoreCase)
    : m_text(std::move(text)), m_ignoreCase(ignoreCase)
{
    // The text is folded once here, so FoundIn has to fold only the file's bytes.
    if (m_ignoreCase)
        std::transform(m_text.begin(), m_text.end(), m_text.begin(), Lower);
    if (!m_text.empty()) {
        m_first = m_text.front();
        // Upper leaves a digit or punctuation mark alone; m_firstOther then equals m_first, and
        // FoundIn takes its simpler single-character loop even when case is ignored.
        m_firstOther = m_ignoreCase ? Upper(m_first) : m_first;
    }
    // The bytes that may still start a match stay in front of each new block.
    m_buffer.resize(kFindBlockSize + (m_text.empty() ? 0 : m_text.size() - 1));
}

// Needs a text that is not empty; In answers for an empty one before it gets here. memchr finds
// the places where the first character occurs, and matchesAt compares the text there.
bool TextSearch::FoundIn(const char* data, std::size_t size) const
{
    const std::size_t length = m_text.size();
    if (size < length)
        return false;
    // With 10 bytes of data and a text of 4, this is data + 6. No comparison starts behind it, so
    // matchesAt stays inside the data.
    const char* const last = data + (size - length); // the last place a match can start
    const char* const text = m_text.data();
    auto matchesAt = [&](const char* at) {
        if (!m_ignoreCase)
            return std::memcmp(at, text, length) == 0;
        // Starts at 1 because memchr has already matched the first character in one of its two
        // cases.
        for (std::size_t i = 1; i < length; ++i) {
            if (Lower(at[i]) != text[i])
                return false;
        }
        return true;
    };
    if (m_first == m_firstOther) {
        for (const char* at = data; at <= last;) {
            // The + 1 makes `last` itself part of the search; the loop condition keeps the count
            // at 1 or more.
            at = static_cast<const char*>(std::memchr(at, m_first, static_cast<std::size_t>(last - at) + 1));
            if (!at)
                return false;
            if (matchesAt(at))
                return true;
            ++at;
        }
        return false;
    }
    // Either case of the first letter: the nearer of the two next occurrences each time.
    auto next = [&](const char* from, char c) {
        // last + 1 stands for "no further occurrence". It lies behind every real place, so
        // std::min picks the other pointer, and the loop ends once both have reached it.
        const void* p = std::memchr(from, c, static_cast<std::size_t>(last - from) + 1);
        return p ? static_cast<const char*>(p) : last + 1;
    };
    const char* lower = next(data, m_first);
    const char* upper = next(data, m_firstOther);
    while (lower <= last || upper <= last) {
        const char* at = std::min(lower, upper);
        if (matchesAt(at))
            return true;
        // Only the pointer just tried moves on; the other still marks its own next occurrence and
        // need not be searched for again. Testing at < last first keeps `next` from starting
        // behind `last`.
        if (at == lower)
            lower = at < last ? next(at + 1, m_first) : last + 1;
        else
            upper = at < last ? next(at + 1, m_firstOther) : last + 1;
    }
    return false;
}

bool TextSearch::In(platform::ReadOnlyFile& file)
{
    const std::size_t length = m_text.size();
    if (length == 0)
        return true;
    // A size of 0 is not taken to mean an empty file: such a file is read until Read returns no
    // more bytes.
    if (file.Size() != 0 && file.Size() < length)
        return false;
    std::size_t kept = 0;
    std::uint64_t total = 0;
    for (;;) {
        // `kept` is at most length - 1, the extra room the constructor gave the buffer, so a whole
        // block fits behind it.
        const long got = file.Read(m_buffer.data() + kept, kFindBlockSize);
        if (got <= 0)
            return false;
        total += static_cast<std::uint64_t>(got);
        const std::size_t filled = kept + static_cast<std::size_t>(got);
        if (FoundIn(m_buffer.data(), filled))
            return true;
        // A file read up to the length it had when opened is done without one more read.
        if (file.Size() != 0 && total >= file.Size())
            return false;
        // For "abcd" the last 3 bytes stay: enough to complete a match that began in them, too few
        // to hold a whole one already searched for. After a very short read everything stays.
        kept = std::min(filled, length - 1);
        // The two ranges can overlap after a short read, which memmove allows and memcpy does not.
        std::memmove(m_buffer.data(), m_buffer.data() + filled - kept, kept);
    }
}

// --- FileMatcher ------------------------------------------------------------------------------------------

FileMatcher::FileMatcher(const FindCriteria& criteria, std::int64_t now)
    : m_criteria(criteria)
{
    if (m_criteria.HasPattern())
        m_pattern.emplace(m_criteria.pattern);
    // The limit is worked out once from `now`, so every file of a long search is measured from the
    // same moment. One of the two counts is passed as 0: 3 months give (3, 0), 10 days give (0,
    // 10).
    if (m_criteria.matchDate && !m_criteria.between)
        m_since = platform::LocalTimeBefore(now, m_criteria.byMonths ? m_criteria.months : 0,
            m_criteria.byMonths ? 0 : m_criteria.days);
    if (!m_criteria.text.empty())
        m_search.emplace(m_criteria.text, m_criteria.ignoreCase);
}

bool FileMatcher::DateMatches(const platform::FileTime& modified) const
{
    if (!m_criteria.between)
        return modified.seconds >= m_since;
    platform::CalendarTime local;
    if (!platform::ToLocalCalendar(modified, local))
        return false;
    const FindDate day { local.day, local.month, local.year };
    // The second day is itself outside the range: 1.3.2024 to 5.3.2024 accepts files modified from
    // 1 to 4 March, local time.
    return day >= m_criteria.date1 && day < m_criteria.date2;
}

bool FileMatcher::Matches(const platform::WalkEntry& entry)
{
    if (m_pattern && !m_pattern->Matches(entry.Name()))
        return false;
    if (!entry.Readable())
        return false;
    // The entry's size and time are fetched only when a criterion needs them, and once for both.
    if (m_criteria.matchSize || m_criteria.matchDate) {
        const std::optional<platform::WalkStat> stat = entry.Stat();
        if (!stat)
            return false;
        if (m_criteria.matchSize
            && !(m_criteria.greater ? stat->size > m_criteria.sizeLimit : stat->size < m_criteria.sizeLimit))
            return false;
        if (m_criteria.matchDate && !DateMatches(stat->modified))
            return false;
    }
    if (!m_search)
        return true;
    platform::ReadOnlyFile file = entry.Open();
    // A file that cannot be opened is no match. The search writes to its own buffer, which is why
    // Matches is not const.
    return file.IsOpen() && m_search->In(file);
}

}  // namespace moraine
