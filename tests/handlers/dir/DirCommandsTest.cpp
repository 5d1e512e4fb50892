// The folder handler's right-click menus, New folder, Rename, new files from templates and
// shortcuts, on real folders with a real list and cache; the menus' choices are scripted through
// the prompts.
#include "handlers/DirFixture.h"

#include "platform/Templates.h"
#include "support/TempTree.h"
#include "support/UnprivilegedUser.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace moraine;
using namespace moraine::test;
namespace fs = std::filesystem;

namespace {

// Tests compare this with the whole first line of a message box, for both New folder and Rename,
// so the two commands have to show the same wording, character for character.
constexpr const char* kNotAName = "A name may not be empty, \".\" or \"..\", and may not hold \"/\".";

// "text=id" for every entry, "-" for separators, a leading "~" for a disabled one, submenus in [].
std::string Describe(const std::vector<MenuEntry>& entries)
{
    std::string out;
    for (const MenuEntry& e : entries) {
        // The space goes in front of an entry once something is already written, so separators get
        // one as well and the text neither starts nor ends with a blank.
        if (!out.empty())
            out += " ";
        if (e.separator) {
            out += "-";
            continue;
        }
        // The text keeps its "&" mnemonic marks, so moving a shortcut key changes the expected
        // strings: a greyed "Cu&t" with id 25 is written "~Cu&t=25".
        out += (e.disabled ? "~" : "") + e.text + "=" + std::to_string(e.id);
        // A submenu is described by the same function, so its entries follow the same notation
        // inside the brackets: "Ne&w=0[&Folder=8 &Shortcut=9]".
        if (!e.submenu.empty())
            out += "[" + Describe(e.submenu) + "]";
    }
    return out;
}

// Fixture for commands run against a real folder tree. A test fills "work/", shows it, queues the
// answers the prompts will give, runs a command and waits for its job, then compares the recorded
// prompts, the list and the disk. Answers must be queued before the command, because the boxes
// open while it runs.
class DirCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame.relay.SetListViews({ lister.list.Handle() });
        tree.Make("work/");
        tree.Make("templates/");
        // The handler gets a function, not a path, so the folder is looked up when it is needed
        // and a test can replace the function later.
        lister.Handler().SetTemplatesFolder([this] { return tree.Path("templates/"); });
    }

    void Show(const std::string& relative) { lister.Refresh(tree.Path(relative)); }

    // Adds the row to the selection without clearing what was selected before, so several calls
    // build up a multiple selection. The row must already be in the list, so call Show first.
    void Select(const std::string& key)
    {
        lister.list.SetRowSelected(lister.Row(key), true);
    }

    // Right-clicks the empty area and chooses `id`, then waits for the job it started.
    void ChooseInListMenu(int id)
    {
        // The answer is queued first because the menu is opened by the next call. Tests pass 0
        // when they just want to read the menu's text.
        frame.prompts.AnswerPopupMenu(id);
        lister.Handler().ListerContextmenu({ 10, 10 });
        lister.WaitForJobs();
    }
    // Right-clicks the row with this key, chooses `id` and waits for the job. The key is turned
    // into a row number at the time of the call, so rows may have moved since the last command.
    void ChooseInItemMenu(const std::string& key, int id)
    {
        frame.prompts.AnswerPopupMenu(id);
        lister.Handler().ItemContextmenu(lister.Row(key), { 10, 10 });
        lister.WaitForJobs();
    }

    std::string LastMenu() const
    {
        auto menus = frame.prompts.MenusShown();
        return menus.empty() ? "(none)" : Describe(menus.back());
    }

    // Gives the first line of each message box in the order shown. Anything after the line break,
    // such as the system's reason, is dropped; a text without a line break is kept whole, since
    // substr then gets npos as its length.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : frame.prompts.Questions())
            texts.push_back(asked.text.substr(0, asked.text.find('\n')));
        return texts;
    }

    // The order of these three members matters. `frame` is built from `lister.cache`, so `lister`
    // must come before it, and destruction runs backwards, so `tree` goes last, after the lister
    // that shows its folders.
    TempTree tree;
    DirLister lister;
    DirFrame frame { lister.cache };
};

TEST_F(DirCommandsTest, MenusOfAFolderTheDeviceListAndTheContainer)
{
    // This template takes id 10 in the New submenu and appears there without its ".txt".
    tree.Make("templates/Text file.txt", "hello\n");
    tree.Make("work/a.txt", "a");
    Show("work");
    ChooseInListMenu(0);
    EXPECT_EQ(LastMenu(),
        "&Devices=1 &History=2 - Re&fresh=3 - Ne&w=0[&Folder=8 &Shortcut=9 - Text file=10] - P&roperties=4");
    ChooseInItemMenu("a.txt", 0);
    EXPECT_EQ(LastMenu(),
        "&Open=1 ~Open in the other &lister=2 - ~Cu&t=25 ~&Copy=26 ~&Paste=27 - Create &shortcut=17 "
        "&Delete=18 Rena&me=20 - P&roperties=19");

    // The empty path shows the device list. Nothing can be created there, so New and its entries
    // are greyed and the template made above is not offered.
    lister.Refresh("");
    ChooseInListMenu(0);
    EXPECT_EQ(LastMenu(),
        "&Devices=1 &History=2 - Re&fresh=3 - ~Ne&w=0[~&Folder=8 ~&Shortcut=9] - ~P&roperties=4");
    // Stays -1 if no row is named "/", and the assertion below then stops the test before -1 is
    // used as a row number.
    int drive = -1;
    for (int row = 0; row < lister.list.Table().RowCount(); ++row)
        if (lister.Text(row, "Name") == "/")
            drive = row;
    ASSERT_GE(drive, 0);
    frame.prompts.AnswerPopupMenu(0);
    lister.Handler().ItemContextmenu(drive, { 0, 0 });
    // Compared with the menu of a file, opening in the other lister is now enabled, while Create
    // shortcut, Delete and Rename are greyed.
    EXPECT_EQ(LastMenu(),
        "&Open=1 Open in the other &lister=2 - ~Cu&t=25 ~&Copy=26 ~&Paste=27 - ~Create &shortcut=17 "
        "~&Delete=18 ~Rena&me=20 - P&roperties=19");

    // The count is taken before the right-click, and no answer is queued, because no menu is
    // expected to open.
    const std::size_t shown = frame.prompts.MenusShown().size();
    lister.Refresh("container:");
    lister.Handler().ListerContextmenu({ 0, 0 });
    EXPECT_EQ(frame.prompts.MenusShown().size(), shown); // no menu on the container's empty area
}

// The choices build on each other: Open leaves the lister in "work/sub/", and the History and
// Devices choices start from there. Keep the order when adding steps.
TEST_F(DirCommandsTest, MenuChoicesRunAsJobs)
{
    tree.Make("work/sub/");
    tree.Make("work/f.txt", "f");
    Show("work");
    ChooseInItemMenu("f.txt", 19); // Properties of the row, then of the folder
    ChooseInListMenu(4);
    // The row's path has no trailing slash, the folder's own path has one.
    EXPECT_EQ(frame.prompts.PropertiesShown(),
        (std::vector<std::string> { tree.Path("work/f.txt"), tree.Path("work/") }));
    // Written after the folder was read by Show, so the row checked below has to come from the
    // Refresh choice.
    tree.Make("work/later.txt", "x");
    ChooseInListMenu(3); // Refresh
    EXPECT_GE(lister.Row("later.txt"), 0);
    ChooseInItemMenu("sub", 1); // Open
    EXPECT_EQ(lister.Handler().CurrentPath(), tree.Path("work/sub/"));
    ChooseInListMenu(2); // History
    // History is checked through the text of the message asking to go to "cache:", whereas Devices
    // below is checked through the handler's current path.
    EXPECT_EQ(lister.LastText(UM_GOTOPATH), "cache:");
    ChooseInListMenu(1); // Devices
    EXPECT_EQ(lister.Handler().CurrentPath(), "");
}

struct NameCase {
    const char* label;
    // An entry without a value stands for Cancel. If the command asks more often than there are
    // answers here, the extra box counts as cancelled; the case "existing" ends that way.
    std::vector<std::optional<std::string>> typed; // the input boxes' answers, in order
    std::vector<std::string> messages;             // the message boxes' first lines
    const char* made;                              // the folder that exists afterwards, or null
};

// A named constant because `made` stores a bare pointer, and the characters must still exist when
// the test runs. 250 bytes stays just below the usual limit of 255 for one name.
const std::string kLongName(250, 'n');

class NewFolderTest : public DirCommandsTest, public testing::WithParamInterface<NameCase> { };

TEST_P(NewFolderTest, FromTheMenu)
{
    const NameCase& c = GetParam();
    tree.Make("work/taken/");
    Show("work");
    // All answers are queued up front and used up one per input box, so a refused name is followed
    // by the next one in the list.
    for (const auto& typed : c.typed)
        frame.prompts.AnswerInputBox(typed);
    ChooseInListMenu(8);
    EXPECT_EQ(Messages(), c.messages);
    // When `made` is null, the messages and the questions carry the whole check.
    if (c.made) {
        EXPECT_TRUE(fs::is_directory(tree.Path(std::string("work/") + c.made)));
        EXPECT_GE(lister.Row(c.made), 0);
        EXPECT_EQ(lister.list.CursorRow(), lister.Row(c.made)); // the keys go on from the new folder
    }
    // Each question after a refusal starts from what was typed.
    const auto asked = frame.prompts.NameQuestions();
    // Starts at 1 because the first box has no earlier answer to repeat. For "badNamesAskAgain"
    // the boxes 1, 2 and 3 must hold "", ".." and "a/b". The second bound skips a box that had no
    // scripted answer.
    for (size_t i = 1; i < asked.size() && i < c.typed.size(); ++i)
        EXPECT_EQ(asked[i].text, c.typed[i - 1].value_or("")) << i;
    EXPECT_EQ(frame.prompts.NameQuestions().at(0).caption, "New folder");
    EXPECT_EQ(frame.prompts.NameQuestions().at(0).prompt, "Enter folder name:");
}

// The label becomes part of the test's name, so it must be unique in this list and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Names, NewFolderTest,
    testing::Values(NameCase { "new", { "fresh" }, {}, "fresh" },
        NameCase { "nonUtf8", { std::string("caf\xe9") }, {}, "caf\xe9" },
        NameCase { "existing", { "taken" }, { "Error creating directory!" }, nullptr },
        NameCase { "existingAsksAgain", { "taken", "other" }, { "Error creating directory!" }, "other" },
        NameCase { "badNamesAskAgain", { "", "..", "a/b", "ok" }, { kNotAName, kNotAName, kNotAName }, "ok" },
        NameCase { "cancel", { std::nullopt }, {}, nullptr },
        // Far beyond 260 characters of path: only the system's own limit on a name counts.
        NameCase { "longName", { std::string(250, 'n') }, {}, kLongName.c_str() }),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DirCommandsTest, NewFolderInAReadOnlyFolderSaysWhy)
{
    // Root is not held back by permission bits: run as root, the folder would be created and no
    // error would appear.
    MORAINE_AS_UNPRIVILEGED_USER();
    TempTree own;
    own.Make("ro/");
    // Mode 0555 still allows the folder to be entered and listed, so Refresh works and just the
    // creation of an entry fails.
    ASSERT_EQ(chmod(own.Path("ro").c_str(), 0555), 0);
    lister.Refresh(own.Path("ro"));
    frame.prompts.AnswerInputBox("x");
    // Starts the job directly, without going through a menu.
    lister.Run(JobCode::NewFolder);
    ASSERT_EQ(frame.prompts.Questions().size(), 1u);
    // The full text is searched here because Messages() would cut off the second part, where the
    // system's reason stands.
    EXPECT_NE(frame.prompts.Questions()[0].text.find("Error creating directory!\n"), std::string::npos);
    EXPECT_NE(frame.prompts.Questions()[0].text.find("Permission denied"), std::string::npos);
    chmod(own.Path("ro").c_str(), 0755);
}

TEST_F(DirCommandsTest, RenameAbortCancelAndExistingNames)
{
    tree.Make("work/a", "A");
    tree.Make("work/b", "B");
    tree.Make("work/c", "C");
    Show("work");
    Select("a");
    Select("b");
    Select("c");
    // Abort on the first renames nothing.
    frame.prompts.AnswerRenamePrompt(IDABORT);
    ChooseInItemMenu("a", 20);
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "a", "b", "c" }));
    // Cancel on the first goes on; "c" onto "a" is refused and "a" keeps its bytes.
    frame.prompts.AnswerRenamePrompt(IDCANCEL);
    frame.prompts.AnswerRenamePrompt(IDOK, "z");
    frame.prompts.AnswerRenamePrompt(IDOK, "a");
    // The selection has survived the abort, so this run goes through "a", "b" and "c" again.
    lister.Run(JobCode::Rename);
    const auto asked = frame.prompts.NameQuestions();
    // One question from the aborted run, then "a", "b", "c" and "c" once more after the refusal: 1
    // + 4 = 5. Four answers were queued, so the fifth box is cancelled.
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[1].caption, "Rename a");
    EXPECT_EQ(asked[1].prompt, "To:");
    EXPECT_TRUE(asked[1].abortEnabled);
    EXPECT_EQ(asked[2].caption, "Rename b");
    EXPECT_EQ(asked[3].caption, "Rename c");
    // The refused name is offered again as typed (and cancelled here).
    EXPECT_EQ(asked[4].caption, "Rename c");
    EXPECT_EQ(asked[4].text, "a");
    EXPECT_EQ(tree.Read("work/z"), "B");
    EXPECT_EQ(tree.Read("work/a"), "A");
    EXPECT_EQ(tree.Read("work/c"), "C");
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "a", "c", "z" }));
    ASSERT_EQ(Messages().size(), 1u);
    // rfind with start position 0 can match just at the beginning, so this tests for a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(Messages()[0].rfind("Cannot rename", 0), 0u);
}

TEST_F(DirCommandsTest, RenameRefusesBadNamesAndKeepsNonUtf8Bytes)
{
    // The byte 0xff cannot occur in valid UTF-8, so the name has to be carried through list,
    // prompt and disk as plain bytes.
    const std::string odd = "n\xff";
    tree.Make("work/" + odd, "x");
    Show("work");
    Select(odd);
    // Refused for its "/". Taken as a path it would have moved the file up to "out" beside
    // "work/", which is checked below. The second answer then goes to the repeated question.
    frame.prompts.AnswerRenamePrompt(IDOK, "../out");
    frame.prompts.AnswerRenamePrompt(IDOK, "m\xfe");
    lister.Run(JobCode::Rename);
    EXPECT_EQ(Messages(), (std::vector<std::string> { kNotAName }));
    EXPECT_FALSE(tree.Exists("out"));
    EXPECT_EQ(tree.Read("work/m\xfe"), "x");
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "m\xfe" }));
}

TEST_F(DirCommandsTest, RenamingAFolderDropsTheCachedCopiesOfItAndBelow)
{
    tree.Make("work/old/inner/f", "x");
    // Showing the folders from the inside out puts each into the cache and ends in "work", where
    // "old" is a row that can be selected.
    Show("work/old/inner");
    Show("work/old");
    Show("work");
    // Without this check the two lookups at the end could pass simply because nothing had ever
    // been cached.
    ASSERT_TRUE(lister.cache.FindSlot(tree.Path("work/old/inner/")).found);
    Select("old");
    frame.prompts.AnswerRenamePrompt(IDOK, "new");
    lister.Run(JobCode::Rename);
    EXPECT_TRUE(fs::exists(tree.Path("work/new/inner/f")));
    EXPECT_EQ(lister.Keys(), (std::vector<std::string> { "..", "new" }));
    EXPECT_FALSE(lister.cache.FindSlot(tree.Path("work/old/")).found);
    EXPECT_FALSE(lister.cache.FindSlot(tree.Path("work/old/inner/")).found);
}

TEST(Templates, RegularFilesAndLinksToThemNothingElse)
{
    TempTree tree;
    tree.Make("t/Letter.odt", "odt");
    tree.Make("t/Makefile", "all:");
    tree.Make("t/.hidden", "h");
    tree.Make("t/folder/inner.txt", "i");
    tree.Make("elsewhere.txt", "e");
    // The two links differ in their targets: this one leads to a regular file and is listed under
    // its own name, the next leads nowhere and is left out.
    ASSERT_EQ(symlink(tree.Path("elsewhere.txt").c_str(), tree.Path("t/linked.txt").c_str()), 0);
    ASSERT_EQ(symlink(tree.Path("missing").c_str(), tree.Path("t/dangling.txt").c_str()), 0);
    const auto templates = platform::ReadTemplates(tree.Path("t/"));
    std::vector<std::string> seen;
    for (const auto& t : templates)
        seen.push_back(t.fileName + "|" + t.displayName + "|" + t.extension);
    // The order ignores case: "linked.txt" comes before "Makefile", though a byte comparison would
    // put the capital M first. A name without a dot gives an empty extension.
    EXPECT_EQ(seen, (std::vector<std::string> { "Letter.odt|Letter|.odt", "linked.txt|linked|.txt", "Makefile|Makefile|" }));
}

TEST(Templates, FolderFromUserDirs)
{
    TempTree tree;
    const std::string home = tree.Path("home");
    tree.Make("home/.config/");
    // Both variables point into the temporary tree, so the settings of the user running the tests
    // are not read.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    // No user-dirs.dirs exists yet, which makes this the check of the default folder.
    EXPECT_EQ(platform::TemplatesFolder(), home + "/Templates/");
    // `line` is written to the file as it stands, shell quoting included. `folder` is the expected
    // result, ending in a slash, or empty when templates are turned off. A value that is no usable
    // path gives the default folder.
    struct Case {
        const char* line;
        std::string folder;
    } cases[] = {
        { "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"", home + "/Vorlagen/" },
        { "# comment\nXDG_TEMPLATES_DIR=\"/srv/tpl\"", "/srv/tpl/" },
        { "XDG_TEMPLATES_DIR=\"$HOME/\"", "" },                          // turned off
        { "XDG_TEMPLATES_DIR=\"$(touch /tmp/x)\"", home + "/Templates/" }, // never run, not a path
        { "XDG_TEMPLATES_DIR=\"$HOME/a \\\"b\\\"\"", home + "/a \"b\"/" },
    };
    for (const Case& c : cases) {
        // The unnamed stream replaces the file's old content and closes at the end of this
        // statement, so the line is on disk before the next one reads it.
        std::ofstream(home + "/.config/user-dirs.dirs") << c.line << "\n";
        EXPECT_EQ(platform::TemplatesFolder(), c.folder) << c.line;
    }
}

TEST_F(DirCommandsTest, NewFileFromATemplate)
{
    tree.Make("templates/Empty.txt", "template bytes\n");
    tree.Make("templates/Script", "#!/bin/sh\n");
    // Access and modification time are set far back, so a copy that took over the template's times
    // would fail the check on st_mtime.
    const timespec old[2] = { { 981201600, 0 }, { 981201600, 0 } }; // 2001
    ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("templates/Empty.txt").c_str(), old, 0), 0);
    const time_t before = time(nullptr);
    Show("work");
    frame.prompts.AnswerInputBox("notes.txt");
    ChooseInListMenu(10); // Empty.txt (Script sorts behind it)
    EXPECT_EQ(tree.Read("work/notes.txt"), "template bytes\n");
    EXPECT_GE(lister.Row("notes.txt"), 0);
    struct stat made {};
    ASSERT_EQ(stat(tree.Path("work/notes.txt").c_str(), &made), 0);
    EXPECT_GE(made.st_mtime, before); // made now, not when the template was
    const auto asked = frame.prompts.NameQuestions();
    ASSERT_EQ(asked.size(), 1u);
    // The caption uses the name without its extension, while the proposed file name keeps it.
    EXPECT_EQ(asked[0].caption, "Create Empty");
    EXPECT_EQ(asked[0].prompt, "Enter file name:");
    EXPECT_EQ(asked[0].text, "Empty.txt");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DirCommandsTest, NewFileOverAnExistingOneAsksAndNeverWritesThroughALink)
{
    // The sole template, so id 10 means this one throughout the test.
    tree.Make("templates/T.txt", "new");
    tree.Make("work/old.txt", "old");
    tree.Make("outside.txt", "precious");
    ASSERT_EQ(symlink(tree.Path("outside.txt").c_str(), tree.Path("work/link.txt").c_str()), 0);
    Show("work");
    // No keeps the file.
    frame.prompts.AnswerInputBox("old.txt");
    // AnswerNext serves the message box that asks about overwriting; AnswerInputBox serves the box
    // for the name. Both must be ready before the menu choice.
    frame.prompts.AnswerNext(IDNO);
    ChooseInListMenu(10);
    EXPECT_EQ(tree.Read("work/old.txt"), "old");
    // Yes replaces it with the template's bytes.
    frame.prompts.AnswerInputBox("old.txt");
    frame.prompts.AnswerNext(IDYES);
    ChooseInListMenu(10);
    EXPECT_EQ(tree.Read("work/old.txt"), "new");
    // A link in the way is replaced itself; what it pointed to stays.
    frame.prompts.AnswerInputBox("link.txt");
    frame.prompts.AnswerNext(IDYES);
    ChooseInListMenu(10);
    EXPECT_FALSE(fs::is_symlink(tree.Path("work/link.txt")));
    EXPECT_EQ(tree.Read("work/link.txt"), "new");
    // Opening "link.txt" for writing would have followed the link and put "new" in here.
    EXPECT_EQ(tree.Read("outside.txt"), "precious");
    // One question for each of the three attempts so far: No, Yes and Yes.
    EXPECT_EQ(Messages(), (std::vector<std::string>(3, "File already exists. Owerwrite?")));
    // A folder of that name is never replaced, and nobody is asked whether to.
    tree.Make("work/dir/inside", "i");
    Show("work");
    frame.prompts.AnswerInputBox("dir");
    // No answer is queued for a message box, since the name of a folder leads to a notice and not
    // to a choice.
    ChooseInListMenu(10);
    EXPECT_EQ(tree.Read("work/dir/inside"), "i");
    EXPECT_EQ(Messages().back(), "A folder named dir exists in " + tree.Path("work/") + ".");
}

TEST_F(DirCommandsTest, TheNewMenuReadsTheTemplatesEachTimeItOpens)
{
    Show("work");
    ChooseInListMenu(0);
    // With no templates, the submenu also lacks the separator that would stand in front of them.
    EXPECT_EQ(LastMenu(), "&Devices=1 &History=2 - Re&fresh=3 - Ne&w=0[&Folder=8 &Shortcut=9] - P&roperties=4");
    // Added while the program runs, with a name no fixed-size entry would hold.
    const std::string name(120, 'L');
    tree.Make("templates/" + name + ".txt", "long");
    frame.prompts.AnswerInputBox("from-long.txt");
    ChooseInListMenu(10);
    EXPECT_EQ(LastMenu(),
        "&Devices=1 &History=2 - Re&fresh=3 - Ne&w=0[&Folder=8 &Shortcut=9 - " + name + "=10] - P&roperties=4");
    // The menu entry shows 120 characters without the extension; the proposal in the name box has
    // it back, 124 in all.
    EXPECT_EQ(frame.prompts.NameQuestions().back().text, name + ".txt");
    EXPECT_EQ(tree.Read("work/from-long.txt"), "long");
}

// What the menus do on the disk (reading the Templates folder for New, making a shortcut) runs on
// the lister's worker as a job: a mount that hangs never freezes the window.
TEST_F(DirCommandsTest, TemplatesAndShortcutsAreDoneOnTheListersWorker)
{
    tree.Make("work/doc.txt", "d");
    Show("work");
    // The test's own thread plays the part of the window's thread, so a read recorded under this
    // id would have run on the window's side.
    const std::thread::id window = std::this_thread::get_id();
    // Guards `readOn`, which the worker fills and the test reads.
    std::mutex mutex;
    std::vector<std::thread::id> readOn;
    // Takes the place of the function set in SetUp. It refers to locals of this test, so jobs that
    // call it must have ended before the test returns; the menu helpers wait for that.
    lister.Handler().SetTemplatesFolder([&] {
        std::lock_guard lock(mutex);
        readOn.push_back(std::this_thread::get_id());
        return tree.Path("templates/");
    });
    // Counts the job starts noted so far. Comparing before and after a command shows how many jobs
    // it took.
    auto jobs = [&] { return lister.Notes(UM_JOB_START).size(); };

    std::size_t before = jobs();
    ChooseInListMenu(0);
    EXPECT_EQ(jobs(), before + 1);
    {
        // The braces release the lock before the next command. Held any longer, it would block the
        // worker when it reads the templates while this thread waits for the job.
        std::lock_guard lock(mutex);
        ASSERT_EQ(readOn.size(), 1u);
        EXPECT_NE(readOn[0], window);
    }

    Select("doc.txt");
    frame.prompts.AnswerInputBox("doc link");
    before = jobs();
    ChooseInItemMenu("doc.txt", 17);
    EXPECT_EQ(jobs(), before + 1);
    EXPECT_EQ(fs::read_symlink(tree.Path("work/doc link")), tree.Path("work/doc.txt"));

    frame.prompts.AnswerInputBox(tree.Path("outside"));
    frame.prompts.AnswerInputBox("out");
    before = jobs();
    ChooseInListMenu(9);
    // Opening the menu reads the templates, and the choice then makes the link, yet both belong to
    // a single job.
    EXPECT_EQ(jobs(), before + 1);
    // Nothing exists at "outside", and the link is made and listed all the same.
    EXPECT_EQ(fs::read_symlink(tree.Path("work/out")), tree.Path("outside"));
    EXPECT_GE(lister.Row("out"), 0);
}

TEST_F(DirCommandsTest, ShortcutsAreLinks)
{
    tree.Make("work/doc.txt", "d");
    tree.Make("work/taken", "keep");
    Show("work");
    Select("doc.txt");
    frame.prompts.AnswerInputBox("doc link");
    ChooseInItemMenu("doc.txt", 17);
    EXPECT_EQ(fs::read_symlink(tree.Path("work/doc link")), tree.Path("work/doc.txt"));
    EXPECT_GE(lister.Row("doc link"), 0);
    // A finished shortcut takes its source out of the selection, which is why the row is selected
    // again before the next steps.
    EXPECT_FALSE(lister.list.Table().IsSelected(lister.Row("doc.txt")));
    // Onto an existing name: No keeps it.
    Select("doc.txt");
    frame.prompts.AnswerInputBox("taken");
    frame.prompts.AnswerNext(IDNO);
    ChooseInItemMenu("doc.txt", 17);
    EXPECT_EQ(tree.Read("work/taken"), "keep");
    // Yes over a link puts the new link in its place; what the old one led to stays.
    tree.Make("precious", "p");
    ASSERT_EQ(symlink(tree.Path("precious").c_str(), tree.Path("work/old link").c_str()), 0);
    Select("doc.txt");
    frame.prompts.AnswerInputBox("old link");
    frame.prompts.AnswerNext(IDYES);
    ChooseInItemMenu("doc.txt", 17);
    EXPECT_EQ(fs::read_symlink(tree.Path("work/old link")), tree.Path("work/doc.txt"));
    // Writing through the old link would have changed this file.
    EXPECT_EQ(tree.Read("precious"), "p");
    // A name near the system's limit is replaced as well.
    const std::string longName(250, 'k');
    tree.Make("work/" + longName, "old");
    Show("work");
    Select("doc.txt");
    frame.prompts.AnswerInputBox(longName);
    frame.prompts.AnswerNext(IDYES);
    ChooseInItemMenu("doc.txt", 17);
    EXPECT_EQ(fs::read_symlink(tree.Path("work/" + longName)), tree.Path("work/doc.txt"));
    // New > Shortcut asks for the target and proposes its name.
    frame.prompts.AnswerInputBox(tree.Path("outside"));
    // The first answer gives the target, and this one cancels the question for the link's name.
    // The cancelled box is still recorded, so its proposal can be checked.
    frame.prompts.AnswerInputBox(std::nullopt);
    ChooseInListMenu(9);
    const auto asked = frame.prompts.NameQuestions();
    // The proposal is the last part of the target's path.
    EXPECT_EQ(asked.back().text, "outside");
    frame.prompts.AnswerInputBox(tree.Path("outside"));
    frame.prompts.AnswerInputBox("out");
    ChooseInListMenu(9);
    EXPECT_EQ(fs::read_symlink(tree.Path("work/out")), tree.Path("outside"));
}

} // namespace
