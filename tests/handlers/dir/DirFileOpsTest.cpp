// The folder handler's Copy, Copy As, Move, Move As and Delete of the selection, files dropped onto
// it and dragged out of it, and the hand-over to other kinds of location, with two real listers on
// one directory cache: what reaches the disk, the Trash, both lists and the cached copies.
#include "handlers/DirFixture.h"

#include "handlers/AddToCached.h"
#include "handlers/dir/EntryCommands.h"
#include "handlers/fileops/OverallProgress.h"
#include "platform/Trash.h"
#include "support/EmptiedTrash.h"
#include "support/TempTree.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace moraine;
using namespace moraine::test;
namespace fs = std::filesystem;

namespace {

// A lister on a shared cache: its list, a folder handler (or another handler given), job workers.
class PairLister : public Window, public Lister {
public:
    // The list is declared before the folder handler, so it exists by the time its address goes to
    // DirHandler. The two need each other: the handler gets the list here, and the body then gives
    // the list its handler.
    PairLister(DirCache& cache, platform::IconProvider& images, IconCache& icons)
        : list(cache, images, icons), m_cache(cache), m_folders(std::make_unique<DirHandler>(this, &list))
    {
        list.SetLister(this);
        list.SetHandler(m_folders.get());
        list.SetViewport(20, 400);
    }
    // Order matters. Jobs finish first, since they work on the list and the handler, then the
    // list's own work. Members die in reverse order, so m_folders goes before list, and the list
    // must let go of its handler before that.
    ~PairLister() override
    {
        m_workers.WaitAll();
        list.WaitForIdle();
        list.SetHandler(nullptr);
    }

    DirHandler& Folders() { return *m_folders; }
    // The handler is borrowed, not owned, and null brings the folder handler back. It changes what
    // CurrentHandler answers, not the handler the list itself was given.
    void UseHandler(BaseHandler* other) { m_other = other; }

    WindowHandle Handle() const override { return Window::Handle(); }
    CacheClient* CurrentHandler() const override
    {
        return m_other ? static_cast<CacheClient*>(m_other) : m_folders.get();
    }
    ListControl& List() override { return list; }
    // The job is bound to this lister and runs on its own workers, so each PairLister can wait for
    // its jobs alone. Run expects 1 as the answer for a started job.
    int StartJob(int code, std::intptr_t argument = 0, std::intptr_t extra = 0) override
    {
        return moraine::StartJob(m_workers, MakeJob(*this, code, argument, extra));
    }

    // Several messages carry pointers to strings or figures that belong to the sender, so what the
    // tests read later is copied before the call returns.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        // Handled before the lock is taken, so the mutex is not held while the shared cache and
        // the handler do their work. The result goes back to the sender, where the recorded
        // messages answer 0.
        if (message == UM_ADD_TO_CACHED)
            return AddToCached(m_cache, *m_folders, *reinterpret_cast<const std::string*>(wparam),
                               *reinterpret_cast<const std::string*>(lparam));
        std::lock_guard lock(m_mutex);
        // The count and the title are joined into one text, so a command on two items is recorded
        // as "2 Copying: ".
        if (message == UM_PROGRESS_BEGIN)
            progress.push_back(std::to_string(wparam) + " " + *reinterpret_cast<const std::string*>(lparam));
        if (message == UM_RECOUNT)
            ++recounts;
        if (message == UM_PROGRESS_OVERALL)
            overall.push_back(*reinterpret_cast<const ProgressFigures*>(lparam));
        if (message == UM_LISTER_NOTICE)
            notices.push_back(*reinterpret_cast<const std::string*>(lparam));
        if (message == UM_GOTOPATH)
            gotoPaths.push_back(*reinterpret_cast<const std::string*>(lparam));
        return 0;
    }

    // Runs one job to its end: the workers first, then the list, then the messages still queued,
    // so a test can check disk, lists and recorded messages right after. The argument is often the
    // address of a local or a temporary, which works because Run does not return while the job is
    // running. A failed ASSERT here leaves Run, not the test that called it.
    void Run(int code, std::intptr_t argument = 0)
    {
        ASSERT_EQ(StartJob(code, argument), 1);
        m_workers.WaitAll();
        ASSERT_TRUE(list.WaitForIdle(kDirLimit));
        ProcessMessages();
    }
    void Show(const std::string& path) { Run(JobCode::Refresh, reinterpret_cast<std::intptr_t>(&path)); }
    // The pointer becomes a Lister* before it becomes a number. PairLister has two bases, so its
    // Lister part may have another address than the object, and the number can only be turned back
    // through the same pointer type.
    void RunWith(int code, PairLister& other) { Run(code, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&other))); }

    // Adds to the selection and clears nothing, so rows a former command left selected stay so. A
    // name that is not listed fails the test here, before a negative row reaches the list.
    void Select(std::initializer_list<const char*> keys)
    {
        for (const char* key : keys) {
            const int row = list.Table().DisplayIndexOf(key);
            ASSERT_GE(row, 0) << key;
            list.SetRowSelected(row, true);
        }
    }
    bool Shows(const std::string& key) const { return list.Table().DisplayIndexOf(key) >= 0; }
    // A row that is not listed counts as not selected, so a false answer alone does not prove that
    // the row is still there.
    bool Selected(const std::string& key) const
    {
        const int row = list.Table().DisplayIndexOf(key);
        return row >= 0 && list.Table().IsSelected(row);
    }

    ListControl list;
    std::vector<std::string> progress;  // "count title" of each UM_PROGRESS_BEGIN
    std::vector<ProgressFigures> overall;  // each UM_PROGRESS_OVERALL
    std::vector<std::string> notices;      // each UM_LISTER_NOTICE
    int recounts = 0;
    std::vector<std::string> gotoPaths;

private:
    DirCache& m_cache;
    std::unique_ptr<DirHandler> m_folders;
    // Null means the folder handler is the current one.
    BaseHandler* m_other = nullptr;
    // Guards the recorded messages while OnMessage adds to them. The tests read them without it,
    // after Run has waited for the workers.
    std::mutex m_mutex;
    JobWorkers m_workers;  // last: waited for first
};

// A location that takes files as one batch (as an FTP site or an archive does).
class BatchReceiver : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
    int GetReceiveKind() const override { return 2; }
    std::string CurrentPath() const override { return "ftp://host/"; }
    // The sizes come as a span over the caller's memory, so they are copied. Each call replaces
    // what the last one left: a sender that called once per item would leave a single path here,
    // which is how the test tells one batch from many calls.
    int CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override
    {
        received = paths;
        receivedSizes.assign(sizes.begin(), sizes.end());
        return 1;
    }
    std::vector<std::string> received;
    std::vector<std::uint64_t> receivedSizes;
};

// The order of the members is the order they depend on each other. Both listers hold references to
// the cache, the images and the icons, so they come after them and are destroyed first, with their
// jobs waited for while the cache still exists. The Trash comes first and so outlives the rest.
struct DirFileOps : testing::Test {
    EmptiedTrash emptied;
    const std::string& trash = emptied.path;
    TempTree tree;
    platform::IconProvider images;
    IconCache icons;
    DirCache cache{ 8 };
    DirFrame frame{ cache };
    PairLister left{ cache, images, icons };
    PairLister right{ cache, images, icons };
    ScriptedPrompts& prompts = frame.prompts;

    void SetUp() override
    {
        frame.relay.SetListViews({ left.list.Handle(), right.list.Handle() });
        // Each file holds a text of its own, so reading a target tells which source reached it. A
        // name ending in a slash makes an empty folder.
        tree.Make("src/a.txt", "a");
        tree.Make("src/b.txt", "b");
        tree.Make("src/d/inner.txt", "inner");
        tree.Make("dst/");
        tree.Make("elsewhere/");
    }
};

} // namespace

TEST_F(DirFileOps, CopyPutsTheSelectionIntoTheOtherListersFolderAndShowsItThere)
{
    left.Show(tree.Path("src"));
    right.Show(tree.Path("dst"));
    left.Select({ "a.txt", "d" });
    left.RunWith(JobCode::Copy, right);
    EXPECT_EQ(ReadFile(tree.Path("dst/a.txt")), "a");
    EXPECT_EQ(ReadFile(tree.Path("dst/d/inner.txt")), "inner");
    // b.txt was not selected, so it shows that the selection is copied and not the whole folder.
    EXPECT_FALSE(tree.Exists("dst/b.txt"));
    EXPECT_TRUE(right.Shows("a.txt"));
    EXPECT_TRUE(right.Shows("d"));
    // Items that were copied lose their selection; the tests further down show that refused or
    // cancelled ones keep it.
    EXPECT_FALSE(left.Selected("a.txt"));
    EXPECT_FALSE(left.Selected("d"));
    // The count is of selected items: d is one of the two, whatever it holds.
    EXPECT_EQ(left.progress, std::vector<std::string>{ "2 Copying: " });
    EXPECT_GE(left.recounts, 1);
    EXPECT_GE(right.recounts, 1);
    EXPECT_TRUE(prompts.ErrorQuestions().empty());
}

// The progress strip's figures of a whole command: a copy counts the files and bytes inside the
// selected folders first and ends at all of them; a delete counts each item once (it goes into the
// Trash whole). The figures start at nothing and never run backwards.
TEST_F(DirFileOps, CopyAndDeleteGiveTheWholeCommandsFigures)
{
    // A file two levels below the selection, so the totals come out right only if the counting
    // goes down through subfolders.
    tree.Make("src/d/sub/x", "xyz");
    left.Show(tree.Path("src"));
    right.Show(tree.Path("dst"));
    // Wants at least two reports, a start and an end. The totals must be the same from the first
    // report on, which holds only if the counting is finished before the first item is worked on.
    auto check = [](const std::vector<ProgressFigures>& seen, std::uint64_t files, std::uint64_t bytes) {
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.front().files, 0u);
        EXPECT_EQ(seen.front().bytes, 0u);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].filesTotal, files);
            EXPECT_EQ(seen[i].bytesTotal, bytes);
            if (i > 0) {
                EXPECT_GE(seen[i].files, seen[i - 1].files);
                EXPECT_GE(seen[i].bytes, seen[i - 1].bytes);
            }
        }
        EXPECT_EQ(seen.back().files, files);
        EXPECT_EQ(seen.back().bytes, bytes);
    };
    left.Select({ "a.txt", "d" });
    left.RunWith(JobCode::Copy, right);
    // The contents are "a", "inner" and "xyz", so 1 + 5 + 3 = 9 bytes in three files.
    check(left.overall, 3, 1 + 5 + 3);  // a.txt, d/inner.txt, d/sub/x
    EXPECT_EQ(ProgressText(left.overall.back()), "Files 3 of 3, 9 B of 9 B");

    // Without this the copy's reports would come first in the list, and the delete would be
    // checked against the wrong totals.
    left.overall.clear();
    left.Select({ "a.txt", "b.txt", "d" });
    prompts.AnswerNext(IDYES);
    left.Run(JobCode::Delete);
    // a.txt and b.txt hold one byte each, which gives the 2.
    check(left.overall, 3, 2);  // the folder is one item; its bytes are not counted
    EXPECT_TRUE(left.notices.empty()) << "not stopped";
}

// Abort (or Escape) ends the command with how far it came in the status line.
TEST_F(DirFileOps, AStoppedCopySaysHowFarItCame)
{
    // This file makes b.txt raise a question, while a.txt has nothing in its way. The Abort
    // therefore falls on the second item, with one of two done.
    tree.Make("dst/b.txt", "old");
    left.Show(tree.Path("src"));
    right.Show(tree.Path("dst"));
    left.Select({ "a.txt", "b.txt" });
    prompts.AnswerErrorPrompt(kAnswerAbort);
    left.RunWith(JobCode::Copy, right);
    EXPECT_EQ(ReadFile(tree.Path("dst/a.txt")), "a");
    EXPECT_EQ(ReadFile(tree.Path("dst/b.txt")), "old");
    EXPECT_EQ(left.notices, std::vector<std::string>{ "Stopped after 1 of 2 items" });
}

// Two listers cannot show what happens to a folder that neither has open, so dst/d is visited
// first and left again. The merge must then update that cached copy as well as the disk.
TEST_F(DirFileOps, AMergedFolderReachesTheCachedCopyOfASubFolderNobodyShows)
{
    tree.Make("dst/d/old.txt", "old");
    right.Show(tree.Path("dst/d"));
    right.Show(tree.Path("dst"));  // dst/d stays cached, shown by nobody
    left.Show(tree.Path("src"));
    left.Select({ "d" });
    prompts.AnswerErrorPrompt(kAnswerOk);  // the folder exists: let the entries in
    left.RunWith(JobCode::Copy, right);
    EXPECT_EQ(ReadFile(tree.Path("dst/d/inner.txt")), "inner");
    right.Show(tree.Path("dst/d"));
    EXPECT_TRUE(right.Shows("inner.txt")) << "the cached copy gained the row";
    // The row that was there before proves the folder was merged and not replaced.
    EXPECT_TRUE(right.Shows("old.txt"));
}

TEST_F(DirFileOps, CopyIntoItsOwnFolderDoesNothingButCopyAsAsksEachName)
{
    left.Show(tree.Path("src"));
    right.Show(tree.Path("src"));
    left.Select({ "a.txt", "b.txt" });
    // Both commands stop before any item is touched: no name is asked, the selection stays, and
    // each adds its own line to the status texts.
    left.RunWith(JobCode::Copy, right);
    left.RunWith(JobCode::Move, right);
    EXPECT_TRUE(prompts.NameQuestions().empty());
    EXPECT_TRUE(left.Selected("a.txt") && left.Selected("b.txt"));
    EXPECT_EQ(frame.StatusTexts(),
        (std::vector<std::string> { "Source and target are the same folder", "Source and target are the same folder" }));

    prompts.AnswerRenamePrompt(IDOK, "../escape.txt");  // refused: not a plain name
    prompts.AnswerRenamePrompt(IDOK, "a copy.txt");
    prompts.AnswerRenamePrompt(IDCANCEL);
    // Three answers serve two files. The refused name makes a.txt ask again, the second answer
    // copies it, and the third cancels b.txt. That is why three questions are expected below and
    // the one at index 2 is for b.txt.
    left.RunWith(JobCode::CopyAs, right);
    EXPECT_EQ(ReadFile(tree.Path("src/a copy.txt")), "a");
    // Taken from src, the refused name would have ended up here, one level up.
    EXPECT_FALSE(fs::exists(tree.Path("escape.txt")));
    EXPECT_TRUE(left.Shows("a copy.txt"));
    EXPECT_TRUE(left.Selected("b.txt")) << "cancelled: left as it was";
    auto asked = prompts.NameQuestions();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, "Copy a.txt");
    EXPECT_EQ(asked[0].prompt, "As:");
    EXPECT_EQ(asked[0].text, "a.txt");
    EXPECT_FALSE(asked[0].abortEnabled);
    EXPECT_EQ(asked[2].caption, "Copy b.txt");
    // The refusal is shown as an ordinary question, counted apart from the name questions and the
    // error questions.
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find("may not"), std::string::npos);

    // The same name again is the source itself: refused, nothing truncated.
    left.Select({ "a.txt" });
    prompts.AnswerRenamePrompt(IDOK, "a.txt");
    left.RunWith(JobCode::CopyAs, right);
    // Opening the target for writing would have emptied the source, so the content is checked and
    // not just that the file exists.
    EXPECT_EQ(ReadFile(tree.Path("src/a.txt")), "a");
    ASSERT_EQ(prompts.ErrorQuestions().size(), 1u);
    EXPECT_NE(prompts.ErrorQuestions()[0].message.find("The target is the source itself"), std::string::npos);
}

// An empty path shows the device list, which has no folder to write into. The command is refused
// as a whole, so the file and its selection stay as they were.
TEST_F(DirFileOps, CopyOrMoveOntoTheDeviceListSaysItNeedsAFolder)
{
    left.Show(tree.Path("src"));
    right.Show("");
    left.Select({ "a.txt" });
    left.RunWith(JobCode::Copy, right);
    left.RunWith(JobCode::Move, right);
    EXPECT_EQ(frame.StatusTexts(),
        (std::vector<std::string> { "Target lister must be a directory", "Target lister must be a directory" }));
    EXPECT_EQ(ReadFile(tree.Path("src/a.txt")), "a");
    EXPECT_TRUE(left.Selected("a.txt"));
}

// A command that finds nothing selected, or nothing to unpack, says so on the status line and
// asks nothing first.
TEST_F(DirFileOps, ACommandWithNothingToDoSaysWhyOnTheStatusLine)
{
    struct Case {
        const char* label;
        int code;
        // The list does not own its names. They live as long as the table because each is written
        // in braces straight into its row; a Case built elsewhere and copied in would point at
        // names that are gone.
        std::initializer_list<const char*> selected;
        const char* other;  // the right lister's folder under the tree, nullptr for the device list
        const char* said;
    };
    const Case cases[] = {
        { "copy nothing", JobCode::Copy, {}, "dst", "Copy: nothing is selected" },
        { "copy as nothing", JobCode::CopyAs, {}, "dst", "Copy As: nothing is selected" },
        { "move nothing", JobCode::Move, {}, "dst", "Move: nothing is selected" },
        { "move as nothing", JobCode::MoveAs, {}, "dst", "Move As: nothing is selected" },
        { "delete nothing", JobCode::Delete, {}, "dst", "Delete: nothing is selected" },
        { "rename nothing", JobCode::Rename, {}, "dst", "Rename: nothing is selected" },
        { "group rename nothing", JobCode::GroupRename, {}, "dst", "Group Rename: nothing is selected" },
        { "sizes of nothing", JobCode::CalculateSizes, {}, "dst", "FolderSize: nothing is selected" },
        { "unzip nothing", JobCode::Unarchive, {}, "dst", "Unzip: nothing is selected" },
        { "unzip a folder", JobCode::Unarchive, { "d" }, "dst", "Unzip: no archive is selected" },
        { "unzip to devices", JobCode::Unarchive, { "a.txt" }, nullptr, "Target lister must be a directory" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        left.Show(tree.Path("src"));
        right.Show(c.other ? tree.Path(c.other) : std::string());
        left.Select(c.selected);
        // Status texts pile up over the whole loop. Counting them just before the command proves
        // that the last one is new and not left from an earlier case.
        const std::size_t before = frame.StatusTexts().size();
        left.RunWith(c.code, right);
        const auto texts = frame.StatusTexts();
        ASSERT_GT(texts.size(), before);
        EXPECT_EQ(texts.back(), c.said);
        EXPECT_TRUE(prompts.Questions().empty());
        EXPECT_TRUE(prompts.NameQuestions().empty());
        EXPECT_EQ(prompts.FindDialogsShown(), 0);
        EXPECT_TRUE(tree.Exists("src/a.txt"));
        EXPECT_FALSE(tree.Exists("dst/a.txt"));
        // Select only adds, so each case takes its selection off again before the next one that
        // expects nothing selected.
        left.list.SelectRange(false, 0, left.list.Table().RowCount() - 1);
    }
}

TEST_F(DirFileOps, MoveTakesTheRowsFromOneListerToTheOther)
{
    left.Show(tree.Path("src"));
    right.Show(tree.Path("dst"));
    left.Select({ "a.txt", "d" });
    left.RunWith(JobCode::Move, right);
    EXPECT_EQ(ReadFile(tree.Path("dst/a.txt")), "a");
    EXPECT_EQ(ReadFile(tree.Path("dst/d/inner.txt")), "inner");
    EXPECT_FALSE(fs::exists(tree.Path("src/a.txt")));
    // The job ran for the left lister, yet both lists must change: the rows leave the source and
    // appear in the target.
    EXPECT_FALSE(left.Shows("a.txt"));
    EXPECT_FALSE(left.Shows("d"));
    EXPECT_TRUE(left.Shows("b.txt"));
    EXPECT_TRUE(right.Shows("a.txt"));
    EXPECT_TRUE(right.Shows("d"));
    EXPECT_EQ(left.progress, std::vector<std::string>{ "2 Moving: " });

    // Move As into the same folder does nothing.
    right.Show(tree.Path("src"));
    // b.txt is the one file the move above left in src.
    left.Select({ "b.txt" });
    left.RunWith(JobCode::MoveAs, right);
    EXPECT_TRUE(prompts.NameQuestions().empty());
    EXPECT_TRUE(fs::exists(tree.Path("src/b.txt")));
}

// The number of files picks SingleFile or MultiFile, the number of folders SingleFolder or
// MultiFolder, and a kind whose switch is off is left out of the question. An empty text means
// nothing is asked. One file and two folders with SingleFile off name only the folders; three
// files with MultiFile off ask nothing, although SingleFile is on.
TEST_F(DirFileOps, DeleteQuestionFollowsTheFourSwitches)
{
    struct Case {
        const char* row;
        int files, folders;
        // Written in braces below in the order SingleFile, SingleFolder, MultiFile, MultiFolder.
        DeleteConfirmations confirm;
        const char* question;
    };
    // The rows that use it expect SingleFile to be off and the other three on.
    const DeleteConfirmations defaults;
    const Case table[] = {
        { "one file, SingleFile off", 1, 0, defaults, "" },
        { "one file, SingleFile on", 1, 0, { true, true, true, true }, "You are about to delete a file! Are you sure?" },
        { "files", 3, 0, defaults, "You are about to delete multiple files! Are you sure?" },
        { "one file and two folders, SingleFile off", 1, 2, defaults,
          "You are about to delete multiple folders! Are you sure?" },
        { "files and a folder", 2, 1, defaults, "You are about to delete multiple files and a folder! Are you sure?" },
        { "a folder, SingleFolder off", 0, 1, { false, false, true, true }, "" },
        { "folders, MultiFolder off", 2, 2, { false, true, true, false },
          "You are about to delete multiple files! Are you sure?" },
        { "nothing", 0, 0, { true, true, true, true }, "" },
        { "files, MultiFile off and SingleFile on", 3, 0, { true, true, false, true }, "" },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(DeleteQuestion(c.files, c.folders, c.confirm), c.question);
    }
}

// A kind with none is left out, and the verb follows the sum: a single item "goes", while 3 files
// and 1 folder "go". With neither there is no line at all.
TEST(TrashCountLine, SaysHowManyGoToTheTrash)
{
    EXPECT_EQ(TrashCountLine(1, 0), "1 file goes to the Trash.");
    EXPECT_EQ(TrashCountLine(0, 1), "1 folder goes to the Trash.");
    EXPECT_EQ(TrashCountLine(3, 1), "3 files and 1 folder go to the Trash.");
    EXPECT_EQ(TrashCountLine(0, 12), "12 folders go to the Trash.");
    EXPECT_EQ(TrashCountLine(0, 0), "");
}

TEST_F(DirFileOps, DeleteAsksThenMovesTheSelectionIntoTheTrash)
{
    left.Show(tree.Path("src"));
    left.Select({ "a.txt", "d" });
    prompts.AnswerNext(IDNO);
    // Answering No leaves the selection alone, so the second Delete below works on the same two
    // items without selecting them again.
    left.Run(JobCode::Delete);
    EXPECT_TRUE(fs::exists(tree.Path("src/a.txt")));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    // d and a.txt selected, SingleFile off: the folder names the question, the count both.
    EXPECT_EQ(prompts.Questions()[0].text,
              "You are about to delete a folder! Are you sure?\n\n1 file and 1 folder go to the Trash.");

    // The other lister shows a folder inside the one deleted: it leaves it.
    right.Show(tree.Path("src/d"));
    prompts.AnswerNext(IDYES);
    left.Run(JobCode::Delete);
    ProcessMessages();
    EXPECT_FALSE(fs::exists(tree.Path("src/a.txt")));
    EXPECT_FALSE(fs::exists(tree.Path("src/d")));
    EXPECT_EQ(ReadFile(trash + "files/a.txt"), "a");
    // The folder arrives in the Trash whole, with its content under its own name.
    EXPECT_EQ(ReadFile(trash + "files/d/inner.txt"), "inner");
    EXPECT_FALSE(left.Shows("a.txt"));
    EXPECT_FALSE(left.Shows("d"));
    EXPECT_TRUE(left.Shows("b.txt"));
    // Exactly one message, and its empty path is the device list. The folder shown was inside the
    // deleted one, so it had no place left on disk.
    EXPECT_EQ(right.gotoPaths, std::vector<std::string>{ "" }) << "sent to the device list";
    EXPECT_EQ(left.progress.back(), "2 Deleting: ");
}

// An item another program removed after it was listed is as good as deleted: no question, and
// its row goes with the others.
TEST_F(DirFileOps, DeletingAnItemAlreadyGoneAsksNothingAndItsRowGoes)
{
    // The rows are selected while the items still exist; removing them afterwards leaves the list
    // showing what the disk no longer has.
    left.Show(tree.Path("src"));
    left.Select({ "a.txt", "b.txt", "d" });
    fs::remove(tree.Path("src/a.txt"));
    fs::remove_all(tree.Path("src/d"));
    // This answers the one question before the deleting starts. No answer is prepared for single
    // items, because none may be asked about.
    prompts.AnswerNext(IDYES);
    left.Run(JobCode::Delete);
    ProcessMessages();
    EXPECT_TRUE(prompts.ErrorQuestions().empty());
    EXPECT_FALSE(left.Shows("a.txt"));
    EXPECT_FALSE(left.Shows("b.txt"));
    EXPECT_FALSE(left.Shows("d"));
    EXPECT_EQ(ReadFile(trash + "files/b.txt"), "b");
}

// A question in the middle of a selection stops the deleting until it is answered: after Abort the
// items behind it stay (the one being deleted beside it at that moment may be in the Trash, never
// lost), with their rows; Delete on a read-only item deletes it and goes on.
TEST_F(DirFileOps, AQuestionInTheMiddleOfASelectionHoldsTheItemsBehindIt)
{
    // f3 is read-only and raises the question. After Abort, f1 and f2 are in the Trash and f3 and
    // f5 to f8 are still in place; f4 may be in either, as it can be under way beside f3. After
    // Delete all eight are in the Trash.
    for (int answer : { kAnswerAbort, kAnswerOk }) {
        SCOPED_TRACE(answer == kAnswerAbort ? "Abort" : "Delete");
        TempTree t;
        for (int i = 1; i <= 8; ++i)
            t.Make("f" + std::to_string(i), "x");
        ::chmod(t.Path("f3").c_str(), 0444);
        left.Show(t.Path(""));
        left.Select({ "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8" });
        prompts.AnswerNext(IDYES);
        prompts.AnswerErrorPrompt(answer);
        // Error questions are kept from one pass to the next, so this is the index of the one this
        // pass adds: 0 in the first, 1 in the second.
        const std::size_t before = prompts.ErrorQuestions().size();
        left.Run(JobCode::Delete);
        ProcessMessages();
        ASSERT_EQ(prompts.ErrorQuestions().size(), before + 1);
        EXPECT_EQ(prompts.ErrorQuestions()[before].caption, "Error Deleting f3");
        EXPECT_EQ(prompts.ErrorQuestions()[before].okText, "Delete");
        for (int i = 1; i <= 8; ++i) {
            const std::string name = "f" + std::to_string(i);
            SCOPED_TRACE(name);
            const bool inTrash = fs::exists(trash + "files/" + name);
            // Both sides are bool, so unequal means that the item is in the Trash or in the
            // folder, never in both and never in neither.
            EXPECT_NE(inTrash, t.Exists(name)) << "in exactly one place";
            EXPECT_EQ(left.Shows(name), t.Exists(name));
            if (i <= 2 || answer == kAnswerOk) {
                EXPECT_TRUE(inTrash);
            } else if (i == 3 || i >= 5) {
                EXPECT_FALSE(inTrash);
            }
        }
        // The second pass uses the same eight names, and files left from the first would be taken
        // for its own.
        fs::remove_all(trash);
    }
}

TEST_F(DirFileOps, DroppedFilesAreCopiedOrMovedInAndAFolderNeverIntoItself)
{
    right.Show(tree.Path("dst"));
    left.Show(tree.Path("src"));
    // One good path and one that is refused: the bad one raises a single question and does not
    // keep the other from being copied.
    std::vector<std::string> copied{ tree.Path("src/a.txt"), "relative/b.txt" };
    right.Run(JobCode::CopyIn, reinterpret_cast<std::intptr_t>(&copied));
    EXPECT_EQ(ReadFile(tree.Path("dst/a.txt")), "a");
    EXPECT_TRUE(right.Shows("a.txt"));
    ASSERT_EQ(prompts.ErrorQuestions().size(), 1u);
    EXPECT_NE(prompts.ErrorQuestions()[0].message.find("Not a full path"), std::string::npos);

    std::vector<std::string> moved{ tree.Path("src/b.txt") };
    right.Run(JobCode::MoveIn, reinterpret_cast<std::intptr_t>(&moved));
    EXPECT_EQ(ReadFile(tree.Path("dst/b.txt")), "b");
    EXPECT_FALSE(fs::exists(tree.Path("src/b.txt")));
    // The job ran for the right lister; the left one loses its row although it took no part in the
    // command.
    EXPECT_FALSE(left.Shows("b.txt")) << "the lister it came from lost the row";

    // Dropped onto the folder it comes from: nothing happens; into itself: refused.
    std::vector<std::string> same{ tree.Path("dst/a.txt") };
    // Called directly and not as a job, so that its result can be seen: 0, as there was nothing to
    // do.
    EXPECT_EQ(right.Folders().MoveIn(same, {}), 0);
    right.Show(tree.Path("src/d"));
    std::vector<std::string> self{ tree.Path("src/d") };
    // The folder shown is the very one being dropped, so the copy would have to go to src/d/d,
    // inside its own source.
    right.Run(JobCode::CopyIn, reinterpret_cast<std::intptr_t>(&self));
    EXPECT_FALSE(fs::exists(tree.Path("src/d/d")));
    EXPECT_NE(prompts.ErrorQuestions().back().message.find("A folder cannot go into itself"), std::string::npos);
}

TEST_F(DirFileOps, DragsCarryTheFullPathsOfTheSelection)
{
    left.Show(tree.Path("src"));
    left.list.SetRowSelected(0, true);  // the ".." row, never dragged
    left.Select({ "a.txt", "d" });
    std::vector<std::string> paths;
    EXPECT_EQ(left.Folders().FillDropFiles(paths), 1);
    // Sorted so that the test does not depend on the order in which the paths are handed over.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{ tree.Path("src/a.txt"), tree.Path("src/d") }));
}

TEST_F(DirFileOps, FilesAndFoldersGoToABatchReceiverInOneCall)
{
    BatchReceiver site(&right, &right.list);
    // Only the right lister's current handler changes. It has shown no folder here, so the files
    // can go nowhere but through CopyIn.
    right.UseHandler(&site);
    left.Show(tree.Path("src"));
    left.Select({ "a.txt", "b.txt", "d" });
    left.RunWith(JobCode::Copy, right);
    std::vector<std::string> received = site.received;
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{ tree.Path("src/a.txt"), tree.Path("src/b.txt"), tree.Path("src/d") }));
    // There is one size for each path, the folder included.
    EXPECT_EQ(site.receivedSizes.size(), 3u);
    EXPECT_FALSE(left.Selected("a.txt"));
    EXPECT_FALSE(left.Selected("d"));
    // site is a local and is destroyed before the fixture's listers, so the lister must not keep
    // pointing at it.
    right.UseHandler(nullptr);
}
