// A real lister's tree mode, driven as a user drives it: "T" shows the tree at the list's folder
// with its sub-folders and back, an item opened with the keyboard shows its sub-folders, a double
// click opens a folder in the list, a drop on an item copies into its folder, an item renamed from
// its menu, and the list is up to date when it comes back.
#include "core/CacheRelay.h"
#include "core/DirCache.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/tree/TreeHandler.h"
#include "lister/FlatButton.h"
#include "lister/FolderTree.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"
#include "platform/IconProvider.h"
#include "platform/Paths.h"
#include "platform/UriList.h"
#include "settings/Preferences.h"
#include "handlers/DirFixture.h"
#include "support/TempTree.h"
#include "lister/SettleLister.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace moraine {
namespace {

class TreeModeTest : public testing::Test {
protected:
    TreeModeTest()
    {
        tree.Make("shown/alpha/inner/");
        tree.Make("shown/beta/");
        tree.Make("shown/file.txt", "x");
        tree.Make("outside/dropped.txt", "dropped");
        shown = *platform::RealPath(tree.Path("shown")) + "/";
        ListerOptions options;
        options.startFolder = shown;
        lister = std::make_unique<ZKListerWnd>(nullptr, prefs, cache, icons, options);
        lister->resize(500, 500);
        lister->show();
        Settle();
    }
    ~TreeModeTest() override { lister.reset(); }

    // Lets the jobs, the list's cache build and the tree's reads come to their end.
    void Settle()
    {
        test::SettleLister(*lister, [&] { return Handler().ReadsPending() == 0 && Handler().ReadersRunning() == 0; });
    }
    TreeHandler& Handler() { return *static_cast<TreeHandler*>(lister->HandlerAt(4)); }
    QTreeWidgetItem* Item(const std::string& path) { return FolderTree::ItemOf(Handler().FindItem(path)); }
    void ClickT()
    {
        QTest::mouseClick(lister->Button(kTreeButtonId), Qt::LeftButton);
        Settle();
    }
    static QStringList Texts(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; item && i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    // Where the item is, in the lister's coordinates (scrolled into view first).
    QPoint PointOf(QTreeWidgetItem* item)
    {
        lister->Tree()->scrollToItem(item);
        QApplication::processEvents();
        return lister->Tree()->viewport()->mapTo(lister.get(), lister->Tree()->visualItemRect(item).center());
    }
    void Drop(const QPoint& at, const std::vector<std::string>& paths, Qt::KeyboardModifiers keys)
    {
        QMimeData data;
        const std::string list = platform::ToUriList(paths);
        data.setData(platform::kUriListMime, QByteArray(list.data(), static_cast<qsizetype>(list.size())));
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &data, Qt::NoButton, keys);
        QApplication::sendEvent(lister.get(), &enter);
        QDropEvent drop(QPointF(at), offered, &data, Qt::NoButton, keys);
        QApplication::sendEvent(lister.get(), &drop);
        accepted = drop.isAccepted();
        Settle();
    }

    test::TempTree tree;
    std::string shown;
    Preferences prefs;
    DirCache cache { 10 };
    platform::IconProvider icons;
    std::unique_ptr<ZKListerWnd> lister;
    bool accepted = false;
};

TEST_F(TreeModeTest, TShowsTheTreeAtTheListsFolderAndTheListComesBackUpToDate)
{
    ASSERT_EQ(lister->CurrentPath(), shown);
    ClickT();
    ASSERT_TRUE(lister->ShowsTree());
    EXPECT_EQ(lister->Handler(), &Handler());
    EXPECT_TRUE(lister->ListWidget()->isHidden());
    EXPECT_TRUE(lister->Tree()->isVisible());
    QTreeWidgetItem* folder = Item(shown);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(lister->Tree()->currentItem(), folder);
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_EQ(Texts(folder), (QStringList { "alpha", "beta" }));
    EXPECT_EQ(Item(shown + "alpha/")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(Item(shown + "beta/")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    EXPECT_EQ(lister->PathBox()->text().toStdString(), shown);
    EXPECT_EQ(lister->Tree()->topLevelItem(0)->text(0), QString::fromLatin1(TreeHandler::kComputerText));

    // Another program adds a file while the tree shows; the frame marks the cached folder and
    // tells the lists, as it does while the program is in the background.
    tree.Make("shown/made-meanwhile.txt", "new");
    CacheRelay relay(cache);
    relay.SetListViews({ lister->List().Handle() });
    relay.FolderChanged(shown, false);
    relay.Activated();
    Settle();
    ClickT();
    ASSERT_FALSE(lister->ShowsTree());
    EXPECT_EQ(lister->Handler(), lister->HandlerAt(1));
    EXPECT_EQ(lister->CurrentPath(), shown);
    EXPECT_GE(lister->List().Table().DisplayIndexOf("made-meanwhile.txt"), 0);
    EXPECT_FALSE(lister->ListWidget()->isHidden());
}

TEST_F(TreeModeTest, TheTreeTakesTheKeysAndEnterOrADoubleClickOpensAnItemInTheList)
{
    lister->ListWidget()->setFocus();
    ClickT();
    EXPECT_EQ(lister->focusWidget(), lister->Tree()) << "the tree takes the keys";
    QTreeWidgetItem* alpha = Item(shown + "alpha/");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->childCount(), 0);
    lister->Tree()->setCurrentItem(alpha);
    EXPECT_EQ(Handler().CurrentPath(), shown + "alpha/") << "the selection is the tree's folder";
    QTest::keyClick(lister->Tree(), Qt::Key_Right);
    Settle();
    EXPECT_TRUE(alpha->isExpanded());
    EXPECT_EQ(Texts(alpha), QStringList { "inner" });
    // Enter shows the item in the list, which takes the keys back.
    lister->Tree()->setCurrentItem(Item(shown + "alpha/inner/"));
    QTest::keyClick(lister->Tree(), Qt::Key_Return);
    Settle();
    EXPECT_FALSE(lister->ShowsTree());
    EXPECT_EQ(lister->CurrentPath(), shown + "alpha/inner/");
    EXPECT_EQ(lister->focusWidget(), lister->ListWidget());
    ClickT();

    QTreeWidgetItem* beta = Item(shown + "beta/");
    ASSERT_NE(beta, nullptr);
    lister->Tree()->scrollToItem(beta);
    QApplication::processEvents();
    QTest::mouseDClick(
        lister->Tree()->viewport(), Qt::LeftButton, {}, lister->Tree()->visualItemRect(beta).center());
    Settle();
    EXPECT_FALSE(lister->ShowsTree());
    EXPECT_EQ(lister->Handler(), lister->HandlerAt(1));
    EXPECT_EQ(lister->CurrentPath(), shown + "beta/");
}

TEST_F(TreeModeTest, ADropOnAFolderItemCopiesIntoItsFolder)
{
    ClickT();
    const std::string dropped = tree.Path("outside/dropped.txt");
    Drop(PointOf(Item(shown + "beta/")), { dropped }, Qt::ControlModifier);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(tree.Exists("shown/beta/dropped.txt"));
    EXPECT_TRUE(tree.Exists("outside/dropped.txt")) << "Ctrl copies";
    EXPECT_EQ(Handler().CurrentPath(), shown + "beta/");
    // "Computer" is no folder to drop on.
    Drop(PointOf(lister->Tree()->topLevelItem(0)), { dropped }, Qt::NoModifier);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(tree.Exists("outside/dropped.txt"));
}

// A right click on a folder item and Rename from its menu: the widget's item takes the new name
// and stays the current one, its folder in the path box.
TEST_F(TreeModeTest, RenameFromTheItemMenuRenamesTheFolderAndItsItem)
{
    test::DirFrame frame(cache); // the frame's part: the questions
    test::ScriptedPrompts& prompts = frame.prompts;
    ClickT();
    QTreeWidgetItem* beta = Item(shown + "beta/");
    ASSERT_NE(beta, nullptr);
    const QPoint at = lister->Tree()->viewport()->mapFrom(lister.get(), PointOf(beta));
    prompts.AnswerPopupMenu(20);
    prompts.AnswerRenamePrompt(IDOK, "gamma");
    QTest::mouseClick(lister->Tree()->viewport(), Qt::RightButton, {}, at);
    Settle();
    EXPECT_TRUE(tree.Exists("shown/gamma/"));
    EXPECT_FALSE(tree.Exists("shown/beta"));
    EXPECT_EQ(Item(shown + "beta/"), nullptr);
    QTreeWidgetItem* gamma = Item(shown + "gamma/");
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->text(0), QStringLiteral("gamma"));
    EXPECT_EQ(lister->Tree()->currentItem(), gamma);
    EXPECT_EQ(Texts(Item(shown)), (QStringList { "alpha", "gamma" }));
    EXPECT_EQ(lister->PathBox()->text().toStdString(), shown + "gamma/");
}

} // namespace
} // namespace moraine
