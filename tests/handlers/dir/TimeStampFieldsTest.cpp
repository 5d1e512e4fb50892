// The TimeStamp dialog's fields: what is taken as a date and a time, and which groups a form sets.
#include "handlers/dir/TimeStampFields.h"

#include <gtest/gtest.h>

using namespace moraine;

namespace {

// Each text goes through both parsers, so a valid date is also checked to be refused as a time,
// and the other way round.
TEST(TimeStampFields, DatesAndTimesAsTyped)
{
    struct Case {
        const char* text;
        bool date; // read as a date (else refused)
        bool clock; // read as a time (else refused)
    } cases[] = {
        { "24.12.1998", true, false },
        { " 1 . 2 . 2000 ", true, false },
        { "31.2.1998", true, false }, // the calendar moves it on
        { "0.1.2000", false, false },
        { "32.1.2000", false, false },
        { "1.13.2000", false, false },
        { "1.1.1600", false, false },
        { "1.1.3000", false, false },
        { "1.1", false, false },
        { "1.1.2000.1", false, false },
        { "1.1.2000x", false, false },
        { "-1.1.2000", false, false },
        { "", false, false },
        { "18:30:00", false, true },
        { "0:0:0", false, true },
        { "23:59:59", false, true },
        { "24:00:00", false, false },
        { "12:60:00", false, false },
        { "12:00:60", false, false },
        { "12:00", false, false },
        { "12:00:00:00", false, false },
        { "12.00.00", false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseStampDate(c.text).has_value(), c.date) << '"' << c.text << '"';
        EXPECT_EQ(ParseStampClock(c.text).has_value(), c.clock) << '"' << c.text << '"';
    }
    // Day and month are both below 13 and differ, so reading them in the wrong order would not be
    // refused but would show in the values.
    const std::optional<StampDate> date = ParseStampDate("7.3.2001");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->day, 7);
    EXPECT_EQ(date->month, 3);
    EXPECT_EQ(date->year, 2001);
}

TEST(TimeStampFields, OnlyGroupsToApplyAreReadOrSet)
{
    TimeStampForm form;
    // Every group starts with text that neither parser takes, so an empty refusal proves that the
    // group was not read.
    for (TimeStampGroup& group : form.groups) {
        group.date = "not a date";
        group.time = "nor a time";
    }
    form.groups[TimeStampForm::Creation].enabled = false;
    form.groups[TimeStampForm::Creation].apply = true; // disabled: never read
    EXPECT_EQ(TimeStampRefusal(form), "");
    // The 42 nanoseconds tell this time from a typed one, which has whole seconds.
    const platform::FileTime now { 1'234'567'890, 42 };
    form.groups[TimeStampForm::Accessed].apply = true;
    form.groups[TimeStampForm::Accessed].now = true; // the typed text does not matter
    EXPECT_EQ(TimeStampRefusal(form), "");
    StampTimes times = TimesToApply(form, now);
    EXPECT_EQ(times.accessed, std::optional<platform::FileTime>(now));
    EXPECT_FALSE(times.modified);

    form.groups[TimeStampForm::Modified].apply = true;
    // Searching backwards from position 0 can match only at the start, so the rest of the message
    // is left open. The date is refused before the time, which is why the fields are put right one
    // by one.
    EXPECT_EQ(TimeStampRefusal(form).rfind("Last modified time: enter the date", 0), 0u);
    form.groups[TimeStampForm::Modified].date = "1.1.2000";
    EXPECT_EQ(TimeStampRefusal(form).rfind("Last modified time: enter the time", 0), 0u);
    form.groups[TimeStampForm::Modified].time = "00:00:01";
    EXPECT_EQ(TimeStampRefusal(form), "");
    times = TimesToApply(form, now);
    ASSERT_TRUE(times.modified);
    EXPECT_EQ(times.modified->nanoseconds, 0u);
    // The typed values come back as text, the date without leading zeros and the time with them.
    EXPECT_EQ(StampDateText(*times.modified), "1.1.2000");
    EXPECT_EQ(StampTimeText(*times.modified), "00:00:01");
}

} // namespace
