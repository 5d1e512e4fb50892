// The right-click menus of two real listers in a real frame, clicked with the mouse: what the
// other lister sees of New folder, Rename and Open in the other lister, and the History view of
// the cached folders with a row opened from it.
#include "core/DirCache.h"
#include "core/ItemTable.h"
#include "frame/ListerPane.h"
#include "frame/MainView.h"
#include "frame/ListerFrame.h"
#include "handlers/BaseHandler.h"
#include "handlers/cache/CacheHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"
#include "settings/ListerSettings.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace moraine;

namespace {

// Ids of the two menus' entries.
constexpr int kItemOpenInOther = 2;
constexpr int kItemRename = 20;
constexpr int kListHistory = 2;
constexpr int kListNewFolder = 8;

class FolderMenus : public test::TwoFolderFrame {
public:
    void SetUp() override
    {
        folders.Make("left/a.txt", "a");
        folders.Make("left/sub/inner/deep.txt", "d");
        folders.Make("right/b.txt", "b");
        ASSERT_NO_FATAL_FAILURE(OpenFrame(QSize(1000, 600)));
        ASSERT_TRUE(Idle(0) && Idle(1));
    }
    ItemTable& Table(int i) { return Lister(i).List().Table(); }
    bool Idle(int i) { return TwoFolderFrame::Idle(i, 20000); }
    void Go(int i, const std::string& path)
    {
        Send(Lister(i).Handle(), UM_GOTOPATH, 0, reinterpret_cast<LPARAM>(&path));
        ASSERT_TRUE(Idle(i));
        ASSERT_EQ(Lister(i).CurrentPath(), path);
    }
    // A right click as the user gives it: on the row, or below the last row (-1).
    void RightClick(int i, int row, int choice)
    {
        ZKListView& view = *Lister(i).ListWidget();
        const QPoint at = row >= 0 ? view.RowRect(row).center() : QPoint(view.width() / 2, view.height() - 5);
        t.prompts.AnswerPopupMenu(choice);
        QTest::mousePress(&view, Qt::RightButton, {}, at);
        QTest::mouseRelease(&view, Qt::RightButton, {}, at);
        ASSERT_TRUE(Idle(0) && Idle(1));
    }
    std::string Path(const char* relative) { return folders.Path(relative); }
};

} // namespace

TEST_F(FolderMenus, ANewFolderShowsInTheOtherListerOfTheSameFolder)
{
    Go(1, Path("left/"));
    t.prompts.AnswerInputBox("made");
    RightClick(0, -1, kListNewFolder);
    EXPECT_TRUE(std::filesystem::is_directory(Path("left/made")));
    EXPECT_GE(Table(0).DisplayIndexOf("made"), 0);
    EXPECT_GE(Table(1).DisplayIndexOf("made"), 0);
}

TEST_F(FolderMenus, RenamingAFolderTheOtherListerShowsTakesThatListerAwayFromIt)
{
    Go(1, Path("left/sub/inner/"));
    RightClick(0, Table(0).DisplayIndexOf("sub"), 0); // selects the row, menu dismissed
    t.prompts.AnswerRenamePrompt(IDOK, "renamed");
    RightClick(0, Table(0).DisplayIndexOf("sub"), kItemRename);
    EXPECT_TRUE(std::filesystem::exists(Path("left/renamed/inner/deep.txt")));
    EXPECT_GE(Table(0).DisplayIndexOf("renamed"), 0);
    EXPECT_LT(Table(0).DisplayIndexOf("sub"), 0);
    // The old path is gone: the other lister shows the device list, and no slot keeps the old
    // folders for a later visit.
    EXPECT_EQ(Lister(1).CurrentPath(), "");
    EXPECT_FALSE(t.Cache()->FindSlot(Path("left/sub/")).found);
    EXPECT_FALSE(t.Cache()->FindSlot(Path("left/sub/inner/")).found);
}

TEST_F(FolderMenus, OpenInTheOtherListerShowsTheFolderThere)
{
    RightClick(0, Table(0).DisplayIndexOf("sub"), kItemOpenInOther);
    EXPECT_EQ(Lister(1).CurrentPath(), Path("left/sub/"));
    EXPECT_EQ(Lister(0).CurrentPath(), Path("left/"));
}

TEST_F(FolderMenus, HistoryListsTheCachedFoldersNewestFirstAndOpensOne)
{
    Go(0, Path("left/sub/"));
    Go(0, Path("left/sub/inner/"));
    Go(1, Path("left/"));
    RightClick(0, -1, kListHistory);
    ASSERT_EQ(Lister(0).CurrentPath(), "cache:");
    std::vector<std::string> rows;
    for (int row = 0; row < Table(0).RowCount(); ++row)
        rows.emplace_back(Table(0).GetText(row, "Path"));
    // Most recently shown first, by either lister: "left/" again by the other one last.
    const std::vector<std::string> expected { Path("left/"), Path("left/sub/inner/"), Path("left/sub/"),
        Path("right/") };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rows, CacheHandler::CachedPaths(*t.Cache()));
    for (int row = 0; row < Table(0).RowCount(); ++row)
        EXPECT_NE(Table(0).GetValue(row, "Icon"), 0u) << rows[static_cast<std::size_t>(row)];

    // A double click opens the row's folder: the job's request reaches its own lister.
    ZKListView& view = *Lister(0).ListWidget();
    const int row = 2;
    QTest::mouseDClick(&view, Qt::LeftButton, {}, view.RowRect(row).center());
    ASSERT_TRUE(Idle(0));
    EXPECT_EQ(Lister(0).CurrentPath(), Path("left/sub/"));
    EXPECT_GE(Table(0).DisplayIndexOf("inner"), 0);
}
