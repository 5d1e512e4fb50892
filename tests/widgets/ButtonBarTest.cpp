// The button bar as the button panel and as the menu bar: the default panel's grid, the grid and
// single-column arrangements, the painted states and icons, clicks that run a command and those
// that do not, the drop-down list, and the menu bar's popups and keys. Input goes through the
// window, as the window system delivers it, so that open popups take it by their grab.
#include "widgets/ButtonBar.h"

#include "widgets/FunctionIcons.h"
#include "widgets/SetupButtons.h"
#include "settings/InternalFunctions.h"
#include "settings/Preferences.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moraine;

namespace {

constexpr int kBarWidth = 600;

class ButtonBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        desk.setGeometry(QGuiApplication::primaryScreen()->geometry());
        desk.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));
    }
    void TearDown() override
    {
        bar.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A bar at the top left of the desk, `kBarWidth` wide and as high as its layout wants.
    ButtonBar& Make(int style)
    {
        bar = std::make_unique<ButtonBar>(&desk, style, 12);
        bar->SetFont(QFont(QStringLiteral("DejaVu Sans"), 9), false);
        bar->move(0, 0);
        bar->show();
        return *bar;
    }
    ButtonBar& DefaultPanel()
    {
        Make(ButtonBar::kShowIcons);
        platform::Store store(tree.Path("Moraine.conf"));
        Preferences prefs(store);
        prefs.LoadPreferences();
        SetupButtons(*bar, prefs.buttonPanel);
        bar->resize(kBarWidth, bar->Height());
        return *bar;
    }
    ButtonBar& Panel(int count, int columns, int style = ButtonBar::kShowIcons)
    {
        Make(style);
        bar->SetCount(count);
        bar->SetColumns(columns);
        for (int i = 0; i < count; ++i)
            bar->SetButton(i, "B" + std::to_string(i), 101 + i, 0, {}, {});
        bar->Relayout();
        bar->resize(kBarWidth, bar->Height());
        return *bar;
    }
    int RowHeight() const { return QFontMetrics(bar->TextFont()).height() + 6; }

    QPoint OnDesk(QPoint inBar) const { return bar->mapTo(&desk, inBar); }
    QWindow* Window() { return desk.windowHandle(); }
    void MoveTo(QPoint inBar) { QTest::mouseMove(Window(), OnDesk(inBar)); }
    void Press(QPoint inBar) { QTest::mousePress(Window(), Qt::LeftButton, {}, OnDesk(inBar)); }
    void Release(QPoint inBar) { QTest::mouseRelease(Window(), Qt::LeftButton, {}, OnDesk(inBar)); }
    void PressGlobal(QPoint global)
    {
        QTest::mousePress(Window(), Qt::LeftButton, {}, desk.mapFromGlobal(global));
    }
    void ReleaseGlobal(QPoint global)
    {
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, desk.mapFromGlobal(global));
    }
    void Click(QPoint inBar)
    {
        MoveTo(inBar);
        Press(inBar);
        Release(inBar);
    }
    QPoint MainPart(int index) const { return bar->ButtonRect(index).topLeft() + QPoint(8, 4); }
    QPoint ArrowPart(int index) const
    {
        const QRect r = bar->ButtonRect(index);
        return QPoint(r.x() + r.width() - 6, r.y() + 4);
    }
    // Commands reported so far, after the queued reports have been delivered.
    std::vector<int> Commands(QSignalSpy& spy)
    {
        QCoreApplication::processEvents();
        std::vector<int> ids;
        for (const QList<QVariant>& call : spy)
            ids.push_back(call[0].toInt());
        return ids;
    }

    QWidget desk;
    test::TempTree tree;
    std::unique_ptr<ButtonBar> bar;
};

// The opaque pixels of an image, to compare a painted icon with.
QPoint FirstOpaquePixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return { x, y };
    return { -1, -1 };
}

} // namespace

TEST_F(ButtonBarTest, TheDefaultPanelHoldsEighteenButtonsInSixColumnsWithFiveDropDownLists)
{
    ButtonBar& panel = DefaultPanel();
    const std::vector<std::string> labels = { "Copy", "Split file", "All", "Rename", "New Folder", "", //
        "Move", "Combine files", "None", "Attribute", "FTP Connect", "", //
        "Delete", "", "My Computer", "Group Attribute", "Unzip", "Quit" };
    const std::vector<std::vector<int>> drops = { { 104 }, {}, { 108 }, { 120 }, {}, {}, //
        { 106 }, {}, {}, { 114, 121 }, {}, {}, {}, {}, {}, {}, {}, {} };
    ASSERT_EQ(panel.Count(), 18);
    EXPECT_EQ(panel.Columns(), 6);
    const int rowHeight = RowHeight();
    const int columnWidth = kBarWidth / 6;
    EXPECT_EQ(panel.Height(), 3 * rowHeight + 2);

    const QImage image = panel.grab().toImage();
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panel.ButtonLabel(i), labels[static_cast<size_t>(i)]);
        // Every function runs something; where one cannot, the frame disables it for the source.
        EXPECT_TRUE(panel.IsEnabled(i));
        EXPECT_EQ(
            panel.ButtonRect(i), QRect(i % 6 * columnWidth, 1 + i / 6 * rowHeight, columnWidth, rowHeight));
        std::vector<int> ids;
        for (const DropEntry& entry : panel.DropList(i)) {
            ids.push_back(entry.id);
            EXPECT_EQ(entry.label, InternalFunctionName(entry.id));
        }
        EXPECT_EQ(ids, drops[static_cast<size_t>(i)]);
        // The drop arrow's widest row: 7 black pixels at right - 12, half height - 1.
        const QRect r = panel.ButtonRect(i);
        const QPoint arrow(r.x() + r.width() - 12 + 3, r.y() + r.height() / 2 - 1);
        EXPECT_EQ(image.pixelColor(arrow) == QColor(Qt::black), !ids.empty());
    }
}

TEST_F(ButtonBarTest, TheGridFillsRowsAndATallPanelGoesSingleColumn)
{
    ButtonBar& panel = Panel(7, 3);
    const int rowHeight = RowHeight();
    EXPECT_EQ(panel.Height(), 3 * rowHeight + 2);
    EXPECT_EQ(panel.ButtonRect(6), QRect(0, 1 + 2 * rowHeight, kBarWidth / 3, rowHeight));
    EXPECT_EQ(panel.ButtonRect(5), QRect(2 * (kBarWidth / 3), 1 + rowHeight, kBarWidth / 3, rowHeight));
    const int gridHeight = panel.Height();

    panel.resize(kBarWidth, gridHeight + 10); // not taller than grid + 10: stays a grid
    EXPECT_FALSE(panel.Style() & ButtonBar::kSingleColumn);

    panel.resize(kBarWidth, gridHeight + 11);
    EXPECT_TRUE(panel.Style() & ButtonBar::kSingleColumn);
    EXPECT_EQ(panel.Height(), rowHeight);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(panel.ButtonRect(i), QRect(0, 1 + i * rowHeight, kBarWidth, rowHeight)) << i;

    // Back to the grid only at one row + 10 or less.
    panel.resize(kBarWidth, rowHeight + 11);
    EXPECT_TRUE(panel.Style() & ButtonBar::kSingleColumn);
    panel.resize(kBarWidth, rowHeight + 10);
    EXPECT_FALSE(panel.Style() & ButtonBar::kSingleColumn);
    EXPECT_EQ(panel.Height(), gridHeight);

    // A layout without a new size always ends in the grid.
    panel.resize(kBarWidth, 400);
    ASSERT_TRUE(panel.Style() & ButtonBar::kSingleColumn);
    panel.Relayout();
    EXPECT_FALSE(panel.Style() & ButtonBar::kSingleColumn);
    EXPECT_EQ(panel.ButtonRect(1).x(), kBarWidth / 3);
}

TEST_F(ButtonBarTest, ARaisedBorderInsetsTheButtonsAndColumnsNeverDivideByZero)
{
    ButtonBar& panel = Panel(4, 0, ButtonBar::kRaisedBorder);
    EXPECT_EQ(panel.Columns(), 1);
    EXPECT_EQ(panel.ButtonRect(0), QRect(1, 1, kBarWidth - 2, RowHeight()));
    EXPECT_EQ(panel.Height(), 4 * RowHeight() + 2);
}

TEST_F(ButtonBarTest, AClickRunsOnlyWhenPressAndReleaseMeetOnAnEnabledButtonWithACommand)
{
    ButtonBar& panel = DefaultPanel();
    QSignalSpy spy(&panel, &ButtonBar::Command);

    Click(MainPart(0)); // Copy
    EXPECT_EQ(Commands(spy), std::vector<int> { 103 });
    EXPECT_EQ(panel.ButtonState(0), ButtonBar::kRaised);

    spy.clear();
    Click(MainPart(5)); // an empty button: no look, no command
    EXPECT_EQ(panel.ButtonState(5), ButtonBar::kFlat);
    EXPECT_EQ(panel.HotIndex(), -1);
    EXPECT_TRUE(Commands(spy).empty());

    // Pressed on Move, dragged to Delete and released there: nothing; Delete is hot afterwards.
    MoveTo(MainPart(6));
    Press(MainPart(6));
    EXPECT_EQ(panel.ButtonState(6), ButtonBar::kPressed);
    MoveTo(MainPart(12));
    EXPECT_EQ(panel.ButtonState(6), ButtonBar::kRaised);
    EXPECT_EQ(panel.ButtonState(12), ButtonBar::kFlat);
    Release(MainPart(12));
    EXPECT_TRUE(Commands(spy).empty());
    EXPECT_EQ(panel.ButtonState(6), ButtonBar::kFlat);
    EXPECT_EQ(panel.HotIndex(), 12);
    EXPECT_EQ(panel.ButtonState(12), ButtonBar::kRaised);

    // Dragged off and back onto the main part: it runs.
    MoveTo(MainPart(6));
    Press(MainPart(6));
    MoveTo(MainPart(12));
    MoveTo(MainPart(6) + QPoint(2, 0));
    EXPECT_EQ(panel.ButtonState(6), ButtonBar::kPressed);
    Release(MainPart(6) + QPoint(2, 0));
    EXPECT_EQ(Commands(spy), std::vector<int> { 105 });

    // Disabled: no frame, no command; enabled again it runs.
    spy.clear();
    panel.SetEnabled(12, false);
    Click(MainPart(12) + QPoint(1, 0));
    EXPECT_EQ(panel.ButtonState(12), ButtonBar::kFlat);
    EXPECT_TRUE(Commands(spy).empty());
    panel.SetEnabled(12, true);
    MoveTo(QPoint(kBarWidth - 2, panel.Height() + 30)); // off the bar
    Click(MainPart(12));
    EXPECT_EQ(Commands(spy), std::vector<int> { 112 });
}

TEST_F(ButtonBarTest, ThePositionStyleReportsPositionsAndRadioStyleSelects)
{
    ButtonBar& bar = Panel(6, 3, ButtonBar::kRaisedBorder | ButtonBar::kPostPosition | ButtonBar::kRadio);
    bar.SetButton(4, "", 0, 0, {}, {});
    QSignalSpy spy(&bar, &ButtonBar::Command);
    Click(MainPart(4));
    Click(MainPart(1));
    EXPECT_EQ(Commands(spy), (std::vector<int> { 5, 2 }));
    EXPECT_EQ(bar.SelectedIndex(), 1);
    // The selected button is shaded inside its frame.
    const QRect r = bar.ButtonRect(1);
    EXPECT_EQ(bar.grab().toImage().pixel(r.x() + 2, r.y() + 2), bar.palette().color(QPalette::Dark).rgb());
}

TEST_F(ButtonBarTest, StatesPaintTheirFramesAndTheIconTurnsFromGreyToColour)
{
    ButtonBar& panel = DefaultPanel();
    const QRect copy = panel.ButtonRect(0);
    const QPalette& colours = panel.palette();
    const QRgb light = colours.color(QPalette::Light).rgb();
    const QRgb dark = colours.color(QPalette::Dark).rgb();
    const QRgb window = colours.color(QPalette::Window).rgb();
    const int arrowLeft = copy.x() + copy.width() - ButtonBar::kArrowWidth;
    auto pixel = [&](int x, int y) { return panel.grab().toImage().pixel(x, y); };

    const QImage grey = LoadIconResource(GreyIconId(103)).toImage();
    const QImage colour = LoadIconResource(ColourIconId(103)).toImage();
    const QPoint opaque = FirstOpaquePixel(colour);
    ASSERT_NE(opaque, QPoint(-1, -1));
    const QPoint iconAt = copy.topLeft() + QPoint(4, 2) + opaque;
    EXPECT_EQ(pixel(iconAt.x(), iconAt.y()), grey.pixel(opaque));
    EXPECT_NE(grey.pixel(opaque), colour.pixel(opaque));
    EXPECT_EQ(pixel(copy.x(), copy.y()), window); // flat: no frame

    MoveTo(MainPart(0));
    EXPECT_EQ(panel.ButtonState(0), ButtonBar::kRaised);
    EXPECT_EQ(pixel(iconAt.x(), iconAt.y()), colour.pixel(opaque));
    EXPECT_EQ(pixel(copy.x(), copy.y()), light);
    EXPECT_EQ(pixel(arrowLeft, copy.y()), light);

    Press(MainPart(0));
    EXPECT_EQ(pixel(copy.x(), copy.y()), dark); // main part sunk
    EXPECT_EQ(pixel(arrowLeft, copy.y()), light); // arrow part raised
    Release(MainPart(0));
    QCoreApplication::processEvents();

    // A disabled button has no frame and an embossed label.
    panel.SetEnabled(0, false);
    EXPECT_EQ(pixel(copy.x(), copy.y()), window);
}

TEST_F(ButtonBarTest, TheArrowPartOpensTheListBelowTheButtonAndAnEntryRunsItsCommand)
{
    ButtonBar& panel = DefaultPanel();
    QSignalSpy spy(&panel, &ButtonBar::Command);
    const QRect attribute = panel.ButtonRect(9);

    MoveTo(ArrowPart(9));
    Press(ArrowPart(9));
    ASSERT_TRUE(panel.PopupOpen());
    EXPECT_EQ(panel.ButtonState(9), ButtonBar::kArrowPressed);
    NeatMenu& popup = panel.Popup();
    EXPECT_EQ(popup.pos(), panel.mapToGlobal(QPoint(attribute.x(), attribute.y() + attribute.height())));
    ASSERT_EQ(popup.ItemCount(), 2);
    EXPECT_EQ(popup.ShownMenu()->Item(0).text, "Group Attribute");
    EXPECT_EQ(popup.ShownMenu()->Item(1).id, 121);
    Release(ArrowPart(9)); // released on the bar, not on an entry: the list stays
    EXPECT_TRUE(panel.PopupOpen());
    EXPECT_TRUE(Commands(spy).empty());

    const QPoint timeStamp = popup.mapToGlobal(popup.ItemRect(1).center());
    QTest::mouseMove(Window(), desk.mapFromGlobal(timeStamp));
    PressGlobal(timeStamp);
    ReleaseGlobal(timeStamp);
    EXPECT_FALSE(panel.PopupOpen());
    EXPECT_EQ(Commands(spy), std::vector<int> { 121 });

    // Opened again and closed by a click elsewhere: nothing runs.
    spy.clear();
    MoveTo(ArrowPart(0));
    Press(ArrowPart(0));
    ASSERT_TRUE(panel.PopupOpen());
    const QPoint elsewhere = desk.mapToGlobal(QPoint(desk.width() - 5, desk.height() - 5));
    PressGlobal(elsewhere);
    ReleaseGlobal(elsewhere);
    EXPECT_FALSE(panel.PopupOpen());
    EXPECT_TRUE(Commands(spy).empty());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ButtonBarTest, APressHeldOnTheMainPartOpensTheListAndAQuickClickRunsTheButton)
{
    ButtonBar& panel = DefaultPanel();
    QSignalSpy spy(&panel, &ButtonBar::Command);
    MoveTo(MainPart(0)); // "Copy", with "Copy As" in its list
    Press(MainPart(0));
    EXPECT_FALSE(panel.PopupOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.PopupOpen(); }, 5000)) << "held: the list opens";
    EXPECT_EQ(panel.Popup().ShownMenu()->Item(0).text, "Copy As");
    Release(MainPart(0)); // released on the button: the list stays, nothing runs
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.PopupOpen());
    EXPECT_TRUE(Commands(spy).empty());
    const QPoint copyAs = panel.Popup().mapToGlobal(panel.Popup().ItemRect(0).center());
    QTest::mouseMove(Window(), desk.mapFromGlobal(copyAs));
    PressGlobal(copyAs);
    ReleaseGlobal(copyAs);
    EXPECT_EQ(Commands(spy), std::vector<int> { 104 });

    // A click shorter than the hold runs the button's own function, and no list opens later.
    spy.clear();
    MoveTo(MainPart(0));
    Click(MainPart(0));
    EXPECT_FALSE(panel.HoldPending());
    EXPECT_FALSE(panel.PopupOpen());
    EXPECT_EQ(Commands(spy), std::vector<int> { 103 });
    QTest::mouseMove(Window(), QPoint(desk.width() - 5, desk.height() - 5)); // the pointer leaves
}

TEST_F(ButtonBarTest, RefusedIndexesAndMenuModeChangeNothing)
{
    ButtonBar& panel = Panel(3, 3);
    EXPECT_FALSE(panel.SetButton(3, "X", 101, 0, {}, {}));
    EXPECT_FALSE(panel.SetButton(-1, "X", 101, 0, {}, {}));
    EXPECT_FALSE(panel.SetDropList(3, { { "All", 101 } }));
    EXPECT_FALSE(panel.SetEnabled(7, false));
    EXPECT_EQ(panel.ButtonLabel(0), "B0");
    EXPECT_FALSE(panel.LoadMenu(std::make_shared<Menu>())); // not a menu bar's style

    Make(ButtonBar::kMenuMode);
    EXPECT_TRUE(bar->LoadMenu(std::make_shared<Menu>()));
    bar->SetCount(2);
    EXPECT_FALSE(bar->SetButton(0, "X", 101, 0, {}, {}));
}

// --- Menu mode

namespace {

std::shared_ptr<Menu> MainMenu()
{
    auto menu = std::make_shared<Menu>();
    auto file = menu->AppendSubmenu("File");
    file->AppendItem("Close", 57602);
    auto tools = menu->AppendSubmenu("Tools");
    tools->AppendItem("FolderSize", 118);
    tools->AppendItem("Find", 119);
    auto view = menu->AppendSubmenu("&View");
    view->AppendItem("Refresh", 40037);
    return menu;
}

} // namespace

TEST_F(ButtonBarTest, TheMenuBarLaysItsItemsOutByTextWidthAndSlidesBetweenPopups)
{
    Make(ButtonBar::kMenuMode);
    auto menu = MainMenu();
    ASSERT_TRUE(bar->LoadMenu(menu));
    const QFontMetrics metrics(MenuFont());
    ASSERT_EQ(bar->Height(), metrics.height() + 9);
    bar->resize(kBarWidth, bar->Height());
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        const int width
            = metrics.size(Qt::TextShowMnemonic, QString::fromStdString(menu->Item(i).text)).width() + 10;
        EXPECT_EQ(bar->ButtonRect(i), QRect(x, 1, width, bar->Height() - 3)) << i;
        x += width;
    }
    QSignalSpy spy(bar.get(), &ButtonBar::Command);

    MoveTo(MainPart(0));
    EXPECT_EQ(bar->ButtonState(0), ButtonBar::kRaised);
    Press(MainPart(0));
    ASSERT_TRUE(bar->PopupOpen());
    EXPECT_EQ(bar->Popup().ShownMenu(), menu->Item(0).submenu.get());
    Release(MainPart(0));
    EXPECT_TRUE(bar->PopupOpen());

    Press(MainPart(0)); // a press on the open item closes its popup
    Release(MainPart(0));
    EXPECT_FALSE(bar->PopupOpen());
    EXPECT_EQ(bar->ButtonState(0), ButtonBar::kRaised);
    Press(MainPart(0));
    ASSERT_TRUE(bar->PopupOpen());

    MoveTo(MainPart(1)); // the pointer slides to "Tools": its popup replaces "File"'s
    EXPECT_EQ(bar->Popup().ShownMenu(), menu->Item(1).submenu.get());
    EXPECT_EQ(bar->ButtonState(0), ButtonBar::kFlat);
    EXPECT_EQ(bar->ButtonState(1), ButtonBar::kPressed);
    MoveTo(QPoint(kBarWidth - 5, 5)); // over no item: "Tools" keeps its popup and its look
    EXPECT_EQ(bar->HotIndex(), 1);
    EXPECT_EQ(bar->ButtonState(1), ButtonBar::kPressed);

    MoveTo(MainPart(1)); // down from the title into its popup
    NeatMenu& popup = bar->Popup();
    const QPoint find = popup.mapToGlobal(popup.ItemRect(1).center());
    QTest::mouseMove(Window(), desk.mapFromGlobal(find));
    PressGlobal(find);
    ReleaseGlobal(find);
    EXPECT_FALSE(bar->PopupOpen());
    EXPECT_EQ(Commands(spy), std::vector<int> { 119 });
    // The command ran: no title stays framed.
    for (int i = 0; i < bar->Count(); ++i)
        EXPECT_EQ(bar->ButtonState(i), ButtonBar::kFlat) << i;
}

TEST_F(ButtonBarTest, AltArrowsDownAndEscapeOnTheMenuBar)
{
    Make(ButtonBar::kMenuMode);
    auto menu = MainMenu();
    bar->LoadMenu(menu);
    bar->resize(kBarWidth, bar->Height());
    EXPECT_EQ(bar->ButtonLabel(2), "&View");

    bar->MenuKey(0); // Alt released
    EXPECT_TRUE(bar->KeyboardMenuMode());
    EXPECT_EQ(bar->HotIndex(), 0);
    EXPECT_EQ(bar->ButtonState(0), ButtonBar::kRaised);
    EXPECT_TRUE(bar->KeyDown(Qt::Key_Right, 0));
    EXPECT_EQ(bar->ButtonState(0), ButtonBar::kFlat);
    EXPECT_EQ(bar->ButtonState(1), ButtonBar::kRaised);
    EXPECT_TRUE(bar->KeyDown(Qt::Key_Down, 0));
    ASSERT_TRUE(bar->PopupOpen());
    EXPECT_EQ(bar->Popup().ShownMenu(), menu->Item(1).submenu.get());
    EXPECT_EQ(bar->Popup().HotItem(), 0);

    QTest::keyClick(Window(), Qt::Key_Right); // through the popup's grab to the bar
    EXPECT_EQ(bar->HotIndex(), 2);
    EXPECT_EQ(bar->Popup().ShownMenu(), menu->Item(2).submenu.get());
    QTest::keyClick(Window(), Qt::Key_Escape);
    EXPECT_FALSE(bar->PopupOpen());
    EXPECT_FALSE(bar->KeysActive());
    EXPECT_EQ(bar->ButtonState(2), ButtonBar::kFlat);

    bar->MenuKey(U'v'); // Alt+V: "&View" has a mnemonic
    ASSERT_TRUE(bar->PopupOpen());
    EXPECT_EQ(bar->HotIndex(), 2);
    bar->MenuKey(0); // Alt again closes it
    EXPECT_FALSE(bar->PopupOpen());
}
