// Lines of unzip's verbose listing read by their fields.
#include "archive/zip/ZipListing.h"

#include <gtest/gtest.h>

using namespace moraine;

namespace {

// One row of the table below: a line to parse and what must come out of it. When entry is false
// the parser has to return nothing, and the members after it are not compared, so such rows give
// an empty name and leave the rest at their defaults.
struct LineCase {
    const char* label;
    std::string line;
    bool entry;
    // Compared blank for blank. Two blanks end the CRC field and further ones belong to the name:
    // three blanks before "lead.txt" give " lead.txt", while a single blank makes the line no
    // entry.
    std::string name;
    // Covers the full unsigned 64-bit range: 18446744073709551615 is read, and one more makes the
    // whole line no entry instead of wrapping to 0.
    std::uint64_t size = 0;
    std::uint64_t compressed = 0;
    // Kept as the text of the line, sign and percent included, because stored data can be larger
    // than its source: 3 bytes held in 15 give (3 - 15) / 3, or "-400%".
    std::string ratio;
    // Judged from the shown text alone: "^A" and "^?" set it, "^b" does not. A stored caret
    // followed by a capital looks the same in a line as a control character, so the line by itself
    // cannot settle which it was.
    bool escaped = false;
};

// Wide sizes push the later columns to the right, so these rows hold only if fields are found by
// their order and form, not at fixed offsets.
const LineCase kLines[] = {
    {"plain", "       5  Stored        5   0% 2026-12-25 02:14 3610a686  a.txt", true, "a.txt", 5, 5, "0%"},
    {"deflated", "   12345  Defl:N     4321  65% 2020-06-15 12:30 0123abcd  dir/sub file.txt", true,
     "dir/sub file.txt", 12345, 4321, "65%"},
    {"over 4 GiB widens the columns", "5000000000  Defl:X 123456789012  98% 2020-06-15 12:30 ffffffff  big.bin", true,
     "big.bin", 5000000000ull, 123456789012ull, "98%"},
    {"largest 64-bit size", "18446744073709551615  Stored 18446744073709551615   0% 2020-06-15 12:30 00000000  x",
     true, "x", 18446744073709551615ull, 18446744073709551615ull, "0%"},
    {"name with leading blanks", "       9  Stored        9   0% 2026-12-25 02:15 36b31393   lead.txt", true,
     " lead.txt", 9, 9, "0%"},
    {"name of blanks and pattern characters", "       1  Stored        1   0% 2026-12-25 02:15 36b31393  a [1]*?\\ :.txt  ",
     true, "a [1]*?\\ :.txt  ", 1, 1, "0%"},
    {"leading dash", "       2  Stored        2   0% 2026-12-25 02:15 3f2db11e  -x", true, "-x", 2, 2, "0%"},
    {"negative ratio", "       3  Stored       15 -400% 2026-12-25 02:15 3f2db11e  enc", true, "enc", 3, 15, "-400%"},
    {"old date form", "       0  Stored        0   0% 12-31-99 23:59 00000000  dir/", true, "dir/", 0, 0, "0%"},
    {"control character shown escaped", "       8  Stored        8   0% 2026-12-25 02:15 c2ac34c2  ctl^A.txt", true,
     "ctl^A.txt", 8, 8, "0%", true},
    {"delete shown escaped", "       1  Stored        1   0% 1980-01-01 00:00 8cdc1683  del^?.txt", true, "del^?.txt", 1,
     1, "0%", true},
    {"caret before a small letter is a caret", "       1  Stored        1   0% 1980-01-01 00:00 8cdc1683  a^b", true,
     "a^b", 1, 1, "0%"},
    {"one blank before the name", "       5  Stored        5   0% 2026-12-25 02:14 3610a686 a.txt", false, ""},
    {"no name", "       5  Stored        5   0% 2026-12-25 02:14 3610a686  ", false, ""},
    {"short CRC", "       5  Stored        5   0% 2026-12-25 02:14 3610a68  a.txt", false, ""},
    {"size not a number", "     5x  Stored        5   0% 2026-12-25 02:14 3610a686  a.txt", false, ""},
    {"size beyond 64 bits", "18446744073709551616  Stored 1   0% 2026-12-25 02:14 3610a686  a.txt", false, ""},
    {"ratio without percent", "       5  Stored        5   0 2026-12-25 02:14 3610a686  a.txt", false, ""},
    {"header", " Length   Method    Size  Cmpr    Date    Time   CRC-32   Name", false, ""},
    {"rule", "--------  ------  ------- ---- ---------- ----- --------  ----", false, ""},
    {"totals", "     111             111   0%                            2 files", false, ""},
    {"a warning", "warning [x.zip]:  76 extra bytes at beginning or within zipfile", false, ""},
};

}  // namespace

TEST(ZipListing, LinesAreReadByTheirFields)
{
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.label);
        const std::optional<ZipEntry> entry = ParseZipListingLine(c.line);
        // A mismatch ends the whole test, so rows after the failing one are not run.
        ASSERT_EQ(entry.has_value(), c.entry);
        // An empty result is the expected one here, and reading through it would be undefined.
        if (!entry)
            continue;
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->size, c.size);
        EXPECT_EQ(entry->compressed, c.compressed);
        EXPECT_EQ(entry->ratio, c.ratio);
        EXPECT_EQ(entry->escaped, c.escaped);
    }
}

// A whole output: entries in order, other lines kept apart, empty lines and a missing last line
// end ignored.
TEST(ZipListing, OutputKeepsEntriesAndSkippedLinesApart)
{
    // The literals join into one string; the last has no newline, so "dir/b" is found only if the
    // end of the text also ends a line.
    const ZipListing listing = ParseZipListing(
        "       5  Stored        5   0% 2026-12-25 02:14 3610a686  a.txt\n"
        "\n"
        "garbage\n"
        "       0  Stored        0   0% 2026-12-25 02:14 00000000  dir/\n"
        "       7  Defl:N        6  14% 2026-12-25 02:14 3610a686  dir/b");
    // Must stop on a wrong count, as the indexes below would run past the end.
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[0].name, "a.txt");
    EXPECT_TRUE(listing.entries[1].IsFolder());
    EXPECT_EQ(listing.entries[2].name, "dir/b");
    // Exact equality also shows that the blank line is not counted as skipped.
    EXPECT_EQ(listing.skipped, std::vector<std::string>{"garbage"});
    EXPECT_TRUE(ParseZipListing("").entries.empty());
}
