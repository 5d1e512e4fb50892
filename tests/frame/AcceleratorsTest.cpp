// The hotkey table: a stored key with its modifiers turns into the function's hotkey command, and
// only that exact combination does.
#include "frame/Accelerators.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

using namespace moraine;
using namespace moraine::platform;

namespace {

constexpr int kAll = 0; // table index of "All" (101)
constexpr int kDelete = 11; // "Delete" (112)

struct MatchCase {
    const char* name;
    std::uint16_t key;
    std::uint16_t pressed;
    int command; // 0: no match
};

} // namespace

TEST(Accelerators, EntriesFollowTheFunctionTable)
{
    HotkeySettings hotkeys;
    hotkeys.SetKey(kAll, 'K', kHotkeyControl | kHotkeyShift | kHotkeyAlt | kHotkeyExtended);
    AcceleratorTable table;
    table.Build(hotkeys);
    ASSERT_EQ(table.Entries().size(), 28u);
    for (size_t i = 0; i < table.Entries().size(); ++i)
        EXPECT_EQ(table.Entries()[i].command, 1125 + static_cast<int>(i));
    // The extended-key flag has no accelerator counterpart.
    EXPECT_EQ(table.Entries()[kAll].flags, FVIRTKEY | FSHIFT | FCONTROL | FALT);
    EXPECT_EQ(table.Entries()[1].key, 0);
}

TEST(Accelerators, MatchesOnlyTheStoredCombination)
{
    HotkeySettings hotkeys;
    hotkeys.SetKey(kAll, 'K', kHotkeyControl);
    hotkeys.SetKey(kDelete, VK_DELETE, kHotkeyShift | kHotkeyExtended);
    AcceleratorTable table;
    table.Build(hotkeys);
    const MatchCase cases[] = {
        { "CtrlK", 'K', HOTKEYF_CONTROL, 1125 },
        { "KAlone", 'K', 0, 0 },
        { "CtrlShiftK", 'K', HOTKEYF_CONTROL | HOTKEYF_SHIFT, 0 },
        { "ShiftDeleteExtended", VK_DELETE, HOTKEYF_SHIFT | HOTKEYF_EXT, 1136 },
        { "ShiftDeleteFromTheKeypad", VK_DELETE, HOTKEYF_SHIFT, 1136 },
        { "DeleteAlone", VK_DELETE, HOTKEYF_EXT, 0 },
        { "KeyZeroNeverMatches", 0, 0, 0 },
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(table.Match(c.key, c.pressed), c.command) << c.name;
}

TEST(Accelerators, HotkeyCommandsRunTheirFunctions)
{
    EXPECT_EQ(FunctionOfHotkeyCommand(1125), 101);
    EXPECT_EQ(FunctionOfHotkeyCommand(1136), 112); // Delete's hotkey runs what its button runs
    EXPECT_EQ(FunctionOfHotkeyCommand(1150), 126);
    EXPECT_EQ(FunctionOfHotkeyCommand(1224), 200); // no such function: the dispatch drops it
    EXPECT_EQ(FunctionOfHotkeyCommand(1124), 0);
    EXPECT_EQ(FunctionOfHotkeyCommand(1225), 0);
}
