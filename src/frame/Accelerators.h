// The hotkey accelerator table of the main frame: one entry per internal function, built from the
// stored hotkeys, each turning its key into the hotkey command 1124 + the function's position.
#pragma once

#include "settings/HotkeySettings.h"
#include "settings/UserFunctions.h"

#include <vector>
#include <cstdint>

namespace moraine {

// The accelerator flags an entry carries.
enum AcceleratorFlag : std::uint8_t {
    FVIRTKEY = 0x01,
    FSHIFT = 0x04,
    FCONTROL = 0x08,
    FALT = 0x10,
};

struct Accelerator {
    std::uint8_t flags = FVIRTKEY;
    std::uint16_t key = 0; // virtual-key code; 0 never matches
    int command = 0;
};

// Hotkey commands: 1124 + n runs the function at position n (1 to 100; only 1 to 26 exist).
inline constexpr int kFirstHotkeyCommand = 1124;
inline constexpr int kLastHotkeyCommand = 1224;

// The function command (100 + n) a hotkey command stands for; 0 for an id outside 1125 to 1224.
int FunctionOfHotkeyCommand(int command);

// Main thread only (built and consulted by the frame).
class AcceleratorTable {
public:
    // Entry i for the function at position i + 1: its key, its Shift, Ctrl and Alt modifiers (the
    // extended-key flag has no accelerator counterpart), command 1125 + i; then one entry per user
    // function, whose command is the function's own id.
    void Build(const HotkeySettings& hotkeys, const UserFunctionList& user = UserFunctionList());

    // The command of the first entry whose key is `virtualKey` and whose Shift, Ctrl and Alt are
    // exactly those of `hotkeyModifiers` (HOTKEYF_ flags; HOTKEYF_EXT is ignored); 0 when none.
    int Match(std::uint16_t virtualKey, std::uint16_t hotkeyModifiers) const;

    const std::vector<Accelerator>& Entries() const { return m_entries; }

private:
    std::vector<Accelerator> m_entries = std::vector<Accelerator>(InternalFunctionCount);
};

} // namespace moraine
