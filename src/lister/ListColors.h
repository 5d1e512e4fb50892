// The list's eight colours (0x00BBGGRR, as the settings keep them) and their defaults.
#pragma once

#include <QColor>

#include <cstdint>

namespace moraine {

using ListColorRef = std::uint32_t; // 0x00BBGGRR

inline QColor ListColor(ListColorRef c)
{
    return QColor(
        static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Normal and "Hi" (selected) pairs of folder rows and file rows.
struct ListColors {
    ListColorRef folderText = 0xBE0000;
    ListColorRef folderBack = 0xFFFFFF;
    ListColorRef folderTextHi = 0xFFFFFF;
    ListColorRef folderBackHi = 0xBE0000;
    ListColorRef fileText = 0x000000;
    ListColorRef fileBack = 0xFFFFFF;
    ListColorRef fileTextHi = 0xFFFFFF;
    ListColorRef fileBackHi = 0x505050;
};

// The defaults, with both backgrounds in the desktop's window colour.
ListColors DefaultListColors();

} // namespace moraine
