// Find's form rules and criteria.
#include "handlers/dir/FindCriteria.h"

#include "handlers/FieldText.h"

#include <algorithm>
#include <limits>

namespace moraine {

namespace {

// A decimal number of digits only (spaces around allowed), without overflow.
std::optional<std::uint64_t> ParseDecimal(std::string_view text)
{
    text = Trimmed(text);
    // The largest 64-bit number has 20 digits. Anything longer is refused, even when the extra
    // digits are leading zeros.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap without notice. With
        // 1844674407370955161 read so far, a next digit of 5 still fits and a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool IsLeap(int year)
{
    // 2000 and 2024 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int month, int year)
{
    static constexpr int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // `month` must be 1 to 12, as it indexes the table unchecked.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The size limit in bytes: kilobytes times 1024, when that fits in 64 bits.
std::optional<std::uint64_t> SizeLimit(std::string_view kilobytes)
{
    const std::optional<std::uint64_t> kb = ParseDecimal(kilobytes);
    // The largest size accepted is 18014398509481983 KB; one more, times 1024, would wrap to 0.
    if (!kb || *kb > std::numeric_limits<std::uint64_t>::max() / 1024)
        return std::nullopt;
    return *kb * 1024;
}

// A month or day count: 1..99999.
std::optional<int> Count(std::string_view text)
{
    const std::optional<std::uint64_t> n = ParseDecimal(text);
    // The upper bound also makes the cast to int below lossless.
    if (!n || *n < 1 || *n > 99999)
        return std::nullopt;
    return static_cast<int>(*n);
}

} // namespace

std::optional<FindDate> ParseFindDate(std::string_view text)
{
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Day and month each need a dot behind them; the year takes all the rest. In "1.2.2024.5"
        // the last part is "2024.5", which ParseDecimal refuses for its dot.
        const std::size_t dot = i < 2 ? text.find('.') : std::string_view::npos;
        if (i < 2 && dot == std::string_view::npos)
            return std::nullopt;
        const std::optional<std::uint64_t> n = ParseDecimal(text.substr(0, dot));
        // Keeps the cast to int within range; the real limits of day, month and year are tested
        // once all three are known.
        if (!n || *n > 9999)
            return std::nullopt;
        parts[i] = static_cast<int>(*n);
        if (dot != std::string_view::npos)
            text.remove_prefix(dot + 1);
    }
    const FindDate date { parts[0], parts[1], parts[2] };
    // The month is tested before DaysIn is called, and || stops at the first failure, so DaysIn
    // gets a valid month. 29.2.2024 passes, 29.2.2023 does not.
    if (date.year < 1601 || date.year > 2999 || date.month < 1 || date.month > 12 || date.day < 1
        || date.day > DaysIn(date.month, date.year))
        return std::nullopt;
    return date;
}

// The tests run in a fixed order and the first failure decides the message, so a form with a bad
// size and a bad date reports the size.
const char* FindFormRefusal(const FindForm& form)
{
    if (form.text.size() > kFindBlockSize)
        return kFindTextTooLong;
    if (form.matchSize && !SizeLimit(form.sizeKB))
        return kFindBadSize;
    if (form.matchDate) {
        if (form.between) {
            if (!ParseFindDate(form.date1) || !ParseFindDate(form.date2))
                return kFindBadDate;
        } else if (!Count(form.byMonths ? form.months : form.days)) {
            return kFindBadCount;
        }
    }
    return nullptr;
}

FindCriteria MakeFindCriteria(const FindForm& form)
{
    FindCriteria c;
    c.pattern = form.pattern;
    std::transform(c.pattern.begin(), c.pattern.end(), c.pattern.begin(),
        [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; });
    c.text = form.text;
    c.ignoreCase = form.ignoreCase;
    c.matchSize = form.matchSize;
    c.greater = form.greater;
    // The same SizeLimit serves FindFormRefusal, so a form that passed there parses here as well;
    // the 0 is used only for a form that was not checked.
    if (c.matchSize)
        c.sizeLimit = SizeLimit(form.sizeKB).value_or(0);
    c.matchDate = form.matchDate;
    c.between = form.between;
    c.byMonths = form.byMonths;
    if (c.matchDate && c.between) {
        c.date1 = ParseFindDate(form.date1).value_or(FindDate {});
        c.date2 = ParseFindDate(form.date2).value_or(FindDate {});
        // DateMatches needs the earlier day in date1; with the days the other way round no file
        // could match.
        if (c.date2 < c.date1)
            std::swap(c.date1, c.date2);
    } else if (c.matchDate) {
        (c.byMonths ? c.months : c.days) = Count(c.byMonths ? form.months : form.days).value_or(0);
    }
    return c;
}

}  // namespace moraine
