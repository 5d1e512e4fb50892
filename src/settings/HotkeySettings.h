// Labels and hotkeys of the internal functions ("InternalFunctions"), the four key switches
// ("Misc Hotkeys") and the delete confirmations ("Delete Confirmations"). User-interface threads
// only.
#pragma once

#include "settings/InternalFunctions.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace moraine {

inline constexpr size_t kHotkeyLabelLength = 19;
// The longest editor command kept ("Viewer", "Editor").
inline constexpr size_t kEditorLength = 1024;

// Hotkey modifier flags, as the store keeps them.
inline constexpr uint16_t kHotkeyShift = 0x01;
inline constexpr uint16_t kHotkeyControl = 0x02;
inline constexpr uint16_t kHotkeyAlt = 0x04;
inline constexpr uint16_t kHotkeyExtended = 0x08;

struct HotkeyEntry {
    std::string label; // at most 19 characters
    uint16_t virtualKey = 0; // 0 = no hotkey
    uint16_t modifiers = 0;
};

class HotkeySettings {
public:
    // Entry i belongs to the function at table position i + 1 (command id 101 + i); every label
    // starts as the function's name.
    HotkeySettings();

    // Cuts the label to 19 characters; ignored when i is not a function index.
    void SetLabel(int i, std::string_view label);
    // Null when i is out of range.
    const HotkeyEntry* Entry(int i) const;
    // Both ignored (or 0) when i is out of range.
    void SetKey(int i, uint16_t virtualKey, uint16_t modifiers);
    uint16_t VirtualKey(int i) const;
    uint16_t Modifiers(int i) const;

    int F5Refresh = 1;
    int DelDelete = 1;
    int SlashParent = 1;
    int InsMakedir = 1;

    // The key layout last chosen on the Functions page (a KeyLayout), and the program Edit starts
    // (empty: $VISUAL or $EDITOR in a terminal, else the desktop's program): "Viewer".
    int KeyLayout = 0;
    std::string Editor;

    int SingleFile = 0;
    int SingleFolder = 1;
    int MultiFile = 1;
    int MultiFolder = 1;

private:
    std::array<HotkeyEntry, InternalFunctionCount> m_entries;
};

// The two key layouts the Functions page offers. Moraine: the program's own keys (no function key
// on a function, F5 refreshes). Commander: F3 View, F4 Edit, F5 Copy, F6 Move, Shift+F6 Rename,
// F7 New Folder, F8 Delete, Ctrl+R Refresh, Alt+F7 Find; F5 no longer refreshes.
enum KeyLayout { kMoraineKeys = 0, kCommanderKeys = 1 };

// Gives the functions of the layout their keys. Every other function keeps its key, unless it
// had one the layout now gives to another function (that key moves; a key is never on two).
void ApplyKeyLayout(HotkeySettings& hotkeys, int layout);

} // namespace moraine
