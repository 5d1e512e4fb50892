// Calendar arithmetic in the local time zone, as the user's wall clock counts days and months.
#pragma once

#include <cstdint>
#include <optional>

namespace moraine::platform {

// The moment `months` months and `days` days before `now` (seconds since 1970 UTC) at the same
// local time of day, the calendar normalised: 31 March minus one month is 3 March (2 March in a
// leap year). Any thread.
std::int64_t LocalTimeBefore(std::int64_t now, int months, int days);

// The moment the local wall clock shows as these calendar fields (month 1..12), normalised as the
// calendar does: 31.2.1998 is 3 March 1998, hour 24 the next day's first. A time the clock skips
// (the hour a summer time begins) is read with the zone's rule for that day. Nothing when the C
// library cannot represent the moment. Any thread.
std::optional<std::int64_t> LocalSeconds(int year, int month, int day, int hour, int minute, int second);

// Seconds since 1970 UTC now.
std::int64_t SecondsNow();

} // namespace moraine::platform
