// Qt keys to the stored virtual-key codes and back: the codes a stored hotkey names must come back
// as the same key.
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

using namespace moraine::platform;

namespace {

struct KeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    std::uint16_t vk;
    std::uint16_t mask; // HotkeyModifiersOf
};

const KeyCase kKeys[] = {
    { "LetterK", Qt::Key_K, Qt::NoModifier, 'K', 0 },
    { "CtrlK", Qt::Key_K, Qt::ControlModifier, 'K', HOTKEYF_CONTROL },
    { "ShiftAltDigit", Qt::Key_7, Qt::ShiftModifier | Qt::AltModifier, '7', HOTKEYF_SHIFT | HOTKEYF_ALT },
    { "ShiftedDigitNamesItsKey", Qt::Key_Exclam, Qt::ShiftModifier, '1', HOTKEYF_SHIFT },
    { "F5", Qt::Key_F5, Qt::NoModifier, VK_F5, 0 },
    { "F24", Qt::Key_F24, Qt::NoModifier, VK_F24, 0 },
    { "Return", Qt::Key_Return, Qt::NoModifier, VK_RETURN, 0 },
    { "KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN, 0 },
    { "Tab", Qt::Key_Tab, Qt::NoModifier, VK_TAB, 0 },
    { "DeleteIsExtended", Qt::Key_Delete, Qt::NoModifier, VK_DELETE, HOTKEYF_EXT },
    { "CtrlInsert", Qt::Key_Insert, Qt::ControlModifier, VK_INSERT, HOTKEYF_CONTROL | HOTKEYF_EXT },
    { "PageDown", Qt::Key_PageDown, Qt::NoModifier, VK_NEXT, HOTKEYF_EXT },
    { "KeypadHomeIsNotExtended", Qt::Key_Home, Qt::KeypadModifier, VK_HOME, 0 },
    { "KeypadSlash", Qt::Key_Slash, Qt::KeypadModifier, VK_DIVIDE, HOTKEYF_EXT },
    { "MainSlash", Qt::Key_Slash, Qt::NoModifier, VK_OEM_2, 0 },
    { "KeypadDigit", Qt::Key_4, Qt::KeypadModifier, VK_NUMPAD0 + 4, 0 },
    { "KeypadPlus", Qt::Key_Plus, Qt::KeypadModifier, VK_ADD, 0 },
    { "MainPlusIsTheEqualsKey", Qt::Key_Plus, Qt::ShiftModifier, VK_OEM_PLUS, HOTKEYF_SHIFT },
    { "Backslash", Qt::Key_Backslash, Qt::NoModifier, VK_OEM_5, 0 },
    { "UnknownKey", Qt::Key_LaunchMail, Qt::NoModifier, 0, 0 },
};

class VirtualKeys : public testing::TestWithParam<KeyCase> { };

} // namespace

TEST_P(VirtualKeys, MapsQtKeysToCodesAndBack)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(VirtualKeyOf(c.qtKey, c.modifiers), c.vk);
    EXPECT_EQ(HotkeyModifiersOf(c.vk, c.modifiers), c.mask);
    if (c.vk == 0)
        return;
    // Back to Qt and into a code again: the same key and the same Shift, Ctrl and Alt.
    const int qt = QtKeyOf(c.vk);
    const Qt::KeyboardModifiers modifiers = QtModifiersOf(c.vk, c.mask);
    EXPECT_EQ(VirtualKeyOf(qt, modifiers), c.vk);
    EXPECT_EQ(HotkeyModifiersOf(c.vk, modifiers) & ~HOTKEYF_EXT, c.mask & ~HOTKEYF_EXT);
}

INSTANTIATE_TEST_SUITE_P(Keys, VirtualKeys, testing::ValuesIn(kKeys),
    [](const auto& info) { return std::string(info.param.name); });

// Every code the store may hold that names a key comes back as that key.
TEST(VirtualKeysRoundTrip, EveryNamedCodeSurvives)
{
    int named = 0;
    for (int vk = 1; vk < 256; ++vk) {
        const int qt = QtKeyOf(static_cast<std::uint16_t>(vk));
        if (qt == 0)
            continue;
        ++named;
        EXPECT_EQ(VirtualKeyOf(qt, QtModifiersOf(static_cast<std::uint16_t>(vk), 0)), vk) << vk;
    }
    EXPECT_GT(named, 100);
}
