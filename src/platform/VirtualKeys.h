// Keys as the settings store them: the classic virtual-key codes and the hot-key control's modifier
// mask. This maps Qt's keys to and from them, so that a stored hotkey keeps its meaning.
#pragma once

#include <Qt>

#include <cstdint>

namespace moraine::platform {

// The virtual-key codes the program names itself; letters are 'A' to 'Z', digits '0' to '9'.
enum VirtualKey : std::uint16_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12, // Alt
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60, // to VK_NUMPAD9 = 0x69
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70, // to VK_F24 = 0x87
    VK_F2 = 0x71,
    VK_F5 = 0x74,
    VK_F10 = 0x79,
    VK_F24 = 0x87,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA, // ;:
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, // /?
    VK_OEM_3 = 0xC0, // `~
    VK_OEM_4 = 0xDB, // [{
    VK_OEM_5 = 0xDC, // \|
    VK_OEM_6 = 0xDD, // ]}
    VK_OEM_7 = 0xDE, // '"
};

// The hot-key control's modifier flags, as the store keeps them.
enum HotkeyModifier : std::uint16_t {
    HOTKEYF_SHIFT = 0x01,
    HOTKEYF_CONTROL = 0x02,
    HOTKEYF_ALT = 0x04,
    HOTKEYF_EXT = 0x08, // an extended key (navigation block, keypad divide and Enter)
};

// The virtual key of a Qt key press; `modifiers` tells keypad keys apart (Qt::KeypadModifier).
// Shifted symbols name their key (Qt::Key_Exclam is '1', Qt::Key_Question VK_OEM_2). 0 for keys
// without a code (modifier-only presses give VK_SHIFT, VK_CONTROL, VK_MENU).
std::uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// The hot-key mask of a key press: Shift, Ctrl and Alt, plus HOTKEYF_EXT for the extended keys.
std::uint16_t HotkeyModifiersOf(std::uint16_t virtualKey, Qt::KeyboardModifiers modifiers);

// Whether a virtual key sits on the extended block (the hot-key control marks those with
// HOTKEYF_EXT).
bool IsExtendedKey(std::uint16_t virtualKey);

// F1 to F24: keys that type nothing, so one alone can be a hotkey.
constexpr bool IsFunctionKey(std::uint16_t virtualKey) { return virtualKey >= VK_F1 && virtualKey <= VK_F24; }

// Back to Qt, for showing and editing a stored hotkey: the Qt key (0 when the code names none) and
// the modifiers of the mask (keypad codes add Qt::KeypadModifier).
int QtKeyOf(std::uint16_t virtualKey);
Qt::KeyboardModifiers QtModifiersOf(std::uint16_t virtualKey, std::uint16_t hotkeyModifiers);

} // namespace moraine::platform
