// Reading and writing the TimeStamp dialog's fields.
#include "handlers/dir/TimeStampFields.h"

#include "handlers/FieldText.h"
#include "platform/LocalDates.h"
#include "platform/LocalTime.h"

#include <cstdio>

namespace moraine {

namespace {

// Three decimal numbers parted by `separator`, each at most four digits, spaces around them.
bool ThreeNumbers(std::string_view text, char separator, int (&numbers)[3])
{
    for (int i = 0; i < 3; ++i) {
        std::string_view part = text;
        if (i < 2) {
            const std::size_t at = text.find(separator);
            if (at == std::string_view::npos)
                return false;
            part = text.substr(0, at);
            text.remove_prefix(at + 1);
        }
        part = Trimmed(part);
        if (part.empty() || part.size() > 4)
            return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        numbers[i] = value;
    }
    return true;
}

bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

std::string DateRefusal(const char* title)
{
    return std::string(title)
        + ": enter the date as day.month.year, with the day 1 to 31, the month 1 to 12 and the year 1601 to "
          "2999 (for example 24.12.1998).";
}

std::string ClockRefusal(const char* title)
{
    return std::string(title)
        + ": enter the time as hours:minutes:seconds, with the hours 0 to 23 and the minutes and seconds 0 "
          "to 59 (for example 18:30:00).";
}

bool Typed(const TimeStampGroup& group)
{
    return group.enabled && group.apply && !group.now;
}

// The typed time of a group, local, to the second.
std::optional<platform::FileTime> TypedTime(const TimeStampGroup& group)
{
    const std::optional<StampDate> date = ParseStampDate(group.date);
    const std::optional<StampClock> clock = ParseStampClock(group.time);
    if (!date || !clock)
        return std::nullopt;
    const std::optional<std::int64_t> seconds = platform::LocalSeconds(
        date->year, date->month, date->day, clock->hour, clock->minute, clock->second);
    if (!seconds)
        return std::nullopt;
    return platform::FileTime { *seconds, 0 };
}

std::optional<platform::FileTime> GroupTime(const TimeStampGroup& group, const platform::FileTime& now)
{
    if (!group.enabled || !group.apply)
        return std::nullopt;
    if (group.now)
        return now;
    return TypedTime(group);
}

} // namespace

std::string StampDateText(const platform::FileTime& time)
{
    platform::CalendarTime local;
    if (!platform::ToLocalCalendar(time, local))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d", local.day, local.month, local.year);
    return text;
}

std::string StampTimeText(const platform::FileTime& time)
{
    platform::CalendarTime local;
    if (!platform::ToLocalCalendar(time, local))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.hour, local.minute, local.second);
    return text;
}

std::optional<StampDate> ParseStampDate(std::string_view text)
{
    int n[3];
    if (!ThreeNumbers(text, '.', n) || !Within(n[0], 1, 31) || !Within(n[1], 1, 12)
        || !Within(n[2], 1601, 2999))
        return std::nullopt;
    return StampDate { n[0], n[1], n[2] };
}

std::optional<StampClock> ParseStampClock(std::string_view text)
{
    int n[3];
    if (!ThreeNumbers(text, ':', n) || !Within(n[0], 0, 23) || !Within(n[1], 0, 59) || !Within(n[2], 0, 59))
        return std::nullopt;
    return StampClock { n[0], n[1], n[2] };
}

std::string TimeStampRefusal(const TimeStampForm& form)
{
    for (int i = 0; i < 3; ++i) {
        const TimeStampGroup& group = form.groups[static_cast<std::size_t>(i)];
        if (!Typed(group))
            continue;
        if (!ParseStampDate(group.date))
            return DateRefusal(kStampGroupTitles[i]);
        if (!ParseStampClock(group.time))
            return ClockRefusal(kStampGroupTitles[i]);
        if (!TypedTime(group))
            return DateRefusal(kStampGroupTitles[i]);
    }
    return {};
}

StampTimes TimesToApply(const TimeStampForm& form, const platform::FileTime& now)
{
    StampTimes times;
    times.accessed = GroupTime(form.groups[TimeStampForm::Accessed], now);
    times.modified = GroupTime(form.groups[TimeStampForm::Modified], now);
    return times;
}

} // namespace moraine
