// Range-checked access to the function entries.
#include "settings/HotkeySettings.h"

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

} // namespace moraine
