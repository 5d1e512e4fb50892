// The TimeStamp dialog's date and time fields: how a file time is shown in them, how what was
// typed is read back, and the times a filled-in form gives an entry.
#pragma once

#include "platform/AttributeForms.h"
#include "platform/FolderReader.h"

#include <optional>
#include <string>
#include <string_view>

namespace moraine {

// `time` on the local wall clock as the date field shows it, "%d.%d.%d" (day, month, year), and
// as the time field shows it, "%02d:%02d:%02d"; "" for a moment the calendar cannot show.
std::string StampDateText(const platform::FileTime& time);
std::string StampTimeText(const platform::FileTime& time);

struct StampDate {
    int day = 0;
    int month = 0;
    int year = 0;
};
struct StampClock {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "d.m.yyyy": three decimal numbers parted by dots (spaces around each allowed), the day 1..31,
// the month 1..12, the year 1601..2999. A day its month does not have is taken: the calendar
// moves it on (31.2.1998 is 3 March).
std::optional<StampDate> ParseStampDate(std::string_view text);
// "h:m:s": three decimal numbers parted by colons, the hours 0..23, minutes and seconds 0..59.
std::optional<StampClock> ParseStampClock(std::string_view text);

// Why the form cannot be applied: the message for the first group to apply (ticked, enabled, not
// "Set to current time") whose date or time does not read; "" when it can.
std::string TimeStampRefusal(const TimeStampForm& form);

// The times a form sets: for each group applied, `now` when "Set to current time" is ticked, else
// the typed local time to the second; nothing for a group not applied (its time stays exactly as
// it is) and for the creation time, which cannot be set. A group whose fields do not read (see
// TimeStampRefusal) is not applied.
struct StampTimes {
    std::optional<platform::FileTime> accessed;
    std::optional<platform::FileTime> modified;
};
StampTimes TimesToApply(const TimeStampForm& form, const platform::FileTime& now);

} // namespace moraine
