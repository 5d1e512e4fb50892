// File times as the user's wall clock shows them: calendar fields in the local time zone.
#pragma once

#include "platform/FolderReader.h"

#include <cstdint>

namespace moraine::platform {

// A moment as calendar fields. The year is the real one (no window or clamp).
struct CalendarTime {
    std::int32_t year = 0; // e.g. 2031
    std::uint8_t month = 0; // 1..12
    std::uint8_t weekday = 0; // 0 Sunday .. 6 Saturday
    std::uint8_t day = 0; // 1..31
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint16_t milliseconds = 0;
    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// `time` in the local time zone (the process's TZ, as localtime_r reads it). False for a moment
// the C library cannot represent (then `out` is left as it was). Any thread.
//
// Called once per row of a folder, so the zone's offset is looked up once per quarter hour of
// time and reused for every moment in it: since 1972 every zone has changed its offset only at
// quarter hours.
bool ToLocalCalendar(const FileTime& time, CalendarTime& out);

// The same moment in UTC; never consults the time zone. Any thread.
CalendarTime ToUtcCalendar(std::int64_t seconds, std::uint32_t nanoseconds);

} // namespace moraine::platform
