// Local calendar fields against the C library's own conversion, across zones with summer time and
// odd offsets, and the real year of far-future files.
#include "platform/LocalTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

using namespace moraine::platform;

namespace {

// Checks ToLocalCalendar against localtime_r in several zones, and against fixed moments in UTC.
// ZoneGuard switches TZ for its scope, and FromLibrary turns the library's answer into a
// CalendarTime so that whole values can be compared. TZ belongs to the whole process, so a guard
// must be alive before the first conversion and puts the old zone back when it ends.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        // Copied now, because setenv may invalidate the text that getenv returned.
        if (m_had)
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

CalendarTime FromLibrary(std::int64_t seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    ::localtime_r(&t, &tm);
    CalendarTime c;
    // The library counts years from 1900 and months from 0, so 124 and 5 mean June 2024.
    c.year = tm.tm_year + 1900;
    c.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    c.weekday = static_cast<std::uint8_t>(tm.tm_wday);
    c.day = static_cast<std::uint8_t>(tm.tm_mday);
    c.hour = static_cast<std::uint8_t>(tm.tm_hour);
    c.minute = static_cast<std::uint8_t>(tm.tm_min);
    c.second = static_cast<std::uint8_t>(tm.tm_sec);
    return c;
}

// Zones with summer time on both hemispheres, a half-hour and a quarter-hour offset.
const char* const kZones[] = { "UTC", "Europe/Berlin", "America/New_York", "Australia/Adelaide",
    "Asia/Kathmandu", "Pacific/Chatham", "Australia/Lord_Howe" };

TEST(LocalTimeTest, AgreesWithTheLibraryAroundTransitionsAndAtRandom)
{
    for (const char* zone : kZones) {
        ZoneGuard guard(zone);
        // The fixed seed gives each zone the same moments and makes a failure repeatable.
        std::mt19937_64 random(42);
        std::uniform_int_distribution<std::int64_t> anyTime(0, 4102444800); // 1970..2100
        std::vector<std::int64_t> moments;
        for (int i = 0; i < 2000; ++i)
            moments.push_back(anyTime(random));
        // Every minute of two nights that cross the 2024 summer-time changes of the zones above.
        for (std::int64_t base : { std::int64_t(1711846800), std::int64_t(1712412000),
                 std::int64_t(1730595600), std::int64_t(1727532000), std::int64_t(1728144000) }) {
            // Six hours on both sides of the base, one moment a minute: 720 for each base.
            for (std::int64_t s = base - 6 * 3600; s < base + 6 * 3600; s += 60)
                moments.push_back(s);
        }
        for (std::int64_t s : moments) {
            CalendarTime ours;
            ASSERT_TRUE(ToLocalCalendar({ s, 0 }, ours));
            ASSERT_EQ(ours, FromLibrary(s)) << zone << " at " << s;
        }
    }
}

TEST(LocalTimeTest, KeepsTheRealYearAndTheMilliseconds)
{
    ZoneGuard guard("UTC");
    CalendarTime c;
    // 2031-06-15 12:34:56.789 UTC, a Sunday.
    ASSERT_TRUE(ToLocalCalendar({ 1939293296, 789000000 }, c));
    EXPECT_EQ(c.year, 2031);
    EXPECT_EQ(c.month, 6);
    EXPECT_EQ(c.day, 15);
    EXPECT_EQ(c.weekday, 0);
    EXPECT_EQ(c.hour, 12);
    EXPECT_EQ(c.minute, 34);
    EXPECT_EQ(c.second, 56);
    EXPECT_EQ(c.milliseconds, 789);
}

TEST(LocalTimeTest, MomentsBefore1970)
{
    ZoneGuard guard("UTC");
    CalendarTime c;
    // One second before the epoch. Division that rounds towards zero would put this on 1 January
    // 1970 with a negative time; the day has to be rounded down.
    ASSERT_TRUE(ToLocalCalendar({ -1, 0 }, c));
    // The weekday stands before the day: month 12, weekday 3 (Wednesday), day 31.
    EXPECT_EQ(c, (CalendarTime { 1969, 12, 3, 31, 23, 59, 59, 0 }));
}

} // namespace
