// Qt keys to virtual-key codes and back, for the stored hotkeys and the frame's key table.
#include "platform/VirtualKeys.h"

#include <array>

namespace moraine::platform {

namespace {

// Translates between Qt key presses and the stored pair of virtual-key code and modifier mask, by
// arithmetic for letters, digits and function keys and by two tables for the rest. VirtualKeyOf
// gives the code, which HotkeyModifiersOf then needs for its mask; QtKeyOf and QtModifiersOf lead
// back. Several Qt keys may share a code and the tables are searched from the front, so the order
// of their entries decides which key comes back.
struct KeyPair {
    int qt;
    std::uint16_t vk;
};

// Keys off the keypad. The first entry of a code is the one QtKeyOf gives back.
constexpr std::array kMainKeys = {
    KeyPair { Qt::Key_Backspace, VK_BACK },
    KeyPair { Qt::Key_Tab, VK_TAB },
    KeyPair { Qt::Key_Backtab, VK_TAB },
    KeyPair { Qt::Key_Clear, VK_CLEAR },
    KeyPair { Qt::Key_Return, VK_RETURN },
    KeyPair { Qt::Key_Enter, VK_RETURN },
    KeyPair { Qt::Key_Shift, VK_SHIFT },
    KeyPair { Qt::Key_Control, VK_CONTROL },
    KeyPair { Qt::Key_Alt, VK_MENU },
    KeyPair { Qt::Key_Pause, VK_PAUSE },
    KeyPair { Qt::Key_CapsLock, VK_CAPITAL },
    KeyPair { Qt::Key_Escape, VK_ESCAPE },
    KeyPair { Qt::Key_Space, VK_SPACE },
    KeyPair { Qt::Key_PageUp, VK_PRIOR },
    KeyPair { Qt::Key_PageDown, VK_NEXT },
    KeyPair { Qt::Key_End, VK_END },
    KeyPair { Qt::Key_Home, VK_HOME },
    KeyPair { Qt::Key_Left, VK_LEFT },
    KeyPair { Qt::Key_Up, VK_UP },
    KeyPair { Qt::Key_Right, VK_RIGHT },
    KeyPair { Qt::Key_Down, VK_DOWN },
    KeyPair { Qt::Key_Print, VK_SNAPSHOT },
    KeyPair { Qt::Key_Insert, VK_INSERT },
    KeyPair { Qt::Key_Delete, VK_DELETE },
    KeyPair { Qt::Key_Help, VK_HELP },
    KeyPair { Qt::Key_Menu, VK_APPS },
    KeyPair { Qt::Key_NumLock, VK_NUMLOCK },
    KeyPair { Qt::Key_ScrollLock, VK_SCROLL },
    KeyPair { Qt::Key_Semicolon, VK_OEM_1 },
    KeyPair { Qt::Key_Colon, VK_OEM_1 },
    KeyPair { Qt::Key_Equal, VK_OEM_PLUS },
    KeyPair { Qt::Key_Plus, VK_OEM_PLUS },
    KeyPair { Qt::Key_Comma, VK_OEM_COMMA },
    KeyPair { Qt::Key_Less, VK_OEM_COMMA },
    KeyPair { Qt::Key_Minus, VK_OEM_MINUS },
    KeyPair { Qt::Key_Underscore, VK_OEM_MINUS },
    KeyPair { Qt::Key_Period, VK_OEM_PERIOD },
    KeyPair { Qt::Key_Greater, VK_OEM_PERIOD },
    KeyPair { Qt::Key_Slash, VK_OEM_2 },
    KeyPair { Qt::Key_Question, VK_OEM_2 },
    KeyPair { Qt::Key_QuoteLeft, VK_OEM_3 },
    KeyPair { Qt::Key_AsciiTilde, VK_OEM_3 },
    KeyPair { Qt::Key_BracketLeft, VK_OEM_4 },
    KeyPair { Qt::Key_BraceLeft, VK_OEM_4 },
    KeyPair { Qt::Key_Backslash, VK_OEM_5 },
    KeyPair { Qt::Key_Bar, VK_OEM_5 },
    KeyPair { Qt::Key_BracketRight, VK_OEM_6 },
    KeyPair { Qt::Key_BraceRight, VK_OEM_6 },
    KeyPair { Qt::Key_Apostrophe, VK_OEM_7 },
    KeyPair { Qt::Key_QuoteDbl, VK_OEM_7 },
    // The shifted digits of the main block name their digit key.
    KeyPair { Qt::Key_ParenRight, '0' },
    KeyPair { Qt::Key_Exclam, '1' },
    KeyPair { Qt::Key_At, '2' },
    KeyPair { Qt::Key_NumberSign, '3' },
    KeyPair { Qt::Key_Dollar, '4' },
    KeyPair { Qt::Key_Percent, '5' },
    KeyPair { Qt::Key_AsciiCircum, '6' },
    KeyPair { Qt::Key_Ampersand, '7' },
    KeyPair { Qt::Key_Asterisk, '8' },
    KeyPair { Qt::Key_ParenLeft, '9' },
};

// Keys that carry Qt::KeypadModifier and have codes of their own.
constexpr std::array kKeypadKeys = {
    KeyPair { Qt::Key_Asterisk, VK_MULTIPLY },
    KeyPair { Qt::Key_Plus, VK_ADD },
    KeyPair { Qt::Key_Minus, VK_SUBTRACT },
    KeyPair { Qt::Key_Period, VK_DECIMAL },
    KeyPair { Qt::Key_Comma, VK_DECIMAL },
    KeyPair { Qt::Key_Slash, VK_DIVIDE },
};

// 0 can mean "not found" because no table entry has the code 0.
template <typename Table> std::uint16_t Find(const Table& table, int qtKey)
{
    for (const KeyPair& pair : table)
        if (pair.qt == qtKey)
            return pair.vk;
    return 0;
}

// The reverse search stops at the first entry with the code: VK_DECIMAL gives Qt::Key_Period,
// though Qt::Key_Comma maps to it too.
template <typename Table> int FindQt(const Table& table, std::uint16_t vk)
{
    for (const KeyPair& pair : table)
        if (pair.vk == vk)
            return pair.qt;
    return 0;
}

bool IsNumpadDigit(std::uint16_t vk)
{
    // The upper end is 0x69, just below VK_MULTIPLY (0x6A), so the keypad's operators are not
    // taken for digits.
    return vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9;
}

} // namespace

std::uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // The keypad has to be asked first, or its digits and operators would get the main block's
    // codes: a keypad 5 is 0x60 + 5 = 0x65, a plain 5 is 0x35. Keypad keys without a code of their
    // own, such as Enter and the arrows, fall through to the common mapping.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return static_cast<std::uint16_t>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
        if (std::uint16_t vk = Find(kKeypadKeys, qtKey))
            return vk;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<std::uint16_t>(qtKey); // Qt's codes for them are their ASCII upper case
    // F5 is 0x70 + 4 = 0x74. Qt's function keys above F24 miss this range and the table below, and
    // give 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
    return Find(kMainKeys, qtKey);
}

bool IsExtendedKey(std::uint16_t vk)
{
    // VK_PRIOR to VK_DOWN is the run 0x21 to 0x28: Page Up, Page Down, End, Home and the four
    // arrows.
    return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE
        || vk == VK_APPS || vk == VK_NUMLOCK || vk == VK_SNAPSHOT;
}

// `vk` is the code VirtualKeyOf gave for the same press. Ctrl+Delete on the navigation block gives
// 0x02 | 0x08 = 0x0A; with Qt::KeypadModifier it gives 0x02 alone. The keypad's divide keeps
// HOTKEYF_EXT even with that modifier.
std::uint16_t HotkeyModifiersOf(std::uint16_t vk, Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= HOTKEYF_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= HOTKEYF_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= HOTKEYF_ALT;
    // The navigation keys of the keypad (Num Lock off) are not the extended block's.
    if (IsExtendedKey(vk) && !(vk != VK_DIVIDE && (modifiers & Qt::KeypadModifier)))
        mask |= HOTKEYF_EXT;
    return mask;
}

int QtKeyOf(std::uint16_t vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    // The result is the plain Qt digit, the same as for the main block. Only QtModifiersOf tells
    // the two apart, so a caller needs both calls to get the key back.
    if (IsNumpadDigit(vk))
        return Qt::Key_0 + (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + (vk - VK_F1);
    // The two tables share no code, so the order of these searches does not change the answer.
    if (int qt = FindQt(kKeypadKeys, vk))
        return qt;
    return FindQt(kMainKeys, vk);
}

Qt::KeyboardModifiers QtModifiersOf(std::uint16_t vk, std::uint16_t mask)
{
    Qt::KeyboardModifiers modifiers;
    if (mask & HOTKEYF_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (mask & HOTKEYF_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (mask & HOTKEYF_ALT)
        modifiers |= Qt::AltModifier;
    // The keypad is recognised by the code, not by the mask. 0x65 with the mask 0x02 gives Ctrl
    // and the keypad modifier, which together with Qt::Key_5 lead VirtualKeyOf back to 0x65.
    if (IsNumpadDigit(vk) || FindQt(kKeypadKeys, vk))
        modifiers |= Qt::KeypadModifier;
    return modifiers;
}

} // namespace moraine::platform
