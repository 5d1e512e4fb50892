// ASCII-case-insensitive tests for the location tokens ("cache:", "ftp://", "container:"), which
// are words of the program rather than file names and so are taken in any letter case.
#pragma once

#include <string_view>

namespace moraine {

constexpr char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool StartsWithFolded(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (FoldAscii(text[i]) != FoldAscii(prefix[i]))
            return false;
    }
    return true;
}

constexpr bool EqualsFolded(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsWithFolded(a, b);
}

}  // namespace moraine
