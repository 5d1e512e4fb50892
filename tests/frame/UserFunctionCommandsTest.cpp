// The user functions' ids reach every place an internal function's does: a panel button and its
// drop-down list, the Tools menu and a hotkey all post the id to the source lister; where the
// source shows no folder they are all disabled and the key does nothing.
#include "TestFrame.h"

#include "frame/MainMenu.h"
#include "frame/MainView.h"
#include "platform/VirtualKeys.h"
#include "widgets/ButtonBar.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace moraine;
using moraine::test::TestFrame;
using moraine::test::TestLister;

namespace {

constexpr int kSums = kFirstUserFunctionId + 1; // the examples' "SHA-256 sums"
constexpr int kDiff = kFirstUserFunctionId + 2;
constexpr int kButton = 5; // empty at a first start

class UserFunctionCommands : public testing::Test {
public:
    ZKServerWnd& Open()
    {
        ZKServerWnd& frame = t.Open([](Preferences& prefs) {
            UserFunction& sums = *prefs.userFunctions.Find(kSums);
            sums.virtualKey = 'U';
            sums.modifiers = kHotkeyControl;
            prefs.buttonPanel.SetButton(kButton, FunctionLabel(kSums, prefs.userFunctions), kSums);
            prefs.buttonPanel.SetDropList(kButton, { { FunctionLabel(kDiff, prefs.userFunctions), kDiff } });
        });
        frame.show();
        frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        test::DeliverAll();
        return frame;
    }
    std::vector<WPARAM> Posted()
    {
        std::vector<WPARAM> ids;
        for (const TestLister::Received& r : t.Lister(0).Of(UM_ACTION))
            ids.push_back(r.wparam);
        t.Lister(0).received.clear();
        return ids;
    }
    const MenuItem* ToolsItem(ZKServerWnd& frame, int id)
    {
        std::shared_ptr<Menu> tools = PopupAt(frame.MainMenu(), kToolsPopup);
        return tools ? tools->Find(id) : nullptr;
    }

    TestFrame t;
};

TEST_F(UserFunctionCommands, ButtonMenuAndHotkeyPostTheIdToTheSource)
{
    ZKServerWnd& frame = Open();
    ButtonBar& panel = *frame.ButtonPanel();
    EXPECT_EQ(panel.ButtonLabel(kButton), "SHA-256 sums");
    EXPECT_EQ(panel.ButtonId(kButton), kSums);
    EXPECT_TRUE(panel.IsEnabled(kButton));
    EXPECT_NE(panel.ToolTip(kButton).find("Ctrl+U"), std::string::npos) << panel.ToolTip(kButton);
    ASSERT_EQ(panel.DropList(kButton).size(), 1u);
    EXPECT_EQ(panel.DropList(kButton)[0].label, "Compare (diff)");

    // The button, clicked in its main part.
    const QRect rect = panel.ButtonRect(kButton);
    const QPoint inside(rect.left() + 8, rect.center().y());
    QTest::mouseMove(&panel, inside);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, inside);
    test::DeliverAll();
    EXPECT_EQ(Posted(), std::vector<WPARAM> { kSums });

    // The Tools menu lists every user function with its hotkey; its item runs it.
    const MenuItem* item = ToolsItem(frame, kSums);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text, "SHA-256 sums\tCtrl+U");
    EXPECT_FALSE(item->grayed);
    ASSERT_NE(ToolsItem(frame, kDiff), nullptr);
    frame.OnCommand(kDiff);
    test::DeliverAll();
    EXPECT_EQ(Posted(), std::vector<WPARAM> { kDiff });

    // The hotkey.
    QTest::keyClick(frame.windowHandle(), Qt::Key_U, Qt::ControlModifier);
    test::DeliverAll();
    EXPECT_EQ(Posted(), std::vector<WPARAM> { kSums });
    // Its output goes to the log view, which shows from then on.
    EXPECT_TRUE(frame.View()->LogShown());
    // An id no function has does nothing.
    frame.OnCommand(kLastUserFunctionId);
    test::DeliverAll();
    EXPECT_TRUE(Posted().empty());
}

TEST_F(UserFunctionCommands, WhereTheSourceShowsNoFolderTheyAreDisabled)
{
    ZKServerWnd& frame = Open();
    t.Lister(0).offersUserFunctions = false;
    // The source reports that it shows another place (a lister's location command).
    Post(&frame, WM_COMMAND, 1004, t.Lister(0).SelfParam());
    test::DeliverAll();
    EXPECT_FALSE(frame.ButtonPanel()->IsEnabled(kButton));
    ASSERT_NE(ToolsItem(frame, kSums), nullptr);
    EXPECT_TRUE(ToolsItem(frame, kSums)->grayed);
    t.Lister(0).received.clear();
    QTest::keyClick(frame.windowHandle(), Qt::Key_U, Qt::ControlModifier);
    frame.OnCommand(kSums);
    test::DeliverAll();
    EXPECT_TRUE(Posted().empty());
}

} // namespace
