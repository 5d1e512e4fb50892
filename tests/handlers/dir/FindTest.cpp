// Find: the dialog's rules, the file match's criteria on real files with a fixed "now", the text
// search across the block border, files a search must not open, and where the hits go.
#include "handlers/BulkFixture.h"

#include "handlers/dir/DirRows.h"
#include "handlers/dir/FileMatch.h"
#include "handlers/dir/FindCriteria.h"
#include "platform/Volumes.h"
#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace moraine;
using namespace moraine::test;

namespace {

// --- The form's rules ------------------------------------------------------------------------------------

FindForm DateForm(const char* date1, const char* date2)
{
    FindForm form;
    form.matchDate = true;
    form.date1 = date1;
    form.date2 = date2;
    return form;
}

// The size stays text, as typed into the dialog, so that the refusal cases can pass letters, signs
// and numbers that are too large.
FindForm SizeForm(const char* kilobytes)
{
    FindForm form;
    form.matchSize = true;
    form.sizeKB = kilobytes;
    return form;
}

// Fills only the count that byMonths picks. The other one keeps its default, so a refusal can only
// come from the count under test.
FindForm CountForm(bool byMonths, const char* count)
{
    FindForm form;
    form.matchDate = true;
    form.between = false;
    form.byMonths = byMonths;
    (byMonths ? form.months : form.days) = count;
    return form;
}

// One row of the refusal table. The expected refusal is one of the kFind message constants,
// compared by its text.
struct RefusalCase {
    const char* label;
    FindForm form;
    const char* refusal; // null: accepted
};

TEST(FindForm, RefusesWhatCannotBeSearched)
{
    // Fields that would be refused, with their criterion switched off afterwards: a value nobody
    // asked for must not block the search.
    FindForm badDatesOff = DateForm("32.1.1998", "x");
    badDatesOff.matchDate = false;
    FindForm badSizeOff = SizeForm("abc");
    badSizeOff.matchSize = false;
    FindForm longText;
    // One byte over the limit. The form below has exactly kFindBlockSize bytes and is still
    // accepted, so the pair pins the border.
    longText.text.assign(kFindBlockSize + 1, 'x');
    FindForm blockText;
    blockText.text.assign(kFindBlockSize, 'x');
    // The size limit comes from the conversion to bytes: 18014398509481983 is 2^54 - 1, and times
    // 1024 that is 2^64 - 1024, which still fits 64 bits. One more kilobyte gives exactly 2^64 and
    // is refused.
    const RefusalCase cases[] = {
        { "plain dates", DateForm("1.3.1998", "5.3.1998"), nullptr },
        { "spaces and zeros", DateForm(" 01.03.1998 ", "5. 3. 1998"), nullptr },
        { "day 32", DateForm("32.1.1998", "5.3.1998"), kFindBadDate },
        { "month 13", DateForm("1.3.1998", "1.13.1998"), kFindBadDate },
        { "year 1600", DateForm("1.1.1600", "5.3.1998"), kFindBadDate },
        { "year 3000", DateForm("1.1.1998", "1.1.3000"), kFindBadDate },
        { "29 February of a common year", DateForm("29.2.1999", "5.3.1999"), kFindBadDate },
        { "29 February of a leap year", DateForm("29.2.2000", "5.3.2000"), nullptr },
        { "not a date", DateForm("1.3", "5.3.1998"), kFindBadDate },
        { "empty date", DateForm("", "5.3.1998"), kFindBadDate },
        { "dates not asked for", badDatesOff, nullptr },
        { "size", SizeForm("16959"), nullptr },
        { "size past the spin range", SizeForm("123456789"), nullptr },
        { "largest size", SizeForm("18014398509481983"), nullptr },
        { "size beyond 64 bits", SizeForm("18014398509481984"), kFindBadSize },
        { "negative size", SizeForm("-1"), kFindBadSize },
        { "empty size", SizeForm(""), kFindBadSize },
        { "letters as size", SizeForm("12k"), kFindBadSize },
        { "size not asked for", badSizeOff, nullptr },
        { "two months", CountForm(true, "2"), nullptr },
        { "no months", CountForm(true, ""), kFindBadCount },
        { "zero days", CountForm(false, "0"), kFindBadCount },
        { "text of a whole block", blockText, nullptr },
        { "text longer than a block", longText, kFindTextTooLong },
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        const char* refusal = FindFormRefusal(c.form);
        // The refusal is streamed only when the null check fails, so a null pointer never reaches
        // the stream.
        if (c.refusal)
            EXPECT_STREQ(refusal, c.refusal);
        else
            EXPECT_EQ(refusal, nullptr) << refusal;
    }
}

// Dates typed in reverse are swapped, and the comparison must go by year, month and then day:
// 31.1.1998 stays before 1.2.1998 although its day is the larger number.
TEST(FindForm, CriteriaPutTheDatesInOrder)
{
    const FindCriteria reversed = MakeFindCriteria(DateForm("5.3.1998", "1.3.1998"));
    EXPECT_EQ(reversed.date1, (FindDate { 1, 3, 1998 }));
    EXPECT_EQ(reversed.date2, (FindDate { 5, 3, 1998 }));
    const FindCriteria kept = MakeFindCriteria(DateForm("31.1.1998", "1.2.1998"));
    EXPECT_EQ(kept.date1, (FindDate { 31, 1, 1998 }));
    EXPECT_EQ(kept.date2, (FindDate { 1, 2, 1998 }));
    FindForm form = SizeForm("2");
    // The criteria hold the pattern in lower case, which is how matching ignores case, and the
    // size in bytes: 2 KB becomes 2 * 1024 = 2048.
    form.pattern = "*.TXT";
    const FindCriteria c = MakeFindCriteria(form);
    EXPECT_EQ(c.pattern, "*.txt");
    EXPECT_EQ(c.sizeLimit, 2048u);
}

// --- The file match ----------------------------------------------------------------------------------------

// Which entries of a walk match.
class MatchCollector : public platform::WalkVisitor {
public:
    // "now" is handed in instead of read from the clock, so the "during previous" cases give the
    // same result on any day.
    MatchCollector(const FindCriteria& criteria, std::int64_t now) : m_matcher(criteria, now) {}
    // Keeps the bare name without its folder, so equal names in different folders would merge into
    // one. The trees searched through this collector are flat.
    void Entry(const platform::WalkEntry& entry) override
    {
        if (m_matcher.Matches(entry))
            matched.insert(std::string(entry.Name()));
    }
    std::set<std::string> matched;

private:
    FileMatcher m_matcher;
};

// Runs a form the way a search does: check for refusal, turn it into criteria, walk the tree. The
// two EXPECTs report a refused form or a failed walk but do not stop, so the caller's comparison
// still runs.
std::set<std::string> Matching(const TempTree& tree, const FindForm& form, std::int64_t now)
{
    EXPECT_EQ(FindFormRefusal(form), nullptr);
    MatchCollector collector(MakeFindCriteria(form), now);
    EXPECT_FALSE(platform::WalkTree(tree.Root(), collector).Failed());
    return collector.matched;
}

struct CriteriaCase {
    const char* label;
    FindForm form;
    std::int64_t now;
    std::set<std::string> matched;
};

// The files sit on both sides of the limits under test: one second before midnight, midnight
// itself, and one file of 3000 bytes among files of 10. A limit that is off by one second or
// wrongly inclusive changes the matched set of at least one case.
TEST(FileMatch, CriteriaTable)
{
    TempTree tree;
    struct File {
        const char* name;
        std::size_t size;
        std::int64_t modified;
    };
    const File files[] = {
        { "jan31.txt", 10, LocalSeconds(1998, 1, 31, 10) },
        { "feb28.txt", 10, LocalSeconds(1998, 2, 28, 23, 59, 59) },
        { "mar1-midnight.txt", 10, LocalSeconds(1998, 3, 1, 0, 0, 0) },
        { "mar2.txt", 10, LocalSeconds(1998, 3, 2, 12) },
        { "mar4-late.doc", 3000, LocalSeconds(1998, 3, 4, 23, 59, 59) },
        { "mar5-midnight.txt", 10, LocalSeconds(1998, 3, 5, 0, 0, 0) },
    };
    // The time is set after the contents are written, because writing would set it to the current
    // time.
    for (const File& f : files) {
        tree.Make(f.name, std::string(f.size, 'x'));
        SetMtime(tree, f.name, f.modified);
    }
    // For cases without a relative date, whose result must not depend on "now".
    const std::int64_t anyNow = LocalSeconds(2026, 1, 1);

    FindForm pattern;
    pattern.pattern = "MAR*.TXT";
    FindForm greater = SizeForm("2");
    FindForm less = SizeForm("2");
    less.greater = false;
    FindForm exactly = SizeForm("0"); // 3000 bytes is not less than 2 KB... nor is 10 greater than 0
    exactly.greater = false;
    // The only file over 2048 bytes is a .doc, so asking for "*.txt" as well leaves nothing.
    // Criteria that were joined by "or" would show up here.
    FindForm patternAndSize = greater;
    patternAndSize.pattern = "*.txt";

    // In the case at 00:00, 29 March minus one month would be 29 February, which 1998 does not
    // have, so the start rolls over to 1 March 00:00:00. The file stamped with exactly that second
    // matches, so the start is inclusive, and feb28.txt, one second earlier, does not.
    const CriteriaCase cases[] = {
        { "every name", FindForm {}, anyNow,
            { "jan31.txt", "feb28.txt", "mar1-midnight.txt", "mar2.txt", "mar4-late.doc", "mar5-midnight.txt" } },
        { "pattern, case ignored", pattern, anyNow, { "mar1-midnight.txt", "mar2.txt", "mar5-midnight.txt" } },
        { "greater than 2 KB", greater, anyNow, { "mar4-late.doc" } },
        { "less than 2 KB", less, anyNow,
            { "jan31.txt", "feb28.txt", "mar1-midnight.txt", "mar2.txt", "mar5-midnight.txt" } },
        { "less than 0 KB", exactly, anyNow, {} },
        { "pattern and size both", patternAndSize, anyNow, {} },
        // 1 to 4 March: from 1 March 00:00:00 on, 5 March itself left out.
        { "between", DateForm("1.3.1998", "5.3.1998"), anyNow, { "mar1-midnight.txt", "mar2.txt", "mar4-late.doc" } },
        { "between, typed reversed", DateForm("5.3.1998", "1.3.1998"), anyNow,
            { "mar1-midnight.txt", "mar2.txt", "mar4-late.doc" } },
        { "between, one day", DateForm("31.1.1998", "1.2.1998"), anyNow, { "jan31.txt" } },
        // Since 4 March 12:00:00.
        { "during previous 2 days", CountForm(false, "2"), LocalSeconds(1998, 3, 6, 12),
            { "mar4-late.doc", "mar5-midnight.txt" } },
        // 31 March minus one month is 3 March (1998 is a common year), same time of day.
        { "during previous 1 month", CountForm(true, "1"), LocalSeconds(1998, 3, 31, 12),
            { "mar4-late.doc", "mar5-midnight.txt" } },
        { "during previous 1 month, at 00:00", CountForm(true, "1"), LocalSeconds(1998, 3, 29, 0),
            { "mar1-midnight.txt", "mar2.txt", "mar4-late.doc", "mar5-midnight.txt" } },
    };
    for (const CriteriaCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Matching(tree, c.form, c.now), c.matched);
    }
}

// --- The text search ---------------------------------------------------------------------------------------

struct TextCase {
    const char* label;
    std::size_t at; // where "Needle" starts in a file of 'x' bytes
    std::size_t fileSize;
    const char* text;
    bool ignoreCase;
    bool found;
};

TEST(FindText, AcrossTheBlockBorderAndInEitherCase)
{
    TempTree tree;
    const std::size_t block = kFindBlockSize;
    // A start at block - 3 leaves "Nee" in the first block and "dle" in the second, so a search
    // that looks at each block by itself misses it. At block + 94 the six letters end exactly at
    // the file's end, block + 100. "Nx" checks that a matching first letter is not enough, since
    // the N is followed by an e.
    const TextCase cases[] = {
        { "at the start", 0, 100, "Needle", false, true },
        { "across the border", block - 3, block + 100, "Needle", false, true },
        { "last byte before the border", block - 1, block + 100, "Needle", false, true },
        { "first byte of the second block", block, block + 100, "Needle", false, true },
        { "across the second border", 2 * block - 2, 2 * block + 10, "Needle", false, true },
        { "at the very end", block + 94, block + 100, "Needle", false, true },
        { "other case, exact", block - 3, block + 100, "NEEDLE", false, false },
        { "other case, ignored", block - 3, block + 100, "nEEDLE", true, true },
        { "first letter only", block - 3, block + 100, "Nx", false, false },
        { "file shorter than the text", 0, 3, "Needle", false, false },
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string contents(c.fileSize, 'x');
        const std::string needle = "Needle";
        // Overwrites as many bytes as it inserts, so the file keeps its size. In the 3-byte file
        // only "Nee" fits, which must not count as a hit.
        contents.replace(c.at, std::min(needle.size(), c.fileSize - c.at), needle.substr(0, c.fileSize - c.at));
        tree.Make("file", contents);
        FindForm form;
        form.text = c.text;
        form.ignoreCase = c.ignoreCase;
        EXPECT_EQ(Matching(tree, form, 0).count("file"), c.found ? 1u : 0u);
    }
}

// The longest text the form accepts, starting at offset 100: its last 100 bytes lie past the first
// block border, so no single block read from the start of the file holds all of it. The distinct
// first and last bytes make both ends of the text matter.
TEST(FindText, TextAsLongAsABlockIsFoundPastTheBorder)
{
    TempTree tree;
    std::string text(kFindBlockSize, 'y');
    text.front() = 'S';
    text.back() = 'E';
    tree.Make("file", std::string(100, 'x') + text + std::string(100, 'x'));
    FindForm form;
    form.text = text;
    EXPECT_EQ(Matching(tree, form, 0), (std::set<std::string> { "file" }));
}

TEST(FindText, PipesAndUnreadableFilesAreNeverOpened)
{
    // Root can read a file of mode 0, so the expectations about locked.txt hold only for an
    // ordinary user.
    MORAINE_AS_UNPRIVILEGED_USER();
    TempTree tree;
    tree.Make("open.txt", "the word");
    tree.Make("locked.txt", "the word");
    ASSERT_EQ(::chmod(tree.Path("locked.txt").c_str(), 0), 0);
    ASSERT_EQ(::mkfifo(tree.Path("pipe.txt").c_str(), 0644), 0); // opening it would wait for a writer
    // The target is relative to the link's own folder, so the link leads to a readable file that
    // contains the word. It is still missing from the text hits below, because the search does not
    // follow it.
    ASSERT_EQ(::symlink("open.txt", tree.Path("link.txt").c_str()), 0);

    FindForm text;
    text.text = "word";
    // If the search opened the pipe, this call would block instead of failing.
    EXPECT_EQ(Matching(tree, text, 0), (std::set<std::string> { "open.txt" }));
    // By name alone a pipe and a link are entries like any other; a file that cannot be read is not.
    FindForm name;
    name.pattern = "*.txt";
    EXPECT_EQ(Matching(tree, name, 0), (std::set<std::string> { "open.txt", "pipe.txt", "link.txt" }));
}

// --- Where the hits go -------------------------------------------------------------------------------------

class FindInLister : public testing::Test {
protected:
    // The members are built in the order they are declared, and frame takes lister.cache, so
    // lister has to stay declared before frame. The files are made before Refresh so that they are
    // among the rows the tests select.
    FindInLister()
        : frame(lister.cache)
    {
        frame.relay.SetListViews({ lister.list.Handle() });
        tree.Make("x.txt", "x");
        tree.Make("y.txt", "y");
        tree.Make("z.doc", "z");
        tree.Make("docs/q.doc", "q");
        tree.Make("texts/s.txt", "s");
        tree.Make("texts/deep/t.txt", "t");
        lister.Refresh(tree.Root());
    }

    // The parameter carries the destination's address as an integer. The cast to Lister* comes
    // first so that the number is the address of the Lister part, which need not equal that of the
    // DirLister.
    void RunFind() { lister.Run(JobCode::Find, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&other))); }
    // The answer has to be stored before the command runs, since the dialog asks for it in the
    // course of the run.
    void Find(const char* pattern)
    {
        FindForm form;
        form.pattern = pattern;
        frame.prompts.AnswerFind(form);
        RunFind();
    }
    // The placeholder avoids calling back() on an empty list and equals none of the expected
    // texts, so a missing status fails the comparison readably.
    std::string LastStatus() const
    {
        const Names texts = frame.StatusTexts();
        return texts.empty() ? "(none)" : texts.back();
    }

    TempTree tree;
    DirLister lister;
    DirLister other; // the destination the frame always gives; Find does not use it
    BulkFrame frame;
};

TEST_F(FindInLister, HitsAmongSelectedFilesOnlyStayWhereTheyAre)
{
    // The selected folder docs holds only q.doc, so every hit is a row already on show and the
    // list need not change. Rows without a hit, docs and z.doc, lose their selection.
    SelectRows(lister, { "docs", "x.txt", "y.txt", "z.doc" });
    Find("*.txt");

    EXPECT_EQ(lister.Handler().CurrentPath(), tree.Root());
    EXPECT_EQ(SelectedKeys(lister), (Names { "x.txt", "y.txt" }));
    EXPECT_EQ(LastStatus(), "Found 2 files");
}

TEST_F(FindInLister, FirstHitInAFolderShowsEveryHitInTheContainer)
{
    // texts contains hits that have no row in the shown folder, so the list switches to the
    // container and also takes along x.txt, the hit found directly. y.txt matches the pattern too
    // but was not selected, so it is not searched.
    SelectRows(lister, { "docs", "texts", "x.txt", "z.doc" });
    Find("*.txt");

    EXPECT_EQ(lister.Handler().CurrentPath(), "Container:");
    EXPECT_EQ(lister.Handler().GetViewKind(), 4);
    std::vector<std::string> keys = lister.Keys();
    // The order of the hits is not part of the test. Sorting starts behind the first row because
    // ".." has to stay in front.
    std::sort(keys.begin() + 1, keys.end());
    EXPECT_EQ(keys, (Names { "..", tree.Path("texts/deep/t.txt"), tree.Path("texts/s.txt"), tree.Path("x.txt") }));
    EXPECT_EQ(SelectedKeys(lister), Names {});
    EXPECT_EQ(LastStatus(), "Found 3 files");
    // The folder's table went into the cache as it was before the switch, every row deselected.
}

TEST_F(FindInLister, NoHitDeselectsEverythingAndCancelDoesNothing)
{
    // A cancelled dialog must leave both the selection and the status line alone. The second half
    // differs: a search that ran and found nothing clears the selection, stays in the folder and
    // reports zero.
    SelectRows(lister, { "docs", "x.txt" });
    frame.prompts.AnswerFind(std::nullopt);
    RunFind();
    EXPECT_EQ(SelectedKeys(lister), (Names { "docs", "x.txt" }));
    EXPECT_TRUE(frame.StatusTexts().empty());

    Find("*.none");
    EXPECT_EQ(lister.Handler().CurrentPath(), tree.Root());
    EXPECT_EQ(SelectedKeys(lister), Names {});
    EXPECT_EQ(LastStatus(), "Found 0 files");
}

TEST_F(FindInLister, NothingSelectedSearchesTheShownFolder)
{
    // With no selection the search covers the whole shown folder with its subfolders, so y.txt
    // joins the three hits of the container test above. The hits inside texts are what makes the
    // list switch to the container.
    Find("*.txt");
    EXPECT_EQ(lister.Handler().CurrentPath(), "Container:");
    std::vector<std::string> keys = lister.Keys();
    std::sort(keys.begin() + 1, keys.end());
    EXPECT_EQ(keys,
        (Names { "..", tree.Path("texts/deep/t.txt"), tree.Path("texts/s.txt"), tree.Path("x.txt"), tree.Path("y.txt") }));
    EXPECT_EQ(LastStatus(), "Found 4 files");
}

TEST_F(FindInLister, AFormTheDialogShouldHaveRefusedIsRefusedAgain)
{
    SelectRows(lister, { "x.txt" });
    // The prepared answer bypasses the dialog's own check, so the command itself has to refuse 31
    // February. It shows the message once and leaves the selection as it was.
    frame.prompts.AnswerFind(DateForm("31.2.1998", "1.3.1998"));
    RunFind();
    // An ASSERT, because the next line indexes the first question.
    ASSERT_EQ(frame.prompts.Questions().size(), 1u);
    EXPECT_EQ(frame.prompts.Questions()[0].text, kFindBadDate);
    EXPECT_EQ(SelectedKeys(lister), Names { "x.txt" });
}

// In the device list a volume row's Name is its mount root, and that is where Find searches.
TEST_F(FindInLister, AVolumeOfTheDeviceListIsSearchedFromItsRoot)
{
    // The empty path is the device list.
    lister.Refresh("");
    ASSERT_EQ(lister.Handler().CurrentPath(), "");
    // The row the device list makes for a volume mounted at the tree's "texts" folder.
    platform::Volume volume;
    // The root serves both as the key by which the row is selected and as the folder to search. It
    // ends in a slash, yet the expected paths below have a single slash between folder and name.
    volume.root = tree.Path("texts/");
    ASSERT_GE(AddVolumeRow(lister.list.Table(), volume, "1", ItemSlot {}), 0);
    SelectRows(lister, { volume.root });
    Find("*.txt");

    EXPECT_EQ(lister.Handler().CurrentPath(), "Container:");
    std::vector<std::string> keys = lister.Keys();
    std::sort(keys.begin() + 1, keys.end());
    EXPECT_EQ(keys, (Names { "..", tree.Path("texts/deep/t.txt"), tree.Path("texts/s.txt") }));
    EXPECT_EQ(LastStatus(), "Found 2 files");
}

TEST_F(FindInLister, VirtualFileSystemsAreNotSearched)
{
    // This uses the machine's real root folder. "*" would match any entry, so zero hits shows that
    // the selected folders themselves were passed over, not that the pattern failed. With no hits
    // the list also stays at "/".
    lister.Refresh("/");
    SelectRows(lister, { "proc", "sys" });
    Find("*");
    EXPECT_EQ(lister.Handler().CurrentPath(), "/");
    EXPECT_EQ(LastStatus(), "Found 0 files");
}

} // namespace
