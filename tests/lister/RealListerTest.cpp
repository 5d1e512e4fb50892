// A real lister on real folders, driven by the keys as a user would: the cursor, selecting by
// keys, type-ahead, opening and going up; the focus kept in the list through its jobs; going back
// from a folder that cannot be read; the status figures without "..".
#include "core/DirCache.h"
#include "core/Report.h"
#include "handlers/BaseHandler.h"
#include "handlers/ListControl.h"
#include "lister/SettleLister.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"
#include "platform/IconProvider.h"
#include "platform/Paths.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace moraine {
namespace {

using namespace std::chrono_literals;

// The main frame as far as a lister reaches it: the status line.
class StatusFrame : public Window {
public:
    StatusFrame() { SetMainFrame(Handle()); }
    ~StatusFrame() override { SetMainFrame(0); }
    LRESULT OnMessage(unsigned message, WPARAM, LPARAM lparam) override
    {
        if (message == UM_STATUS_TEXT && lparam)
            status = *reinterpret_cast<const std::string*>(lparam);
        return 0;
    }
    std::string status;
};

class RealLister : public testing::Test {
protected:
    void Open(const std::string& folder)
    {
        SetStartupDir(prefs.profile(), 0, folder);
        lister = std::make_unique<ZKListerWnd>(nullptr, prefs, cache, icons, ListerOptions {});
        lister->resize(500, 400);
        lister->show();
        lister->activateWindow();
        QApplication::setActiveWindow(lister.get());
        lister->Activate();
        Settle();
        list().setFocus();
        Settle();
    }
    ~RealLister() override { lister.reset(); }

    void Settle() { test::SettleLister(*lister); }

    ZKListView& list() { return *lister->ListWidget(); }
    // Keys as the focused widget receives them.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        Settle();
    }
    std::string CursorName()
    {
        const int row = list().CursorRow();
        return row < 0 ? std::string() : list().Table().GetText(row, "Name");
    }
    std::vector<std::string> Selected()
    {
        std::vector<std::string> names;
        const ItemTable& table = list().Table();
        auto hold = table.Hold();
        for (int row = 0; row < table.RowCount(); ++row) {
            if (table.IsSelected(row))
                names.push_back(table.GetText(row, "Name"));
        }
        return names;
    }
    std::string Folder(const char* relative) { return *platform::RealPath(tree.Path(relative)) + "/"; }

    test::TempTree tree;
    StatusFrame frame;
    Preferences prefs;
    DirCache cache { 10 };
    platform::IconProvider icons;
    std::unique_ptr<ZKListerWnd> lister;
};

TEST_F(RealLister, TheKeysMoveTheCursorSelectOpenAndGoUpWhileTheListKeepsTheFocus)
{
    tree.Make("top/alpha/inner.txt", "x");
    tree.Make("top/beta/");
    for (const char* file : { "a1.txt", "a2.txt", "b1.txt", "b2.txt", "c1.txt" })
        tree.Make(std::string("top/") + file, "12345");
    Open(Folder("top"));
    ASSERT_EQ(lister->CurrentPath(), Folder("top"));
    ASSERT_EQ(QApplication::focusWidget(), &list());
    EXPECT_EQ(CursorName(), "..");

    // Down to the first file, then Shift+Down twice: three files from the anchor.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(CursorName(), "a1.txt");
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<std::string> { "a1.txt", "a2.txt", "b1.txt" }));
    Key(Qt::Key_Up, Qt::ShiftModifier); // back again: the extent shrinks
    EXPECT_EQ(Selected(), (std::vector<std::string> { "a1.txt", "a2.txt" }));
    EXPECT_EQ(frame.status.substr(0, 15), "Files:   2 /  5");

    // Space toggles and moves on; End and Home reach the ends; Ctrl+A takes all but "..".
    Key(Qt::Key_End);
    EXPECT_EQ(CursorName(), "c1.txt");
    Key(Qt::Key_Space);
    EXPECT_EQ(Selected(), (std::vector<std::string> { "a1.txt", "a2.txt", "c1.txt" }));
    Key(Qt::Key_Home);
    Key(Qt::Key_Space); // ".." takes no selection
    EXPECT_EQ(CursorName(), "alpha");
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected().size(), 7u);
    EXPECT_EQ(frame.status, lister->StatusText());
    EXPECT_NE(frame.status.find("Folders:   2 /  2"), std::string::npos) << frame.status;

    // A job's start and end as its worker sends them, and a load: the list keeps the focus.
    Send(lister.get(), UM_JOB_START);
    list().BeginLoading();
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), &list());
    list().EndLoading();
    Send(lister.get(), UM_JOB_END);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), &list());

    // Type-ahead to "beta", Enter opens it (a job): the list keeps the focus.
    QTest::keyClicks(&list(), "be");
    Settle();
    EXPECT_EQ(CursorName(), "beta");
    Key(Qt::Key_Return);
    EXPECT_EQ(lister->CurrentPath(), Folder("top/beta"));
    EXPECT_EQ(QApplication::focusWidget(), &list());
    // Backspace goes up, with the cursor on the folder it came from; typed letters still go to
    // the list, not into the path box.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(lister->CurrentPath(), Folder("top"));
    EXPECT_EQ(CursorName(), "beta");
    EXPECT_EQ(QApplication::focusWidget(), &list());
    const QString box = lister->PathBox()->text();
    QTest::keyClicks(QApplication::focusWidget(), "c1");
    EXPECT_EQ(CursorName(), "c1.txt");
    EXPECT_EQ(lister->PathBox()->text(), box);

    // Ctrl+L puts the caret into the path box.
    Key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), lister->PathBox());
}

TEST_F(RealLister, AFolderDeletedFromOutsideGoesBackToAReadablePlaceWithANotice)
{
    tree.Make("keep/file.txt", "x");
    tree.Make("gone/sub/");
    Open(Folder("keep"));
    const std::string gone = Folder("gone");
    ASSERT_EQ(Send(lister.get(), UM_GOTOPATH, 0, reinterpret_cast<LPARAM>(&gone)), 1);
    Settle();
    ASSERT_EQ(lister->CurrentPath(), gone);
    ASSERT_EQ(lister->History().Newest(), gone);

    // Gone, then F5: back to the folder before, once, with the reason in the status line.
    std::filesystem::remove_all(tree.Path("gone"));
    ASSERT_EQ(Send(lister.get(), UM_GOTOPATH, 1, reinterpret_cast<LPARAM>(&gone)), 1);
    Settle();
    EXPECT_EQ(lister->CurrentPath(), Folder("keep"));
    EXPECT_NE(lister->History().Newest(), gone);
    EXPECT_EQ(frame.status, "Cannot read " + gone + ": No such file or directory");
    EXPECT_FALSE(lister->Handler()->Busy());
    // The notice stays until the user acts here again.
    Key(Qt::Key_Down);
    EXPECT_EQ(frame.status.substr(0, 6), "Files:");

    // When the folder before is gone too, going back ends on the device list.
    const std::string keep = Folder("keep");
    std::filesystem::remove_all(tree.Path("keep"));
    Send(lister.get(), UM_GOTOPATH, 1, reinterpret_cast<LPARAM>(&keep));
    Settle();
    EXPECT_EQ(lister->CurrentPath(), "");
    for (int i = 0; i < 15; ++i) {
        EXPECT_NE(lister->History().At(i), keep);
        EXPECT_NE(lister->History().At(i), gone);
    }
}

TEST_F(RealLister, ABadPathTypedIntoTheBoxGetsANoticeAndTheListStays)
{
    tree.Make("here/file.txt", "x");
    Open(Folder("here"));
    const std::string missing = tree.Path("missing") + "/";
    struct Case {
        std::string typed;
        std::string notice;
    };
    for (const Case& c : { Case { "no/such/place", "Cannot go to no/such/place: no such location" },
             Case { missing, "Cannot read " + missing + ": No such file or directory" } }) {
        SCOPED_TRACE(c.typed);
        lister->PathBox()->setFocus();
        lister->PathBox()->setText(QString::fromStdString(c.typed));
        QTest::keyClick(lister->PathBox(), Qt::Key_Return);
        Settle();
        EXPECT_EQ(lister->CurrentPath(), Folder("here"));
        EXPECT_EQ(lister->History().Newest(), Folder("here"));
        EXPECT_EQ(frame.status, c.notice);
        EXPECT_EQ(QApplication::focusWidget(), &list());
        Key(Qt::Key_Down); // the next key here ends the notice
    }
}

TEST_F(RealLister, TabCompletesAFolderInThePathBoxAndLeavingItShowsTheFolderAgain)
{
    tree.Make("here/file.txt", "x");
    tree.Make("here/documents/letters/");
    Open(Folder("here"));
    QLineEdit* box = lister->PathBox();
    Key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), box);
    QTest::keyClicks(box, "do");
    Key(Qt::Key_Tab);
    EXPECT_EQ(box->text().toStdString(), Folder("here") + "documents/");
    EXPECT_EQ(QApplication::focusWidget(), box) << "Tab stays in the box";
    Key(Qt::Key_Tab);
    EXPECT_EQ(box->text().toStdString(), Folder("here") + "documents/letters/");

    // Leaving without Enter: the box shows the lister's folder again.
    list().setFocus();
    Settle();
    EXPECT_EQ(box->text().toStdString(), Folder("here"));
    EXPECT_EQ(lister->CurrentPath(), Folder("here"));
}

} // namespace
} // namespace moraine
