// The viewer's model: encodings recognised, lines found around any offset, hex rows, searches
// across chunk borders, and a file far larger than the memory the process may use.
#include "support/FaultChild.h"
#include "support/TempTree.h"
#include "viewer/ViewerFile.h"
#include "viewer/ViewerSearch.h"
#include "viewer/ViewerText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace moraine::viewer {
namespace {

using test::TempTree;

// Writes each unit low byte first, so "w" becomes 77 00. Surrogate pairs need no care here, as
// they arrive as two units already.
std::string Utf16LE(std::u16string_view text, bool bom)
{
    std::string bytes = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// One sample and what DetectText must say of it; `bom` is the expected length of the mark in
// bytes, 0 when there is none.
struct DetectCase {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::size_t bom;
    bool binary;
};

TEST(ViewerText, EncodingsAreRecognisedFromTheFirstBytes)
{
    // ASCII in big-endian order is a zero byte before each character, so the zeros fall on even
    // offsets, where Utf16LE puts them on odd ones.
    std::string utf16be;
    for (char c : std::string("plain words\n")) {
        utf16be += '\0';
        utf16be += c;
    }
    // Some literals are split because a hex escape takes every hex digit after it: "\x9F" directly
    // followed by "e" would be read as one number. The ELF sample passes its length, 16, since a
    // string built from the bare literal would stop at the first zero byte.
    const DetectCase cases[] = {
        { "ascii", "just words\nand more\n", TextEncoding::Utf8, 0, false },
        { "utf-8", "gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n", TextEncoding::Utf8, 0, false },
        { "utf-8 with a mark", "\xEF\xBB\xBFmarked\n", TextEncoding::Utf8, 3, false },
        // A sequence cut off by the sample's end is still UTF-8.
        { "utf-8 cut at the end", "abc \xE2\x82", TextEncoding::Utf8, 0, false },
        { "latin-1", "caf\xE9 na\xEFve \xFC\n", TextEncoding::Latin1, 0, false },
        { "utf-16 le with a mark", Utf16LE(u"wide text\n", true), TextEncoding::Utf16LE, 2, false },
        { "utf-16 le without", Utf16LE(u"wide text without a mark\n", false), TextEncoding::Utf16LE, 0, false },
        { "utf-16 be without", utf16be, TextEncoding::Utf16BE, 0, false },
        { "binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\x03\0\x3E\0", 16), TextEncoding::Utf8, 0, true },
        { "control characters", std::string(40, '\x01') + "abc", TextEncoding::Utf8, 0, true },
    };
    for (const DetectCase& c : cases) {
        // The checks below do not stop the loop, so the trace tells which sample a failure belongs
        // to.
        SCOPED_TRACE(c.name);
        const DetectedText found = DetectText(c.bytes);
        EXPECT_EQ(found.encoding, c.encoding);
        EXPECT_EQ(found.bomLength, c.bom);
        EXPECT_EQ(found.binary, c.binary);
    }
}

TEST(ViewerText, LinesAreFoundForwardAndBackFromAnyOffset)
{
    TempTree tree;
    // The lines start at 0, 5, 9 and 10 and the file ends at 14. The first ends in \r\n (offsets 3
    // and 4), the third is empty, and the last has no newline.
    tree.Make("t.txt", "one\r\ntwo\n\nfour");
    ViewerFile file;
    ASSERT_TRUE(file.Open(tree.Path("t.txt")));
    TextLines lines(file, TextEncoding::Utf8, 0);
    EXPECT_EQ(lines.LineStart(7), 5u);  // inside "two"
    EXPECT_EQ(lines.LineStart(5), 5u);
    EXPECT_EQ(lines.NextLine(0), 5u);
    EXPECT_EQ(lines.NextLine(5), 9u);
    EXPECT_EQ(lines.NextLine(9), 10u);
    EXPECT_EQ(lines.NextLine(10), 14u); // the last line has no newline
    EXPECT_EQ(lines.PreviousLine(10), 9u);
    // Going back from the first line stays at 0 instead of wrapping below it.
    EXPECT_EQ(lines.PreviousLine(0), 0u);
    EXPECT_EQ(lines.LastLine(), 10u);
    // The range runs to the next line's start, so it includes the line's ending; LineText must
    // drop both \r and \n.
    EXPECT_EQ(lines.LineText(0, 5), QStringLiteral("one"));
    EXPECT_EQ(lines.LineText(9, 10), QString());
    EXPECT_EQ(lines.LineText(10, 14), QStringLiteral("four"));

    // A file that ends with its newline: the last line is the one before it.
    tree.Make("n.txt", "a\nb\n");
    ViewerFile ended;
    ASSERT_TRUE(ended.Open(tree.Path("n.txt")));
    TextLines endedLines(ended, TextEncoding::Utf8, 0);
    // The end of the file, offset 4, must not count as the start of another, empty line.
    EXPECT_EQ(endedLines.LastLine(), 2u);
}

TEST(ViewerText, Utf16LinesStayOnTheirUnitsAfterTheMark)
{
    TempTree tree;
    // "x\n" then "y\u010Az": U+010A has the byte 0x0A in it, which is no newline.
    tree.Make("w.txt", Utf16LE(u"x\ny\u010Az\n", true));
    ViewerFile file;
    ASSERT_TRUE(file.Open(tree.Path("w.txt")));
    // The 2 is the mark's length, so the first line starts at offset 2. The units of "x\n" take 2
    // to 5 and the second line runs from 6 to 14, with U+010A at 8 as the bytes 0A 01. A search
    // for single 0x0A bytes would end the line there.
    TextLines lines(file, TextEncoding::Utf16LE, 2);
    EXPECT_EQ(lines.NextLine(2), 6u);
    EXPECT_EQ(lines.LineText(2, 6), QStringLiteral("x"));
    EXPECT_EQ(lines.NextLine(6), 14u);
    EXPECT_EQ(lines.LineText(6, 14), QString::fromUtf16(u"y\u010Az"));
    EXPECT_EQ(lines.LineStart(11), 6u); // an odd offset inside the second line
    EXPECT_EQ(lines.LastLine(), 6u);
}

TEST(ViewerText, ALineLongerThanTheLimitIsShownInPieces)
{
    TempTree tree;
    // With K for the limit, the newline is at 2K + 10 and "end" starts at 2K + 11. Going forward,
    // the pieces start at 0, K and 2K, and the last one holds the 10 bytes left over and the
    // newline.
    const std::string longLine(TextLines::kMaxLineBytes * 2 + 10, 'x');
    tree.Make("l.txt", longLine + "\nend");
    ViewerFile file;
    ASSERT_TRUE(file.Open(tree.Path("l.txt")));
    TextLines lines(file, TextEncoding::Utf8, 0);
    EXPECT_EQ(lines.NextLine(0), TextLines::kMaxLineBytes);
    EXPECT_EQ(lines.NextLine(TextLines::kMaxLineBytes * 2), longLine.size() + 1);
    EXPECT_EQ(lines.LastLine(), longLine.size() + 1);
    // Only a bound is checked going back: the step must cover at least K bytes, so it may land
    // anywhere up to K + 11 and need not meet the pieces found going forward.
    EXPECT_LE(lines.PreviousLine(longLine.size() + 1) + TextLines::kMaxLineBytes, longLine.size() + 1);
}

TEST(ViewerText, HexRowsShowOffsetBytesAndCharacters)
{
    // These are 16 bytes, a full row: a wider gap follows the eighth, and the newline, 0x01 and
    // 0xFF each show as a dot.
    EXPECT_EQ(HexRow(0x10, "Hello, world!\n\x01\xFF", 8),
        QStringLiteral("00000010  48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 0A 01 FF  Hello, world!..."));
    // A short last row keeps the characters' column.
    EXPECT_EQ(HexRow(0x20, "AB", 8), QStringLiteral("00000020  41 42") + QString(45, QLatin1Char(' ')) + QStringLiteral("AB"));
    EXPECT_EQ(HexOffsetDigits(0xFFFFFFFFULL), 8);
    EXPECT_EQ(HexOffsetDigits(0x100000000ULL), 9);
    // An offset above 32 bits must keep its leading digit when the row is given 9 digits.
    EXPECT_EQ(HexRow(0x123456789ULL, "z", 9).left(9), QStringLiteral("123456789"));
}

// --- Search --------------------------------------------------------------------------------------------

class ViewerSearchTest : public ::testing::Test {
protected:
    // Writes `contents` over the same file on each call, so a test can search several texts in
    // turn, and runs the request on a descriptor opened just for it.
    std::int64_t Find(const std::string& contents, SearchRequest request)
    {
        tree.Make("s.bin", contents);
        const int fd = ::open(tree.Path("s.bin").c_str(), O_RDONLY | O_CLOEXEC);
        const std::int64_t found = FindInFile(fd, contents.size(), request);
        ::close(fd);
        return found;
    }
    TempTree tree;
};

TEST_F(ViewerSearchTest, AMatchAcrossTheChunkBorderIsFoundEitherWay)
{
    std::string contents(kSearchChunk * 2 + 100, '.');
    // "nee" ends the first chunk and "dle" begins the second, so a search that looked at each
    // chunk alone would miss the word.
    const std::uint64_t at = kSearchChunk - 3; // "needle" straddles the first chunk's end
    contents.replace(at, 6, "needle");
    SearchRequest forward { "needle", true, false, 0, 0, 1 };
    EXPECT_EQ(Find(contents, forward), static_cast<std::int64_t>(at));
    // A backward search starts from the end of the file, so it comes to the border from the other
    // side.
    SearchRequest backward { "needle", true, true, contents.size(), 0, 1 };
    EXPECT_EQ(Find(contents, backward), static_cast<std::int64_t>(at));
    // Folded search over the same border.
    SearchRequest folded { "NEEDLE", false, false, 0, 0, 1 };
    EXPECT_EQ(Find(contents, folded), static_cast<std::int64_t>(at));
}

TEST_F(ViewerSearchTest, FromCaseAndDirectionChooseTheMatch)
{
    // The three words start at 0, 11 and 23. In the requests, the first flag asks for exact case,
    // the second for a backward search, and the number after them is the offset to start from.
    const std::string contents = "Alpha beta ALPHA gamma alpha";
    EXPECT_EQ(Find(contents, { "alpha", true, false, 0, 0, 1 }), 23);
    EXPECT_EQ(Find(contents, { "alpha", false, false, 0, 0, 1 }), 0);
    // Forward, a match at the starting offset counts: from 0 the word at 0 is found, from 1 the
    // next is at 11.
    EXPECT_EQ(Find(contents, { "alpha", false, false, 1, 0, 1 }), 11);
    // Backward, a match at the starting offset does not count, so repeating the search from each
    // result walks 23, 11, 0 and then finds nothing.
    EXPECT_EQ(Find(contents, { "alpha", false, true, 23, 0, 1 }), 11);
    EXPECT_EQ(Find(contents, { "alpha", false, true, 11, 0, 1 }), 0);
    EXPECT_EQ(Find(contents, { "alpha", false, true, 0, 0, 1 }), kNotFound);
    EXPECT_EQ(Find(contents, { "delta", false, false, 0, 0, 1 }), kNotFound);
    // Latin-1 capitals fold too, in a Latin-1 file.
    EXPECT_EQ(Find("x \xC9t\xC9", { "\xE9t\xE9", false, false, 0, 0, 1, true }), 2);
    // The last flag turns on folding of Latin-1 letters; without it the bytes E9 and C9 stay
    // different.
    EXPECT_EQ(Find("x \xC9t\xC9", { "\xE9t\xE9", false, false, 0, 0, 1, false }), kNotFound);
    // Only letters have a case: "@" is no capital of "`".
    EXPECT_EQ(Find("a@b", { "a`b", false, false, 0, 0, 1 }), kNotFound);
}

TEST_F(ViewerSearchTest, Utf16MatchesStartOnTheUnitGrid)
{
    // "a" then U+6100 (bytes 00 61): the bytes "61 00" also appear off the grid at offset 3.
    const std::string contents = Utf16LE(u"\u6100a", true);
    // The mark takes offsets 0 and 1, U+6100 takes 2 and 3, and "a" starts at 4. The needle passes
    // its length so that its zero byte is kept. The last two numbers are the offset where the text
    // starts and the bytes per unit.
    EXPECT_EQ(Find(contents, { std::string("a\0", 2), true, false, 0, 2, 2 }), 4);
}

TEST(ViewerLineCounts, CountsLinesPerStepAndGivesEveryLineItsNumber)
{
    TempTree tree;
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "line " + std::to_string(i) + "\n";
    tree.Make("c.txt", text);
    const int fd = ::open(tree.Path("c.txt").c_str(), O_RDONLY | O_CLOEXEC);
    LineCounts counts;
    std::atomic<bool> stop { false };
    // `stop` stays false, so the count runs to the end of the file and Complete() must hold.
    counts.Count(fd, text.size(), 0, 1, true, stop);
    ::close(fd);
    ASSERT_TRUE(counts.Complete());
    // There is one entry for offset 0 and one for each full step in the file.
    ASSERT_EQ(counts.Known(), text.size() / LineCounts::kLineCountStep + 1);
    // Entry 2 must equal the newlines in the first two steps, counted here directly in memory. The
    // text, 3,488,890 bytes long, must therefore hold at least two steps.
    const std::size_t step = 2;
    const std::uint64_t expected
        = CountNewlines(text.data(), step * LineCounts::kLineCountStep, 1, true, 0);
    EXPECT_EQ(counts.Entry(step), expected);
}

// A file four times larger than the memory the process may still take: it opens, its last page
// and a word near its end are found, and nothing reads it whole.
TEST(ViewerPaging, AFileLargerThanTheMemoryLimitIsNeverReadWhole)
{
    constexpr std::uint64_t kHeadroom = 256ULL * 1024 * 1024;
    // The test program runs this test a second time as a child, and only the child takes this
    // branch. Each path through it ends in _Exit, so the child never goes on to the parent's half
    // below, and skips destructors and exit handlers.
    if (test::FaultChild::InChild()) {
        const std::string path = test::FaultChild::Root() + "huge.log";
        // What this process already holds (much, under AddressSanitizer), plus the headroom.
        std::ifstream status("/proc/self/status");
        std::string line;
        std::uint64_t vmKiB = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0)
                vmKiB = std::stoull(line.substr(7));
        // RLIMIT_AS covers address space already in use, so the headroom is added to the present
        // size. With VmSize at 100000 kB the limit is 102,400,000 + 268,435,456 bytes. A fixed
        // limit could lie below what the process already holds.
        const rlimit limit { vmKiB * 1024 + kHeadroom, vmKiB * 1024 + kHeadroom };
        // A size of 0 means that no VmSize line was found, and a limit built on it would be
        // meaningless.
        if (vmKiB == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
            test::FaultChild::Report("no limit");
            std::_Exit(1);
        }
        ViewerFile file;
        if (!file.Open(path)) {
            test::FaultChild::Report("open failed");
            std::_Exit(1);
        }
        TextLines lines(file, TextEncoding::Utf8, 0);
        const std::uint64_t last = lines.LastLine();
        const QString lastText = lines.LineText(last, lines.NextLine(last));
        std::uint64_t above = lines.PreviousLine(last);
        // With the step before the loop this makes 51 steps back, from the last line into the
        // filler lines but not as far as the empty stretch before them.
        for (int i = 0; i < 50; ++i)
            above = lines.PreviousLine(above);
        const std::int64_t found
            = FindInFile(file.Descriptor(), file.Size(), { "marker", true, true, file.Size(), 0, 1 });
        // All results go into one line, which the parent compares as a whole.
        test::FaultChild::Report(lastText.toStdString() + "|" + std::to_string(found) + "|"
            + std::to_string(above < last));
        std::_Exit(0);
    }
    TempTree tree;
    const std::string path = tree.Path("huge.log");
    const std::uint64_t size = 4 * kHeadroom;
    {
        const std::string tail = "\nthe marker line\nmany lines\nthe last line\n";
        std::string block;
        for (int i = 0; i < 60; ++i)
            block += "filler " + std::to_string(i) + "\n";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The file must be complete before the child starts, so a failed write stops the test
        // here.
        ASSERT_GE(fd, 0);
        // Sparse but for its end: the last lines and some before them.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size - tail.size() - block.size())), 0);
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), static_cast<off_t>(size - tail.size() - block.size())),
            static_cast<ssize_t>(block.size()));
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())),
            static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    test::FaultChild child(tree.Root());
    ASSERT_TRUE(child.Started());
    // The tail is 42 bytes long and "marker" starts at its offset 5, after the newline and "the ".
    // Both numbers must change with the tail's text.
    EXPECT_EQ(child.NextLine(), "the last line|" + std::to_string(size - 42 + 5) + "|1");
    child.Wait();
    EXPECT_TRUE(child.ExitedCleanly());
}

} // namespace
} // namespace moraine::viewer
