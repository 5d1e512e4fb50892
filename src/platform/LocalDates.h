// Calendar arithmetic in the local time zone, as the user's wall clock counts days and months.
#pragma once

#include <cstdint>

namespace moraine::platform {

// The moment `months` months and `days` days before `now` (seconds since 1970 UTC) at the same
// local time of day, the calendar normalised: 31 March minus one month is 3 March (2 March in a
// leap year). Any thread.
std::int64_t LocalTimeBefore(std::int64_t now, int months, int days);

// Seconds since 1970 UTC now.
std::int64_t SecondsNow();

} // namespace moraine::platform
