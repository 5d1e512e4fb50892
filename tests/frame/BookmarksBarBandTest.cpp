// The Bookmarks Bar in the frame: a band of its own row in the standard layout and a movable band
// of the modular one, shown or hidden by its settings with its place kept, its buttons opening in
// the source or (Ctrl) the destination lister, FTP sites as the menu opens them, and following
// every change of the bookmarks: one added from the menu, a folder dropped on the bar.
#include "TestFrame.h"

#include "frame/BandLayout.h"
#include "frame/CReBar.h"
#include "frame/FrameLayout.h"
#include "frame/MainView.h"
#include "handlers/SiteRecord.h"
#include "settings/BandSettings.h"
#include "widgets/BookmarksBar.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace moraine;
using moraine::test::TestFrame;
using moraine::test::TestLister;

namespace {

void AddBookmark(BookmarkNode& root, const std::string& name, const std::string& path, bool ftp)
{
    auto node = std::make_unique<BookmarkNode>();
    node->name = name;
    node->path = path;
    node->isFTP = ftp ? 1 : 0;
    node->port = 2121;
    node->id = root.id++;
    root.AppendChild(std::move(node));
}

class BookmarksBarBand : public testing::Test {
public:
    ZKServerWnd& Open(bool shown, bool modular = false)
    {
        ZKServerWnd& frame = t.Open([&](Preferences& p) {
            p.bookmarksBar.Show = shown ? 1 : 0;
            p.ModularView = modular ? 1 : 0;
            AddBookmark(*p.bookmarks, "Files", "/data/files", false);
            AddBookmark(*p.bookmarks, "Site", "ftp://127.0.0.1/pub", true);
        });
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        test::DeliverAll();
        return frame;
    }
    BandInfo Band(ZKServerWnd& frame)
    {
        BandInfo band;
        EXPECT_TRUE(frame.TopBar()->GetBandInfo(frame.TopBar()->IdToIndex(kBookmarksBarId), band));
        return band;
    }
    QToolButton* Button(ZKServerWnd& frame, int i) { return frame.BookmarkButtons()->Buttons().at(static_cast<std::size_t>(i)); }

    TestFrame t;
};

TEST_F(BookmarksBarBand, ARowOfItsOwnWhoseButtonsOpenInEitherLister)
{
    ZKServerWnd& frame = Open(true);
    CReBar& top = *frame.TopBar();
    ASSERT_EQ(top.BandCount(), kStandardBandCount);
    const int index = top.IdToIndex(kBookmarksBarId);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Band(frame).child, frame.BookmarkButtons());
    EXPECT_FALSE(Band(frame).style & RBBS_HIDDEN);
    EXPECT_TRUE(frame.BookmarkButtons()->isVisible());
    EXPECT_GT(top.RowOf(index), top.RowOf(top.IdToIndex(kStatusBarId)));
    EXPECT_EQ(frame.View()->geometry().top(), top.geometry().bottom() + 1);

    ASSERT_EQ(frame.BookmarkButtons()->Buttons().size(), 2u);
    QTest::mouseClick(Button(frame, 0), Qt::LeftButton);
    QTest::mouseClick(Button(frame, 0), Qt::LeftButton, Qt::ControlModifier);
    test::DeliverAll();
    ASSERT_EQ(t.Lister(0).Of(UM_GOTOPATH).size(), 1u);
    EXPECT_EQ(t.Lister(0).Of(UM_GOTOPATH)[0].path, "/data/files");
    ASSERT_EQ(t.Lister(1).Of(UM_GOTOPATH).size(), 1u);
    EXPECT_EQ(t.Lister(1).Of(UM_GOTOPATH)[0].path, "/data/files");

    // An FTP site goes to the lister as its site, as from the menu.
    QTest::mouseClick(Button(frame, 1), Qt::LeftButton);
    test::DeliverAll();
    const auto sites = t.Lister(0).Of(UM_OPENSITE);
    ASSERT_EQ(sites.size(), 1u);
    std::unique_ptr<SiteRecord> site(reinterpret_cast<SiteRecord*>(sites[0].wparam)); // the lister's
    ASSERT_TRUE(site);
    EXPECT_EQ(site->port, 2121);
}

TEST_F(BookmarksBarBand, HiddenItKeepsItsPlaceAndTakesNoRoom)
{
    ZKServerWnd& frame = Open(false);
    EXPECT_TRUE(Band(frame).style & RBBS_HIDDEN);
    EXPECT_FALSE(frame.BookmarkButtons()->isVisible());
    const int viewTop = frame.View()->geometry().top();
    // Shown by the preferences: the listers give up its row.
    t.Prefs().bookmarksBar.Show = 1;
    t.Prefs().bookmarksBar.Style = BarButtonStyle::Icons;
    frame.ApplyPreferences();
    test::DeliverAll();
    EXPECT_FALSE(Band(frame).style & RBBS_HIDDEN);
    EXPECT_TRUE(frame.BookmarkButtons()->isVisible());
    EXPECT_GT(frame.View()->geometry().top(), viewTop);
    EXPECT_EQ(Button(frame, 0)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    t.Prefs().bookmarksBar.Show = 0;
    frame.ApplyPreferences();
    test::DeliverAll();
    EXPECT_EQ(frame.View()->geometry().top(), viewTop);
}

TEST_F(BookmarksBarBand, InTheModularLayoutItIsABandWhosePlaceIsKept)
{
    {
        ZKServerWnd& frame = Open(true, true);
        CReBar& top = *frame.TopBar();
        ASSERT_EQ(top.BandCount(), kModularBandCount);
        EXPECT_EQ(top.IdToIndex(kBookmarksBarId), 6);
        EXPECT_TRUE(top.HasGripper(6));
    }
    // Stored moved to the top: it opens there again.
    t.Close();
    {
        Profile profile(t.Store());
        WriteBand(profile, true, 0, { kBookmarksBarId, 1, 0 });
        WriteBand(profile, true, 6, { kMenuBarId, 1, 0 });
    }
    ZKServerWnd& again = t.Open([](Preferences& p) { p.bookmarksBar.Show = 1; });
    EXPECT_EQ(again.TopBar()->IdToIndex(kBookmarksBarId), 0);
    EXPECT_EQ(again.TopBar()->IdToIndex(kMenuBarId), 6);
    t.Close();
    EXPECT_EQ(ReadBand(Profile(t.Store()), true, 0).id, kBookmarksBarId);
}

TEST_F(BookmarksBarBand, ItFollowsEveryChangeOfTheBookmarks)
{
    ZKServerWnd& frame = Open(true);
    // Added from the menu.
    t.prompts.AnswerInputBox("Here");
    frame.OnAddBookmark();
    ASSERT_EQ(frame.BookmarkButtons()->Buttons().size(), 3u);
    EXPECT_EQ(Button(frame, 2)->text(), "Here");
    // A folder dropped on the bar: named after it, stored at once.
    frame.AddFolderBookmark("/data/dropped folder/");
    ASSERT_EQ(frame.BookmarkButtons()->Buttons().size(), 4u);
    EXPECT_EQ(Button(frame, 3)->text(), "dropped folder");
    Preferences reloaded(t.Store());
    reloaded.LoadPreferences();
    ASSERT_EQ(reloaded.bookmarks->ChildCount(), 4);
    EXPECT_EQ(reloaded.bookmarks->Child(3)->path, "/data/dropped folder");
    // Removed in the preferences (kept at Cancel too): the bar follows.
    t.Prefs().bookmarks->RemoveChild(0);
    frame.UpdateBookmarksMenu();
    EXPECT_EQ(Button(frame, 0)->text(), "Site");
    // Its button opens it.
    QTest::mouseClick(Button(frame, 2), Qt::LeftButton);
    test::DeliverAll();
    ASSERT_EQ(t.Lister(0).Of(UM_GOTOPATH).size(), 1u);
    EXPECT_EQ(t.Lister(0).Of(UM_GOTOPATH)[0].path, "/data/dropped folder");
}

} // namespace
