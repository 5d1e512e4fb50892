// Preferences reaching the running program: ApplyPreferences on a frame with the program's own
// listers (store, fonts, colours, band heights in both layouts, a new hotkey, the list formats),
// and OnPrefs with OK and with Cancel.
#include "core/ItemTable.h"
#include "widgets/ButtonBar.h"
#include "frame/CReBar.h"
#include "frame/FrameLayout.h"
#include "prefs/HotKeyEdit.h"
#include "frame/ListerPane.h"
#include "frame/MainMenu.h"
#include "frame/MainView.h"
#include "prefs/PrefsDialog.h"
#include "prefs/PrefsPages.h"
#include "frame/ListerFrame.h"
#include "handlers/BaseHandler.h"
#include "handlers/ListControl.h"
#include "lister/LabelWnd.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"
#include "platform/VirtualKeys.h"
#include "settings/ListerSettings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace moraine;
using test::Deliver;

namespace {

// Gives the child height a rebar holds for the band with this id. IdToIndex returns -1 for an id
// the bar lacks; GetBandInfo then fails and the result is -1, a height no widget has, so the
// comparison fails instead of reading an unfilled band.
int BandHeight(CReBar& bar, int id)
{
    BandInfo band;
    if (!bar.GetBandInfo(bar.IdToIndex(id), band))
        return -1;
    return band.cyChild;
}

// The left folder holds two files so that "All" has something to select beyond a single entry; the
// wrapper around OpenFrame stops SetUp when a fatal failure inside it has merely returned from the
// helper.
class ApplyPrefs : public test::TwoFolderFrame {
public:
    void SetUp() override
    {
        folders.Make("left/a.txt", "a");
        folders.Make("left/b.txt", "bb");
        folders.Make("right/c.txt", "c");
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        Deliver();
    }
};

} // namespace

TEST_F(ApplyPrefs, EverythingTakesEffectAtOnceInBothLayouts)
{
    using namespace platform;
    ZKServerWnd& frame = t.Frame();
    ASSERT_TRUE(Idle(0));
    ASSERT_TRUE(Idle(1));
    // References into the preferences the frame works with: the edits below stay without visible
    // effect until ApplyPreferences runs.
    Preferences& p = t.Prefs();
    Appearance& a = p.appearance;
    // Sizes are tenths of a point at 96 dpi: 200 is 20 points, 20 * 96 / 72 = 26.67, cut to 26.
    // Likewise 120 gives 16 and 90 gives 12.
    a.StatusFont = MakeFontDescription("DejaVu Sans", 200, 96); // 26 pixels
    // Colours keep red in the low byte, so this is red and the background green.
    a.StatusForeground = 0x0000FF;
    a.StatusBackground = 0x00FF00;
    a.ButtonPanelFont = MakeFontDescription("DejaVu Sans", 140, 96);
    a.ListerFont = MakeFontDescription("DejaVu Sans", 120, 96); // 16 pixels
    a.Pathbox = 0x0000C0;
    p.listLayout.NumberAsKB = 1;
    p.listLayout.UseWinDefaultTime = 0;
    p.listLayout.CustomTime = "%H:%M";
    p.listLayout.EntrySpacing = 2;
    p.hotkeys.SetKey(0, 'K', HOTKEYF_CONTROL); // "All"
    p.ftp.SetRetryCount(4);
    // Taken before applying, as the panel's height is only known relative to its old font.
    const int panelBefore = frame.ButtonPanel()->Height();

    frame.ApplyPreferences();
    Deliver();

    // A second Preferences on the same store sees only what was written there, which proves that
    // applying also saves.
    Preferences reread(t.Store());
    reread.LoadPreferences();
    EXPECT_EQ(reread.appearance.StatusForeground, 0x0000FFu);
    // The stored height is negative, the usual sign for a character height rather than a cell
    // height.
    EXPECT_EQ(reread.appearance.StatusFont.height, -26);
    EXPECT_EQ(reread.hotkeys.VirtualKey(0), 'K');
    EXPECT_EQ(reread.listLayout.NumberAsKB, 1);

    LabelWnd& status = *frame.StatusBar();
    EXPECT_EQ(status.TextColor(), 0x0000FFu);
    EXPECT_EQ(status.BackgroundColor(), 0x00FF00u);
    EXPECT_EQ(status.font().pixelSize(), 26);
    EXPECT_EQ(status.height(), 26 + 4);
    // The band keeps its own copy of the child's height, so it has to be updated along with the
    // widget.
    EXPECT_EQ(BandHeight(*frame.TopBar(), kStatusBarId), status.height());
    EXPECT_GT(frame.ButtonPanel()->Height(), panelBefore);
    EXPECT_EQ(BandHeight(*frame.BottomBar(), kPanelId), frame.ButtonPanel()->Height());
    EXPECT_EQ(p.connectDefaults.retryCount, "4");

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ZKListView& list = *Lister(i).ListWidget();
        EXPECT_TRUE(list.Formats().numberAsKB);
        EXPECT_FALSE(list.Formats().useWinDefaultTime);
        EXPECT_EQ(list.Formats().customTime, "%H:%M");
        EXPECT_EQ(list.ListFont().pixelSize(), 16);
        EXPECT_EQ(Lister(i).PathBox()->palette().color(QPalette::Text), QColor(0xC0, 0, 0));
    }

    // The new hotkey runs "All" on the source lister.
    Lister(0).ListWidget()->setFocus();
    // Sent to the native window rather than to the list, so the key takes the route of real input,
    // where the accelerators can catch it.
    QTest::keyClick(frame.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        ProcessMessages();
        return Lister(0).List().Table().SelectedCount() >= 2;
    }, 10000));

    // The modular layout's bands follow a font change as well.
    ASSERT_TRUE(Idle(0));
    // Switching layouts moves the button panel from the bottom bar to the top bar, hence the
    // different bar below.
    frame.OnModularView();
    // The status font shrinks while the panel's grows, so both directions of a height change are
    // covered.
    a.StatusFont = MakeFontDescription("DejaVu Sans", 90, 96);
    a.ButtonPanelFont = MakeFontDescription("DejaVu Sans", 200, 96);
    frame.ApplyPreferences();
    Deliver();
    EXPECT_EQ(status.height(), ZKServerWnd::kStatusBarHeight); // 12 pixels fit the usual height
    EXPECT_EQ(BandHeight(*frame.TopBar(), kStatusBarId), status.height());
    // Outside the listers' row the modular sizing gives the panel its computed height.
    EXPECT_EQ(BandHeight(*frame.TopBar(), kPanelId), frame.ButtonPanel()->Height());
    EXPECT_GT(frame.ButtonPanel()->Height(), panelBefore);
}

TEST(OnPrefs, CancelStillRunsTheHotkeysAndBookmarksTheDialogKept)
{
    test::TestFrame t;
    ZKServerWnd& frame = t.Open();
    bool ran = false;
    frame.SetPrefsRunner([&](PrefsDialog& d) {
        ran = true;
        EXPECT_EQ(d.windowTitle(), "Settings for Moraine 98");
        d.show();
        // The casts are unchecked: these page indexes have to match the dialog's page order.
        auto* functions = static_cast<FunctionsPage*>(d.Page(2, 2));
        QTest::keyClick(functions->HotKey(), Qt::Key_J);
        functions->ShowFunction(1); // stores "All": Ctrl+J
        auto* bookmarks = static_cast<BookmarksPage*>(d.Page(0, 2));
        bookmarks->Tree()->setCurrentItem(bookmarks->Tree()->topLevelItem(0));
        // Queued before the click, because the input box opens and wants its answer while the
        // click is still being handled.
        t.prompts.AnswerInputBox("Kept");
        QTest::mouseClick(bookmarks->findChild<QPushButton*>("Add"), Qt::LeftButton);
        d.reject();
        return false;
    });
    frame.OnCommand(ID_PREFERENCES);
    ASSERT_TRUE(ran);
    EXPECT_EQ(frame.Accelerators().Entries()[0].key, 'J');
    std::shared_ptr<Menu> menu = PopupAt(frame.MainMenu(), kBookmarksPopup);
    // Asserted because the next line reads the item just past the fixed ones, which exists only if
    // the bookmark was added.
    ASSERT_EQ(menu->Count(), static_cast<std::size_t>(kFixedBookmarkItems + 1));
    EXPECT_EQ(menu->Item(kFixedBookmarkItems).text, "Kept");
    // Cancel saves nothing.
    Preferences reread(t.Store());
    reread.LoadPreferences();
    EXPECT_EQ(reread.hotkeys.VirtualKey(0), 0);
}

TEST(OnPrefs, OkSavesAndApplies)
{
    test::TestFrame t;
    ZKServerWnd& frame = t.Open();
    frame.SetPrefsRunner([&](PrefsDialog& d) {
        d.findChild<QLineEdit*>("Email")->setText("me@example.org");
        d.accept();
        // The runner's return value tells OnPrefs whether the dialog was accepted; the Cancel test
        // returns false here.
        return d.result() == QDialog::Accepted;
    });
    frame.OnCommand(ID_PREFERENCES);
    Preferences reread(t.Store());
    reread.LoadPreferences();
    EXPECT_EQ(reread.ftp.Email(), "me@example.org");
    // The e-mail address doubles as the default password, as is customary for anonymous FTP.
    EXPECT_EQ(t.Prefs().connectDefaults.password, "me@example.org");
    for (int i = 0; i < 2; ++i) {
        const auto order = t.Lister(i).received;
        // Position of the first message of this kind in the order received, or -1 if there was
        // none.
        auto at = [&](unsigned m) {
            for (std::size_t k = 0; k < order.size(); ++k)
                if (order[k].message == m)
                    return static_cast<int>(k);
            return -1;
        };
        // Fonts first, then colours, then the list layout (after the creation's own pair).
        EXPECT_EQ(t.Lister(i).Of(UM_APPLYLAYOUT).size(), 1u);
        EXPECT_LT(at(UM_APPLYCOLORS), at(UM_APPLYLAYOUT));
    }
}
