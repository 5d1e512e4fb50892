// Menu bar keys with real popups: a small bar that owns a NeatMenu and a MenuBarKeys, as the
// program's menu bar does, driven by keys through Qt's input routing.
#include "widgets/MenuBarKeys.h"
#include "widgets/NeatMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moraine;

namespace {

struct TopItem {
    std::string text;
    std::shared_ptr<Menu> menu;
};

// A full-screen bar whose items sit in a row at the top; it has the keyboard whenever no popup is
// open.
class TestBar : public QWidget, public PopupOwner, public MenuBarKeys::Bar {
public:
    explicit TestBar(std::vector<TopItem> items)
        : m_items(std::move(items))
        , m_states(m_items.size(), BarItemState::Flat)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        setFocusPolicy(Qt::StrongFocus);
    }

    int ItemCount() const override { return static_cast<int>(m_items.size()); }
    char32_t ItemMnemonic(int index) const override { return MnemonicOf(m_items[index].text); }
    int HotItem() const override { return m_hot; }
    void SetHotItem(int index) override { m_hot = index; }
    void ShowItemState(int index, BarItemState state) override { m_states[index] = state; }
    int ItemUnderPointer() const override { return -1; }
    bool PopupOpen() const override { return m_popupOpen; }
    void OpenItemPopup(bool byKeyboard) override
    {
        const QPoint below = mapToGlobal(ItemRect(m_hot).bottomLeft() + QPoint(0, 1));
        m_popupOpen = true;
        popup.Track(PopupDirection::RightDown, byKeyboard, below.x(), below.y(), this, m_items[m_hot].menu);
    }
    void DestroyPopup() override
    {
        popup.Destroy();
        m_popupOpen = false;
    }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM) override
    {
        if (message == UM_POPUP_RESULT) {
            m_popupOpen = false;
            results.push_back(static_cast<LPARAM>(wparam));
        }
        return 0;
    }
    // Sliding along the bar with a popup open switches the popup to the item under the pointer.
    void PopupMouseMove(QPoint global) override
    {
        const int item = ItemAt(mapFromGlobal(global));
        if (item < 0 || item == m_hot || !m_popupOpen)
            return;
        ShowItemState(m_hot, BarItemState::Flat);
        m_hot = item;
        ShowItemState(item, BarItemState::Pressed);
        OpenItemPopup(false);
    }
    static QRect ItemRect(int index) { return QRect(10 + 60 * index, 0, 60, 20); }
    int ItemAt(QPoint local) const
    {
        for (int i = 0; i < ItemCount(); ++i) {
            if (ItemRect(i).contains(local))
                return i;
        }
        return -1;
    }
    void PopupKey(QKeyEvent& event) override
    {
        if (event.type() == QEvent::KeyPress)
            keys.KeyDown(event.key(), KeyCharacter(event));
    }

    BarItemState State(int index) const { return m_states[index]; }
    const Menu* OpenMenu() const { return m_popupOpen ? popup.ShownMenu() : nullptr; }

    MenuBarKeys keys { *this };
    NeatMenu popup { this };
    std::vector<LPARAM> results;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (keys.Active())
            keys.KeyDown(event->key(), KeyCharacter(*event));
    }

private:
    static char32_t KeyCharacter(const QKeyEvent& event)
    {
        const QString text = event.text();
        return text.isEmpty() || text[0] < QChar(0x20) ? 0 : text[0].unicode();
    }

    std::vector<TopItem> m_items;
    std::vector<BarItemState> m_states;
    int m_hot = -1;
    bool m_popupOpen = false;
};

// The main menu's shape: no mnemonics anywhere.
std::vector<TopItem> PlainBar()
{
    auto file = std::make_shared<Menu>();
    file->AppendItem("Close", 57602);
    auto tools = std::make_shared<Menu>();
    tools->AppendItem("FolderSize", 118);
    tools->AppendItem("Find", 119);
    auto view = std::make_shared<Menu>();
    auto toolbars = view->AppendSubmenu("Toolbars");
    toolbars->AppendItem("Statusline", 40029).grayed = true;
    toolbars->AppendItem("Navigation bar", 40030).grayed = true;
    view->AppendItem("Tree view", 40032);
    view->AppendItem("Details", 40033).checked = true;
    auto bookmarks = std::make_shared<Menu>();
    bookmarks->AppendItem("Add current folder", 40014);
    return { { "File", file }, { "Tools", tools }, { "View", view }, { "Bookmarks", bookmarks } };
}

class MenuBarKeysTest : public testing::Test {
protected:
    void Use(std::vector<TopItem> items)
    {
        bar = std::make_unique<TestBar>(std::move(items));
        bar->show();
    }
    void TearDown() override
    {
        bar.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Key(int key) { QTest::keyClick(bar->windowHandle(), Qt::Key(key)); }

    std::vector<TopItem> items = PlainBar();
    std::unique_ptr<TestBar> bar;
};

} // namespace

TEST_F(MenuBarKeysTest, AltRaisesTheFirstItemAndTheArrowsWalkTheBar)
{
    Use(items);
    bar->keys.MenuKey(0); // Alt released
    EXPECT_TRUE(bar->keys.KeyboardMenuMode());
    EXPECT_EQ(bar->HotItem(), 0);
    EXPECT_EQ(bar->State(0), BarItemState::Raised);

    Key(Qt::Key_Right);
    EXPECT_EQ(bar->HotItem(), 1);
    EXPECT_EQ(bar->State(0), BarItemState::Flat);
    EXPECT_EQ(bar->State(1), BarItemState::Raised);
    Key(Qt::Key_Left);
    Key(Qt::Key_Left); // wraps to the last item
    EXPECT_EQ(bar->HotItem(), 3);
    Key(Qt::Key_Right); // and back to the first
    Key(Qt::Key_Right);
    EXPECT_EQ(bar->HotItem(), 1);

    Key(Qt::Key_Down);
    EXPECT_FALSE(bar->keys.KeyboardMenuMode());
    EXPECT_EQ(bar->State(1), BarItemState::Pressed);
    ASSERT_EQ(bar->OpenMenu(), items[1].menu.get());
    EXPECT_EQ(bar->popup.HotItem(), 0);

    Key(Qt::Key_Escape);
    EXPECT_EQ(bar->OpenMenu(), nullptr);
    EXPECT_EQ(bar->results, (std::vector<LPARAM> { 0 }));
    EXPECT_FALSE(bar->keys.Active());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MenuBarKeysTest, SubmenuOpensWithRightAndLeftClosesOnlyIt)
{
    Use(items);
    bar->keys.MenuKey(0);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Return); // opens "View" like Down
    ASSERT_EQ(bar->OpenMenu(), items[2].menu.get());
    EXPECT_EQ(bar->popup.HotItem(), 0); // "Toolbars"

    Key(Qt::Key_Right);
    NeatMenu* toolbars = bar->popup.OpenChild();
    ASSERT_NE(toolbars, nullptr);
    EXPECT_EQ(toolbars->HotItem(), -1); // every item grayed: the keys find none to raise
    Key(Qt::Key_Left);
    EXPECT_EQ(bar->popup.OpenChild(), nullptr);
    EXPECT_EQ(bar->OpenMenu(), items[2].menu.get());
    EXPECT_EQ(bar->HotItem(), 2);

    Key(Qt::Key_Right);
    Key(Qt::Key_Escape);
    EXPECT_EQ(bar->OpenMenu(), nullptr);
    EXPECT_EQ(bar->results, (std::vector<LPARAM> { 0 }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MenuBarKeysTest, KeysAPopupDoesNotUseMoveAlongTheBarWithThePopupOpen)
{
    Use(items);
    bar->keys.MenuKey(0);
    Key(Qt::Key_Down); // "File" open
    Key(Qt::Key_Right); // its item has no submenu: the bar opens "Tools"
    EXPECT_EQ(bar->HotItem(), 1);
    EXPECT_EQ(bar->State(0), BarItemState::Flat);
    EXPECT_EQ(bar->State(1), BarItemState::Pressed);
    ASSERT_EQ(bar->OpenMenu(), items[1].menu.get());
    EXPECT_EQ(bar->popup.HotItem(), 0);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(bar->results, (std::vector<LPARAM> { 119 }));

    // From a nested popup too: Right on a plain item leaves the whole chain for the next item.
    bar->keys.MenuKey(0);
    Key(Qt::Key_Left);
    Key(Qt::Key_Left); // "View"
    Key(Qt::Key_Down);
    Key(Qt::Key_Right); // "Toolbars" open
    ASSERT_NE(bar->popup.OpenChild(), nullptr);
    Key(Qt::Key_Right);
    EXPECT_EQ(bar->HotItem(), 3);
    EXPECT_EQ(bar->OpenMenu(), items[3].menu.get());
    EXPECT_EQ(bar->popup.OpenChild(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        open += dynamic_cast<NeatMenu*>(w) ? 1 : 0;
    EXPECT_EQ(open, 1);
}

TEST_F(MenuBarKeysTest, MnemonicsOpenTheirItemsAndAMenuWithoutThemOpensNothing)
{
    Use(items);
    bar->keys.MenuKey(U'f'); // Alt+F: the main menu has no mnemonics
    EXPECT_EQ(bar->OpenMenu(), nullptr);
    bar->keys.MenuKey(0);
    Key(Qt::Key_Down);
    Key(Qt::Key_C); // a letter in its popup chooses nothing either
    EXPECT_TRUE(bar->results.empty());
    EXPECT_NE(bar->OpenMenu(), nullptr);
    bar->keys.MenuKey(0); // Alt again with the popup open: everything closes
    EXPECT_EQ(bar->OpenMenu(), nullptr);
    EXPECT_FALSE(bar->keys.Active());

    items[0].text = "&File";
    items[2].text = "&View";
    Use(items);
    bar->keys.MenuKey(U'v');
    EXPECT_EQ(bar->HotItem(), 2);
    EXPECT_EQ(bar->State(2), BarItemState::Pressed);
    ASSERT_EQ(bar->OpenMenu(), items[2].menu.get());
    EXPECT_EQ(bar->popup.HotItem(), 0);
    Key(Qt::Key_Escape);

    bar->keys.MenuKey(0);
    Key(Qt::Key_F); // in keyboard-menu mode a letter is a mnemonic too
    EXPECT_FALSE(bar->keys.KeyboardMenuMode());
    EXPECT_EQ(bar->OpenMenu(), items[0].menu.get());

    Key(Qt::Key_Escape);
    bar->keys.MenuKey(0);
    Key(Qt::Key_Escape); // Escape in keyboard-menu mode leaves it, the item goes flat
    EXPECT_FALSE(bar->keys.Active());
    EXPECT_EQ(bar->State(0), BarItemState::Flat);
}

TEST_F(MenuBarKeysTest, ThePointerSlidingAlongTheBarSwitchesTheOpenPopup)
{
    Use(items);
    bar->keys.MenuKey(0);
    Key(Qt::Key_Down); // "File" open
    QWindow* window = bar->windowHandle();
    QTest::mouseMove(window, window->mapFromGlobal(bar->mapToGlobal(TestBar::ItemRect(2).center())));
    EXPECT_EQ(bar->HotItem(), 2);
    ASSERT_EQ(bar->OpenMenu(), items[2].menu.get());
    EXPECT_EQ(bar->popup.HotItem(), -1); // opened by the pointer
    EXPECT_EQ(QApplication::activePopupWidget(), &bar->popup);

    // The switched popup works as before: down its items and choose.
    const QPoint details = bar->popup.mapToGlobal(bar->popup.ItemRect(2).center());
    QTest::mouseMove(window, window->mapFromGlobal(details));
    QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(details));
    EXPECT_EQ(bar->results, (std::vector<LPARAM> { 40033 }));
}
