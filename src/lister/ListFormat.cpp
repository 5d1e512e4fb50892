// Cell text of sizes and times.
#include "lister/ListFormat.h"

#include "settings/ListLayoutSettings.h"

#include <QFontMetrics>

#include <algorithm>
#include <ctime>
#include <vector>

namespace moraine {

namespace {

// The unit follows the setting and not the size of the figure, so a small file with numberAsKB on
// can read "0 KB".
QString WithDenomination(QString figure, const ListFormats& formats)
{
    if (formats.useDenomination)
        figure += formats.numberAsKB ? QStringLiteral(" KB") : QStringLiteral(" B");
    return figure;
}

QDate DateOf(const ItemTime& time)
{
    return QDate(time.year, time.month, time.day);
}

// Fills the calendar fields by hand instead of through mktime, so that no time zone shifts the
// stored value. For an invalid date the weekday and the day of the year stay 0 from the
// initialisation.
std::tm CalendarOf(const ItemTime& time)
{
    std::tm tm {};
    // A tm counts years from 1900 and months from 0: March 2027 becomes 127 and 2. The clamp keeps
    // a month of 0 or 13 within 0 to 11, the range strftime needs for month names.
    tm.tm_year = time.year - 1900;
    tm.tm_mon = std::clamp<int>(time.month, 1, 12) - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    // A negative value tells the C library that it is not known whether daylight saving applies.
    tm.tm_isdst = -1;
    const QDate date = DateOf(time);
    if (date.isValid()) {
        // Qt numbers Monday 1 to Sunday 7, a tm Sunday 0 to Saturday 6; the remainder turns 7 into
        // 0 and leaves the other days as they are.
        tm.tm_wday = date.dayOfWeek() % 7;
        tm.tm_yday = date.dayOfYear() - 1;
    }
    return tm;
}

bool IsTimeLetter(QChar c)
{
    return c == u's' || c == u'z';
}

} // namespace

ListFormats ListFormatsFrom(const ListLayoutSettings& s)
{
    return { s.NumberAsKB != 0, s.UseDenomination != 0, s.UseWinDefaultTime != 0, s.CustomTime };
}

QString FormatIntSize(std::int32_t value, const ListFormats& formats, const QLocale& locale)
{
    // Signed division cuts towards zero: 2047 shows as 1, and both 1023 and -1023 show as 0.
    const std::int32_t shown = formats.numberAsKB ? value / 1024 : value;
    return WithDenomination(locale.toString(shown), formats);
}

QString FormatInt64Size(const std::uint64_t* value, const ListFormats& formats, const QLocale& locale)
{
    const std::uint64_t bytes = value ? *value : 0;
    const std::uint64_t shown = formats.numberAsKB ? bytes >> 10 : bytes;
    return WithDenomination(locale.toString(static_cast<qulonglong>(shown)), formats);
}

// One pass that copies everything but the seconds. In "h:mm:ss AP" the first s removes the colon
// already copied, the second s is skipped and " AP" follows, which gives "h:mm AP".
QString TimeFormatWithoutSeconds(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Letters between quotes are literal text, so an s in there stays. A doubled quote
        // switches the state twice and so leaves it unchanged.
        if (c == u'\'') {
            quoted = !quoted;
            result += c;
            continue;
        }
        if (quoted || !IsTimeLetter(c)) {
            result += c;
            continue;
        }
        // Drop the separator in front of the seconds ("HH:mm:ss" -> "HH:mm").
        if (!result.isEmpty() && !result.back().isLetter() && result.back() != u'\'')
            result.chop(1);
        // Stops on the last letter of the run; the loop's own step then moves past it.
        while (i + 1 < format.size() && IsTimeLetter(format[i + 1]))
            ++i;
    }
    return result.trimmed();
}

DateTimeText FormatLocaleTime(const ItemTime& time, const QDate& today, const QLocale& locale)
{
    DateTimeText text;
    // Compares day numbers within one month, so on 1 March the last day of February gets its short
    // date.
    if (time.year == today.year() && time.month == today.month() && time.day == today.day())
        text.date = QString::fromLatin1(kTodayWord);
    else if (time.year == today.year() && time.month == today.month() && time.day + 1 == today.day())
        text.date = QString::fromLatin1(kYesterdayWord);
    else
        text.date = locale.toString(DateOf(time), QLocale::ShortFormat);
    text.time = locale.toString(QTime(time.hour, time.minute, time.second), TimeFormatWithoutSeconds(locale));
    return text;
}

QString FormatCustomTime(const ItemTime& time, const std::string& pattern)
{
    // The conditional yields a temporary string in both cases; binding it to a const reference
    // keeps it alive until the function returns.
    const std::string& format = pattern.empty() ? std::string(kDefaultCustomTime) : pattern;
    const std::tm tm = CalendarOf(time);
    // strftime answers 0 both for "did not fit" and for an empty result; a few doublings settle it.
    std::vector<char> buffer(64);
    // The buffer grows from 64 to 8192 characters over the eight tries. A pattern that yields
    // nothing, or more than that, ends as an empty string.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::size_t length = std::strftime(buffer.data(), buffer.size(), format.c_str(), &tm);
        if (length > 0)
            return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(length));
        buffer.resize(buffer.size() * 2);
    }
    return QString();
}

int DateColumnWidth(const QFontMetrics& metrics, const QDate& today, const QLocale& locale)
{
    const int words = std::max(metrics.horizontalAdvance(QString::fromLatin1(kTodayWord)),
        metrics.horizontalAdvance(QString::fromLatin1(kYesterdayWord)));
    // Today's date alone is too narrow when its day or month has one digit ("1/3/27"): the dates of
    // other days would run into their times. Two-digit days and months take the widest places.
    int dates = 0;
    for (const QDate& date : { today, QDate(today.year(), 12, 28), QDate(today.year(), 10, 20) })
        dates = std::max(dates, metrics.horizontalAdvance(locale.toString(date, QLocale::ShortFormat)));
    return std::max(words, dates) + 5;
}

int SizeColumnMinimum(const QFontMetrics& metrics, const ListFormats& formats, const QLocale& locale)
{
    // Measured through the real formatter, so grouping marks and unit count too: with numberAsKB
    // the figure is 976562499.
    const std::uint64_t large = 999999999999ull;
    return metrics.horizontalAdvance(FormatInt64Size(&large, formats, locale)) + 13 + 5;
}

int TimeColumnMinimum(
    const QFontMetrics& metrics, const ListFormats& formats, const QDate& today, const QLocale& locale)
{
    // Morning and evening hours of one and two digits cover the widths a time format can take.
    constexpr int kHours[] = { 0, 9, 10, 12, 21, 22 };
    int widest = 0;
    for (const int hour : kHours) {
        ItemTime time;
        time.year = today.year();
        time.month = today.month();
        time.day = today.day();
        time.hour = hour;
        time.minute = 58;
        time.second = 58;
        const QString text = formats.useWinDefaultTime ? FormatLocaleTime(time, today, locale).time
                                                       : FormatCustomTime(time, formats.customTime);
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    // A custom pattern writes date and time as one text, so it needs no separate date part.
    const int date = formats.useWinDefaultTime ? DateColumnWidth(metrics, today, locale) : 0;
    return date + widest + 10;
}

} // namespace moraine
