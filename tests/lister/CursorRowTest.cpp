// Two real listers on real folders and the cursor row: with nothing selected the functions take
// the cursor row (never the ".." row, which says nothing is selected), and leave it unselected;
// where the cursor lands after leaving an archive (by ".." or Backspace) and after a start on a
// file; and the menu at the drop of a right-button drag.
#include "core/CacheRelay.h"
#include "core/DirCache.h"
#include "core/Report.h"
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "lister/SettleLister.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"
#include "platform/ChildProcess.h"
#include "platform/IconProvider.h"
#include "platform/Paths.h"
#include "settings/Preferences.h"
#include "support/EmptiedTrash.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"
#include "support/ZipWriter.h"

#include "platform/UriList.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace moraine {
namespace {

namespace fs = std::filesystem;

// The main frame as far as the listers reach it: questions, the status line, the broadcasts.
class Frame : public Window {
public:
    // Registering the handle is what makes the listers' messages arrive in OnMessage. The
    // destructor sets it back to 0, so a Frame has to outlive the listers that report to it.
    explicit Frame(DirCache& cache)
        : relay(cache)
    {
        SetMainFrame(Handle());
    }
    ~Frame() override { SetMainFrame(0); }
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == UM_REPORT)
            return AnswerReport(prompts, wparam, lparam);
        if (message == UM_ASK)
            return AnswerAsk(prompts, wparam, lparam);
        // Unlike the two branches above, this one doesn't return: the text is copied out of the
        // sender's string and the message still goes on to the relay. A null lparam leaves the
        // last text standing.
        if (message == UM_STATUS_TEXT && lparam)
            status = *reinterpret_cast<const std::string*>(lparam);
        LRESULT answer = 0;
        relay.Forward(message, wparam, lparam, answer);
        return answer;
    }
    test::ScriptedPrompts prompts;
    CacheRelay relay;
    std::string status;
};

// Tests act on `left`, lister 0 showing `src`, with `right`, lister 1 showing `dst`, as the other
// side. Both folder strings are resolved and end in a slash, so a file name can be appended
// directly and CurrentPath compared with them as it is.
class CursorRow : public testing::Test {
public:
    CursorRow()
    {
        tree.Make("src/a.txt", "aaaaa");
        tree.Make("src/b.txt", "bb");
        // These five bytes are the size the FolderSize case expects for "sub".
        tree.Make("src/sub/inner.txt", "12345");
        test::WriteZip(tree.Path("src/z.zip"), { { "inside.txt", "zipped" } });
        tree.Make("dst/");
        src = Real("src");
        dst = Real("dst");
    }
    ~CursorRow() override
    {
        // Both listers go while the frame, cache, icons and preferences they were built with still
        // exist.
        left.reset();
        right.reset();
    }

    // The path must already exist, as the result of RealPath is dereferenced at once; the
    // constructor therefore builds the tree before it asks for `src` and `dst`.
    std::string Real(const char* relative) { return *platform::RealPath(tree.Path(relative)) + "/"; }
    std::unique_ptr<ZKListerWnd> Make(int number, const std::string& folder, const std::string& entry = {})
    {
        ListerOptions options;
        options.number = number;
        options.startFolder = folder;
        options.startEntry = entry;
        auto lister = std::make_unique<ZKListerWnd>(nullptr, prefs, cache, icons, options);
        lister->resize(400, 400);
        lister->show();
        return lister;
    }
    void Open()
    {
        left = Make(0, src);
        right = Make(1, dst);
        // The relay needs the handles of both lists, so it can only be told once both listers are
        // made.
        frame.relay.SetListViews({ left->List().Handle(), right->List().Handle() });
        Settle();
    }
    void Settle()
    {
        // Both pointers are dereferenced, so a test that makes its listers by hand must make the
        // two before it settles.
        test::SettleLister(*left);
        test::SettleLister(*right);
    }
    int Row(ZKListerWnd& lister, const std::string& name)
    {
        // Negative when no row has that name. The number holds only for the list as it is now, so
        // callers look it up again after every job.
        return lister.List().Table().DisplayIndexOf(name);
    }
    void CursorOn(const std::string& name)
    {
        // The parent row is taken as row 0 without a lookup. A failed assertion here ends only
        // this helper, not the test that called it.
        const int row = name == ".." ? 0 : Row(*left, name);
        ASSERT_GE(row, 0) << name;
        left->List().SetCursorRow(row);
    }
    void Run(int code)
    {
        // The cast to Lister* comes before the one to LPARAM because a pointer sent through an
        // integer must be cast back to the very type it had; a ZKListerWnd* may have a different
        // address from its Lister base.
        Send(left.get(), UM_ACTION, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(static_cast<Lister*>(right.get())));
        Settle();
    }
    int SelectedCount() { return left->List().Table().SelectedCount(); }

    test::TempTree tree;
    test::EmptiedTrash trash;
    Preferences prefs;
    DirCache cache { 10 };
    Frame frame { cache };
    platform::IconProvider icons;
    std::string src, dst;
    std::unique_ptr<ZKListerWnd> left, right;
};

TEST_F(CursorRow, WithNothingSelectedTheFunctionsTakeTheCursorRow)
{
    struct Case {
        const char* name;
        int code;
        const char* cursor;
        // Empty for a function that is expected to ask nothing.
        std::function<void(CursorRow&)> answers;
        std::function<bool(CursorRow&)> done;
    };
    // The cases share one tree and their order matters: Copy must leave a.txt in place for Rename,
    // and Delete takes the renamed.txt that Rename produced.
    const Case cases[] = {
        { "Copy", JobCode::Copy, "a.txt", {},
            [](CursorRow& t) { return fs::exists(t.dst + "a.txt") && fs::exists(t.src + "a.txt"); } },
        { "Move", JobCode::Move, "b.txt", {},
            [](CursorRow& t) { return fs::exists(t.dst + "b.txt") && !fs::exists(t.src + "b.txt"); } },
        { "Rename", JobCode::Rename, "a.txt",
            [](CursorRow& t) { t.frame.prompts.AnswerRenamePrompt(IDOK, "renamed.txt"); },
            [](CursorRow& t) { return fs::exists(t.src + "renamed.txt") && !fs::exists(t.src + "a.txt"); } },
        { "FolderSize", JobCode::CalculateSizes, "sub", {},
            [](CursorRow& t) {
                const ItemTable& table = t.left->List().Table();
                // Held until the return, so that it covers both the lookup and the read through
                // the returned pointer, which is null when the row has no size.
                auto hold = table.Hold();
                const std::uint64_t* size = table.GetInt64(t.Row(*t.left, "sub"), "Size");
                return size && *size == 5;
            } },
        { "Unzip", JobCode::Unarchive, "z.zip", {}, [](CursorRow& t) { return fs::exists(t.dst + "inside.txt"); } },
        { "Delete", JobCode::Delete, "renamed.txt", {},
            [](CursorRow& t) { return !fs::exists(t.src + "renamed.txt") && t.Row(*t.left, "renamed.txt") < 0; } },
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row left selected by the case before would be taken instead of the cursor row, and the
        // case would prove nothing.
        ASSERT_EQ(SelectedCount(), 0);
        CursorOn(c.cursor);
        // Calling an empty std::function throws, hence the test. The answer has to be queued
        // before Run, which comes back only when the job is over.
        if (c.answers)
            c.answers(*this);
        Run(c.code);
        EXPECT_TRUE(c.done(*this));
        EXPECT_EQ(SelectedCount(), 0) << "the cursor row was selected for the job alone";
    }
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(frame.prompts.Questions().empty()) << frame.prompts.Questions().front().text;
}

TEST_F(CursorRow, TheParentRowOrAnEmptyListIsNothingAndASelectionWins)
{
    Open();
    CursorOn("..");
    Run(JobCode::Copy);
    EXPECT_EQ(frame.status, "Copy: nothing is selected");
    EXPECT_TRUE(fs::is_empty(dst));

    // A selection is what the functions take, wherever the cursor is.
    left->List().SetRowSelected(Row(*left, "b.txt"), true);
    // The cursor and the selection are on different rows, so the file that turns up in `dst` tells
    // which of them was used.
    CursorOn("a.txt");
    Run(JobCode::Copy);
    EXPECT_TRUE(fs::exists(dst + "b.txt"));
    EXPECT_FALSE(fs::exists(dst + "a.txt"));

    // The empty destination folder as the source: nothing to take.
    const std::string empty = Real("dst") + "none/";
    fs::create_directory(empty);
    // The message carries the address of `empty`, not its text, so the string must live until the
    // lister has read it.
    Send(left.get(), UM_GOTOPATH, 0, reinterpret_cast<LPARAM>(&empty));
    Settle();
    ASSERT_EQ(left->CurrentPath(), empty);
    frame.status.clear();
    Run(JobCode::Delete);
    EXPECT_EQ(frame.status, "Delete: nothing is selected");
}

TEST_F(CursorRow, LeavingAnArchiveByParentRowOrBackspaceLandsOnTheArchive)
{
    Open();
    for (const bool backspace : { false, true }) {
        SCOPED_TRACE(backspace ? "Backspace" : "..");
        CursorOn("z.zip");
        Send(left.get(), UM_ROWDBLCLK, static_cast<WPARAM>(Row(*left, "z.zip")));
        Settle();
        ASSERT_EQ(left->CurrentPath(), src + "z.zip");
        if (backspace) {
            // The archive's top level is left by either way, and the second round starts from the
            // folder the first came back to.
            left->ListWidget()->setFocus();
            QTest::keyClick(left->ListWidget(), Qt::Key_Backspace);
        } else {
            Send(left.get(), UM_ROWDBLCLK, 0);
        }
        Settle();
        EXPECT_EQ(left->CurrentPath(), src);
        EXPECT_EQ(left->List().CursorRow(), Row(*left, "z.zip"));
    }
}

// Inside a tarball ".." lands on the folder it came from, and Backspace at the top on the tarball.
TEST_F(CursorRow, LeavingAFolderOfATarballLandsOnTheFolder)
{
    tree.Make("tarsrc/dir/x.txt", "x");
    platform::ChildLaunch launch;
    launch.program = platform::FindProgram("tar");
    // tar runs inside "tarsrc", so the entries begin with "dir"; the archive's own path is
    // absolute and lands in `src`, before Open lists that folder.
    launch.arguments = { "-czf", src + "t.tar.gz", "dir" };
    launch.workingFolder = tree.Path("tarsrc");
    ASSERT_TRUE(platform::RunChild(launch).status.Success());
    Open();
    CursorOn("t.tar.gz");
    Send(left.get(), UM_ROWDBLCLK, static_cast<WPARAM>(Row(*left, "t.tar.gz")));
    Settle();
    ASSERT_EQ(left->CurrentPath(), src + "t.tar.gz");
    Send(left.get(), UM_ROWDBLCLK, static_cast<WPARAM>(Row(*left, "dir")));
    Settle();
    ASSERT_EQ(left->CurrentPath(), src + "t.tar.gz/dir");
    Send(left.get(), UM_ROWDBLCLK, 0);
    Settle();
    EXPECT_EQ(left->CurrentPath(), src + "t.tar.gz");
    EXPECT_EQ(left->List().CursorRow(), Row(*left, "dir"));
    left->ListWidget()->setFocus();
    QTest::keyClick(left->ListWidget(), Qt::Key_Backspace);
    Settle();
    EXPECT_EQ(left->CurrentPath(), src);
    EXPECT_EQ(left->List().CursorRow(), Row(*left, "t.tar.gz"));
}

TEST_F(CursorRow, AStartOnAFileLandsOnTheFile)
{
    // Open passes no start entry, so the listers are made by hand here.
    left = Make(0, src, "b.txt");
    right = Make(1, dst);
    Settle();
    EXPECT_EQ(left->List().CursorRow(), Row(*left, "b.txt"));
    // The equality above can't tell a real file row from a missing one (negative) or the parent
    // row (0); this rules both out.
    EXPECT_GT(Row(*left, "b.txt"), 0);
}

// What a right-button drag from the left lister carries, dropped on the right one; the menu's
// answer is given before.
void RightDrop(CursorRow& t, const std::vector<std::string>& paths, int answer)
{
    // The two events keep only a pointer to the data, so it is declared before them and outlives
    // both.
    QMimeData data;
    const std::string list = platform::ToUriList(paths);
    data.setData(platform::kUriListMime, QByteArray(list.data(), static_cast<qsizetype>(list.size())));
    data.setData("application/x-moraine-right-drag", "1");
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const QPoint at(50, 100);
    QDragEnterEvent enter(at, offered, &data, Qt::RightButton, Qt::NoModifier);
    // Qt gives a drop to the widget that accepted the drag's entry, so the enter event must come
    // first.
    QApplication::sendEvent(t.right.get(), &enter);
    QDropEvent drop(QPointF(at), offered, &data, Qt::RightButton, Qt::NoModifier);
    t.frame.prompts.AnswerPopupMenu(answer);
    QApplication::sendEvent(t.right.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Nothing is done before the menu is answered, after the drag.
    EXPECT_FALSE(fs::exists(t.dst + platform::LastComponent(paths.front()).data()));
    // The menu is answered and its job run in here, which is why the answer was queued before the
    // drop.
    t.Settle();
}

TEST_F(CursorRow, ARightButtonDragEndsWithTheMenuAtTheDrop)
{
    tree.Make("src/c.txt", "cc");
    Open();
    struct Case {
        const char* name;
        int answer;
        const char* file;
        bool copied, sourceKept, link;
    } const cases[] = {
        { "Copy here", DropMenu::CopyHere, "a.txt", true, true, false },
        { "Move here", DropMenu::MoveHere, "b.txt", true, false, false },
        { "Link here", DropMenu::LinkHere, "c.txt", true, true, true },
        { "Cancel", DropMenu::Cancel, "sub", false, true, false },
        { "dismissed", 0, "sub", false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = src + c.file;
        RightDrop(*this, { source }, c.answer);
        const std::string target = dst + c.file;
        // symlink_status looks at the entry itself, so a link counts as present whatever it points
        // to.
        EXPECT_EQ(fs::exists(fs::symlink_status(target)), c.copied);
        EXPECT_EQ(fs::exists(source), c.sourceKept);
        EXPECT_EQ(fs::is_symlink(target), c.link);
        if (c.link) {
            EXPECT_EQ(fs::read_symlink(target), source);
        }
        // The right list must show the new entry by itself; the test never asks it to read the
        // folder again.
        EXPECT_EQ(Row(*right, c.file) >= 0, c.copied);
    }
    const auto menus = frame.prompts.MenusShown();
    // One menu for each case, the cancelled and the dismissed one included.
    ASSERT_EQ(menus.size(), 5u);
    std::vector<std::string> texts;
    // A disabled entry would read "Copy here~" and fail the comparison, so the texts also prove
    // that all four choices were enabled.
    for (const MenuEntry& entry : menus[0])
        texts.push_back(entry.separator ? "-" : entry.text + (entry.disabled ? "~" : ""));
    EXPECT_EQ(texts, (std::vector<std::string> { "Copy here", "Move here", "Link here", "-", "Cancel" }));
}

} // namespace
} // namespace moraine
