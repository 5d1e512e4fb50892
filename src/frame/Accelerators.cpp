// Building the hotkey accelerators and matching a key press against them.
#include "frame/Accelerators.h"

namespace moraine {

namespace {

// Turns stored hotkeys into a table of key, modifier flags and command, and looks key presses up
// in it. Build and Match both convert modifiers with AcceleratorFlagsOf, so they compare alike.
// This mask drops FVIRTKEY, which entries carry and a press does not: Ctrl+Shift is 0x0C, its
// entry 0x0D.
constexpr std::uint8_t kModifierFlags = FSHIFT | FCONTROL | FALT;

std::uint8_t AcceleratorFlagsOf(std::uint16_t hotkeyModifiers)
{
    std::uint8_t flags = 0;
    if (hotkeyModifiers & kHotkeyShift)
        flags |= FSHIFT;
    if (hotkeyModifiers & kHotkeyControl)
        flags |= FCONTROL;
    if (hotkeyModifiers & kHotkeyAlt)
        flags |= FALT;
    return flags;
}

} // namespace

int FunctionOfHotkeyCommand(int command)
{
    // The first ID itself stands for no function: 1124 gives 0, 1125 gives 101 and 1224 gives 200.
    if (command <= kFirstHotkeyCommand || command > kLastHotkeyCommand)
        return 0;
    return 100 + (command - kFirstHotkeyCommand);
}

void AcceleratorTable::Build(const HotkeySettings& hotkeys, const UserFunctionList& user)
{
    m_entries.assign(InternalFunctionCount, Accelerator {});
    for (int i = 0; i < InternalFunctionCount; ++i) {
        Accelerator& entry = m_entries[static_cast<size_t>(i)];
        entry.key = hotkeys.VirtualKey(i);
        entry.flags = FVIRTKEY | AcceleratorFlagsOf(hotkeys.Modifiers(i));
        entry.command = kFirstHotkeyCommand + i + 1;
    }
    // User functions come last, so an internal function with the same key and modifiers wins in
    // Match.
    for (const UserFunction& f : user.functions)
        m_entries.push_back({ static_cast<std::uint8_t>(FVIRTKEY | AcceleratorFlagsOf(f.modifiers)), f.virtualKey, f.id });
}

int AcceleratorTable::Match(std::uint16_t virtualKey, std::uint16_t hotkeyModifiers) const
{
    // Without this, key 0 would match entries that have no key.
    if (virtualKey == 0)
        return 0;
    const std::uint8_t pressed = AcceleratorFlagsOf(hotkeyModifiers);
    for (const Accelerator& entry : m_entries)
        if (entry.key == virtualKey && (entry.flags & kModifierFlags) == pressed)
            return entry.command;
    return 0;
}

} // namespace moraine
