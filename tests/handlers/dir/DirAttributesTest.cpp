// Attribute, Group Attribute and TimeStamp of the folder handler on real files, with a real list
// and cache and the dialogs answered through the scripted prompts: what the dialogs are shown,
// what is written (and what is not), and what every list showing the entries shows afterwards.
#include "handlers/DirFixture.h"

#include "handlers/dir/TimeStampFields.h"
#include "platform/FileAttributes.h"
#include "platform/LocalTime.h"
#include "support/FaultChild.h"
#include "support/LoopVolume.h"
#include "support/TempTree.h"
#include "support/UnprivilegedUser.h"

#include <map>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace moraine;
using namespace moraine::test;

namespace {

// Keeps the permission, set-id and sticky bits and drops the file type. A failed stat is reported
// and gives 0, since the struct starts zeroed.
mode_t ModeOf(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// ASSERT leaves this helper, not the calling test, which goes on with the failure recorded.
void Chmod(const std::string& path, mode_t mode)
{
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The raw bytes as stored, cut by the returned length because the value carries no terminator. Any
// failure reads as "(none)", which the tests use for a file that never got the attribute.
std::string DosValue(const std::string& path)
{
    char value[64];
    const ssize_t n = ::getxattr(path.c_str(), platform::kDosAttributesXattr, value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

// Writes the text exactly as given, without a terminator, so a test can choose a spelling and
// later see whether it was rewritten. Flag 0 creates the attribute or replaces it.
void SetDosValue(const std::string& path, const std::string& value)
{
    ASSERT_EQ(::setxattr(path.c_str(), platform::kDosAttributesXattr, value.data(), value.size(), 0), 0);
}

// On failure the error is recorded and default times come back, so the caller's comparison runs
// on.
platform::FileTimes TimesOf(const std::string& path)
{
    platform::FileTimes times;
    EXPECT_FALSE(platform::ReadFileTimes(path, times).Failed()) << path;
    return times;
}

void SetTimes(const std::string& path, platform::FileTime accessed, platform::FileTime modified)
{
    ASSERT_FALSE(platform::SetFileTimes(path, accessed, modified).Failed()) << path;
}

// The flags as the file system reports them, or -1 when the file cannot be opened or the request
// is refused, as on file systems without such flags. O_NONBLOCK keeps the open from hanging on a
// pipe.
int InodeFlags(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = -1;
    if (fd >= 0) {
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            flags = -1;
        ::close(fd);
    }
    return flags;
}

// A user who changes boxes and presses a button.
ScriptedPrompts::AttributesUser Press(int button, std::function<void(AttributesForm&)> change = {})
{
    // Captures copies, because the prompts call this user later, when the job runs. An empty
    // `change` means a button pressed with nothing altered.
    return [button, change](AttributesForm& form) {
        if (change)
            change(form);
        return button;
    };
}

// The same for the time stamp dialog, whose buttons are the kStamp codes.
ScriptedPrompts::TimeStampUser PressStamp(int button, std::function<void(TimeStampForm&)> change = {})
{
    return [button, change](TimeStampForm& form) {
        if (change)
            change(form);
        return button;
    };
}

// "A H R S" as the four boxes of a form show them ("m" for mixed), then "C" and its state, or "-"
// when "Compressed" is disabled.
std::string Boxes(const AttributesForm& form)
{
    // A state that is neither on nor off counts as mixed. "Am H0 Rm S0 C-" thus reads: Archived
    // and Read only differ among the entries, Hidden and System are off for all of them,
    // Compressed is disabled.
    auto state = [](int s) { return s == kCheckOn ? "1" : s == kCheckOff ? "0" : "m"; };
    return std::string("A") + state(form.archived) + " H" + state(form.hidden) + " R" + state(form.readOnly)
        + " S" + state(form.system) + " C" + (form.compressible ? state(form.compressed) : "-");
}

// Two listers under one frame: jobs run on `lister`, while `other` shows whether a change also
// reaches a list that did not start it. The frame takes the first lister's cache, so it must be
// declared after it.
class DirAttributesTest : public testing::Test {
protected:
    // Without both handles in the relay, broadcasts would not reach the two lists.
    void SetUp() override { frame.relay.SetListViews({ lister.list.Handle(), other.list.Handle() }); }

    void Show(DirLister& which, const std::string& path) { which.Refresh(path); }

    // Adds to the selection and clears nothing; a row chosen before stays chosen unless something
    // else deselected it.
    void Select(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys)
            lister.list.SetRowSelected(lister.Row(key), true);
    }

    // Reads the column as the list displays it, so it tests the rebuilt row rather than the file.
    std::string Letters(DirLister& which, const std::string& key)
    {
        return which.Text(which.Row(key), "Attributes");
    }

    // Texts of the message boxes asked so far, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : frame.prompts.Questions())
            texts.push_back(asked.text);
        return texts;
    }

    TempTree tree;
    DirLister lister;
    DirLister other;
    DirFrame frame { lister.cache };
};

// --- Set Attributes -------------------------------------------------------------------------------------

TEST_F(DirAttributesTest, EachEntryInTurnWritingOnlyTheBoxesChanged)
{
    tree.Make("a", "a");
    tree.Make("b", "b");
    tree.Make("c", "c");
    tree.Make("d", "d");
    Chmod(tree.Path("a"), 0640);
    SetDosValue(tree.Path("a"), "0X20"); // A, in a spelling a rewrite would not keep
    Chmod(tree.Path("b"), 0444);
    Show(lister, tree.Root());
    Show(other, tree.Root()); // the other lister shows the same folder
    Select({ "a", "b", "c", "d" });

    // The answers are used up in the order of the dialogs: this one is for "a", the next two for
    // "b" and "c".
    frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) {
        f.readOnly = kCheckOn;
        f.hidden = kCheckOn;
    }));
    frame.prompts.AnswerAttributes(Press(IDCANCEL, [](AttributesForm& f) { f.readOnly = kCheckOff; }));
    frame.prompts.AnswerAttributes(Press(IDABORT));
    lister.Run(JobCode::SetAttributes);

    const auto forms = frame.prompts.AttributeForms();
    ASSERT_EQ(forms.size(), 3u); // "d" is never asked after Abort
    EXPECT_EQ(forms[0].text, "a");
    // The recorded form is the one shown, before the user's changes: Hidden and Read only are
    // still 0 here although the answer ticks both.
    EXPECT_EQ(Boxes(forms[0]), "A1 H0 R0 S0 C-");
    EXPECT_EQ(Boxes(forms[1]), "A0 H0 R1 S0 C-");
    EXPECT_FALSE(forms[0].groupMode);
    EXPECT_TRUE(forms[0].abortEnabled);
    EXPECT_EQ(forms[0].icons.size(), 1u);

    // Read only takes away the write bits and leaves the rest: 0640 becomes 0440.
    EXPECT_EQ(ModeOf(tree.Path("a")), 0440u);
    // Hidden is kept as a line with the entry's name in the folder's ".hidden" file, which did not
    // exist before.
    EXPECT_EQ(tree.Read(".hidden"), "a\n");
    EXPECT_EQ(DosValue(tree.Path("a")), "0X20"); // Archive was not touched: not written again
    EXPECT_EQ(ModeOf(tree.Path("b")), 0444u); // Cancel
    EXPECT_EQ(DosValue(tree.Path("b")), "(none)");
    // Both lists rebuilt the row, and both gained the new ".hidden".
    EXPECT_EQ(Letters(lister, "a"), "AHR");
    EXPECT_EQ(Letters(other, "a"), "AHR");
    EXPECT_GE(other.Row(".hidden"), 0);
    EXPECT_FALSE(lister.Notes(UM_RECOUNT).empty());
    EXPECT_TRUE(frame.ChangedDrives().empty()); // nothing was compressed
}

TEST_F(DirAttributesTest, ClearingAttributesAndAFolder)
{
    tree.Make("ro", "x");
    tree.Make("dir/");
    // Other names stand before and after "ro", to show that clearing Hidden removes that one line
    // and keeps the rest in order.
    tree.Make(".hidden", "keep\nro\nother\n");
    Chmod(tree.Path("ro"), 0444);
    // 0x20 for Archived and 0x4 for System, so clearing Archived alone must leave 0x4.
    SetDosValue(tree.Path("ro"), "0x24");
    Show(lister, tree.Root());
    Select({ "ro" });
    frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) {
        f.readOnly = kCheckOff;
        f.hidden = kCheckOff;
        f.archived = kCheckOff;
    }));
    lister.Run(JobCode::SetAttributes);
    ASSERT_EQ(frame.prompts.AttributeForms().size(), 1u);
    EXPECT_EQ(Boxes(frame.prompts.AttributeForms()[0]), "A1 H1 R1 S1 C-");
    // With a single entry there is nothing left to abort; the test with four entries sees it
    // enabled.
    EXPECT_FALSE(frame.prompts.AttributeForms()[0].abortEnabled);
    // Clearing Read only gives the write bit back to the owner alone: 0444 becomes 0644, not 0666.
    EXPECT_EQ(ModeOf(tree.Path("ro")), 0644u);
    EXPECT_EQ(tree.Read(".hidden"), "keep\nother\n");
    EXPECT_EQ(DosValue(tree.Path("ro")), "0x4");
    EXPECT_EQ(Letters(lister, "ro"), "S");

    // A folder takes them too; the "..." row is never asked about.
    lister.list.SetRowSelected(lister.Row(".."), true);
    lister.list.SetRowSelected(lister.Row("dir"), true);
    lister.list.SetRowSelected(lister.Row("ro"), false);
    frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) { f.system = kCheckOn; }));
    lister.Run(JobCode::SetAttributes);
    // The prompts keep the forms of both runs, so the second run's form is number 1. One new form
    // for two selected rows means that ".." was passed over.
    ASSERT_EQ(frame.prompts.AttributeForms().size(), 2u);
    EXPECT_EQ(frame.prompts.AttributeForms()[1].text, "dir");
    EXPECT_EQ(DosValue(tree.Path("dir")), "0x4");
    EXPECT_EQ(Letters(lister, "dir"), "S");
}

// Rows of the container are keyed by full path, as entries of different folders may share a name;
// the dialog still shows the bare name.
TEST_F(DirAttributesTest, InTheSearchResults)
{
    tree.Make("one/report.txt", "r");
    tree.Make("two/notes.txt", "n");
    // `other` shows the entry's real folder, so a change made from the search results has to reach
    // a list with another location and another row key.
    Show(other, tree.Path("one/"));
    lister.Refresh("container:");
    ASSERT_EQ(lister.Handler().AddReference(tree.Path("one/report.txt"), 1), 1);
    ASSERT_EQ(lister.Handler().AddReference(tree.Path("two/notes.txt"), 1), 1);
    Select({ tree.Path("one/report.txt") });
    frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) {
        f.readOnly = kCheckOn;
        f.hidden = kCheckOn;
    }));
    lister.Run(JobCode::SetAttributes);
    ASSERT_EQ(frame.prompts.AttributeForms().size(), 1u);
    EXPECT_EQ(frame.prompts.AttributeForms()[0].text, "report.txt");
    // Tests the write bits alone, as the mode of a freshly made file is not fixed by the test.
    EXPECT_EQ(ModeOf(tree.Path("one/report.txt")) & 0222, 0u);
    // The name goes into the ".hidden" of the folder the entry lives in, since the container has
    // no folder of its own.
    EXPECT_EQ(tree.Read("one/.hidden"), "report.txt\n");
    EXPECT_EQ(Letters(lister, tree.Path("one/report.txt")), "HR");
    EXPECT_EQ(Letters(other, "report.txt"), "HR"); // the folder's own list
    EXPECT_GE(other.Row(".hidden"), 0);
}

TEST_F(DirAttributesTest, NothingSelectedSaysSo)
{
    tree.Make("a.txt", "a");
    Show(lister, tree.Root());
    lister.Run(JobCode::SetAttributes);
    lister.Run(JobCode::GroupAttributes);
    lister.Run(JobCode::TimeStamp);
    EXPECT_TRUE(frame.prompts.AttributeForms().empty());
    EXPECT_TRUE(frame.prompts.TimeStampForms().empty());
    // One status line for each job, in the order they ran, and no dialog.
    EXPECT_EQ(frame.StatusTexts(), (std::vector<std::string> { "Attribute: nothing is selected",
                                       "Group Attribute: nothing is selected", "TimeStamp: nothing is selected" }));
}

TEST_F(DirAttributesTest, NothingOutsideFoldersAndTheContainer)
{
    lister.Refresh("");
    // A row is selected, so it is the location and not an empty selection that keeps the three
    // jobs from asking.
    lister.list.SetRowSelected(0, true);
    lister.Run(JobCode::SetAttributes);
    lister.Run(JobCode::GroupAttributes);
    lister.Run(JobCode::TimeStamp);
    EXPECT_TRUE(frame.prompts.AttributeForms().empty());
    EXPECT_TRUE(frame.prompts.TimeStampForms().empty());
}

// --- Group Attribute --------------------------------------------------------------------------------------

TEST_F(DirAttributesTest, GroupModeThreeStates)
{
    tree.Make("ro", "x");
    tree.Make("rw", "x");
    tree.Make("sub/");
    tree.Make("zz", "x");
    // Just "ro" lacks the write bit, and further down just "rw" gets Archived; these two make the
    // Read only and Archived boxes mixed.
    Chmod(tree.Path("ro"), 0444);
    Chmod(tree.Path("rw"), 0640);
    Chmod(tree.Path("sub"), 0750);
    Chmod(tree.Path("zz"), 0600);
    SetDosValue(tree.Path("rw"), "0x20");
    Show(lister, tree.Root());
    Show(other, tree.Root());
    Select({ "ro", "rw", "sub", "zz" });

    // Confirming without touching anything changes nothing.
    frame.prompts.AnswerAttributes(Press(IDOK));
    lister.Run(JobCode::GroupAttributes);
    ASSERT_EQ(frame.prompts.AttributeForms().size(), 1u);
    // A copy of the form, as later runs add to the recorded ones.
    const AttributesForm shown = frame.prompts.AttributeForms()[0];
    EXPECT_EQ(shown.text, "3 files, 1 folders");
    EXPECT_TRUE(shown.groupMode);
    EXPECT_TRUE(shown.abortEnabled);
    EXPECT_EQ(Boxes(shown), "Am H0 Rm S0 C-");
    EXPECT_EQ(shown.icons.size(), 3u); // the first three
    // Confirming with Read only still mixed must neither set nor clear it: 0444 and 0640 both
    // survive.
    EXPECT_EQ(ModeOf(tree.Path("ro")), 0444u);
    EXPECT_EQ(ModeOf(tree.Path("rw")), 0640u);
    EXPECT_FALSE(tree.Exists(".hidden"));

    // Unchecking "Read only" clears it on every entry; "Archived" left mixed stays as each has it;
    // "System" ticked goes to all.
    Select({ "ro", "rw", "sub", "zz" });
    frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) {
        f.readOnly = kCheckOff;
        f.system = kCheckOn;
    }));
    lister.Run(JobCode::GroupAttributes);
    // "ro" gains the owner's write bit, 0444 to 0644, while "rw" and "sub" were writable already
    // and keep their modes.
    EXPECT_EQ(ModeOf(tree.Path("ro")), 0644u);
    EXPECT_EQ(ModeOf(tree.Path("rw")), 0640u);
    EXPECT_EQ(ModeOf(tree.Path("sub")), 0750u);
    // System is added to what is there: 0x20 with 0x4 gives 0x24, and entries without the
    // attribute get a plain 0x4.
    EXPECT_EQ(DosValue(tree.Path("rw")), "0x24");
    EXPECT_EQ(DosValue(tree.Path("ro")), "0x4");
    EXPECT_EQ(DosValue(tree.Path("sub")), "0x4");
    EXPECT_EQ(Letters(other, "rw"), "AS");
    EXPECT_EQ(Letters(other, "ro"), "S");

    // Checking it makes all of them read-only; Cancel and Abort change nothing.
    Select({ "ro", "rw", "zz" });
    frame.prompts.AnswerAttributes(Press(IDCANCEL, [](AttributesForm& f) { f.hidden = kCheckOn; }));
    lister.Run(JobCode::GroupAttributes);
    Select({ "ro", "rw", "zz" });
    frame.prompts.AnswerAttributes(Press(IDABORT, [](AttributesForm& f) { f.hidden = kCheckOn; }));
    lister.Run(JobCode::GroupAttributes);
    // Both answers ticked Hidden, so a ".hidden" file here would mean that Cancel or Abort had
    // written something.
    EXPECT_FALSE(tree.Exists(".hidden"));
    Select({ "ro", "rw", "zz" });
    frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) { f.readOnly = kCheckOn; }));
    lister.Run(JobCode::GroupAttributes);
    // "sub" was selected earlier and Select just adds, so a count without folders also shows that
    // it had been deselected by then.
    EXPECT_EQ(frame.prompts.AttributeForms().back().text, "3 files, 0 folders");
    // The write bits go and the read bits stay as each file had them: 0644 to 0444, 0640 to 0440,
    // 0600 to 0400.
    EXPECT_EQ(ModeOf(tree.Path("ro")), 0444u);
    EXPECT_EQ(ModeOf(tree.Path("rw")), 0440u);
    EXPECT_EQ(ModeOf(tree.Path("zz")), 0400u);
}

// Unlike the test of an empty selection on all three jobs, this one runs Group Attribute alone.
TEST_F(DirAttributesTest, GroupModeWithoutEntriesAsksNothing)
{
    tree.Make("a", "x");
    Show(lister, tree.Root());
    lister.Run(JobCode::GroupAttributes);
    EXPECT_TRUE(frame.prompts.AttributeForms().empty());
    EXPECT_FALSE(lister.Notes(UM_RECOUNT).empty());
}

// Clearing "Read only" on a file of one's own and setting "Archived" on another that stays
// read-only work for an ordinary user; "Hidden" in a folder that user may not write fails
// without a word and leaves the folder as it was.
TEST_F(DirAttributesTest, AnOrdinaryUsersReadOnlyFiles)
{
    // Root may write whatever the mode bits say, so the refused ".hidden" could not be seen when
    // running as root.
    MORAINE_AS_UNPRIVILEGED_USER();
    tree.Make("folder/ro", "x");
    tree.Make("folder/kept", "x");
    Chmod(tree.Path("folder/ro"), 0444);
    Chmod(tree.Path("folder/kept"), 0444);
    // Last of the three, because from here on nothing can be created in the folder.
    Chmod(tree.Path("folder"), 0555);
    Show(lister, tree.Path("folder/"));
    Select({ "ro", "kept" });
    // In the list's order: "kept", then "ro".
    frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) {
        f.archived = kCheckOn;
        f.hidden = kCheckOn;
    }));
    frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) { f.readOnly = kCheckOff; }));
    lister.Run(JobCode::SetAttributes);
    EXPECT_EQ(ModeOf(tree.Path("folder/ro")), 0644u);
    // The file is still 0444 although its attribute was written.
    EXPECT_EQ(ModeOf(tree.Path("folder/kept")), 0444u);
    EXPECT_EQ(DosValue(tree.Path("folder/kept")), "0x20");
    EXPECT_EQ(Letters(lister, "kept"), "AR");
    // No message box: the failed Hidden passes in silence and does not keep Archived from being
    // set.
    EXPECT_TRUE(frame.prompts.Questions().empty());
    // An ordinary user cannot delete files from a 0555 folder, so the temporary tree could not be
    // removed without this.
    Chmod(tree.Path("folder"), 0755);
    EXPECT_FALSE(tree.Exists("folder/.hidden"));
}

// --- TimeStamp --------------------------------------------------------------------------------------------

TEST_F(DirAttributesTest, TimeStampSetsOnlyTheTickedTimes)
{
    tree.Make("f", "x");
    // Both times have odd nanoseconds, so a time passed through whole seconds would no longer
    // compare equal.
    const platform::FileTime accessed { 1'000'000'000, 123'456'789 };
    const platform::FileTime modified { 1'100'000'000, 987'654'321 };
    SetTimes(tree.Path("f"), accessed, modified);
    Show(lister, tree.Root());
    Show(other, tree.Root());
    Select({ "f" });

    frame.prompts.AnswerTimeStamp(PressStamp(kStampOk, [](TimeStampForm& f) {
        f.groups[TimeStampForm::Modified].apply = true;
        f.groups[TimeStampForm::Modified].now = true;
        f.groups[TimeStampForm::Creation].apply = true; // cannot: the group is disabled
    }));
    // The new time must lie between two readings of the clock. Whole seconds are compared, which
    // leaves room for a file system that stores a slightly older time.
    const platform::FileTime before = platform::TimeNow();
    lister.Run(JobCode::TimeStamp);
    const platform::FileTime after = platform::TimeNow();

    ASSERT_EQ(frame.prompts.TimeStampForms().size(), 1u);
    const TimeStampForm form = frame.prompts.TimeStampForms()[0];
    EXPECT_EQ(form.name, "f");
    EXPECT_FALSE(form.doAllEnabled);
    EXPECT_FALSE(form.groups[TimeStampForm::Creation].enabled);
    // No group is ticked when the dialog opens, so confirming it untouched asks for no change.
    for (const TimeStampGroup& group : form.groups)
        EXPECT_FALSE(group.apply);
    EXPECT_EQ(form.groups[TimeStampForm::Modified].date, StampDateText(modified));
    EXPECT_EQ(form.groups[TimeStampForm::Modified].time, StampTimeText(modified));
    EXPECT_EQ(form.groups[TimeStampForm::Accessed].date, StampDateText(accessed));

    const platform::FileTimes now = TimesOf(tree.Path("f"));
    // Setting one time must hand the other back unchanged; here Accessed was not ticked.
    EXPECT_EQ(now.accessed, accessed); // to the nanosecond
    EXPECT_GE(now.modified.seconds, before.seconds);
    EXPECT_LE(now.modified.seconds, after.seconds);
    // The other list shows the new time.
    const ItemTime* shown = other.list.Table().GetTime(other.Row("f"), "Modified");
    ASSERT_NE(shown, nullptr);
    // The list shows local time, so the file's time is converted the same way before year and
    // minute are compared.
    platform::CalendarTime local;
    ASSERT_TRUE(platform::ToLocalCalendar(now.modified, local));
    EXPECT_EQ(shown->year, local.year);
    EXPECT_EQ(shown->minute, local.minute);
}

// Cancel skips "f1" alone, and Do All on "f2" carries its answer to the files after it without
// asking.
TEST_F(DirAttributesTest, DoAllOnTheSecondOfFive)
{
    std::vector<platform::FileTime> accessedBefore;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.Make(name, "x");
        // A different time for each file, "f3" for instance getting 1'000'003'000 seconds and 333
        // nanoseconds, so that one file's access time copied to another would be noticed.
        const platform::FileTime accessed { 1'000'000'000 + i * 1000, static_cast<std::uint32_t>(i * 111) };
        accessedBefore.push_back(accessed);
        SetTimes(tree.Path(name), accessed, { 1'050'000'000 + i, 7 });
    }
    Show(lister, tree.Root());
    Select({ "f1", "f2", "f3", "f4", "f5" });
    frame.prompts.AnswerTimeStamp(PressStamp(kStampCancel));
    frame.prompts.AnswerTimeStamp(PressStamp(kStampDoAll, [](TimeStampForm& f) {
        TimeStampGroup& modified = f.groups[TimeStampForm::Modified];
        modified.apply = true;
        modified.date = "24.12.1998";
        modified.time = "18:30:05";
    }));
    lister.Run(JobCode::TimeStamp);

    ASSERT_EQ(frame.prompts.TimeStampForms().size(), 2u); // files three to five are not asked
    EXPECT_TRUE(frame.prompts.TimeStampForms()[1].doAllEnabled);
    EXPECT_EQ(frame.prompts.TimeStampForms()[1].name, "f2");
    const platform::FileTimes first = TimesOf(tree.Path("f1"));
    EXPECT_EQ(first.modified, (platform::FileTime { 1'050'000'001, 7 })); // cancelled
    // The seconds come from "f2" and are then checked against the typed calendar date, which keeps
    // the test independent of the time zone.
    const std::int64_t christmas = TimesOf(tree.Path("f2")).modified.seconds;
    platform::CalendarTime local;
    ASSERT_TRUE(platform::ToLocalCalendar({ christmas, 0 }, local));
    // The weekday is copied from the result itself, so it takes no part in the comparison.
    EXPECT_EQ(local, (platform::CalendarTime { 1998, 12, local.weekday, 24, 18, 30, 5, 0 }));
    for (int i = 2; i <= 5; ++i) {
        const platform::FileTimes times = TimesOf(tree.Path("f" + std::to_string(i)));
        // A typed time has no fraction, so the old 7 nanoseconds must be gone too.
        EXPECT_EQ(times.modified, (platform::FileTime { christmas, 0 })) << i;
        EXPECT_EQ(times.accessed, accessedBefore[static_cast<std::size_t>(i - 1)]) << i; // not applied
    }
}

TEST_F(DirAttributesTest, BadDatesAreRefusedAndAskedAgain)
{
    tree.Make("f", "x");
    SetTimes(tree.Path("f"), { 1'000'000'000, 0 }, { 1'000'000'000, 0 });
    Show(lister, tree.Root());
    Select({ "f" });
    // A user who ticks Last accessed and types these texts. The captured pointers refer to string
    // literals, which stay valid until the job calls the user.
    auto typed = [](const char* date, const char* time) {
        return PressStamp(kStampOk, [date, time](TimeStampForm& f) {
            TimeStampGroup& accessed = f.groups[TimeStampForm::Accessed];
            accessed.apply = true;
            accessed.date = date;
            accessed.time = time;
        });
    };
    // Three dialogs for one file: day 32 is refused; then the date passes, since 31 is within a
    // month's range, but minute 61 is refused; the third is accepted.
    frame.prompts.AnswerTimeStamp(typed("32.1.1998", "12:00:00"));
    frame.prompts.AnswerTimeStamp(typed("31.2.1998", "12:61:00"));
    frame.prompts.AnswerTimeStamp(typed("31.2.1998", "12:00:00")); // the calendar moves it on
    lister.Run(JobCode::TimeStamp);

    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    // rfind with position 0 can match at the start alone, so this tests the beginning of the
    // message and leaves its remainder open.
    EXPECT_EQ(messages[0].rfind("Last accessed time: enter the date as day.month.year", 0), 0u)
        << messages[0];
    EXPECT_EQ(messages[1].rfind("Last accessed time: enter the time as hours:minutes:seconds", 0), 0u)
        << messages[1];
    const auto forms = frame.prompts.TimeStampForms();
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[1].groups[TimeStampForm::Accessed].date, "32.1.1998"); // asked again as left
    platform::CalendarTime local;
    ASSERT_TRUE(platform::ToLocalCalendar(TimesOf(tree.Path("f")).accessed, local));
    // February 1998 had 28 days, so the 31st is three days past its end: 3 March.
    EXPECT_EQ(local.day, 3);
    EXPECT_EQ(local.month, 3);
    EXPECT_EQ(local.year, 1998);
    EXPECT_EQ(TimesOf(tree.Path("f")).modified, (platform::FileTime { 1'000'000'000, 0 }));
}

TEST_F(DirAttributesTest, TimeStampEndsAtAnEntryWhoseTimesCannotBeRead)
{
    tree.Make("b", "x");
    // The link's target does not exist, so following it fails, and its name sorts before "b".
    ASSERT_EQ(::symlink(tree.Path("nowhere").c_str(), tree.Path("a-dangling").c_str()), 0);
    SetTimes(tree.Path("b"), { 1'000'000'000, 0 }, { 1'000'000'000, 0 });
    Show(lister, tree.Root());
    Select({ "a-dangling", "b" });
    frame.prompts.AnswerTimeStamp(PressStamp(kStampOk, [](TimeStampForm& f) {
        f.groups[TimeStampForm::Modified].apply = true;
        f.groups[TimeStampForm::Modified].now = true;
    }));
    lister.Run(JobCode::TimeStamp);
    // The job ends at the link instead of passing to "b": the answer waiting above is not used and
    // the times of "b" stay.
    EXPECT_TRUE(frame.prompts.TimeStampForms().empty());
    EXPECT_EQ(TimesOf(tree.Path("b")).modified, (platform::FileTime { 1'000'000'000, 0 }));
}

// An ordinary user's read-only file and folder take new times.
TEST_F(DirAttributesTest, TimeStampOnReadOnlyEntries)
{
    MORAINE_AS_UNPRIVILEGED_USER();
    tree.Make("ro", "x");
    tree.Make("ro-dir/");
    // Neither entry is writable. On Linux the owner may still set explicit times, for which write
    // permission is not needed.
    Chmod(tree.Path("ro"), 0444);
    Chmod(tree.Path("ro-dir"), 0555);
    Show(lister, tree.Root());
    Select({ "ro", "ro-dir" });
    frame.prompts.AnswerTimeStamp(PressStamp(kStampDoAll, [](TimeStampForm& f) {
        for (TimeStampGroup* group :
            { &f.groups[TimeStampForm::Accessed], &f.groups[TimeStampForm::Modified] }) {
            group->apply = true;
            group->date = "1.7.2001";
            group->time = "08:00:00";
        }
    }));
    lister.Run(JobCode::TimeStamp);
    // Taken from the file and checked as local time; the folder must then have the same second, as
    // Do All applies one answer to both.
    const std::int64_t expected = TimesOf(tree.Path("ro")).modified.seconds;
    platform::CalendarTime local;
    ASSERT_TRUE(platform::ToLocalCalendar({ expected, 0 }, local));
    EXPECT_EQ(local.year, 2001);
    EXPECT_EQ(local.hour, 8);
    EXPECT_EQ(TimesOf(tree.Path("ro-dir")).modified, (platform::FileTime { expected, 0 }));
    EXPECT_EQ(TimesOf(tree.Path("ro-dir")).accessed, (platform::FileTime { expected, 0 }));
    Chmod(tree.Path("ro-dir"), 0755);
}

// --- Compression on a real btrfs volume -----------------------------------------------------------------

// A btrfs volume of the test's own beside an ordinary folder: "Compressed" is enabled for the
// entries on it only, changes just that one inode flag, and reaches folders in both modes.
TEST_F(DirAttributesTest, CompressionOnBtrfs)
{
    // The body runs in two processes. The outer one takes the part after this block, makes the
    // image and starts the child; the child comes in here, mounts it and does the checks.
    if (FaultChild::InChild()) {
        const std::string volume = FaultChild::Root() + "volume";
        std::string why;
        if (!MountImage(FaultChild::Root() + "btrfs.img", volume, "btrfs", &why)) {
            // The outer process reads this as its first line and decides from it whether to skip
            // or fail.
            FaultChild::Report("unavailable: " + why);
            return;
        }
        // Must be the first line reported and exactly this word, as the outer process compares it.
        FaultChild::Report("mounted");
        const std::string file = volume + "/file";
        tree.Make("plain", "x");
        ASSERT_EQ(::mkdir((volume + "/dir").c_str(), 0755), 0);
        {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            // Two other flags are set beforehand; the comparisons below would fail if the job
            // wrote the compression flag alone instead of adding it to them.
            int flags = FS_NODUMP_FL | FS_NOATIME_FL;
            ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
            ::close(fd);
        }
        Show(lister, volume + "/");
        Select({ "file" });
        frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) { f.compressed = kCheckOn; }));
        lister.Run(JobCode::SetAttributes);
        ASSERT_EQ(frame.prompts.AttributeForms().size(), 1u);
        EXPECT_EQ(Boxes(frame.prompts.AttributeForms()[0]), "A0 H0 R0 S0 C0");
        EXPECT_EQ(InodeFlags(file), FS_NODUMP_FL | FS_NOATIME_FL | FS_COMPR_FL);
        EXPECT_EQ(Letters(lister, "file"), "C");
        // Compressing changes the space in use, so the volume is announced by its root; tests
        // without compression see no such notice.
        EXPECT_EQ(frame.ChangedDrives(), (std::vector<std::string> { volume + "/" }));

        // The search results hold entries of both volumes.
        lister.Refresh("container:");
        for (const std::string& path : { file, volume + "/dir", tree.Path("plain") })
            ASSERT_EQ(lister.Handler().AddReference(path, 1), 1) << path;
        Select({ file, volume + "/dir", tree.Path("plain") });
        // "file" loses its compression, the others are asked to gain it.
        for (int i = 0; i < 3; ++i) {
            // Three equal answers that decide by the form's name, so the test does not depend on
            // the order in which the container lists its entries.
            frame.prompts.AnswerAttributes(Press(
                IDOK, [](AttributesForm& f) { f.compressed = f.text == "file" ? kCheckOff : kCheckOn; }));
        }
        lister.Run(JobCode::SetAttributes);
        // Keyed by name, later forms replacing earlier ones: "file" has a form from the first job
        // with C0, and the C1 of this job overwrites it.
        std::map<std::string, std::string> boxes;
        for (const AttributesForm& form : frame.prompts.AttributeForms())
            boxes[form.text] = Boxes(form);
        EXPECT_EQ(boxes,
            (std::map<std::string, std::string> {
                { "dir", "A0 H0 R0 S0 C0" }, { "file", "A0 H0 R0 S0 C1" }, { "plain", "A0 H0 R0 S0 C-" } }));
        EXPECT_EQ(InodeFlags(volume + "/dir") & FS_COMPR_FL, FS_COMPR_FL);
        // Back to the two flags it started with; clearing compression leaves them in place.
        EXPECT_EQ(InodeFlags(file), FS_NODUMP_FL | FS_NOATIME_FL);
        EXPECT_EQ(Letters(lister, volume + "/dir"), "C");
        EXPECT_EQ(Letters(lister, file), "");

        // Group mode: "Compressed" speaks for the volume's two entries only.
        Select({ file, volume + "/dir", tree.Path("plain") });
        frame.prompts.AnswerAttributes(Press(IDOK, [](AttributesForm& f) { f.compressed = kCheckOn; }));
        lister.Run(JobCode::GroupAttributes);
        // "file" is off and "dir" is on, hence mixed. "plain" cannot be compressed and has no say;
        // otherwise it might disable the box.
        EXPECT_EQ(Boxes(frame.prompts.AttributeForms().back()), "A0 H0 R0 S0 Cm");
        EXPECT_EQ(InodeFlags(file), FS_NODUMP_FL | FS_NOATIME_FL | FS_COMPR_FL);
        EXPECT_EQ(InodeFlags(volume + "/dir") & FS_COMPR_FL, FS_COMPR_FL);
        // Without this the child would go on to make an image and start a child itself.
        return;
    }
    const std::string missing = LoopDevicesMissing();
    if (!missing.empty())
        GTEST_SKIP() << "no btrfs volume can be made here: " << missing;
    TempTree root;
    // The mount point, which the child finds under the same root next to the image.
    root.Make("volume/");
    std::string why;
    // 128u << 20 is 134,217,728 bytes, or 128 MiB.
    const bool made = MakeImage(root.Path("btrfs.img"), 128u << 20, { "mkfs.btrfs", "-q" }, &why);
    // In CI a volume that cannot be made is a failure, since a skip there would quietly drop the
    // test; elsewhere it is skipped.
    if (!made && InCI())
        FAIL() << "cannot make a btrfs image: " << why;
    if (!made)
        GTEST_SKIP() << "cannot make a btrfs image: " << why;
    FaultChild child(root.Root());
    ASSERT_TRUE(child.Started());
    // Read before waiting for the child's end, as this line decides whether its exit status means
    // anything.
    const std::string first = child.NextLine();
    child.Wait();
    if (first != "mounted") {
        if (InCI())
            FAIL() << "cannot mount the btrfs image: " << first;
        GTEST_SKIP() << "cannot mount the btrfs image: " << first;
    }
    // Failed checks in the child do not count in this process by themselves; they arrive here
    // through its exit status.
    EXPECT_TRUE(child.ExitedCleanly()) << "the child's checks failed (its output is above)";
}

} // namespace
