// The stored layout of the button panel ("ButtonPanel1"): columns, buttons, and per button a
// label, an action and a drop-down list. User-interface threads only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

inline constexpr size_t kButtonLabelLength = 19;
inline constexpr size_t kMaxDropEntries = 255;
// Far more than fit on any screen; a bigger stored count is a damaged store.
inline constexpr uint16_t kMaxButtons = 255;
// The most buttons a panel can hold: every index below it is valid (not negative as 16 bits).
inline constexpr uint16_t kButtonIndexLimit = 32768;

struct DropEntry {
    std::string label; // the name of the function
    int id = 0; // its command id
};

struct ButtonRecord {
    std::string label; // at most 19 characters; empty for an empty button
    int action = 0; // command id run by a click; 0 = an empty button
    std::vector<DropEntry> drops; // 0 to 255 entries
};

// The actions of the 18 buttons of a first start.
inline constexpr std::array<int, 18> kDefaultButtonActions
    = { 103, 123, 101, 107, 111, 0, 105, 124, 102, 110, 115, 0, 112, 0, 109, 114, 117, 113 };

// The built-in drop-down list of a button (used where "%0.2d_DropCount" is -1); empty for most.
std::vector<DropEntry> BuiltInDropList(int button);

class ButtonPanelLayout {
public:
    uint16_t Columns = 6;

    uint16_t Count() const { return static_cast<uint16_t>(m_buttons.size()); }
    // Resizes the panel to `count` buttons, at most kButtonIndexLimit: new buttons are empty,
    // surplus buttons go. Every index below Count() then has a button.
    void SetCount(uint16_t count);

    // A button index is refused when it is not below the count or is negative as 16 bits.
    bool ValidIndex(int index) const;

    // Sets label (cut to 19 characters) and action; false when refused.
    bool SetButton(int index, std::string_view label, int action);
    // Null when refused.
    const ButtonRecord* Button(int index) const;

    // Sets the drop-down list (at most 255 entries are kept); false when refused.
    bool SetDropList(int index, std::vector<DropEntry> entries);
    // The list's entry count; 0 when refused.
    int DropCount(int index) const;

private:
    std::vector<ButtonRecord> m_buttons = std::vector<ButtonRecord>(kDefaultButtonActions.size());
};

} // namespace moraine
