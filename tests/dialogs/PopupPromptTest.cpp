// The handlers' menus as the frame shows them: the entries become a NeatMenu, and the choice made
// with the keys in the open popup is what the call answers.
#include "widgets/NeatMenu.h"
#include "dialogs/PopupPrompt.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace moraine;

namespace {

std::vector<MenuEntry> Sample()
{
    MenuEntry open { "&Open", 1, false, false, {} };
    MenuEntry gone { "&Gone", 2, false, false, {} };
    gone.disabled = true;
    MenuEntry sub { "Ne&w", 0, false, false, {} };
    sub.submenu.push_back(MenuEntry { "&Folder", 8, false, false, {} });
    MenuEntry emptySub { "&Empty", 0, false, false, {} };
    return { open, gone, MenuEntry::Separator(), sub, emptySub };
}

// Types `keys` into the innermost open popup once the event loop runs.
void TypeLater(std::vector<int> keys)
{
    QTimer::singleShot(0, [keys] {
        for (int key : keys) {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            QTest::keyClick(popup, static_cast<Qt::Key>(key));
        }
    });
}

TEST(PopupPrompt, EntriesBecomeItems)
{
    const auto menu = BuildPopupMenu(Sample());
    ASSERT_EQ(menu->Count(), 5u);
    EXPECT_TRUE(menu->Item(0).Choosable());
    EXPECT_TRUE(menu->Item(1).grayed);
    EXPECT_TRUE(menu->Item(2).separator);
    ASSERT_TRUE(menu->Item(3).submenu);
    EXPECT_FALSE(menu->Item(3).grayed);
    EXPECT_EQ(menu->Item(3).submenu->Item(0).id, 8);
    EXPECT_TRUE(menu->Item(4).grayed); // a submenu with nothing in it
}

TEST(PopupPrompt, AnswersTheChoiceOrZero)
{
    struct Case {
        const char* label;
        std::vector<int> keys;
        int chosen;
    } cases[] = {
        { "mnemonic", { Qt::Key_O }, 1 },
        { "disabled mnemonic", { Qt::Key_G, Qt::Key_Escape }, 0 },
        { "into the submenu", { Qt::Key_W, Qt::Key_F }, 8 },
        { "escape", { Qt::Key_Escape }, 0 },
    };
    for (const Case& c : cases) {
        TypeLater(c.keys);
        EXPECT_EQ(ShowPopupMenu(Sample(), 100, 100), c.chosen) << c.label;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.label;
    }
}

} // namespace
