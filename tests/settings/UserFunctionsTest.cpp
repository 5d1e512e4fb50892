// The user functions in the store: a first start's examples, a list read back as it was saved
// (with the buttons and Tools entries that name its functions), ids kept when others go, and a
// damaged section bounded.
#include "settings/Preferences.h"
#include "settings/UserFunctions.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

using namespace moraine;
using platform::Store;

namespace {

// Checks what survives a trip through the store. The store tests write through one Store inside a
// block, let it go at the closing brace and open a second on the same path, so the second
// Preferences can know only what reached the file. The last test needs no store and checks the
// range of ids. The id is what ties the sections together: a button, a drop list entry and a Tools
// entry hold a function's id, so an id must stay with its function.
class UserFunctionsTest : public testing::Test {
protected:
    std::string Path() const { return m_tree.Path("Moraine.conf"); }
    test::TempTree m_tree;
};

TEST_F(UserFunctionsTest, AFirstStartOffersTheExamplesAndAnEmptiedListStaysEmpty)
{
    {
        Store store(Path());
        Preferences prefs(store);
        prefs.LoadPreferences();
        ASSERT_EQ(prefs.userFunctions.functions.size(), 3u);
        EXPECT_EQ(prefs.userFunctions.functions[0].output, RunOutput::Terminal);
        EXPECT_EQ(prefs.userFunctions.functions[1].program, "sha256sum");
        EXPECT_EQ(prefs.userFunctions.functions[2].program, "diff");
        // The emptied list has to be told apart from one never saved, or the next load would bring
        // the three examples back.
        prefs.userFunctions.functions.clear();
        prefs.SavePreferences();
    }
    Store store(Path());
    Preferences prefs(store);
    prefs.LoadPreferences();
    EXPECT_TRUE(prefs.userFunctions.functions.empty());
}

TEST_F(UserFunctionsTest, StoredFunctionsReadBackWithTheButtonsKeysAndToolsThatNameThem)
{
    UserFunctionList saved;
    UserFunction f;
    f.name = "Show \"it\" here";
    f.program = "/usr/bin/printf";
    // Quotes, a backslash and percent signs must come back from the file unchanged, as must the
    // quotes in the name.
    f.arguments = "'%%s\\n' -- %s %D";
    f.folder = RunFolder::Destination;
    f.output = RunOutput::Detached;
    f.askArguments = true;
    f.rereadListers = true;
    f.virtualKey = 'U';
    f.modifiers = 0x02;
    const int first = saved.Add(f);
    f.name = "Second";
    f.output = RunOutput::Log;
    const int second = saved.Add(f);
    ASSERT_TRUE(saved.Remove(first)); // the second keeps its id
    f.name = "Third";
    const int third = saved.Add(f); // takes the free id
    EXPECT_EQ(third, first);
    saved.terminal = "/usr/bin/xterm";
    {
        Store store(Path());
        Preferences prefs(store);
        prefs.LoadPreferences();
        prefs.userFunctions = saved;
        prefs.buttonPanel.SetButton(5, FunctionLabel(second, saved), second);
        // The drop list mixes a user function with 103, a command below the user range; both must
        // survive the load.
        prefs.buttonPanel.SetDropList(5, { { FunctionLabel(third, saved), third }, { "Copy", 103 } });
        prefs.SavePreferences();
        Profile profile(store);
        // Written straight to the store after SavePreferences, so that the save cannot replace it;
        // the 03 in the key becomes index 3 of toolsMenu.commands.
        profile.WriteInt("ToolsMenu", "03_Command", second);
    }
    Store store(Path());
    Preferences prefs(store);
    prefs.LoadPreferences();
    EXPECT_EQ(prefs.userFunctions, saved);
    EXPECT_EQ(second, kFirstUserFunctionId + 1);
    const ButtonRecord& button = *prefs.buttonPanel.Button(5);
    EXPECT_EQ(button.action, second);
    EXPECT_EQ(button.label, "Second");
    ASSERT_EQ(button.drops.size(), 2u);
    EXPECT_EQ(button.drops[0].label, "Third");
    EXPECT_EQ(prefs.toolsMenu.commands[3], second);
}

TEST_F(UserFunctionsTest, ADamagedSectionIsBounded)
{
    {
        Store store(Path());
        Profile p(store);
        p.WriteInt("UserFunctions", "Count", 100000);
        p.WriteInt("UserFunctions", "00_Id", 1);             // not a user function's id
        p.WriteInt("UserFunctions", "01_Id", kFirstUserFunctionId);
        p.WriteString("UserFunctions", "01_Name", std::string(500, 'n'));
        p.WriteInt("UserFunctions", "01_Output", 7);
        p.WriteInt("UserFunctions", "01_Folder", -3);
        // Too big for 16 bits: cutting it down would give 70000 - 65536 = 4464, a key nobody
        // chose, so the load must give 0.
        p.WriteInt("UserFunctions", "01_VirtualKey", 70000);
        p.WriteInt("UserFunctions", "02_Id", kFirstUserFunctionId); // taken already
        p.WriteInt("ButtonPanel1", "00_Action", kFirstUserFunctionId + 50); // nobody's
    }
    Store store(Path());
    Preferences prefs(store);
    prefs.LoadPreferences();
    // Of the three entries, 00 has an id outside the range and 02 repeats the id of 01, which
    // leaves 01 with its values brought within bounds.
    ASSERT_EQ(prefs.userFunctions.functions.size(), 1u);
    const UserFunction& f = prefs.userFunctions.functions[0];
    EXPECT_EQ(f.name.size(), kUserFunctionNameLength);
    EXPECT_EQ(f.output, RunOutput::Log);
    EXPECT_EQ(f.folder, RunFolder::Source);
    EXPECT_EQ(f.virtualKey, 0);
    // An action in the user range that names no loaded function is reset to 0.
    EXPECT_EQ(prefs.buttonPanel.Button(0)->action, 0);
}

TEST_F(UserFunctionsTest, TheListIsFullAtItsBound)
{
    UserFunctionList list;
    // Ids are handed out upwards without gaps from kFirstUserFunctionId; once the list is full,
    // Add returns 0 in place of an id.
    for (int i = 0; i < kMaxUserFunctions; ++i)
        ASSERT_EQ(list.Add({}), kFirstUserFunctionId + i);
    EXPECT_EQ(list.Add({}), 0);
    EXPECT_EQ(kLastUserFunctionId, kFirstUserFunctionId + kMaxUserFunctions - 1);
    // Clear of the hotkey commands and the bookmarks.
    EXPECT_GT(kFirstUserFunctionId, 1224);
    EXPECT_LT(kLastUserFunctionId, 2000);
}

} // namespace
