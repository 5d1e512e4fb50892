// Reading what was typed into a dialog's field.
#pragma once

#include <string_view>

namespace moraine {

// The text without the spaces around it (tabs and other blanks are kept: a field takes no tabs).
constexpr std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace moraine
