// Local calendar arithmetic through mktime, which normalises out-of-range fields.
#include "platform/LocalDates.h"

#include <ctime>

namespace moraine::platform {

std::int64_t LocalTimeBefore(std::int64_t now, int months, int days)
{
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local {};
    if (!::localtime_r(&t, &local))
        return now;
    local.tm_mon -= months;
    local.tm_mday -= days;
    local.tm_isdst = -1; // the zone's rule for the day reached, not today's
    const std::time_t before = std::mktime(&local);
    return before == static_cast<std::time_t>(-1) ? now : static_cast<std::int64_t>(before);
}

std::optional<std::int64_t> LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    // mktime answers -1 for a failure and for one second before 1970 alike; a failure leaves the
    // weekday as it was.
    local.tm_wday = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1) && local.tm_wday == -1)
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::int64_t SecondsNow()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace moraine::platform
