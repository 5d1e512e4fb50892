// Find's criteria: the rules the "Find" dialog applies on OK, and the criteria a filled-in form
// gives the search.
#pragma once

#include "platform/SearchForms.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moraine {

// The longest text Find searches for: the size of the block it reads files in.
inline constexpr std::size_t kFindBlockSize = 65536;

// The refusal texts of the dialog, shown with an error icon; the dialog stays open.
inline constexpr const char* kFindBadDate = "You must specify a valid date or date range!";
inline constexpr const char* kFindBadSize = "You must specify a valid size in KB!";
inline constexpr const char* kFindBadCount = "You must specify a valid number of months or days!";
inline constexpr const char* kFindTextTooLong = "The text to find may be at most 65536 bytes long.";

// A calendar day as typed: day 1..31, month 1..12, year 1601..2999.
struct FindDate {
    int day = 0;
    int month = 0;
    int year = 0;
    friend auto operator<=>(const FindDate& a, const FindDate& b)
    {
        if (a.year != b.year)
            return a.year <=> b.year;
        if (a.month != b.month)
            return a.month <=> b.month;
        return a.day <=> b.day;
    }
    friend bool operator==(const FindDate&, const FindDate&) = default;
};

struct FindCriteria {
    std::string pattern; // lower case; empty: every name
    std::string text;    // empty: the contents are not searched
    bool ignoreCase = true;
    bool matchSize = false;
    bool greater = true;
    std::uint64_t sizeLimit = 0; // bytes
    bool matchDate = false;
    bool between = true;
    FindDate date1; // the earlier day (between)
    FindDate date2;
    bool byMonths = true;
    int months = 0;
    int days = 0;

    bool HasPattern() const { return !pattern.empty(); }
};

// "d.m.yyyy" (digits, optional spaces around them) as a valid calendar day: the day must exist in
// its month, the year lie within 1601..2999. Nothing otherwise.
std::optional<FindDate> ParseFindDate(std::string_view text);

// The refusal text for a form the dialog must not accept, or nullptr when it is usable. Only the
// fields the form's switches use are looked at: the size when "Match Size" is on, the dates or the
// chosen count when "Match Date Modified" is on. The text may be at most kFindBlockSize bytes.
const char* FindFormRefusal(const FindForm& form);

// The criteria of a usable form (FindFormRefusal answered nullptr): the pattern in lower case, the
// size in bytes, the dates in order (the earlier first).
FindCriteria MakeFindCriteria(const FindForm& form);

}  // namespace moraine
