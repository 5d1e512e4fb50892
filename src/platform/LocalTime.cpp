// Local calendar fields from the C library's zone rules, with the zone offset memoised per
// quarter hour per thread.
#include "platform/LocalTime.h"

#include <ctime>

namespace moraine::platform {

namespace {

constexpr std::int64_t kBucketSeconds = 15 * 60;

// Days since 1970-01-01 to a civil date (proleptic Gregorian), H. Hinnant's algorithm.
void CivilFromDays(std::int64_t days, std::int32_t& year, unsigned& month, unsigned& day)
{
    // Moves day 0 to 1 March of year 0, so the leap day falls last in each counted year. Day 0
    // (1970-01-01) becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, which ends as 1
    // January 1970.
    days += 719468;
    // Division truncates towards zero, so negative days are lowered first: day -1 belongs to era
    // -1, not 0, and doe stays in 0..146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the year that began the March before, hence the extra one.
    year = static_cast<std::int32_t>(y + (month <= 2 ? 1 : 0));
}

// Quotient rounded down, for b other than 0: FloorDiv(-1, 86400) is -1 where plain division gives
// 0. Moments before 1970 need this to land in the right day and bucket.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct OffsetMemo {
    bool valid = false;
    std::int64_t bucket = 0;
    std::int64_t offset = 0; // seconds east of UTC
};

bool LocalOffset(std::int64_t seconds, std::int64_t& offset)
{
    thread_local OffsetMemo memo;
    const std::int64_t bucket = FloorDiv(seconds, kBucketSeconds);
    if (memo.valid && memo.bucket == bucket) {
        offset = memo.offset;
        return true;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local {};
    // The cast back catches a time_t too narrow for the value. A failure leaves the memo as it
    // was, so the last good bucket stays usable.
    if (static_cast<std::int64_t>(t) != seconds || !::localtime_r(&t, &local))
        return false;
    memo = { true, bucket, local.tm_gmtoff };
    offset = local.tm_gmtoff;
    return true;
}

} // namespace

CalendarTime ToUtcCalendar(std::int64_t seconds, std::uint32_t nanoseconds)
{
    const std::int64_t days = FloorDiv(seconds, 86400);
    // In 0..86399 even before 1970: second -1 gives day -1 and rest 86399, which reads 23:59:59 on
    // 31 December 1969.
    const std::int64_t rest = seconds - days * 86400;
    CalendarTime c;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, c.year, month, day);
    c.month = static_cast<std::uint8_t>(month);
    c.day = static_cast<std::uint8_t>(day);
    // 1970-01-01 was a Thursday.
    c.weekday = static_cast<std::uint8_t>(((days % 7) + 11) % 7);
    c.hour = static_cast<std::uint8_t>(rest / 3600);
    c.minute = static_cast<std::uint8_t>(rest / 60 % 60);
    c.second = static_cast<std::uint8_t>(rest % 60);
    c.milliseconds = static_cast<std::uint16_t>((nanoseconds / 1000000) % 1000);
    return c;
}

bool ToLocalCalendar(const FileTime& time, CalendarTime& out)
{
    std::int64_t offset = 0;
    if (!LocalOffset(time.seconds, offset))
        return false;
    // Shifting the moment by the offset and reading it as UTC yields the local fields: second 0
    // with offset 3600 reads 01:00.
    out = ToUtcCalendar(time.seconds + offset, time.nanoseconds);
    return true;
}

} // namespace moraine::platform
