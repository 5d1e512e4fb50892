// Cell texts of sizes and times, the cells of a row, and the layout steps.
#include "lister/ListFormat.h"
#include "lister/ListGeometry.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace moraine;

namespace {

// Fixed locales keep the expected texts independent of the machine's own settings. The size cases
// below hold references to these two objects, so they have to outlive every table that names them.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Builds a time from its parts and leaves every other ItemTime field at its default. The default
// 10:05:30 is what the date test reads back as "10:05 AM"; its seconds are not zero, so seconds
// leaking into a text would show up.
ItemTime At(int year, int month, int day, int hour = 10, int minute = 5, int second = 30)
{
    ItemTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

} // namespace

TEST(ListFormat, SizesInBytesOrKBWithTheLocaleGrouping)
{
    struct Case {
        const char* name;
        bool kb;
        bool denomination;
        const QLocale& locale;
        std::uint64_t bytes;
        const char* shown;
    };
    // Kilobytes come from whole division by 1024: 2047 bytes give 1, not 2. The last row, 5 * 2^40
    // bytes, becomes 5 * 2^30 = 5,368,709,120 KB, which overflows 32 bits both before and after
    // the division.
    const Case cases[] = {
        { "kb-with-denomination", true, true, kUs, 2048, "2 KB" },
        { "bytes-with-denomination", false, true, kUs, 2048, "2,048 B" },
        { "bytes-plain", false, false, kUs, 2048, "2,048" },
        { "kb-plain-rounds-down", true, false, kUs, 2047, "1" },
        { "german-grouping", false, true, kGerman, 1234567, "1.234.567 B" },
        { "kb-of-a-big-file", true, true, kUs, 5ull << 40, "5,368,709,120 KB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListFormats formats { c.kb, c.denomination, true, {} };
        // The size goes in by address because the function also takes a null pointer, checked
        // below.
        EXPECT_EQ(FormatInt64Size(&c.bytes, formats, c.locale).toStdString(), c.shown);
    }
    const ListFormats kb { true, true, true, {} };
    EXPECT_EQ(FormatInt64Size(nullptr, kb, kUs).toStdString(), "0 KB"); // an absent size counts as 0
    EXPECT_EQ(FormatIntSize(2048, kb, kUs).toStdString(), "2 KB");
    // -3000 / 1024 is about -2.93 and truncates toward zero to -2; an arithmetic right shift by 10
    // would give -3.
    EXPECT_EQ(FormatIntSize(-3000, kb, kUs).toStdString(), "-2 KB"); // a signed division
}

TEST(ListFormat, TodayYesterdayAndTheShortDateAcrossAMonthEnd)
{
    struct Case {
        const char* name;
        ItemTime time;
        QDate today;
        const char* date;
    };
    // "Yesterday" is expected for 14 March seen from 15 March, but 29 February seen from 1 March
    // keeps its short date although it is the day before. The last two rows catch a comparison
    // that ignores the year and one that ignores the sign of the difference.
    const Case cases[] = {
        { "today", At(2024, 3, 1), QDate(2024, 3, 1), "Today" },
        { "yesterday", At(2024, 3, 14), QDate(2024, 3, 15), "Yesterday" },
        { "last-day-of-the-previous-month", At(2024, 2, 29), QDate(2024, 3, 1), "2/29/24" },
        { "same-day-a-year-before", At(2023, 3, 1), QDate(2024, 3, 1), "3/1/23" },
        { "tomorrow", At(2024, 3, 2), QDate(2024, 3, 1), "3/2/24" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DateTimeText text = FormatLocaleTime(c.time, c.today, kUs);
        EXPECT_EQ(text.date.toStdString(), c.date);
        EXPECT_EQ(text.time.toStdString(), "10:05 AM");
    }
}

TEST(ListFormat, TheTimeNeverShowsSeconds)
{
    EXPECT_EQ(TimeFormatWithoutSeconds(QLocale::c()).toStdString(), "HH:mm");
    EXPECT_EQ(TimeFormatWithoutSeconds(kGerman).toStdString(), "HH:mm");
    EXPECT_EQ(TimeFormatWithoutSeconds(kUs).toStdString(), "h:mm AP");
    // 23:59:58 must stay 23:59: the seconds are dropped, not rounded up into the next minute.
    EXPECT_EQ(
        FormatLocaleTime(At(2024, 3, 1, 23, 59, 58), QDate(2024, 3, 1), QLocale::c()).time.toStdString(),
        "23:59");
}

TEST(ListFormat, EveryLocaleShowsHoursAndMinutesWithoutSeconds)
{
    struct Case {
        const char* name;
        QLocale locale;
        const char* shown;
    };
    // An afternoon hour separates the 12-hour from the 24-hour locales.
    const Case cases[] = {
        { "C", QLocale::c(), "14:05" },
        { "en_US", kUs, "2:05 PM" },
        { "de_DE", kGerman, "14:05" },
        { "en_GB", QLocale(QLocale::English, QLocale::UnitedKingdom), "14:05" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string time
            = FormatLocaleTime(At(2024, 3, 1, 14, 5, 37), QDate(2024, 3, 1), c.locale).time.toStdString();
        EXPECT_EQ(time, c.shown);
        // 37 occurs in neither the hour nor the minute, so finding it can only mean that seconds
        // were printed.
        EXPECT_EQ(time.find("37"), std::string::npos);
    }
}

TEST(ListFormat, CustomTimeThroughStrftime)
{
    const ItemTime time = At(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(FormatCustomTime(time, "").toStdString(), "29-02-2024 23:59"); // the default pattern
    EXPECT_EQ(FormatCustomTime(time, "%Y/%m/%d %H:%M:%S").toStdString(), "2024/02/29 23:59:58");
    // strftime reads weekday and day of the year from their own tm fields and does not work them
    // out from the date, so the conversion has to fill them. 29 February 2024 is a Thursday (4)
    // and day 31 + 29 = 60.
    EXPECT_EQ(FormatCustomTime(time, "%w %j").toStdString(), "4 060"); // weekday and day of the year
    // tm counts months from 0, so month 0 would turn into -1 without a clamp; the result must be
    // January.
    EXPECT_EQ(FormatCustomTime(At(2024, 0, 0), "%m").toStdString(), "01"); // a broken date stays in range
}

TEST(ListFormat, TheDateColumnFitsTheWidestDateWordPlusFive)
{
    // Expected widths are measured with the same metrics the function receives, so no pixel count
    // depends on the installed font.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const int yesterday = metrics.horizontalAdvance(QStringLiteral("Yesterday"));
    // Not today's "3/1/24" alone: a date of two-digit day and month must fit as well.
    EXPECT_EQ(DateColumnWidth(metrics, QDate(2024, 3, 1), kUs),
        std::max(yesterday, metrics.horizontalAdvance(QStringLiteral("12/28/24"))) + 5);
    EXPECT_GE(DateColumnWidth(metrics, QDate(2024, 3, 1), kUs), metrics.horizontalAdvance(QStringLiteral("11/30/24")) + 5);
    const QLocale wide(QLocale::English, QLocale::UnitedKingdom); // "01/03/2024"
    // This equality counts on digits of equal width: then every dd/MM/yyyy date is as wide as this
    // one, whichever date the function measures.
    EXPECT_EQ(DateColumnWidth(metrics, QDate(2024, 3, 1), wide),
        std::max(yesterday, metrics.horizontalAdvance(QStringLiteral("01/03/2024"))) + 5);
}

TEST(ListFormat, TheSizeColumnHoldsHundredsOfGigabytesWhole)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    ListFormats bytes;
    EXPECT_EQ(SizeColumnMinimum(metrics, bytes, kUs), metrics.horizontalAdvance(QStringLiteral("999,999,999,999")) + 18);
    ListFormats kb;
    kb.numberAsKB = true;
    kb.useDenomination = true;
    // The same largest size in kilobytes: 999,999,999,999 / 1024 rounds down to 976,562,499, and
    // the unit needs room too.
    EXPECT_EQ(SizeColumnMinimum(metrics, kb, kUs), metrics.horizontalAdvance(QStringLiteral("976,562,499 KB")) + 18);
}

TEST(ListGeometry, JoinedColumnsDrawInTheCellBefore)
{
    const std::vector<ColumnDef> columns = {
        { "Name", ColumnKind::Text, 100, 0 },
        { "Ext", ColumnKind::Text | ColumnKind::Joined, 30, 0 },
        { "Size", ColumnKind::Int64, 50, 2 },
    };
    // Cells start at x 2. Ext adds its 30 pixels to Name's 100 instead of getting a cell, so Size
    // is the second cell and starts at 2 + 130 = 132.
    const std::vector<CellSpan> cells = RowCells(columns, 2);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].x, 2);
    EXPECT_EQ(cells[0].width, 130);
    EXPECT_EQ(cells[1].x, 132);
    // A joined column resolves to the cell it is drawn in, here that of column 0.
    EXPECT_EQ(CellOf(cells, columns, 1).column, 0);
    // Right edges 5 pixels inside, 13 for right-aligned columns; 2 pixels above the row's bottom.
    EXPECT_EQ(CellTextRect(cells[0], 18, 18, 0), QRect(2, 18, 125, 16));
    // Right-aligned: 50 - 13 = 37 pixels wide, with the left edge unchanged.
    EXPECT_EQ(CellTextRect(cells[1], 18, 18, 2), QRect(132, 18, 37, 16));
}

// The visible width is 300 - 4 = 296, less 15 for a vertical bar = 281. A horizontal bar leaves
// 100 - 15 = 85 pixels, which is 4 whole rows; that is why 4 rows with wide columns need no
// vertical bar and 5 rows do.
TEST(ListGeometry, LayoutStepsWithBothScrollBars)
{
    struct Case {
        const char* name;
        ViewLayoutInput in;
        ViewLayout out;
    };
    // 100 pixels below the header hold 5 rows of 20; bars are 15 wide.
    const Case cases[] = {
        { "everything-fits", { 300, 118, 20, 5, 200, 15, 15 }, { 5, 296, false, false } },
        { "more-rows", { 300, 118, 20, 6, 200, 15, 15 }, { 5, 281, true, false } },
        { "wider-columns", { 300, 118, 20, 4, 400, 15, 15 }, { 4, 296, false, true } },
        { "both", { 300, 118, 20, 50, 400, 15, 15 }, { 4, 281, true, true } },
        // Five rows fit until the horizontal bar takes a row: the vertical bar must come too.
        { "horizontal-bar-hides-a-row", { 300, 118, 20, 5, 400, 15, 15 }, { 4, 281, true, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewLayout out = ComputeLayout(c.in);
        EXPECT_EQ(out.visibleRows, c.out.visibleRows);
        EXPECT_EQ(out.visibleWidth, c.out.visibleWidth);
        EXPECT_EQ(out.verticalBar, c.out.verticalBar);
        EXPECT_EQ(out.horizontalBar, c.out.horizontalBar);
    }
}
