// Value formats of folder rows and labels.
#include "handlers/dir/DirValues.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace moraine;

namespace {

// Only a dot in the last path component counts, so "/a.dir/file" has no extension, while a leading
// dot counts like any other and ".bashrc" gives "bashrc". Letter case is kept, and bytes that are
// not valid UTF-8 pass through unchanged.
TEST(DirValuesTest, ExtensionIsBehindTheLastDotOfTheLastName)
{
    struct Case {
        const char* path;
        const char* ext;
    };
    const Case cases[] = {
        { "report.txt", "txt" },
        { "archive.tar.gz", "gz" },
        { "README", "" },
        { ".bashrc", "bashrc" },
        { "trailing.", "" },
        { "/a.dir/file", "" },
        { "/a.dir/file.C", "C" },
        { "bad\xff.\xfe", "\xfe" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionText(c.path), c.ext) << c.path;
}

TEST(DirValuesTest, ModifiedKeepsTheRealYearInLocalTime)
{
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // 2031-07-01 10:00:00 UTC is 12:00 summer time in Berlin.
    auto t = ModifiedTime({ 1940666400, 250000000 });
    // TZ is put back before the first ASSERT, because a failing ASSERT leaves the test at once and
    // would leave Berlin time set for later tests in the process. A variable that was unset is
    // removed again, not set to "".
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->year, 2031);
    EXPECT_EQ(t->month, 7);
    EXPECT_EQ(t->day, 1);
    EXPECT_EQ(t->hour, 12);
    EXPECT_EQ(t->minute, 0);
    EXPECT_EQ(t->milliseconds, 250);
    EXPECT_EQ(t->weekday, 2); // a Tuesday
}

TEST(DirValuesTest, FreeSpaceTexts)
{
    EXPECT_EQ(FreeMegabytesText(std::nullopt), "");
    EXPECT_EQ(FreeMegabytesText(0), "0.00");
    // 1572864 bytes / 1048576 = 1.50.
    EXPECT_EQ(FreeMegabytesText(1048576 * 3 / 2), "1.50");
    // 5 * 2^40 / 2^20 = 5242880. The cast keeps the shift in 64 bits.
    EXPECT_EQ(FreeMegabytesText(std::uint64_t(5) << 40), "5242880.00");
    EXPECT_EQ(FreeLabelText(1048576), "1.00MB");
    EXPECT_EQ(FreeLabelText(std::nullopt), "");
}

TEST(DirValuesTest, FatLabelsShowInMixedCase)
{
    struct Case {
        const char* label;
        const char* fs;
        const char* shown;
    };
    // Only the first character of the whole label keeps its case, so "USB STICK" becomes "Usb
    // stick" and not "Usb Stick". The file system name is compared without regard to case, and
    // "exfat" does not count as FAT. In the last row the first character is two bytes long and has
    // to stay whole.
    const Case cases[] = {
        { "DATA", "vfat", "Data" },
        { "DATA", "FAT", "Data" },
        { "USB STICK", "msdos", "Usb stick" },
        { "DATA", "VFAT", "Data" },
        { "D", "vfat", "D" },
        { "", "vfat", "" },
        { "DATA", "exfat", "DATA" },
        { "DATA", "ext4", "DATA" },
        { "\xc3\x84PFEL", "vfat", "\xc3\x84pfel" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayLabel(c.label, c.fs), c.shown) << c.label << " on " << c.fs;
}

} // namespace
