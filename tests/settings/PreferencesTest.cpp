// The preferences: a first start's defaults, a full save and load, the button panel's stored
// lists, fonts, system colours, window placements, a damaged store and the accessors' refusals.
#include "settings/Preferences.h"

#include "core/Trace.h"
#include "platform/Display.h"
#include "settings/BandSettings.h"
#include "settings/InternalFunctions.h"
#include "settings/ListerSettings.h"
#include "settings/WindowPlacement.h"
#include "support/TempTree.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

using namespace moraine;
using platform::Store;

namespace {

// Runs the preferences against a settings file in a temporary tree and compares their fields, and
// in places the raw stored values, with expected ones. A test opens a store, may plant values in
// it by section and name, builds Preferences on it and calls LoadPreferences. The object goes back
// to that store on later loads and saves, so the store is declared first and outlives it. Saving
// is checked through the same store or through a second one on the same path. The tests without
// the fixture check font arithmetic, the screen resolution and the index limits of plain settings
// objects.
class PreferencesTest : public testing::Test {
protected:
    std::string Path() const { return m_tree.Path("Moraine.conf"); }
    // Each call builds a separate Store on the same path, so a value seen through a second one has
    // come by way of the file.
    std::unique_ptr<Store> OpenStore() { return std::make_unique<Store>(Path()); }
    std::string Key(const char* section) const { return Profile::SectionKey(section); }

    test::TempTree m_tree;
};

TEST_F(PreferencesTest, AFirstStartGivesTheDefaults)
{
    auto store = OpenStore();
    Preferences prefs(*store);
    prefs.LoadPreferences();

    EXPECT_EQ(prefs.MultiWindowMode, 0);
    EXPECT_EQ(prefs.ModularView, 0);
    EXPECT_EQ(prefs.ShowGrippers, 1);
    EXPECT_EQ(prefs.cache.RememberFolders, 0);
    EXPECT_EQ(prefs.cache.CacheSize, 10);
    EXPECT_EQ(prefs.cache.StartupDirCount, 0);
    EXPECT_EQ(prefs.ftp.Email(), "");
    EXPECT_EQ(prefs.ftp.RetryCount(), 15);
    EXPECT_EQ(prefs.ftp.RetryDelay(), 30);
    EXPECT_EQ(prefs.ftp.ProxyPort(), 21);
    EXPECT_EQ(prefs.ftp.UseProxy(), 0);
    EXPECT_EQ(prefs.ftp.PassiveMode(), 1);
    EXPECT_EQ(prefs.ftp.ConnectTimeout(), 30);
    EXPECT_EQ(prefs.ftp.ReplyTimeout(), 60);
    EXPECT_EQ(prefs.ftp.DataTimeout(), 120);
    EXPECT_EQ(prefs.listLayout.UseWinDefaultTime, 1);
    EXPECT_EQ(prefs.listLayout.CustomTime, "%d-%m-%Y %H:%M");
    EXPECT_EQ(prefs.listLayout.RefreshRememberOffsets, 0);
    EXPECT_EQ(prefs.listLayout.CacheRememberSel, 1);
    EXPECT_EQ(prefs.listLayout.EntrySpacing, 7);
    EXPECT_EQ(prefs.StatusNumberAsKB, 1);
    // Entries are addressed by a position from 0, while actions and drop lists use ids from 101:
    // position 0 and id 101 are both "All", position 25 and id 126 are both "Container".
    EXPECT_EQ(prefs.hotkeys.Entry(0)->label, "All");
    EXPECT_EQ(prefs.hotkeys.Entry(25)->label, "Container");
    EXPECT_EQ(prefs.hotkeys.VirtualKey(2), 0);
    // With flags of 0 or 1 the sum reaches 4 just when all four are on.
    EXPECT_EQ(prefs.hotkeys.F5Refresh + prefs.hotkeys.DelDelete + prefs.hotkeys.InsMakedir
            + prefs.hotkeys.SlashParent,
        4);
    EXPECT_EQ(prefs.hotkeys.SingleFile, 0);
    EXPECT_EQ(prefs.hotkeys.SingleFolder, 1);
    EXPECT_EQ(prefs.hotkeys.MultiFile, 1);
    EXPECT_EQ(prefs.hotkeys.MultiFolder, 1);
    EXPECT_EQ(prefs.appearance.TitleGradientStyle, 1);
    EXPECT_EQ(prefs.appearance.LabelGradientStyle, 4);
    // Red is the low byte of a colour number, so this is a blue of 0xBE with no red or green.
    EXPECT_EQ(prefs.appearance.FolderForeground, 0xBE0000u);
    EXPECT_EQ(prefs.appearance.LabelForegroundHi, 0xFFFFFFu);
    EXPECT_EQ(prefs.appearance.ListerFont.faceName, "MS Sans Serif");
    EXPECT_EQ(prefs.appearance.StatusFont.charSet, kDefaultCharset);

    // Buttons: 18 in rows of 6, labelled with their functions, with the built-in lists.
    const ButtonPanelLayout& panel = prefs.buttonPanel;
    EXPECT_EQ(panel.Columns, 6);
    ASSERT_EQ(panel.Count(), 18);
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panel.Button(i)->action, kDefaultButtonActions[static_cast<size_t>(i)]);
        EXPECT_EQ(
            panel.Button(i)->label, InternalFunctionName(kDefaultButtonActions[static_cast<size_t>(i)]));
    }
    EXPECT_EQ(panel.Button(0)->label, "Copy");
    EXPECT_EQ(panel.Button(5)->label, "");
    // Pairs a button position with the ids its built-in drop list must hold, in order. An empty
    // vector means that the button has no list.
    const std::pair<int, std::vector<int>> lists[] = { { 0, { 104 } }, { 1, {} }, { 2, { 108 } },
        { 3, { 120 } }, { 6, { 106 } }, { 9, { 114, 121 } }, { 17, {} } };
    for (const auto& [button, ids] : lists) {
        SCOPED_TRACE(button);
        // This has to stop the test on a mismatch, because the loop below indexes drops by the
        // expected size.
        ASSERT_EQ(panel.DropCount(button), static_cast<int>(ids.size()));
        for (size_t j = 0; j < ids.size(); ++j) {
            EXPECT_EQ(panel.Button(button)->drops[j].id, ids[j]);
            EXPECT_EQ(panel.Button(button)->drops[j].label, InternalFunctionName(ids[j]));
        }
    }

    EXPECT_EQ(prefs.toolsMenu.Count, 8);
    EXPECT_EQ(prefs.toolsMenu.commands, (std::vector<int> { 118, 119, 122, 0, 117, 0, 115, 126 }));

    ASSERT_TRUE(prefs.bookmarks);
    EXPECT_EQ(prefs.bookmarks->name, "Bookmarks");
    EXPECT_EQ(prefs.bookmarks->isFolder, 1);
    EXPECT_EQ(prefs.bookmarks->ChildCount(), 0);
    EXPECT_EQ(prefs.bookmarks->id, 2000);

    EXPECT_EQ(prefs.connectDefaults.userName, "anonymous");
    EXPECT_EQ(prefs.connectDefaults.anonymous, 1);
    EXPECT_EQ(prefs.connectDefaults.port, "21");
    // The connect defaults hold their numbers as text, here with the same 15 and 30 that the ftp
    // settings above give as integers.
    EXPECT_EQ(prefs.connectDefaults.retryCount, "15");
    EXPECT_EQ(prefs.connectDefaults.retryDelay, "30");
    EXPECT_EQ(prefs.MaintainerAddress, kDefaultMaintainerAddress);

    // Loading writes nothing.
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

// Every value SavePreferences writes comes back from a fresh store read from the file.
TEST_F(PreferencesTest, SaveThenLoadRoundTripsEveryValue)
{
    {
        auto store = OpenStore();
        Preferences p(*store);
        p.LoadPreferences();
        p.cache.RememberFolders = 1;
        p.cache.CacheSize = 25;
        p.ftp.SetEmail("me@example.org");
        p.ftp.SetBrowseOffline(1);
        p.ftp.SetRetryCount(3);
        p.ftp.SetRetryDelay(4);
        p.ftp.SetProxyHost("proxy.example.org");
        p.ftp.SetProxyPort(8021);
        p.ftp.SetUseProxy(1);
        p.ftp.SetPassiveMode(0);
        p.ftp.SetConnectTimeout(5);
        p.ftp.SetReplyTimeout(6);
        p.ftp.SetDataTimeout(7);
        p.hotkeys.SetLabel(2, "Kopieren");
        p.hotkeys.SetKey(2, 0x43, kHotkeyControl | kHotkeyShift);
        p.hotkeys.F5Refresh = 0;
        p.hotkeys.DelDelete = 0;
        p.hotkeys.InsMakedir = 0;
        p.hotkeys.SlashParent = 0;
        p.hotkeys.SingleFile = 1;
        p.hotkeys.SingleFolder = 0;
        p.hotkeys.MultiFile = 0;
        p.hotkeys.MultiFolder = 0;
        ListLayoutSettings& l = p.listLayout;
        l.NumberAsKB = l.UseDenomination = 1;
        l.UseWinDefaultTime = l.RefreshRememberSort = l.RefreshRememberFieldSizes = 0;
        l.RefreshRememberOffsets = 1;
        l.CacheRememberOffsets = l.CacheRememberSel = 0;
        l.CustomTime = "%Y-%m-%d";
        l.EntrySpacing = 3;
        l.ExplorerMode = 1;
        p.StatusNumberAsKB = 0;
        p.BackgroundFileOps = 1;
        p.appearance.TitleAuto98 = 0;
        p.appearance.TitleGradientStyle = 2;
        p.appearance.LabelGradientStyle = 1;
        p.appearance.FileBackground = 0x123456;
        p.appearance.Pathbox = 0xABCDEF;
        p.appearance.LabelFont = MakeFontDescription("DejaVu Sans", 120, platform::LogicalDpiY());
        p.appearance.LabelFont.weight = 700;
        p.appearance.LabelFont.italic = 1;
        p.buttonPanel.Columns = 4;
        p.buttonPanel.SetCount(8);
        p.buttonPanel.SetButton(7, "Find", 119);
        p.buttonPanel.SetDropList(7, { { "Filter", 125 }, { "Container", 126 }, { "Refresh", 116 } });
        p.buttonPanel.SetDropList(0, {});
        p.SavePreferences();
    }
    auto store = OpenStore();
    ASSERT_EQ(store->State(), Store::FileState::Loaded);
    store->WriteString(Key("Main"), "MaintainerAddress", "bugs@example.net");
    Preferences p(*store);
    p.LoadPreferences();
    EXPECT_EQ(p.MaintainerAddress, "bugs@example.net");
    EXPECT_EQ(p.cache.RememberFolders, 1);
    EXPECT_EQ(p.cache.CacheSize, 25);
    EXPECT_EQ(p.ftp.Email(), "me@example.org");
    EXPECT_EQ(p.ftp.BrowseOffline(), 1);
    EXPECT_EQ(p.ftp.RetryCount(), 3);
    EXPECT_EQ(p.ftp.RetryDelay(), 4);
    EXPECT_EQ(p.ftp.ProxyHost(), "proxy.example.org");
    EXPECT_EQ(p.ftp.ProxyPort(), 8021);
    EXPECT_EQ(p.ftp.UseProxy(), 1);
    EXPECT_EQ(p.ftp.PassiveMode(), 0);
    EXPECT_EQ(p.ftp.ConnectTimeout(), 5);
    EXPECT_EQ(p.ftp.ReplyTimeout(), 6);
    EXPECT_EQ(p.ftp.DataTimeout(), 7);
    EXPECT_EQ(p.hotkeys.Entry(2)->label, "Kopieren");
    EXPECT_EQ(p.hotkeys.VirtualKey(2), 0x43);
    EXPECT_EQ(p.hotkeys.Modifiers(2), kHotkeyControl | kHotkeyShift);
    EXPECT_EQ(p.hotkeys.F5Refresh + p.hotkeys.DelDelete + p.hotkeys.InsMakedir + p.hotkeys.SlashParent, 0);
    EXPECT_EQ(p.hotkeys.SingleFile, 1);
    EXPECT_EQ(p.hotkeys.SingleFolder + p.hotkeys.MultiFile + p.hotkeys.MultiFolder, 0);
    const ListLayoutSettings& l = p.listLayout;
    EXPECT_EQ(l.NumberAsKB + l.UseDenomination + l.RefreshRememberOffsets, 3);
    EXPECT_EQ(l.UseWinDefaultTime + l.RefreshRememberSort + l.RefreshRememberFieldSizes, 0);
    EXPECT_EQ(l.CacheRememberOffsets + l.CacheRememberSel, 0);
    EXPECT_EQ(l.CustomTime, "%Y-%m-%d");
    EXPECT_EQ(l.EntrySpacing, 3);
    EXPECT_EQ(l.ExplorerMode, 0) << "explorer mode is never stored";
    EXPECT_EQ(p.StatusNumberAsKB, 0);
    EXPECT_EQ(p.BackgroundFileOps, 1);
    EXPECT_EQ(p.appearance.TitleAuto98, 0);
    EXPECT_EQ(p.appearance.TitleGradientStyle, 2);
    EXPECT_EQ(p.appearance.LabelGradientStyle, 1);
    EXPECT_EQ(p.appearance.FileBackground, 0x123456u);
    EXPECT_EQ(p.appearance.Pathbox, 0xABCDEFu);
    FontDescription label = MakeFontDescription("DejaVu Sans", 120, platform::LogicalDpiY());
    label.weight = 700;
    label.italic = 1;
    EXPECT_EQ(p.appearance.LabelFont, label);
    EXPECT_EQ(p.buttonPanel.Columns, 4);
    ASSERT_EQ(p.buttonPanel.Count(), 8);
    EXPECT_EQ(p.buttonPanel.Button(7)->action, 119);
    EXPECT_EQ(p.buttonPanel.Button(7)->label, "Find");
    ASSERT_EQ(p.buttonPanel.DropCount(7), 3);
    EXPECT_EQ(p.buttonPanel.Button(7)->drops[2].id, 116);
    EXPECT_EQ(p.buttonPanel.Button(7)->drops[2].label, "Refresh");
    EXPECT_EQ(p.buttonPanel.DropCount(0), 0) << "an emptied built-in list stays empty";
    EXPECT_EQ(p.buttonPanel.DropCount(6), 1) << "a built-in list is written out like any other";

    // The stored names and types other windows and older stores rely on.
    struct Stored {
        const char* section;
        const char* name;
        int value;
    };
    const Stored stored[] = {
        { "Delete Confirmations", "SingleFolder", 0 },
        { "Delete Confirmations", "MultiFolder", 0 },
        { "Delete Confirmations", "SingleFile", 1 },
        { "InternalFunctions", "Copy_VirtualKey", 0x43 },
        { "Status Layout", "NumberAsKB", 0 },
        { "ButtonPanel1", "07_Drop_02_Id", 116 },
        { "ButtonPanel1", "00_DropCount", 0 },
        { "Colors", "Pathbox", 0xABCDEF },
        { "Cache", "CacheSize", 25 },
    };
    for (const Stored& s : stored) {
        SCOPED_TRACE(std::string(s.section) + " " + s.name);
        EXPECT_TRUE(store->IsIntValue(Key(s.section), s.name));
        EXPECT_EQ(store->ReadInt(Key(s.section), s.name, -99), s.value);
    }
    EXPECT_EQ(store->ReadString(Key("InternalFunctions"), "Copy", ""), "Kopieren");
    // Never written by SavePreferences: the read-only values and those the main frame writes.
    for (auto [section, name] : { std::pair { "Main", "MultiWindowMode" }, { "Main", "ModularView" },
             { "Main", "ShowGrippers" }, { "Cache", "StartupDirCount" }, { "ToolsMenu", "Count" } })
        EXPECT_FALSE(store->HasValue(Key(section), name)) << section << " " << name;
}

TEST_F(PreferencesTest, StoredDropCountsChooseTheList)
{
    // Each pair is a stored count and the resulting list length. 0 means an empty list, -1 asks
    // for the built-in list (one entry on button 0), another negative count gives an empty list,
    // and a count above 255 is cut to 255.
    const std::pair<int, int> cases[] = { { 0, 0 }, { -1, 1 }, { -7, 0 }, { 2, 2 }, { 100000, 255 } };
    for (auto [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        auto store = OpenStore();
        store->WriteInt(Key("ButtonPanel1"), "00_DropCount", stored);
        // Entries count from 00, so this is the second one. With a count of 2 the first has no
        // stored id and gets 1, which names no function and leaves the label empty, while 122
        // gives "Synchronize". With the count at -1 the stored entry is ignored and the built-in
        // id 104 appears.
        store->WriteInt(Key("ButtonPanel1"), "00_Drop_01_Id", 122);
        Preferences p(*store);
        p.LoadPreferences();
        ASSERT_EQ(p.buttonPanel.DropCount(0), expected);
        if (stored == -1) {
            EXPECT_EQ(p.buttonPanel.Button(0)->drops[0].id, 104);
        }
        if (stored == 2) {
            EXPECT_EQ(p.buttonPanel.Button(0)->drops[0].id, 1) << "a missing entry id defaults to 1";
            EXPECT_EQ(p.buttonPanel.Button(0)->drops[0].label, "");
            EXPECT_EQ(p.buttonPanel.Button(0)->drops[1].label, "Synchronize");
        }
    }
}

// No multi-window mode exists: a stored 1 would leave a window without keys, menus, panel or
// change handling, so it reads as 0, with one trace record.
TEST_F(PreferencesTest, AStoredMultiWindowModeReadsAsZeroAndTheButtonPanelLoads)
{
    auto store = OpenStore();
    store->WriteInt(Key("Main"), "MultiWindowMode", 1);
    store->WriteInt(Key("ButtonPanel1"), "Count", 3);
    // The file has to exist before the open below, which does not ask for it to be created.
    m_tree.Make("trace.log");
    int fd = ::open(m_tree.Path("trace.log").c_str(), O_WRONLY | O_APPEND);
    // The trace descriptor is shared by the whole test program, so the current one is kept and put
    // back before the file is closed. Otherwise later records would go to a closed descriptor, or
    // to whatever file gets its number next.
    int previous = TraceDescriptor();
    SetTraceDescriptor(fd);
    Preferences p(*store);
    p.LoadPreferences();
    SetTraceDescriptor(previous);
    ::close(fd);
    EXPECT_EQ(p.MultiWindowMode, 0);
    EXPECT_EQ(p.buttonPanel.Count(), 3);
    const std::string trace = m_tree.Read("trace.log");
    const std::size_t at = trace.find("MultiWindowMode");
    // The test must end here when nothing is found: npos + 1 wraps to 0, and the search below
    // would then find nothing either and pass as "traced once".
    ASSERT_NE(at, std::string::npos) << trace;
    EXPECT_EQ(trace.find("MultiWindowMode", at + 1), std::string::npos) << "traced once";
    // After the stored mode was refused, saving must still work: the new column count has to reach
    // the store, where -1 would show that nothing was written.
    p.buttonPanel.Columns = 2;
    p.SavePreferences();
    EXPECT_EQ(store->ReadInt(Key("ButtonPanel1"), "Columns", -1), 2);
}

TEST(FontHeight, FollowsTheStoredSizeAndTheScreen)
{
    // size is in tenths of a point, height is the negative pixel height made from it, and back is
    // the size worked out again from that height.
    struct Case {
        int size, dpi, height, back;
    };
    // The height is size * dpi / 720 with the fraction cut off, made negative: 83 at 96 dpi is
    // 11.07 and gives -11. The way back is height * 720 / dpi, rounded: 11 * 720 / 96 = 82.5 gives
    // 83. Larger cuts do not come back: 80 at 96 dpi becomes 10 pixels and returns as 75, and 100
    // at 120 dpi becomes 16 and returns as 96.
    const Case cases[] = {
        { 90, 96, -12, 90 },
        { 83, 96, -11, 83 },
        { 80, 96, -10, 75 },
        { 100, 120, -16, 96 },
        { 83, 144, -16, 80 },
        { 0, 96, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.dpi));
        FontDescription font = MakeFontDescription("Arial", c.size, c.dpi);
        EXPECT_EQ(font.height, c.height);
        EXPECT_EQ(FontSizeTenths(font, c.dpi), c.back);
    }
    // A face name is cut to 31 characters.
    EXPECT_EQ(MakeFontDescription(std::string(40, 'f'), 90, 96).faceName.size(), 31u);
}

TEST_F(PreferencesTest, FontsRoundTripAtTheScreensResolution)
{
    const int dpi = platform::LogicalDpiY();
    auto store = OpenStore();
    store->WriteInt(Key("Fonts"), "ListerSize", 83);
    store->WriteInt(Key("Fonts"), "StatusSize", 90);
    store->WriteString(Key("Fonts"), "StatusFace", "Courier New");
    {
        Preferences p(*store);
        p.LoadPreferences();
        // The expected height is worked out from the screen's own resolution, with the same
        // integer division as the conversion, so the check is not tied to 96 dpi.
        EXPECT_EQ(p.appearance.ListerFont.height, -(83 * dpi / 720));
        EXPECT_EQ(p.appearance.StatusFont.faceName, "Courier New");
        p.SavePreferences();
    }
    // Saving derives the size from the pixel height, so the original number returns only at
    // suitable resolutions: at 144 dpi, 83 would come back as 80. ButtonPanelSize was not planted,
    // so its 83 is the default that the save has written out.
    if (dpi == 96) {
        EXPECT_EQ(store->ReadInt(Key("Fonts"), "ListerSize", 0), 83);
        EXPECT_EQ(store->ReadInt(Key("Fonts"), "StatusSize", 0), 90);
        EXPECT_EQ(store->ReadInt(Key("Fonts"), "ButtonPanelSize", 0), 83);
    }
    // A second load must give the same heights, or fonts would shrink with every save. At 96 dpi
    // this depends on the rounding: if 82.5 were stored as 82, the next load would give 82 * 96 /
    // 720 = 10 pixels and no longer 11.
    Preferences again(*store);
    again.LoadPreferences();
    EXPECT_EQ(again.appearance.ListerFont.height, -(83 * dpi / 720));
    EXPECT_EQ(again.appearance.StatusFont.height, -(90 * dpi / 720));
}

TEST(Display, OffscreenScreenHasTheClassicResolution)
{
    // The out-of-bounds test works out its expected font height with a literal 96, so it relies on
    // the test screen reporting this resolution.
    EXPECT_EQ(platform::LogicalDpiY(), 96);
}

// A system colour default follows the desktop's scheme until the first save fixes the number.
TEST_F(PreferencesTest, SystemColoursFollowThePaletteUntilSaved)
{
    // The palette belongs to the whole application, so it is kept here and put back further down
    // for the tests that follow.
    QPalette original = QGuiApplication::palette();
    QPalette changed = original;
    changed.setColor(QPalette::Active, QPalette::Button, QColor(10, 20, 30));
    changed.setColor(QPalette::Active, QPalette::Base, QColor(40, 50, 60));
    changed.setColor(QPalette::Active, QPalette::Highlight, QColor(70, 80, 90));

    auto store = OpenStore();
    Preferences p(*store);
    p.LoadPreferences();
    EXPECT_EQ(p.appearance.StatusBackground,
        platform::Rgb(original.color(QPalette::Button).red(), original.color(QPalette::Button).green(),
            original.color(QPalette::Button).blue()));
    QGuiApplication::setPalette(changed);
    // No colour has been saved yet, so loading again on the same store must take the defaults from
    // the new palette.
    p.LoadPreferences();
    // Rgb puts red in the low byte: 10, 20, 30 are 0x0A, 0x14, 0x1E and give 0x1E140A. The Button
    // role supplies the status and label backgrounds, Base the folder and file backgrounds, and
    // Highlight the highlighted label background.
    EXPECT_EQ(p.appearance.StatusBackground, 0x1E140Au);
    EXPECT_EQ(p.appearance.LabelBackground, 0x1E140Au);
    EXPECT_EQ(p.appearance.FolderBackground, 0x3C3228u);
    EXPECT_EQ(p.appearance.FileBackground, 0x3C3228u);
    EXPECT_EQ(p.appearance.LabelBackgroundHi, 0x5A5046u);
    p.SavePreferences();
    QGuiApplication::setPalette(original);
    // The desktop has its old palette again, yet the colour must stay at 0x1E140A, because the
    // save has stored the number and a stored number wins over the palette.
    p.LoadPreferences();
    EXPECT_EQ(p.appearance.StatusBackground, 0x1E140Au);
}

TEST_F(PreferencesTest, ADamagedStoreGivesDefaultsAndATraceRecord)
{
    // The first line is intact, but the section line lacks its closing bracket, which is enough
    // for the store to count as damaged.
    m_tree.Make("Moraine.conf", "; Moraine settings store, format 1\n[Software\\Vorlund\\Moraine\\x\n");
    m_tree.Make("trace.log");
    int fd = ::open(m_tree.Path("trace.log").c_str(), O_WRONLY | O_APPEND);
    int previous = TraceDescriptor();
    // Tracing is redirected before the store is opened, so the record about the damage is caught
    // whether opening or loading writes it.
    SetTraceDescriptor(fd);
    auto store = OpenStore();
    Preferences p(*store);
    p.LoadPreferences();
    SetTraceDescriptor(previous);
    ::close(fd);

    EXPECT_EQ(p.cache.CacheSize, 10);
    EXPECT_EQ(p.buttonPanel.Count(), 18);
    std::string trace = m_tree.Read("trace.log");
    EXPECT_NE(trace.find("Prefs, line "), std::string::npos);
    // Trace records end with a carriage return and a line feed. Finding the "load done" record as
    // well shows that loading ran to its end in spite of the damage.
    EXPECT_NE(trace.find(": Prefs load\r\n"), std::string::npos);
    EXPECT_NE(trace.find("is damaged"), std::string::npos) << trace;
    EXPECT_NE(trace.find(": Prefs load done\r\n"), std::string::npos);
}

TEST_F(PreferencesTest, OverlongTextsAreCutToTheirFields)
{
    auto store = OpenStore();
    // An overlong text is shortened and not replaced by its default: the time format keeps its
    // first 31 characters and a function label its first 19.
    store->WriteString(Key("Listview Layout"), "CustomTime", std::string(40, 'c'));
    store->WriteString(Key("InternalFunctions"), "Copy", std::string(25, 'l'));
    Preferences p(*store);
    p.LoadPreferences();
    EXPECT_EQ(p.listLayout.CustomTime, std::string(31, 'c'));
    EXPECT_EQ(p.hotkeys.Entry(2)->label, std::string(19, 'l'));
}

TEST(ButtonPanelLayout, RefusesIndicesOutsideTheCount)
{
    ButtonPanelLayout panel;
    panel.SetCount(40000);
    // Positions stop at 32767 even though 40000 buttons were asked for, so 32768 and 39999 are
    // refused as well as those at or past 40000. The four calls must agree on each position: a
    // refused one gives false, a null button and a drop count of 0.
    const std::pair<int, bool> cases[] = { { 0, true }, { 32767, true }, { 32768, false }, { 39999, false },
        { 40000, false }, { -1, false }, { 65535, false } };
    for (auto [index, accepted] : cases) {
        SCOPED_TRACE(index);
        EXPECT_EQ(panel.SetButton(index, "Copy", 103), accepted);
        EXPECT_EQ(panel.Button(index) != nullptr, accepted);
        EXPECT_EQ(panel.SetDropList(index, { { "Copy As", 104 } }), accepted);
        EXPECT_EQ(panel.DropCount(index), accepted ? 1 : 0);
    }
    panel.SetButton(1, std::string(30, 'x'), 103);
    EXPECT_EQ(panel.Button(1)->label.size(), 19u);
    // SetDropList cuts a list to the same 255 entries that limit a stored drop count.
    panel.SetDropList(1, std::vector<DropEntry>(300));
    EXPECT_EQ(panel.DropCount(1), 255);
}

TEST(HotkeySettings, RefusesFunctionsOutsideTheTable)
{
    HotkeySettings hotkeys;
    for (int i : { -1, 28, 1000 }) {
        SCOPED_TRACE(i);
        hotkeys.SetLabel(i, "x");
        hotkeys.SetKey(i, 1, 2);
        EXPECT_EQ(hotkeys.Entry(i), nullptr);
        EXPECT_EQ(hotkeys.VirtualKey(i), 0);
        EXPECT_EQ(hotkeys.Modifiers(i), 0);
    }
    hotkeys.SetLabel(25, std::string(20, 'y'));
    EXPECT_EQ(hotkeys.Entry(25)->label, std::string(19, 'y'));
}

TEST(InternalFunctionNames, NamesOnlyTheTablesIds)
{
    EXPECT_EQ(InternalFunctionName(101), "All");
    EXPECT_EQ(InternalFunctionName(113), "Quit");
    EXPECT_EQ(InternalFunctionName(126), "Container");
    EXPECT_EQ(InternalFunctionName(127), "View");
    EXPECT_EQ(InternalFunctionName(128), "Edit");
    for (int id : { 0, 1, 100, 129, 2000, -5 })
        EXPECT_EQ(InternalFunctionName(id), "") << id;
}

TEST_F(PreferencesTest, PlacementsKeepTheCurrentPositionsWhereNothingIsStored)
{
    auto store = OpenStore();
    Profile profile(*store);
    WindowPlacement current;
    current.showCmd = 3;
    current.maxPosition = { -4, -4 };
    current.minPosition = { -32000, -32000 };
    current.normal = { 1, 2, 3, 4 };
    WindowPlacement restored = current;
    // The placement is both input and output. With nothing stored, the two positions keep what the
    // caller passed, but the show command becomes 1 instead of 3, and the rectangle becomes the
    // given default instead of the current one.
    RestorePlacement(profile, restored, "Main", kMainDefaultRect);
    EXPECT_EQ(restored.showCmd, 1);
    EXPECT_EQ(restored.maxPosition, current.maxPosition);
    EXPECT_EQ(restored.minPosition, current.minPosition);
    EXPECT_EQ(restored.normal, kMainDefaultRect);

    WindowPlacement saved { 2, { 5, 6 }, { 7, 8 }, { 61, 28, 594, 211 } };
    SavePlacement(profile, saved, "FTPWindow");
    // With a left edge of 61, a stored width would be 533.
    EXPECT_EQ(store->ReadInt(Key("FTPWindow"), "PosNorCX", 0), 594) << "the right edge, not a width";
    WindowPlacement back;
    // The first store is still open, so reading through a second one shows that the placement has
    // already reached the file. The temporary store and profile live until the end of this
    // statement, long enough for the call.
    RestorePlacement(Profile(*OpenStore()), back, "FTPWindow", kFtpWindowDefaultRect);
    EXPECT_EQ(back, saved);
}

// Every stored value is outside input: a value past what the program can show gives its default,
// so an edited or damaged store never breaks a start (a button count of 32769 left null buttons
// that the panel dereferenced; a divider at 0 or 100 % looped the layout).
TEST_F(PreferencesTest, StoredValuesOutOfBoundsGiveTheirDefaults)
{
    struct Case {
        const char* section;
        const char* name;
        int value;
    };
    const Case cases[] = {
        { "ButtonPanel1", "Count", 32769 },
        { "ButtonPanel1", "Columns", 0 },
        { "ButtonPanel1", "00_Action", 5000 },
        { "ToolsMenu", "00_Command", 999 },
        { "Listview Layout", "EntrySpacing", -40 },
        { "Listview Layout", "LeftListviewPercentage", 0 },
        { "Listview Layout", "LeftModListPercentage", 100 },
        { "Listview Columns", "Width0_0_0", -5 },
        { "Listview Columns", "Width0_0_1", 1 << 30 },
        { "Fonts", "ListerSize", 2147483647 },
        { "Fonts", "ListerWeight", -1 },
        { "FTP", "RetryCount", -1 },
        { "FTP", "RetryDelay", 1 << 30 },
        { "Colors", "FileForeground", -1 },
        { "StdBars", "ID0", 4242 },
        { "StdBars", "Width0", -5 },
        { "Main", "ShowCmd", 99 },
        { "Main", "PosNorX", -2000000000 },
        { "Main", "PosNorCX", 2000000000 },
        { "Main", "PosMaxX", 1 << 30 },
    };
    auto store = OpenStore();
    for (const Case& c : cases)
        store->WriteInt(Key(c.section), c.name, c.value);
    store->WriteString(Key("Cache"), "ExitFolder0", "/" + std::string(5000, 'x'));
    Preferences prefs(*store);
    prefs.LoadPreferences();
    Profile& profile = prefs.profile();

    EXPECT_EQ(prefs.buttonPanel.Count(), 18);
    for (int i = 0; i < prefs.buttonPanel.Count(); ++i)
        ASSERT_NE(prefs.buttonPanel.Button(i), nullptr) << i;
    EXPECT_EQ(prefs.buttonPanel.Columns, 6);
    EXPECT_EQ(prefs.buttonPanel.Button(0)->action, 0);
    EXPECT_EQ(prefs.toolsMenu.commands.at(0), 0);
    EXPECT_EQ(prefs.listLayout.EntrySpacing, 7);
    EXPECT_EQ(LeftListviewPercentage(profile), 50);
    EXPECT_EQ(LeftModListPercentage(profile), 50);
    EXPECT_EQ(ColumnWidth(profile, 0, 0, 0), kBuiltInWidth);
    EXPECT_EQ(ColumnWidth(profile, 0, 0, 1), kBuiltInWidth);
    EXPECT_EQ(prefs.appearance.ListerFont.height, MakeFontDescription("MS Sans Serif", 83, 96).height);
    EXPECT_EQ(prefs.appearance.ListerFont.weight, 0);
    EXPECT_EQ(prefs.ftp.RetryCount(), 15);
    EXPECT_EQ(prefs.ftp.RetryDelay(), 30);
    EXPECT_EQ(prefs.appearance.FileForeground, 0x00FFFFFFu);
    EXPECT_EQ(ReadBand(profile, false, 0), DefaultBand(0, false));
    EXPECT_EQ(ExitFolder(profile, 0), "");
    WindowPlacement placement;
    RestorePlacement(profile, placement, "Main", kMainDefaultRect);
    EXPECT_EQ(placement.showCmd, kShowNormal);
    EXPECT_EQ(placement.normal, kMainDefaultRect);
    EXPECT_EQ(placement.maxPosition, PlacementPoint {});

    // Within the bounds the stored value stands.
    store->WriteInt(Key("ButtonPanel1"), "Count", 255);
    store->WriteInt(Key("Listview Layout"), "LeftListviewPercentage", 5);
    prefs.LoadPreferences();
    EXPECT_EQ(prefs.buttonPanel.Count(), 255);
    ASSERT_NE(prefs.buttonPanel.Button(254), nullptr);
    EXPECT_EQ(LeftListviewPercentage(profile), 5);
}

} // namespace
