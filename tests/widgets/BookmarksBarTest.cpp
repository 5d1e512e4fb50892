// The Bookmarks Bar: a button per top-level bookmark that follows the tree, a bookmark folder as a
// drop-down list with its folders nested, a choice reported with where it is to open, the button
// style, and only folders taken from a drop.
#include "widgets/BookmarksBar.h"

#include "platform/UriList.h"
#include "settings/BookmarkNode.h"
#include "support/TempTree.h"

#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace moraine;

namespace {

BookmarkNode& Add(BookmarkNode& parent, const std::string& name, int id, bool folder = false, bool ftp = false)
{
    auto node = std::make_unique<BookmarkNode>();
    node->name = name;
    node->id = id;
    node->isFolder = folder ? 1 : 0;
    node->isFTP = ftp ? 1 : 0;
    node->path = ftp ? "ftp://127.0.0.1/" : "/data/" + name;
    return *parent.AppendChild(std::move(node));
}

std::vector<QString> Names(const BookmarksBar& bar)
{
    std::vector<QString> names;
    for (QToolButton* b : bar.Buttons())
        names.push_back(b->text());
    return names;
}

TEST(BookmarksBar, ButtonsFollowTheTreeAndFoldersAreNestedLists)
{
    BookmarkNode root;
    root.isFolder = 1;
    Add(root, "Home", 2001);
    BookmarkNode& work = Add(root, "Work", 2002, true);
    Add(work, "Src", 2003);
    BookmarkNode& old = Add(work, "Old", 2004, true);
    Add(old, "Attic", 2005);
    Add(root, "Site & more", 2006, false, true);

    BookmarksBar bar(nullptr);
    bar.SetBookmarks(root);
    ASSERT_EQ(Names(bar), (std::vector<QString> { "Home", "Work", "Site && more" }));
    QToolButton* folder = bar.Buttons()[1];
    ASSERT_NE(folder->menu(), nullptr);
    const QList<QAction*> items = folder->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Src");
    EXPECT_EQ(items[0]->data().toInt(), 2003);
    ASSERT_NE(items[1]->menu(), nullptr); // "Old", a list inside the list
    EXPECT_EQ(items[1]->menu()->actions().at(0)->data().toInt(), 2005);

    // A click opens in the source; Ctrl+click (and Ctrl with a list's entry) in the destination.
    QSignalSpy opened(&bar, &BookmarksBar::Open);
    QTest::mouseClick(bar.Buttons()[0], Qt::LeftButton);
    items[0]->trigger();
    QTest::mouseClick(bar.Buttons()[2], Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], (QList<QVariant> { 2001, false }));
    EXPECT_EQ(opened[1], (QList<QVariant> { 2003, false }));
    EXPECT_EQ(opened[2], (QList<QVariant> { 2006, true }));

    // The tree changes: the bar shows it as it is now.
    root.RemoveChild(0);
    Add(root, "New", 2007);
    bar.SetBookmarks(root);
    EXPECT_EQ(Names(bar), (std::vector<QString> { "Work", "Site && more", "New" }));
}

TEST(BookmarksBar, TheStyleSaysTextIconsOrBoth)
{
    BookmarkNode root;
    Add(root, "Home", 2001);
    BookmarksBar bar(nullptr);
    bar.SetBookmarks(root);
    const std::pair<BarButtonStyle, Qt::ToolButtonStyle> rows[] = {
        { BarButtonStyle::Text, Qt::ToolButtonTextOnly },
        { BarButtonStyle::Icons, Qt::ToolButtonIconOnly },
        { BarButtonStyle::TextAndIcons, Qt::ToolButtonTextBesideIcon },
    };
    for (const auto& [style, shown] : rows) {
        bar.SetButtonStyle(style);
        EXPECT_EQ(bar.Buttons()[0]->toolButtonStyle(), shown);
        EXPECT_FALSE(bar.Buttons()[0]->icon().isNull());
    }
    // New buttons take the style too.
    bar.SetButtonStyle(BarButtonStyle::Icons);
    bar.SetBookmarks(root);
    EXPECT_EQ(bar.Buttons()[0]->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_GT(bar.Height(), 10);
}

TEST(BookmarksBar, OnlyFoldersOfADropBecomeBookmarks)
{
    test::TempTree tree;
    tree.Make("folder one/x.txt", "x");
    tree.Make("file.txt", "y");
    QMimeData data;
    const std::string list = platform::ToUriList(
        { tree.Path("folder one"), tree.Path("file.txt"), tree.Path("missing"), tree.Root() });
    data.setData(QString::fromLatin1(platform::kUriListMime), QByteArray(list.data(), static_cast<qsizetype>(list.size())));
    EXPECT_EQ(BookmarksBar::DroppedFolders(data), (std::vector<std::string> { tree.Path("folder one"), tree.Root() }));
    QMimeData text;
    text.setText(QString::fromStdString(tree.Root()));
    EXPECT_TRUE(BookmarksBar::DroppedFolders(text).empty());
}

} // namespace
