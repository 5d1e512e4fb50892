// Range-checked access to the function entries.
#include "settings/HotkeySettings.h"

#include "platform/VirtualKeys.h"

namespace moraine {

namespace {
// The one gate in front of m_entries: for an index outside 0 to 25 the methods below write nothing
// and return null or 0, so the array's unchecked operator[] is not reached.
bool InRange(int i)
{
    return i >= 0 && i < InternalFunctionCount;
}
} // namespace

HotkeySettings::HotkeySettings()
{
    // Entry 0 takes table position 1, which skips the empty name: "All" goes to entry 0 and
    // "Container" to entry 25.
    for (int i = 0; i < InternalFunctionCount; ++i)
        m_entries[static_cast<size_t>(i)].label = InternalFunctionNames[static_cast<size_t>(i + 1)];
}

void HotkeySettings::SetLabel(int i, std::string_view label)
{
    // Starting at 0, substr cannot throw, even for an empty label.
    if (InRange(i))
        m_entries[static_cast<size_t>(i)].label = label.substr(0, kHotkeyLabelLength);
}

const HotkeyEntry* HotkeySettings::Entry(int i) const
{
    return InRange(i) ? &m_entries[static_cast<size_t>(i)] : nullptr;
}

void HotkeySettings::SetKey(int i, uint16_t virtualKey, uint16_t modifiers)
{
    if (!InRange(i))
        return;
    m_entries[static_cast<size_t>(i)].virtualKey = virtualKey;
    m_entries[static_cast<size_t>(i)].modifiers = modifiers;
}

uint16_t HotkeySettings::VirtualKey(int i) const
{
    return InRange(i) ? m_entries[static_cast<size_t>(i)].virtualKey : 0;
}

uint16_t HotkeySettings::Modifiers(int i) const
{
    return InRange(i) ? m_entries[static_cast<size_t>(i)].modifiers : 0;
}

namespace {

struct LayoutKey {
    int function; // command id
    uint16_t virtualKey;
    uint16_t modifiers;
};

constexpr uint16_t F(int n)
{
    return static_cast<uint16_t>(platform::VK_F1 + n - 1);
}

// The functions the commander layout gives keys to.
constexpr LayoutKey kCommanderLayout[] = {
    { 127, F(3), 0 },             // View
    { 128, F(4), 0 },             // Edit
    { 103, F(5), 0 },             // Copy
    { 105, F(6), 0 },             // Move
    { 107, F(6), kHotkeyShift },  // Rename
    { 111, F(7), 0 },             // New Folder
    { 112, F(8), 0 },             // Delete
    { 116, 'R', kHotkeyControl }, // Refresh
    { 119, F(7), kHotkeyAlt },    // Find
};

} // namespace

void ApplyKeyLayout(HotkeySettings& hotkeys, int layout)
{
    if (layout == kCommanderKeys) {
        for (const LayoutKey& key : kCommanderLayout) {
            for (int i = 0; i < InternalFunctionCount; ++i)
                if (hotkeys.VirtualKey(i) == key.virtualKey && (hotkeys.Modifiers(i) & ~kHotkeyExtended) == key.modifiers)
                    hotkeys.SetKey(i, 0, 0);
        }
        for (const LayoutKey& key : kCommanderLayout)
            hotkeys.SetKey(key.function - 101, key.virtualKey, key.modifiers);
        hotkeys.F5Refresh = 0;
    } else {
        // The program's own layout: those functions have no key, and F5 refreshes again.
        for (const LayoutKey& key : kCommanderLayout)
            hotkeys.SetKey(key.function - 101, 0, 0);
        hotkeys.F5Refresh = 1;
        layout = kMoraineKeys;
    }
    hotkeys.KeyLayout = layout;
}

} // namespace moraine
