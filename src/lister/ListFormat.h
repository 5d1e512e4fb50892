// How list cells turn values into text: sizes in bytes or KB with the locale's digit grouping, and
// times as "Today"/"Yesterday"/the short date with the time without seconds, or through a strftime
// pattern. Pure functions of their arguments (today and the locale are passed in), so any thread.
#pragma once

#include "core/ItemValues.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <string>

class QFontMetrics;

namespace moraine {

struct ListLayoutSettings;

// The "Listview Layout" switches a list draws with; the lister hands them over.
struct ListFormats {
    bool numberAsKB = false;
    bool useDenomination = false;
    bool useWinDefaultTime = true;
    std::string customTime; // strftime pattern; empty means the default "%d-%m-%Y %H:%M"
};

ListFormats ListFormatsFrom(const ListLayoutSettings& settings);

inline constexpr const char* kTodayWord = "Today";
inline constexpr const char* kYesterdayWord = "Yesterday";

// A 32-bit size: with numberAsKB divided by 1024 (signed division), grouped by the locale, with
// " KB" or " B" when useDenomination is on.
QString FormatIntSize(std::int32_t value, const ListFormats& formats, const QLocale& locale);
// A 64-bit size: the same with an unsigned shift by 10; null counts as 0.
QString FormatInt64Size(const std::uint64_t* value, const ListFormats& formats, const QLocale& locale);

// The two parts of a time drawn with the locale's formats.
struct DateTimeText {
    QString date;
    QString time;
};
// "Today" when the date is `today`, "Yesterday" when it is the day before within the same month,
// else the locale's short date; the time is the locale's short time with any seconds removed.
DateTimeText FormatLocaleTime(const ItemTime& time, const QDate& today, const QLocale& locale);
// The value through a strftime pattern (empty: the default pattern). Text the pattern produces is
// taken as UTF-8.
QString FormatCustomTime(const ItemTime& time, const std::string& pattern);

// The locale's short time format with its seconds (and fractions) and their separator removed.
QString TimeFormatWithoutSeconds(const QLocale& locale);

// The date column width: the widest of "Today", "Yesterday" and the short dates of this year
// (today's, and those with two-digit days and months), plus 5.
int DateColumnWidth(const QFontMetrics& metrics, const QDate& today, const QLocale& locale);

// The narrowest size (Int64) column that shows 999,999,999,999 bytes (or its KB figure) as the
// formats write it, with the right-aligned cell's 13-pixel margin and a 5-pixel gap.
int SizeColumnMinimum(const QFontMetrics& metrics, const ListFormats& formats, const QLocale& locale);

// The narrowest Time column that shows a whole value: the date column and the widest time of the
// locale (with useWinDefaultTime), else the widest text of the custom pattern, plus the cell's
// 5-pixel right margin and a 5-pixel gap.
int TimeColumnMinimum(
    const QFontMetrics& metrics, const ListFormats& formats, const QDate& today, const QLocale& locale);

} // namespace moraine
