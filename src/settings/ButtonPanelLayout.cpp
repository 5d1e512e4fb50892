// Button records with the index refusals of the panel.
#include "settings/ButtonPanelLayout.h"

#include "settings/InternalFunctions.h"

#include <algorithm>

namespace moraine {

std::vector<DropEntry> BuiltInDropList(int button)
{
    auto entry = [](int id) { return DropEntry { std::string(InternalFunctionName(id)), id }; };
    switch (button) {
    case 0:
        return { entry(104) };
    case 2:
        return { entry(108) };
    case 3:
        return { entry(120) };
    case 6:
        return { entry(106) };
    case 9:
        return { entry(114), entry(121) };
    default:
        return {};
    }
}

void ButtonPanelLayout::SetCount(uint16_t count)
{
    m_buttons.resize(std::min(count, kButtonIndexLimit));
}

bool ButtonPanelLayout::ValidIndex(int index) const
{
    return index >= 0 && static_cast<int16_t>(index) >= 0 && index < static_cast<int>(m_buttons.size());
}

bool ButtonPanelLayout::SetButton(int index, std::string_view label, int action)
{
    if (!ValidIndex(index))
        return false;
    ButtonRecord& button = m_buttons[static_cast<size_t>(index)];
    button.label = label.substr(0, kButtonLabelLength);
    button.action = action;
    return true;
}

const ButtonRecord* ButtonPanelLayout::Button(int index) const
{
    return ValidIndex(index) ? &m_buttons[static_cast<size_t>(index)] : nullptr;
}

bool ButtonPanelLayout::SetDropList(int index, std::vector<DropEntry> entries)
{
    if (!ValidIndex(index))
        return false;
    if (entries.size() > kMaxDropEntries)
        entries.resize(kMaxDropEntries);
    m_buttons[static_cast<size_t>(index)].drops = std::move(entries);
    return true;
}

int ButtonPanelLayout::DropCount(int index) const
{
    return ValidIndex(index) ? static_cast<int>(m_buttons[static_cast<size_t>(index)].drops.size()) : 0;
}

} // namespace moraine
