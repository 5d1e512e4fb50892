// The list's eight colours (0x00BBGGRR, as the settings keep them) and their defaults.
#pragma once

#include "lister/ColorRef.h"

namespace moraine {

struct Appearance;

// Normal and "Hi" (selected) pairs of folder rows and file rows.
struct ListColors {
    ColorRef folderText = 0xBE0000;
    ColorRef folderBack = 0xFFFFFF;
    ColorRef folderTextHi = 0xFFFFFF;
    ColorRef folderBackHi = 0xBE0000;
    ColorRef fileText = 0x000000;
    ColorRef fileBack = 0xFFFFFF;
    ColorRef fileTextHi = 0xFFFFFF;
    ColorRef fileBackHi = 0x505050;
};

// The defaults, with both backgrounds in the desktop's window colour.
ListColors DefaultListColors();
// The eight list colours of the "Colors" settings (UM_APPLYCOLORS).
ListColors ListColorsFrom(const Appearance& appearance);

} // namespace moraine
