// The preferences dialog: its groups and tabs, each page's controls reaching the settings at OK
// (and not at Cancel), number fields that keep the old value, the button panel's grid and layout
// editing, the Color/Font page with answered pickers, hotkeys, bookmarks and the custom colours.
#include "widgets/ButtonBar.h"
#include "prefs/HotKeyEdit.h"
#include "prefs/NumberField.h"
#include "prefs/PrefsDialog.h"
#include "prefs/PrefsPages.h"
#include "prefs/VColorDialog.h"
#include "lister/LabelWnd.h"
#include "platform/VirtualKeys.h"
#include "settings/Preferences.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

using namespace moraine;

namespace {

// A check box or radio button takes clicks on its indicator and text only.
void Click(QAbstractButton* box)
{
    // Six pixels from the left edge at half height hits the indicator. The centre of a box that
    // the layout has stretched may lie to the right of its text, where a click does nothing.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Each test gets its own settings file in a temp folder, loaded preferences and scripted answers.
// The dialog works on the same Preferences object that the tests read, so a test can tell what is
// changed at once from what waits for OK.
class Prefs : public testing::Test {
public:
    Prefs()
        : store(tree.Path("Moraine.conf"))
    {
        prefs = std::make_unique<Preferences>(store);
        prefs->LoadPreferences();
    }

    // A dialog whose colour and font pickers answer from the queues (an empty queue cancels).
    PrefsDialog& Open()
    {
        PrefsPickers pickers;
        pickers.color = [this](ColorRef initial, QWidget*) -> std::optional<ColorRef> {
            // Noted before the queue is looked at, so a cancelled picker is recorded too.
            colorAsked.push_back(initial);
            if (colors.empty())
                return std::nullopt;
            const ColorRef c = colors.front();
            colors.pop_front();
            return c;
        };
        pickers.font = [this](const FontDescription&, QWidget*) -> std::optional<FontDescription> {
            if (fonts.empty())
                return std::nullopt;
            const FontDescription f = fonts.front();
            fonts.pop_front();
            return f;
        };
        // Unlike colours and fonts this is no queue: the same folder answers every time until the
        // test changes it, and an unset one cancels.
        pickers.folder = [this](const std::string&, QWidget*) -> std::optional<std::string> { return folder; };
        // Replaces the dialog of an earlier call, so a reference returned by that call must not be
        // used any more.
        dialog = std::make_unique<PrefsDialog>(*prefs, prompts, pickers);
        dialog->show(); // laid out, so that clicks land on the controls
        return *dialog;
    }
    template <typename W> W* Find(int group, int tab, const char* name)
    {
        // The search is limited to one page because names repeat: "UseProxy" is on the FTP page
        // and on the bookmarks page.
        W* widget = dialog->Page(group, tab)->findChild<W*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns one.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void Type(QLineEdit* edit, const char* text)
    {
        // Emptying the field first makes an empty text mean "cleared by the user". The keys then
        // go in one by one, so validators and edit signals act as they do for real typing, which
        // setText would bypass.
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }

    // Declared before the store because members are initialised in declaration order and the
    // store's path is made from this folder.
    test::TempTree tree;
    platform::Store store;
    std::unique_ptr<Preferences> prefs;
    test::ScriptedPrompts prompts;
    std::unique_ptr<PrefsDialog> dialog;
    std::deque<ColorRef> colors;
    std::deque<FontDescription> fonts;
    // The colours the picker was opened with, oldest first.
    std::vector<ColorRef> colorAsked;
    std::optional<std::string> folder;
};

} // namespace

TEST_F(Prefs, EachGroupShowsItsTabsAndItsFirstPage)
{
    struct Row {
        int group;
        QStringList tabs;
        int laterTab; // the disabled "To be continued.." tab, -1 for none
    };
    const Row rows[] = {
        { 0, { "FTP", "Cache", "Bookmarks", "Bookmarks Bar", "File operations" }, -1 },
        { 1, { "Color/Font", "Statusline", "Dirwindows" }, -1 },
        { 2, { "General", "Panel layout", "Functions", "User Functions" }, -1 },
    };
    PrefsDialog& d = Open();
    EXPECT_EQ(d.windowTitle(), "Settings for Moraine 98");
    EXPECT_EQ(d.Group(), 0);
    EXPECT_FALSE(d.ApplyButton()->isEnabled());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.group);
        // The group buttons are found by object name, "Group0" to "Group2".
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Group%1").arg(row.group)), Qt::LeftButton);
        EXPECT_EQ(d.TabNames(), row.tabs);
        EXPECT_EQ(d.ShownPage(), d.Page(row.group, 0));
        // With -1 no index is equal to laterTab, so every tab has to be enabled.
        for (int t = 0; t < row.tabs.size(); ++t)
            EXPECT_EQ(d.TabEnabled(t), t != row.laterTab) << t;
        // Leaving the group on its second tab also shows that the next group's button starts at
        // that group's own first page, whatever tab was open before.
        d.SelectTab(1);
        EXPECT_EQ(d.ShownPage(), d.Page(row.group, 1));
        if (row.laterTab >= 0) {
            d.SelectTab(row.laterTab); // refused: nothing to show there
            EXPECT_EQ(d.ShownPage(), d.Page(row.group, 1));
        }
    }
}

TEST_F(Prefs, FieldsReachTheSettingsAtOkOnlyAndEmptyNumbersKeepTheirValue)
{
    struct Row {
        const char* name;
        int group, tab;
        const char* input; // typed into a line edit; nullptr: a click on the check box or radio
        // A function rather than a pointer to the value, because the Preferences object is made
        // anew for each row.
        std::function<std::string(Preferences&)> setting;
        std::string afterOk;
    };
    auto num = [](int v) { return std::to_string(v); };
    // A click flips the default, so "0" after a click means that the setting starts switched on.
    // An empty number keeps its default: 15 retries, a delay of 30, a spacing of 7. In "x7" the
    // field does not take the letter, which leaves 7.
    const Row rows[] = {
        { "Email", 0, 0, "me@example.org", [](Preferences& p) { return p.ftp.Email(); }, "me@example.org" },
        { "RetryCount", 0, 0, "5", [&](Preferences& p) { return num(p.ftp.RetryCount()); }, "5" },
        { "RetryCount", 0, 0, "", [&](Preferences& p) { return num(p.ftp.RetryCount()); }, "15" },
        { "RetryCount", 0, 0, "x7", [&](Preferences& p) { return num(p.ftp.RetryCount()); }, "7" },
        { "RetryDelay", 0, 0, "", [&](Preferences& p) { return num(p.ftp.RetryDelay()); }, "30" },
        { "ProxyHost", 0, 0, "proxy.lan", [](Preferences& p) { return p.ftp.ProxyHost(); }, "proxy.lan" },
        { "ProxyPort", 0, 0, "8021", [&](Preferences& p) { return num(p.ftp.ProxyPort()); }, "8021" },
        { "UseProxy", 0, 0, nullptr, [&](Preferences& p) { return num(p.ftp.UseProxy()); }, "1" },
        { "PassiveMode", 0, 0, nullptr, [&](Preferences& p) { return num(p.ftp.PassiveMode()); }, "0" },
        { "DataTimeout", 0, 0, "45", [&](Preferences& p) { return num(p.ftp.DataTimeout()); }, "45" },
        { "KeepAlive", 0, 0, "0", [&](Preferences& p) { return num(p.ftp.KeepAlive()); }, "0" },
        { "RememberFolders", 0, 1, nullptr, [&](Preferences& p) { return num(p.cache.RememberFolders); }, "1" },
        { "BackgroundFileOps", 0, 4, nullptr, [&](Preferences& p) { return num(p.BackgroundFileOps); }, "1" },
        { "InBytes", 1, 1, nullptr, [&](Preferences& p) { return num(p.StatusNumberAsKB); }, "0" },
        { "InKilobytes", 1, 2, nullptr, [&](Preferences& p) { return num(p.listLayout.NumberAsKB); }, "1" },
        { "UseDenomination", 1, 2, nullptr, [&](Preferences& p) { return num(p.listLayout.UseDenomination); }, "1" },
        { "UseWinDefaultTime", 1, 2, nullptr, [&](Preferences& p) { return num(p.listLayout.UseWinDefaultTime); }, "0" },
        { "RefreshRememberOffsets", 1, 2, nullptr,
            [&](Preferences& p) { return num(p.listLayout.RefreshRememberOffsets); }, "1" },
        { "CacheRememberOffsets", 1, 2, nullptr, [&](Preferences& p) { return num(p.listLayout.CacheRememberOffsets); },
            "0" },
        { "EntrySpacing", 1, 2, "3", [&](Preferences& p) { return num(p.listLayout.EntrySpacing); }, "3" },
        { "EntrySpacing", 1, 2, "", [&](Preferences& p) { return num(p.listLayout.EntrySpacing); }, "7" },
        { "InsMakedir", 2, 2, nullptr, [&](Preferences& p) { return num(p.hotkeys.InsMakedir); }, "0" },
    };
    // Every row runs twice: with OK the setting must reach afterOk, with Cancel it must still be
    // what it was before the dialog opened.
    for (const bool ok : { true, false }) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " '" + (row.input ? row.input : "click") + (ok ? "' OK" : "' Cancel"));
            // A fresh load for each row undoes the row before. The empty RetryCount row relies on
            // it: it expects 15 although the row above has just set 5 with OK, which changes the
            // object in memory and not the stored file.
            prefs = std::make_unique<Preferences>(store);
            prefs->LoadPreferences();
            if (std::string(row.name) == "UseProxy")
                prefs->ftp.SetProxyHost("proxy.lan");  // the proxy switch needs a host
            // Read before the dialog is made, so that a page which changed the setting merely by
            // opening would be noticed at Cancel.
            const std::string before = row.setting(*prefs);
            PrefsDialog& d = Open();
            d.SelectGroup(row.group);
            d.SelectTab(row.tab);
            if (row.input)
                Type(Find<QLineEdit>(row.group, row.tab, row.name), row.input);
            else
                Click(Find<QAbstractButton>(row.group, row.tab, row.name));
            if (ok)
                d.accept();
            else
                d.reject();
            EXPECT_EQ(row.setting(*prefs), ok ? row.afterOk : before);
        }
    }
}

TEST_F(Prefs, ANumberOutsideItsRangeIsNamedAndNothingIsStored)
{
    // One port above the range 1 to 65535 and one below it.
    for (const char* port : { "70000", "0" }) {
        SCOPED_TRACE(port);
        PrefsDialog& d = Open();
        Type(Find<QLineEdit>(0, 0, "Email"), "changed@example.org");
        d.SelectGroup(1); // the bad field is on another page than the one shown
        d.SelectGroup(0);
        Type(Find<QLineEdit>(0, 0, "ProxyPort"), port);
        d.SelectGroup(2);
        // OK is pressed while group 2 is showing, so the check has to cover pages that are not in
        // view.
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        // The refused dialog turns to the page with the bad field.
        EXPECT_EQ(d.ShownPage(), d.Page(0, 0));
        ASSERT_FALSE(prompts.Questions().empty());
        EXPECT_EQ(prompts.Questions().back().text,
            "Port takes a whole number from 1 to 65535; left empty it keeps its value.");
        // The address was valid and is still not stored: all fields are checked before the first
        // one is written. Otherwise a refused OK would leave half of the changes behind.
        EXPECT_EQ(prefs->ftp.Email(), "");
        EXPECT_EQ(prefs->ftp.ProxyPort(), 21);
    }
}

// "Use proxy" with an empty proxy host would send every site to an empty host: OK refuses it.
TEST_F(Prefs, UseProxyWithoutAProxyHostIsRefused)
{
    PrefsDialog& d = Open();
    Type(Find<QLineEdit>(0, 0, "Email"), "changed@example.org");
    Find<QCheckBox>(0, 0, "UseProxy")->setChecked(true);
    // Spaces alone count as an empty host.
    Type(Find<QLineEdit>(0, 0, "ProxyHost"), "   ");
    d.SelectGroup(2);
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ShownPage(), d.Page(0, 0));
    ASSERT_FALSE(prompts.Questions().empty());
    EXPECT_EQ(prompts.Questions().back().text, "Proxy host is empty");
    EXPECT_EQ(prefs->ftp.UseProxy(), 0);
    EXPECT_EQ(prefs->ftp.Email(), "");
    // The refused dialog stays usable: with a host filled in, the same OK goes through and the
    // switch set earlier is stored.
    Type(Find<QLineEdit>(0, 0, "ProxyHost"), "proxy.example.org");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(prefs->ftp.UseProxy(), 1);
    EXPECT_EQ(prefs->ftp.ProxyHost(), "proxy.example.org");
}

TEST_F(Prefs, StoredValuesOutsideTheFieldsRangesPassOkUntouched)
{
    // What an edited settings file may hold and the fields do not offer.
    prefs->ftp.SetRetryCount(1000);
    // Typed into the field, port 0 is refused, as the test of the ranges shows. Here it is only
    // what the settings already hold.
    prefs->ftp.SetProxyPort(0);
    prefs->ftp.SetDataTimeout(5000);
    prefs->listLayout.EntrySpacing = 100;
    PrefsDialog& d = Open();
    // No field has been edited, so OK must neither question these values nor pull them into range.
    // Otherwise someone changing an unrelated setting would be stopped by, or lose, a value that
    // was set by hand.
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_EQ(prefs->ftp.RetryCount(), 1000);
    EXPECT_EQ(prefs->ftp.ProxyPort(), 0);
    EXPECT_EQ(prefs->ftp.DataTimeout(), 5000);
    EXPECT_EQ(prefs->listLayout.EntrySpacing, 100);
}

TEST_F(Prefs, ColumnsAndRowsResizeThePanelOkKeepsCancelRestores)
{
    for (const bool ok : { true, false }) {
        // The OK round leaves 4 x 3 buttons in the object in memory; loading again brings back the
        // stored 6 x 3 before the Cancel round.
        prefs->LoadPreferences();
        PrefsDialog& d = Open();
        d.SelectGroup(2);
        auto* page = static_cast<PanelGeneralPage*>(d.Page(2, 0));
        Find<QSpinBox>(2, 0, "Columns")->setValue(4);
        Find<QSpinBox>(2, 0, "Rows")->setValue(3);
        // The spin boxes resize the real panel at once, 4 x 3 = 12, without waiting for OK. Cancel
        // therefore has to put the old panel back rather than merely drop a copy.
        EXPECT_EQ(prefs->buttonPanel.Count(), 12);
        EXPECT_EQ(page->Preview()->Count(), 12);
        EXPECT_EQ(page->Preview()->Columns(), 4);
        d.SelectTab(1); // the layout page's preview follows
        EXPECT_EQ(static_cast<PanelLayoutPage*>(d.Page(2, 1))->Preview()->Count(), 12);
        if (ok)
            d.accept();
        else
            d.reject();
        // 18 is the default grid of 6 columns by 3 rows.
        EXPECT_EQ(prefs->buttonPanel.Count(), ok ? 12 : 18);
        EXPECT_EQ(prefs->buttonPanel.Columns, ok ? 4 : 6);
    }
}

TEST_F(Prefs, TypingTwelveColumnsPassesThroughOneWithoutLosingButtons)
{
    PrefsDialog& d = Open();
    d.SelectGroup(2);
    QSpinBox* columns = Find<QSpinBox>(2, 0, "Columns");
    columns->setFocus();
    // With the old number selected, the first key replaces it instead of being added to it.
    columns->selectAll();
    QTest::keyClicks(columns, "12"); // "1" first: 1 x 3 buttons, then 12 x 3
    EXPECT_EQ(prefs->buttonPanel.Columns, 12);
    ASSERT_EQ(prefs->buttonPanel.Count(), 36);
    // After the "1" the grid held only 3 buttons, so buttons 3 to 17 were outside it for a moment.
    // All 18 defaults must be back in their places, which means shrinking may not discard their
    // records while the dialog is open.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(prefs->buttonPanel.Button(i)->action, kDefaultButtonActions[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(prefs->buttonPanel.Button(0)->drops.size(), 1u); // Copy keeps Copy As
    // Index 20 lies beyond the 18 default buttons, so growing the grid has to leave it without an
    // action.
    EXPECT_EQ(prefs->buttonPanel.Button(20)->action, 0);
    EXPECT_EQ(static_cast<PanelGeneralPage*>(d.Page(2, 0))->Preview()->Count(), 36);
}

TEST_F(Prefs, AButtonGetsAnActionAndADropListAndEmptiesAgain)
{
    PrefsDialog& d = Open();
    d.SelectGroup(2);
    d.SelectTab(1);
    auto* page = static_cast<PanelLayoutPage*>(d.Page(2, 1));
    QTest::mouseClick(page->Preview(), Qt::LeftButton, {}, page->Preview()->ButtonRect(5).center());
    QCoreApplication::processEvents(); // the preview's click is queued
    ASSERT_EQ(page->ShownButton(), 5);
    EXPECT_EQ(page->Entries()->count(), 0); // button 5 is empty at first
    // The list row plus 101 is the function's id here, so rows 2, 3 and 5 are 103, 104 and 106.
    // The first function added to an empty button becomes its action and gives it its label; the
    // later ones go to its drop list in the order they were added.
    for (const int row : { 2, 3, 5 }) // Copy, Copy As, Move As
        page->AddFunction(row);
    const ButtonRecord& b = *prefs->buttonPanel.Button(5);
    EXPECT_EQ(b.action, 103);
    EXPECT_EQ(b.label, "Copy");
    ASSERT_EQ(b.drops.size(), 2u);
    EXPECT_EQ(b.drops[0].id, 104);
    EXPECT_EQ(b.drops[1].id, 106);
    EXPECT_EQ(page->Preview()->ButtonLabel(5), "Copy");
    // Entry 0 is the button's own action and the entries after it are the drop list, so entry 2 is
    // drops[1]. Moving it up by one turns 104, 106 into 106, 104.
    page->Entries()->setCurrentRow(2);
    page->MoveEntry(-1); // Move As above Copy As
    EXPECT_EQ(prefs->buttonPanel.Button(5)->drops[0].id, 106);
    page->Entries()->setCurrentRow(0);
    page->MoveEntry(-1); // nothing above the top
    EXPECT_EQ(prefs->buttonPanel.Button(5)->action, 103);
    // The top entry is removed each time, so the ones below have to move up into its place. After
    // the third removal the action, the label and the drop list must all be empty.
    for (int i = 0; i < 3; ++i) {
        page->Entries()->setCurrentRow(0);
        page->RemoveEntry();
    }
    EXPECT_EQ(prefs->buttonPanel.Button(5)->action, 0);
    EXPECT_EQ(prefs->buttonPanel.Button(5)->label, "");
    EXPECT_TRUE(prefs->buttonPanel.Button(5)->drops.empty());
    page->ShowButton(0); // Copy with its Copy As
    EXPECT_EQ(page->Entries()->count(), 2);
    // Cancel brings back the panel as it was when the dialog opened: button 5 had no action then,
    // and button 0 still has Copy.
    d.reject();
    EXPECT_EQ(prefs->buttonPanel.Button(5)->action, 0);
    EXPECT_EQ(prefs->buttonPanel.Button(0)->action, 103);
}

TEST_F(Prefs, ColorAndFontPageChangesItsCopyAndWritesItAtOk)
{
    PrefsDialog& d = Open();
    d.SelectGroup(1);
    auto* page = static_cast<ColorFontPage*>(d.Page(1, 0));
    // Which buttons each element offers.
    const struct {
        int row;
        bool fore, back, font;
    } offered[] = { { 0, true, true, true }, { 2, true, true, false }, { 3, false, false, true },
        { 6, true, true, false }, { 8, true, false, true }, { 9, false, false, true } };
    // The rows are places in the element list. An element without a colour or font of its own must
    // have that button disabled, so that no picker opens for something it cannot change.
    for (const auto& o : offered) {
        page->SelectElement(o.row);
        EXPECT_EQ(Find<QPushButton>(1, 0, "ForeColor")->isEnabled(), o.fore) << o.row;
        EXPECT_EQ(Find<QPushButton>(1, 0, "BackColor")->isEnabled(), o.back) << o.row;
        EXPECT_EQ(Find<QPushButton>(1, 0, "Font")->isEnabled(), o.font) << o.row;
    }
    // The folder background is the file background too; the highlighted ones stay apart.
    page->SelectElement(6);
    // One answer is queued for the one picker that the click below opens.
    colors = { 0x123456 };
    QTest::mouseClick(Find<QPushButton>(1, 0, "BackColor"), Qt::LeftButton);
    EXPECT_EQ(page->Copy().FolderBackground, 0x123456u);
    EXPECT_EQ(page->Copy().FileBackground, 0x123456u);
    EXPECT_EQ(page->Sample()->BackgroundColor(), 0x123456u);
    EXPECT_EQ(page->Copy().FolderBackgroundHi, prefs->appearance.FolderBackgroundHi);
    // The status bar's colour and font; a cancelled picker changes nothing.
    page->SelectElement(0);
    // Only the background click has opened a picker so far; selecting elements asks for nothing.
    ASSERT_EQ(colorAsked.size(), 1u);
    colors = { 0x0000FF };
    page->ChooseForeground();
    // The picker opens at the element's present colour, so accepting it unchanged alters nothing.
    EXPECT_EQ(colorAsked.back(), prefs->appearance.StatusForeground);
    page->ChooseBackground(); // no answer queued: cancelled
    FontDescription big = MakeFontDescription("DejaVu Sans", 140, 96);
    fonts = { big };
    page->ChooseFont();
    // This page edits its own copy of the appearance, unlike the panel pages, which change the
    // settings while the dialog is open.
    EXPECT_EQ(prefs->appearance.StatusForeground, 0u) << "nothing before OK";
    Click(Find<QCheckBox>(1, 0, "TitleAuto98"));
    Click(Find<QRadioButton>(1, 0, "Title2"));
    Click(Find<QRadioButton>(1, 0, "Label1"));
    // Remembered before OK, to show afterwards that the cancelled background picker left the
    // colour alone.
    const ColorRef statusBack = prefs->appearance.StatusBackground;
    d.accept();
    const Appearance& a = prefs->appearance;
    EXPECT_EQ(a.StatusForeground, 0x0000FFu);
    EXPECT_EQ(a.StatusBackground, statusBack);
    EXPECT_EQ(a.StatusFont, big);
    EXPECT_EQ(a.FileBackground, 0x123456u);
    EXPECT_EQ(a.TitleAuto98, 0);
    EXPECT_EQ(a.TitleGradientStyle, 2);
    EXPECT_EQ(a.LabelGradientStyle, 1);
}

TEST_F(Prefs, ColorAndFontPageCancelKeepsTheAppearance)
{
    PrefsDialog& d = Open();
    auto* page = static_cast<ColorFontPage*>(d.Page(1, 0));
    page->SelectElement(4);
    // Both kinds of edit are tried, a picked colour and a radio button. After Cancel the file
    // colour must still be the default 0 and the title style 1, not 4.
    colors = { 0x654321 };
    page->ChooseForeground();
    Click(Find<QRadioButton>(1, 0, "Title4"));
    d.reject();
    EXPECT_EQ(prefs->appearance.FileForeground, 0u);
    EXPECT_EQ(prefs->appearance.TitleGradientStyle, 1);
}

TEST(HotKeyEdit, KeysBecomeChordsAndBackspaceClears)
{
    using namespace platform;
    struct Row {
        int key;
        Qt::KeyboardModifiers mods;
        std::uint16_t vk, modifiers;
    };
    // The extended flag belongs to the key and not to what is held down: Insert and Delete carry
    // it in every combination here. Ctrl is added only when a key other than a function key comes
    // without a modifier.
    const Row rows[] = {
        { Qt::Key_K, Qt::NoModifier, 'K', HOTKEYF_CONTROL }, // alone: Ctrl + key
        { Qt::Key_F2, Qt::NoModifier, VK_F2, 0 }, // a function key alone stays alone
        { Qt::Key_F12, Qt::NoModifier, VK_F1 + 11, 0 },
        { Qt::Key_Insert, Qt::NoModifier, VK_INSERT, HOTKEYF_CONTROL | HOTKEYF_EXT },
        { Qt::Key_F2, Qt::ControlModifier, VK_F2, HOTKEYF_CONTROL },
        { Qt::Key_K, Qt::ShiftModifier, 'K', HOTKEYF_SHIFT },
        { Qt::Key_F5, Qt::AltModifier, VK_F5, HOTKEYF_ALT },
        { Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier, VK_DELETE,
            HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_EXT },
    };
    // One edit takes all the rows in turn, so each key also has to replace the whole chord before
    // it, with no modifier left over.
    HotKeyEdit edit(nullptr);
    for (const Row& row : rows) {
        QTest::keyClick(&edit, static_cast<Qt::Key>(row.key), row.mods);
        EXPECT_EQ(edit.VirtualKey(), row.vk) << row.key;
        EXPECT_EQ(edit.Modifiers(), row.modifiers) << row.key;
    }
    // The last row was Ctrl+Shift+Delete, so Delete has to be still there after Shift alone.
    QTest::keyClick(&edit, Qt::Key_Shift); // a modifier alone changes nothing
    EXPECT_EQ(edit.VirtualKey(), VK_DELETE);
    EXPECT_EQ(edit.text(), HotKeyEdit::Text(VK_DELETE, edit.Modifiers()));
    // Backspace alone is the one key that cannot be entered without a modifier, because it clears
    // the field.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.VirtualKey(), 0);
    EXPECT_EQ(edit.text(), "None");
    QTest::keyClick(&edit, Qt::Key_Backspace, Qt::ControlModifier); // with a modifier it is a chord
    EXPECT_EQ(edit.VirtualKey(), VK_BACK);
    // The expected text is made by Qt in its native form, so the check does not depend on how the
    // platform writes "Ctrl".
    EXPECT_EQ(HotKeyEdit::Text('K', HOTKEYF_CONTROL), QKeySequence("Ctrl+K").toString(QKeySequence::NativeText));
    EXPECT_EQ(HotKeyEdit::Text(VK_F2, 0), "F2");
}

TEST_F(Prefs, FunctionsPageStoresHotkeysAndLabelsAtOnceAndDeleteConfirmationsWhileShown)
{
    using namespace platform;
    PrefsDialog& d = Open();
    d.SelectGroup(2);
    d.SelectTab(2);
    auto* page = static_cast<FunctionsPage*>(d.Page(2, 2));
    QListWidget* list = Find<QListWidget>(2, 2, "Functions");
    // The internal functions, then the user functions (a first start's examples).
    ASSERT_EQ(list->count(), 28 + static_cast<int>(prefs->userFunctions.functions.size()));
    // Function 0 is shown from the start. K without a modifier is taken as Ctrl+K, which the
    // checks below expect.
    QTest::keyClick(page->HotKey(), Qt::Key_K);
    Type(Find<QLineEdit>(2, 2, "Label"), "Everything at once, please");
    std::array<QCheckBox*, 4> confirm = { Find<QCheckBox>(2, 2, "SingleFile"), Find<QCheckBox>(2, 2, "SingleFolder"),
        Find<QCheckBox>(2, 2, "MultiFile"), Find<QCheckBox>(2, 2, "MultiFolder") };
    // The confirmations belong to "Delete" alone, so they are disabled while another function is
    // shown.
    for (QCheckBox* box : confirm)
        EXPECT_FALSE(box->isEnabled());

    // Changing the row is what stores the function being left, so the key and label typed for
    // function 0 are in the settings now, before any OK.
    list->setCurrentRow(11); // "Delete": its four confirmations, as stored
    EXPECT_EQ(prefs->hotkeys.VirtualKey(0), 'K');
    EXPECT_EQ(prefs->hotkeys.Modifiers(0), HOTKEYF_CONTROL);
    EXPECT_EQ(prefs->hotkeys.Entry(0)->label, "Everything at once,"); // 19 characters
    // In the order of the confirm array: single file, single folder, several files, several
    // folders.
    const bool stored[] = { false, true, true, true };
    for (size_t i = 0; i < confirm.size(); ++i) {
        EXPECT_TRUE(confirm[i]->isEnabled());
        EXPECT_EQ(confirm[i]->isChecked(), stored[i]) << i;
    }
    // One box that was off and one that was on, so that storing is seen in both directions.
    Click(confirm[0]);
    Click(confirm[3]);
    list->setCurrentRow(0); // leaving "Delete" stores them and disables the boxes
    EXPECT_EQ(prefs->hotkeys.SingleFile, 1);
    EXPECT_EQ(prefs->hotkeys.MultiFolder, 0);
    for (QCheckBox* box : confirm) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_EQ(page->HotKey()->VirtualKey(), 'K'); // function 0's key shown again
    // Clears the key in the field only. The row does not change again before Cancel, so nothing
    // carries the cleared key into the settings.
    QTest::mouseClick(Find<QPushButton>(2, 2, "ClearHotKey"), Qt::LeftButton);
    d.reject(); // Cancel keeps what the page stored; the shown function's edit is not stored
    EXPECT_EQ(prefs->hotkeys.VirtualKey(0), 'K');
    EXPECT_EQ(prefs->hotkeys.SingleFile, 1);
}

TEST_F(Prefs, ClearedHotKeyIsStoredAtOk)
{
    prefs->hotkeys.SetKey(0, 'K', platform::HOTKEYF_CONTROL);
    PrefsDialog& d = Open();
    // The page can be used without selecting its group or tab, and it already shows function 0.
    auto* page = static_cast<FunctionsPage*>(d.Page(2, 2));
    EXPECT_EQ(page->HotKey()->VirtualKey(), 'K');
    QTest::keyClick(page->HotKey(), Qt::Key_Backspace);
    // The row has not changed since the key was cleared, so OK itself has to store the function
    // that is still shown. Without that the last edit on the page would be lost.
    d.accept();
    EXPECT_EQ(prefs->hotkeys.VirtualKey(0), 0);
}

TEST_F(Prefs, TheCommanderLayoutShowsItsKeysAndTheEditorIsStoredAtOk)
{
    // A key on a function that the new layout gives no key of its own, to show that choosing a
    // layout does not wipe it.
    prefs->hotkeys.SetKey(0, 'K', platform::HOTKEYF_CONTROL); // All keeps its key
    PrefsDialog& d = Open();
    d.SelectGroup(2);
    d.SelectTab(2);
    auto* page = static_cast<FunctionsPage*>(d.Page(2, 2));
    QComboBox* layout = Find<QComboBox>(2, 2, "KeyLayout");
    ASSERT_EQ(layout->currentText(), QStringLiteral("Moraine"));
    QListWidget* list = Find<QListWidget>(2, 2, "Functions");
    list->setCurrentRow(2); // Copy, shown while the layout is chosen
    // The signal is sent by hand because Qt emits activated only for a choice made by the user;
    // setCurrentIndex would not set it off.
    Q_EMIT layout->activated(1);
    EXPECT_EQ(page->HotKey()->VirtualKey(), platform::VK_F1 + 4); // F5 at once
    // F5 now belongs to Copy, so its use for refreshing has to be switched off with the same
    // choice.
    EXPECT_FALSE(Find<QCheckBox>(2, 2, "F5Refresh")->isChecked());
    // The row is the function's id less 101: 127 - 101 = 26, the index used again after OK. The
    // key expected there is F3, which is VK_F1 + 2.
    list->setCurrentRow(26); // View
    EXPECT_EQ(page->HotKey()->VirtualKey(), platform::VK_F1 + 2);
    Type(Find<QLineEdit>(2, 2, "Editor"), "gvim -f");
    d.accept();
    EXPECT_EQ(prefs->hotkeys.VirtualKey(127 - 101), platform::VK_F1 + 2);
    EXPECT_EQ(prefs->hotkeys.VirtualKey(0), 'K');
    EXPECT_EQ(prefs->hotkeys.F5Refresh, 0);
    EXPECT_EQ(prefs->hotkeys.KeyLayout, kCommanderKeys);
    EXPECT_EQ(prefs->hotkeys.Editor, "gvim -f");
}

TEST_F(Prefs, BookmarksAreEditedInTheTreeAndKeptAfterCancel)
{
    // The folder is added before the dialog opens, so that the tree is built with it.
    auto work = std::make_unique<BookmarkNode>();
    work->name = "Work";
    work->isFolder = 1;
    // The root's own id serves as the counter for new ids: a new node takes the present value and
    // the counter moves on.
    work->id = prefs->bookmarks->id++;
    // The bookmark tree takes ownership; the plain pointer returned stays usable as long as the
    // node is in the tree.
    BookmarkNode* folderNode = prefs->bookmarks->AppendChild(std::move(work));
    PrefsDialog& d = Open();
    d.SelectTab(2);
    auto* page = static_cast<BookmarksPage*>(d.Page(0, 2));
    QTreeWidget* tree = page->Tree();
    QPushButton* remove = Find<QPushButton>(0, 2, "Remove");
    EXPECT_FALSE(remove->isEnabled()) << "the root stays";
    EXPECT_EQ(Find<QLineEdit>(0, 2, "Password")->echoMode(), QLineEdit::Password);

    tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // "Work"
    // The answer is queued before the click, because the name is asked for while the click is
    // being handled.
    prompts.AnswerInputBox("Sources");
    QTest::mouseClick(Find<QPushButton>(0, 2, "Add"), Qt::LeftButton);
    ASSERT_EQ(prompts.NameQuestions().size(), 1u);
    EXPECT_EQ(prompts.NameQuestions()[0].caption, "Add bookmark");
    EXPECT_EQ(prompts.NameQuestions()[0].prompt, "Enter name of new bookmark");
    ASSERT_EQ(folderNode->ChildCount(), 1);
    BookmarkNode* added = folderNode->Child(0);
    // The new bookmark becomes the current item, so the fields typed into below belong to it.
    EXPECT_EQ(BookmarksPage::NodeOf(tree->currentItem()), added);
    EXPECT_FALSE(Find<QPushButton>(0, 2, "Add")->isEnabled()) << "a bookmark holds no others";
    Type(Find<QLineEdit>(0, 2, "Path"), "/srv/sources");
    // A folder's bookmark has no login or port; an FTP site has no folder chooser.
    for (const char* field : { "UserName", "Password", "Port" })
        EXPECT_FALSE(Find<QLineEdit>(0, 2, field)->isEnabled()) << field;
    EXPECT_FALSE(Find<QCheckBox>(0, 2, "UseProxy")->isEnabled());
    // The chosen folder replaces the path typed above, which is why /srv/chosen is expected at the
    // end.
    folder = std::string("/srv/chosen");
    QTest::mouseClick(Find<QPushButton>(0, 2, "Browse"), Qt::LeftButton);
    Find<QCheckBox>(0, 2, "FTPSite")->setChecked(true);
    for (const char* field : { "UserName", "Password", "Port" })
        EXPECT_TRUE(Find<QLineEdit>(0, 2, field)->isEnabled()) << field;
    EXPECT_FALSE(Find<QPushButton>(0, 2, "Browse")->isEnabled());
    Type(Find<QLineEdit>(0, 2, "Name"), "Src");
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Src")) << "the tree follows the typing";
    Type(Find<QLineEdit>(0, 2, "Name"), "Sources");
    // This port is dropped without a question, unlike the proxy port, which stops OK with a
    // message.
    Type(Find<QLineEdit>(0, 2, "Port"), "99999"); // out of range: the old port stays
    // As on the Functions page, leaving the item is what writes its fields. Before this line the
    // added node must not be expected to hold them.
    tree->setCurrentItem(tree->topLevelItem(0)); // storing into the bookmark
    EXPECT_EQ(added->path, "/srv/chosen");
    EXPECT_EQ(added->port, 21);
    EXPECT_NE(added->id, folderNode->id);

    // The root is current now, so the new folder becomes its second child and not a child of
    // "Work".
    prompts.AnswerInputBox("Old");
    QTest::mouseClick(Find<QPushButton>(0, 2, "NewFolder"), Qt::LeftButton);
    EXPECT_EQ(prompts.NameQuestions().back().caption, "Add bookmark Folder");
    ASSERT_EQ(prefs->bookmarks->ChildCount(), 2);
    EXPECT_TRUE(prefs->bookmarks->Child(1)->isFolder);
    // The folder just made is the current item, so it is the one removed; "Work" and the bookmark
    // in it remain.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(prefs->bookmarks->ChildCount(), 1);
    // Bookmark edits go straight into the tree that the settings own, and Cancel does not take
    // them back.
    d.reject();
    ASSERT_EQ(folderNode->ChildCount(), 1);
    EXPECT_EQ(folderNode->Child(0)->name, "Sources");
}

TEST_F(Prefs, CustomColorsWriteOnlyWhatChangedAndWhiteDeletes)
{
    Profile& profile = prefs->profile();
    // Written before the dialog is made, because the constructor reads the stored colours into
    // Qt's custom colour slots.
    profile.WriteInt("Custom Colors", "3", 0x112233);
    VColorDialog dialog(0x000000, profile);
    EXPECT_EQ(VColorDialog::CustomColors()[3], 0x112233u);
    EXPECT_EQ(VColorDialog::CustomColors()[4], kCustomColorDefault);
    // Three kinds of slot are prepared: 3 had a stored value and turns white, 5 is new, and 4 is
    // left alone.
    QColorDialog::setCustomColor(3, Qt::white);
    QColorDialog::setCustomColor(5, ToQColor(0x445566));
    // Calling done directly ends the dialog as OK would, without running an event loop.
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(profile.ReadInt("Custom Colors", "3", -1), -1) << "white deletes the value";
    EXPECT_EQ(profile.ReadInt("Custom Colors", "5", -1), 0x445566);
    EXPECT_EQ(profile.ReadInt("Custom Colors", "4", -1), -1) << "unchanged entries are not written";
    // A dialog that is cancelled writes nothing.
    VColorDialog second(0x000000, profile);
    QColorDialog::setCustomColor(6, ToQColor(0x010203));
    second.done(QDialog::Rejected);
    EXPECT_EQ(profile.ReadInt("Custom Colors", "6", -1), -1);
}

namespace {

// A function made on the User Functions page is offered at once by the Panel layout and Functions
// pages; OK keeps it with its button and hotkey and takes a removed function's button away.
TEST_F(Prefs, AUserFunctionMadeOnItsPageGoesOnAButtonAndAHotkey)
{
    PrefsDialog& d = Open();
    d.SelectGroup(2);
    d.SelectTab(3);
    auto* page = static_cast<UserFunctionsPage*>(d.Page(2, 3));
    // The number of examples a first start provides; it is also the list row that the new function
    // will get.
    const int examples = page->List()->count();
    ASSERT_EQ(examples, 3);
    QTest::mouseClick(Find<QPushButton>(2, 3, "New"), Qt::LeftButton);
    ASSERT_EQ(page->List()->count(), examples + 1);
    Type(Find<QLineEdit>(2, 3, "Name"), "Checksum");
    Type(Find<QLineEdit>(2, 3, "Program"), "md5sum");
    Type(Find<QLineEdit>(2, 3, "Arguments"), "-- %n");
    Click(Find<QRadioButton>(2, 3, "InDestination"));
    Click(Find<QCheckBox>(2, 3, "Reread"));
    EXPECT_EQ(page->List()->item(examples)->text(), "Checksum");
    // Taken by value, since the list changes further down and a reference into it could then point
    // to another function or to none. The row has not been changed, so this also shows that the
    // page stores its edits as they are made.
    const UserFunction made = prefs->userFunctions.functions.back();
    EXPECT_EQ(made.program, "md5sum");
    EXPECT_EQ(made.arguments, "-- %n");
    EXPECT_EQ(made.folder, RunFolder::Destination);
    EXPECT_TRUE(made.rereadListers);
    // Terminal output has no end to re-read at.
    Click(Find<QRadioButton>(2, 3, "InTerminal"));
    EXPECT_FALSE(Find<QCheckBox>(2, 3, "Reread")->isEnabled());
    // Back to a mode whose end can be noticed, so the function is not left running in a terminal.
    Click(Find<QRadioButton>(2, 3, "IntoLog"));

    // On button 5 of the panel, beside the internal functions.
    d.SelectTab(1);
    auto* layout = static_cast<PanelLayoutPage*>(d.Page(2, 1));
    layout->ShowButton(5);
    // User functions follow the internal ones, so the new one, after three examples, is at
    // InternalFunctionCount + 3.
    ASSERT_EQ(layout->FunctionList()->count(), InternalFunctionCount + examples + 1);
    EXPECT_EQ(layout->FunctionList()->item(InternalFunctionCount + examples)->text(), "Checksum");
    layout->AddFunction(InternalFunctionCount + examples);
    // And a hotkey on the Functions page.
    d.SelectTab(2);
    auto* functions = static_cast<FunctionsPage*>(d.Page(2, 2));
    functions->ShowFunction(InternalFunctionCount + examples);
    // A user function is labelled with its own name, so the label field has nothing to edit here.
    EXPECT_FALSE(Find<QLineEdit>(2, 2, "Label")->isEnabled());
    QTest::keyClick(functions->HotKey(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    // The first example is removed; it sat in button 5's list too.
    const int removed = prefs->userFunctions.functions.front().id;
    // Checksum is already the button's action, so the first example goes into its drop list.
    // Removing that function must then clean up the button as well.
    layout->AddFunction(InternalFunctionCount);
    d.SelectTab(3);
    page->ShowFunction(0);
    QTest::mouseClick(Find<QPushButton>(2, 3, "Remove"), Qt::LeftButton);
    // The hotkey was typed for the function still shown on the Functions page, so this OK has to
    // store it too.
    d.accept();

    // Looked up by id, because removing the first example has moved the function's place in the
    // list.
    const UserFunction* kept = prefs->userFunctions.Find(made.id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->virtualKey, 'M');
    EXPECT_EQ(kept->modifiers, platform::HOTKEYF_CONTROL | platform::HOTKEYF_SHIFT);
    EXPECT_EQ(prefs->userFunctions.Find(removed), nullptr);
    const ButtonRecord& button = *prefs->buttonPanel.Button(5);
    EXPECT_EQ(button.action, made.id);
    EXPECT_EQ(button.label, "Checksum");
    EXPECT_TRUE(button.drops.empty()); // the removed function's entry went
}

TEST_F(Prefs, CancelPutsTheUserFunctionsBack)
{
    // A copy of the whole list, so the comparison at the end covers the order and every field that
    // its equality looks at.
    const UserFunctionList before = prefs->userFunctions;
    PrefsDialog& d = Open();
    d.SelectGroup(2);
    d.SelectTab(3);
    QTest::mouseClick(Find<QPushButton>(2, 3, "New"), Qt::LeftButton);
    Type(Find<QLineEdit>(2, 3, "Name"), "Gone again");
    // Going back to the first example before the removal gives Cancel two changes to undo: a
    // function added and one taken away.
    static_cast<UserFunctionsPage*>(d.Page(2, 3))->ShowFunction(0);
    QTest::mouseClick(Find<QPushButton>(2, 3, "Remove"), Qt::LeftButton);
    d.reject();
    EXPECT_EQ(prefs->userFunctions, before);
}

} // namespace
