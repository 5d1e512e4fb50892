// The listing parser over a table of real server lines, and whole listings.
#include "ftp/FTPListParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace moraine {
namespace {

// One row of the table. The members after parses have defaults, so a rejected line needs just
// three values and a plain file can stop after its size.
struct LineCase {
    const char* name;
    const char* line;
    bool parses;
    const char* entryName = "";
    int64_t size = 0;
    int isFolder = 0;
    int isLink = 0;
    // An empty date switches off the check of both date and time for that row. The other defaults
    // are still compared, so a row that omits target expects an empty link target.
    const char* date = "";
    const char* time = "";
    const char* target = "";
};

TEST(FTPListParser, LineTable)
{
    // Expected values are in parsed form. DOS dates are month first and their 12-hour times become
    // 24-hour ones: 02-03-1997 09:15PM gives Feb 3 and 21:15, and 12:05AM gives 00:05. A Unix line
    // with a year in place of a clock time puts that year in time. A link is split at its first
    // arrow, so a -> b -> c is a, pointing to b -> c.
    const std::vector<LineCase> cases = {
        {"unix folder", "drwxr-xr-x   2 owner group      512 Jan 12 10:00 docs", true, "docs", 512, 1, 0, "Jan 12", "10:00"},
        {"unix file two words, year", "-rw-r--r--   1 owner group     1234 Feb  3  1997 two words", true, "two words", 1234, 0, 0, "Feb 3", "1997"},
        {"leading blanks kept", "-rw-r--r--   1 owner group        5 Mar 10 09:01   spaced", true, "  spaced", 5},
        {"trailing blank kept", "-rw-r--r--   1 owner group        5 Mar 10 09:01 end ", true, "end ", 5},
        {"link", "lrwxrwxrwx   1 owner group        8 Apr  1 12:00 pub -> /var/pub", true, "pub", 8, 0, 1, "Apr 1", "12:00", "/var/pub"},
        {"link to a name with arrow text", "lrwxrwxrwx 1 o g 3 Apr 1 12:00 a -> b -> c", true, "a", 3, 0, 1, "Apr 1", "12:00", "b -> c"},
        {"64-bit size", "-rw-r--r-- 1 o g 5368709120 May 5 2020 big", true, "big", 5368709120LL},
        {"eleven-character mode", "drwxr-xr-x+ 3 o g 4096 Jun 6 06:06 acl", true, "acl", 4096, 1},
        {"no group column", "-rw-r--r-- 1 ftp 77 Jul 7 07:07 nogroup", true, "nogroup", 77},
        {"owner looks like a month", "-rw-r--r-- 1 Jan users 9 Aug 8 08:08 f", true, "f", 9},
        {"name that looks like a date", "-rw-r--r-- 1 o g 9 Aug 8 08:08 1 Jan 12 10:00 x", true, "1 Jan 12 10:00 x", 9},
        {"dos folder", "01-12-23  10:00AM       <DIR>          docs", true, "docs", 0, 1, 0, "Jan 12", "10:00"},
        {"dos file pm", "02-03-1997  09:15PM              1234 two words", true, "two words", 1234, 0, 0, "Feb 3", "21:15"},
        {"dos midnight", "12-31-99  12:05AM  1 n", true, "n", 1, 0, 0, "Dec 31", "00:05"},
        {"total line", "total 12", false},
        {"text", "Listing of /pub follows", false},
        {"dot", "drwxr-xr-x 2 o g 512 Jan 12 10:00 .", false},
        {"dot dot", "drwxr-xr-x 2 o g 512 Jan 12 10:00 ..", false},
        {"slash in name", "-rw-r--r-- 1 o g 1 Jan 12 10:00 a/b", false},
        {"no name", "-rw-r--r-- 1 o g 1 Jan 12 10:00", false},
        {"no name after blank", "-rw-r--r-- 1 o g 1 Jan 12 10:00 ", false},
        {"size too big", "-rw-r--r-- 1 o g 99999999999999999999 Jan 12 10:00 x", false},
        {"bad day", "-rw-r--r-- 1 o g 1 Jan 42 10:00 x", false},
        {"short mode", "-rw-r 1 o g 1 Jan 12 10:00 x", false},
        {"dos bad month", "13-01-23  10:00AM 1 x", false},
    };
    for (const LineCase& c : cases) {
        // A fresh entry for each row, so no field can carry over from the line before.
        ListEntry entry;
        entry.listId = 4;
        // A marker value: a rejected line must leave the name as it was, and listId must survive
        // whether the line parses or not.
        entry.name = "previous";
        bool parsed = ParseListLine(c.line, entry);
        // A wrong verdict ends the whole table here, since the field checks below depend on it; a
        // wrong field is reported and the loop goes on.
        ASSERT_EQ(parsed, c.parses) << c.name;
        EXPECT_EQ(entry.listId, 4) << c.name;
        if (!parsed) {
            EXPECT_EQ(entry.name, "previous") << c.name;
            continue;
        }
        EXPECT_EQ(entry.name, c.entryName) << c.name;
        EXPECT_EQ(entry.size, c.size) << c.name;
        EXPECT_EQ(entry.isFolder, c.isFolder) << c.name;
        EXPECT_EQ(entry.isLink, c.isLink) << c.name;
        EXPECT_EQ(entry.linkTarget, c.target) << c.name;
        if (*c.date) {
            EXPECT_EQ(entry.date, c.date) << c.name;
            EXPECT_EQ(entry.time, c.time) << c.name;
        }
    }
}

TEST(FTPListParser, MlsdLines)
{
    ListEntry entry;
    // One blank ends the facts and the rest is the name, so the double blank inside it stays. The
    // size is above the 32-bit range.
    ASSERT_TRUE(ParseMlsdLine("type=file;size=5368709120;modify=20230112100503;UNIX.mode=0644; two  words", entry));
    EXPECT_EQ(entry.name, "two  words");
    EXPECT_EQ(entry.size, 5368709120LL);
    EXPECT_EQ(entry.date, "Jan 12");
    EXPECT_EQ(entry.time, "10:05");
    // The modify fact is read as UTC: 1673517903 is 2023-01-12 10:05:03, with the seconds that the
    // time text drops.
    EXPECT_EQ(entry.modified, 1673517903);
    EXPECT_EQ(entry.permissions, "-rw-r--r--");
    // Fact names match in either case. Of the two blanks, the first is the separator and the
    // second belongs to the name.
    ASSERT_TRUE(ParseMlsdLine("Type=dir;Modify=19970203000000;  lead", entry));
    EXPECT_EQ(entry.name, " lead");
    EXPECT_EQ(entry.isFolder, 1);
    ASSERT_TRUE(ParseMlsdLine("type=OS.unix=slink:/var/pub; pub", entry));
    EXPECT_EQ(entry.isLink, 1);
    EXPECT_EQ(entry.linkTarget, "/var/pub");
    // The current and parent folder, a slash in the name, a missing type and a missing name are
    // each refused.
    for (const char* bad : {"type=cdir; .", "type=pdir; ..", "type=file; a/b", "size=3; x", "type=file;", "type=OS.unix; x/"})
        EXPECT_FALSE(ParseMlsdLine(bad, entry)) << bad;
}

TEST(FTPListParser, WholeListingKeepsEveryEntryLine)
{
    // Line ends are mixed, the last line has none, and Unix and DOS lines share one listing, so
    // the format has to be recognised line by line.
    ListingText listing("total 2\r\n"
                        "drwxr-xr-x 2 o g 512 Jan 12 10:00 docs\r\n"
                        "\r\n"
                        "garbage line\n"
                        "-rw-r--r-- 1 o g 1234 Feb 3 1997 two words\n"
                        "01-12-23  10:00AM       <DIR>          dosdir",
                        false);
    std::vector<std::string> names;
    ListEntry entry;
    // Next must step over lines that are not entries by itself, because this loop stops at the
    // first false.
    while (listing.Next(entry))
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"docs", "two words", "dosdir"}));
    // Three lines give no entry (the total, the blank one and the garbage), yet the count is two.
    EXPECT_EQ(listing.Skipped(), 2);
    // Asking again after the end still gives false.
    EXPECT_FALSE(listing.Next(entry));

    ListingText first("drwxr-xr-x 2 o g 512 Jan 12 10:00 first\n", false);
    ASSERT_TRUE(first.Next(entry)) << "a listing without a total line keeps its first entry";
    EXPECT_EQ(entry.name, "first");
}

// A name longer than any local file system takes (one of 10 MB froze the window that showed it)
// is skipped and counted; one of exactly 255 bytes is an entry.
TEST(FTPListParser, NamesLongerThan255BytesAreSkippedAndCounted)
{
    for (bool mlsd : {false, true}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        auto line = [mlsd](const std::string& name) {
            return mlsd ? "type=file;size=1; " + name + "\r\n" : "-rw-r--r-- 1 o g 1 Jan 1 2000 " + name + "\r\n";
        };
        const std::string longest(255, 'n');
        // Each overlong line comes before a good one, which shows that reading resumes at the next
        // line. The lengths 255 and 256 sit on either side of the limit.
        ListingText listing(line(std::string(10 * 1024 * 1024, 'x')) + line(longest) + line(std::string(256, 'y'))
                                + line("short"),
                            mlsd);
        std::vector<std::string> names;
        ListEntry entry;
        while (listing.Next(entry))
            names.push_back(entry.name);
        EXPECT_EQ(names, (std::vector<std::string>{longest, "short"}));
        EXPECT_EQ(listing.TooLong(), 2);
        // Overlong lines count in both totals, so Skipped includes those in TooLong.
        EXPECT_EQ(listing.Skipped(), 2);
    }
}

}  // namespace
}  // namespace moraine
