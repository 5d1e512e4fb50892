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

std::int64_t SecondsNow()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace moraine::platform
