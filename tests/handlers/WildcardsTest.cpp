// The wildcard matcher (its table of cases, including the ones that need a "*" to take more than
// its first chance) and the pattern-rename arithmetic built on it.
#include "core/Trace.h"
#include "handlers/PatternRename.h"
#include "handlers/Wildcards.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

using namespace moraine;

namespace {

// Runs the matcher over a table of patterns and names, then checks the trace it writes and the
// rename rules. Each row of kMatchCases reaches the Table test as its own parameter and is
// reported under its label, so a new case needs a new row and no new code. The trace test points
// the trace at a temporary file and detaches it before that file is closed. The rename tests cover
// first which extension pairs are refused, then what accepted pairs do to a name.
struct MatchCase {
    const char* label;
    const char* pattern;
    const char* name;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatchCase.
void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.label;
}

// The retry rows fail if a star settles for the first place that fits. With "*.txt" and
// "a.txt.txt", stopping at the first ".txt" leaves four characters over; the star has to grow to
// "a.txt". The long row's name has no "b", so trying every split among its four stars would take
// very long. The last two rows show that letters beyond ASCII match byte for byte, without case
// folding.
const MatchCase kMatchCases[] = {
    {"star_ext_plain", "*.txt", "a.txt", 1},
    {"star_ext_other_case", "*.txt", "A.TXT", 1},
    {"star_ext_longer_ext", "*.txt", "a.txt.bak", 0},
    {"star_retried_past_first_occurrence", "*.txt", "a.txt.txt", 1},
    {"star_retried_to_last_letter", "*a", "banana", 1},
    {"star_retried_to_last_s", "*s", "classes", 1},
    {"star_question_then_run", "*?.txt", "ab.txt", 1},
    {"star_question_needs_one_before_run", "*?.txt", ".txt", 0},
    {"two_stars_retried", "*a*na", "bananana", 1},
    {"retry_runs_out", "*ab*ab", "abab_a", 0},
    {"long_hopeless_name", "*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0},
    {"star_matches_empty", "*", "", 1},
    {"star_matches_anything", "*", "any name at all", 1},
    {"empty_matches_empty", "", "", 1},
    {"empty_refuses_name", "", "a", 0},
    {"question_refuses_empty", "?", "", 0},
    {"question_takes_one", "?", "x", 1},
    {"question_takes_only_one", "?", "xy", 0},
    {"trailing_star", "a*", "abd", 1},
    {"star_letter_star", "*b*", "abd", 1},
    {"question_inside", "a?e", "abe", 1},
    {"question_needs_a_char", "a?e", "ae", 0},
    {"double_star", "**.txt", "a.txt", 1},
    {"double_star_retried", "**.txt", "a.txt.txt", 1},
    {"trailing_stars", "a**", "a", 1},
    {"literal_mismatch", "abc", "abd", 0},
    {"literal_other_case", "AbC", "aBc", 1},
    {"run_missing", "*x", "abc", 0},
    {"run_at_start", "*abc", "abc", 1},
    {"run_then_question", "*.t?t", "note.txt", 1},
    {"star_before_question", "*?", "abc", 1},
    {"star_before_question_refuses_empty", "*?", "", 0},
    {"non_ascii_exact", "*\xc3\xa4", "b\xc3\xa4", 1},
    {"non_ascii_not_folded", "*\xc3\x84", "b\xc3\xa4", 0},
};

class MatchWildcards : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchWildcards, Table)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(matchwildcards(c.name, c.pattern), c.expected)
        << "pattern '" << c.pattern << "' name '" << c.name << "'";
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchWildcards, testing::ValuesIn(kMatchCases),
                         [](const testing::TestParamInfo<MatchCase>& info) { return info.param.label; });

std::string readAll(std::FILE* file)
{
    std::string text;
    // Writing left the position at the end of the file; without going back, the loop would read
    // nothing.
    std::rewind(file);
    char buffer[256];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

}  // namespace

TEST(MatchWildcardsTrace, OneRecordPerPatternNoneForEachName)
{
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    SetTraceDescriptor(fileno(log));
    const WildcardPattern pattern("*.TXT");
    int matched = 0;
    for (const char* name : {"a.txt", "b.doc", "C.txt", "d"})
        matched += pattern.Matches(name);
    matched += matchwildcards("x.txt", "*.txt");
    SetTraceDescriptor(-1);
    std::string text = readAll(log);
    std::fclose(log);

    EXPECT_EQ(matched, 3);
    // Five names are tried, four through one WildcardPattern and one through matchwildcards(), yet
    // one record is expected; a record for each name would give five.
    std::size_t records = 0;
    for (std::size_t at = text.find("matchwildcards()\r\n"); at != std::string::npos;
         at = text.find("matchwildcards()\r\n", at + 1))
        ++records;
    EXPECT_EQ(records, 1u);
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Global, line ", 0), 0u) << text;
}

TEST(PatternRename, RefusesWildcardsBeforeEmptyFields)
{
    EXPECT_STREQ(PatternRenameRefusal("j*g", "gif"), "Additional patterns not allowed.");
    EXPECT_STREQ(PatternRenameRefusal("jpg", "g?f"), "Additional patterns not allowed.");
    // A wildcard and an empty field at once: the wildcard message has to win.
    EXPECT_STREQ(PatternRenameRefusal("*", ""), "Additional patterns not allowed.");
    EXPECT_STREQ(PatternRenameRefusal("jpg", ""), "Empty patterns not allowed.");
    EXPECT_STREQ(PatternRenameRefusal("", "gif"), "Empty patterns not allowed.");
    EXPECT_STREQ(PatternRenameRefusal("jpg", "sub/gif"), "The new extension must not contain \"/\".");
    EXPECT_STREQ(PatternRenameRefusal("jpg", "/"), "The new extension must not contain \"/\".");
    EXPECT_EQ(PatternRenameRefusal("jpg", "gif"), nullptr);
    EXPECT_EQ(PatternRenameRefusal("jpg", "tar.gz"), nullptr);
}

TEST(PatternRename, JpgToGif)
{
    const PatternRenamer jpgToGif("jpg", "gif");
    EXPECT_EQ(jpgToGif.RenamedName("Photo.jpg"), "Photo.gif");
    EXPECT_EQ(jpgToGif.RenamedName("PHOTO.JPG"), "PHOTO.gif");
    EXPECT_EQ(jpgToGif.RenamedName("archive.tar.jpg"), "archive.tar.gif");
    // Only the last extension goes, even when the one before it is the same.
    EXPECT_EQ(jpgToGif.RenamedName("a.jpg.jpg"), "a.jpg.gif");
    EXPECT_EQ(jpgToGif.RenamedName(".jpg"), ".gif");
    EXPECT_EQ(jpgToGif.RenamedName("Photo.jpeg"), std::nullopt);
    EXPECT_EQ(jpgToGif.RenamedName("Photojpg"), std::nullopt);
    EXPECT_EQ(jpgToGif.RenamedName("Photo.jpg.bak"), std::nullopt);
    // A longer To keeps the dot: only the old extension's bytes go.
    EXPECT_EQ(PatternRenamer("c", "cpp").RenamedName("a.c"), "a.cpp");
}
