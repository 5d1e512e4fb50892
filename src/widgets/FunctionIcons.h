// The icons of the internal functions: a grey 16 x 16 icon for a button at rest and a colour one
// for a button under the pointer or pressed, tied to the functions by resource numbers, and the
// drop-arrow image of the button bars. The images are painted by the program itself.
#pragma once

#include <QPixmap>

#include <array>

namespace moraine {

// Icon resource numbers by function position (command id - 100); 0 = the function has no icon.
inline constexpr std::array<int, 29> kGreyIconIds = { 0, 172, 191, 176, 177, 187, 188, 195, 200, 189, 0, 190,
    178, 193, 0, 183, 194, 0, 181, 180, 199, 197, 182, 179, 186, 228, 0, 231, 232 };
inline constexpr std::array<int, 29> kColourIconIds = { 0, 220, 215, 203, 204, 211, 212, 218, 226, 213, 0,
    214, 227, 217, 0, 210, 230, 0, 208, 207, 225, 229, 209, 205, 224, 206, 0, 233, 234 };

// The small down arrow drawn on the arrow part of a button with a drop-down list.
inline constexpr int kDropArrowIcon = 146;
inline constexpr int kIconSize = 16;

// The image of an icon resource; a null pixmap for a number that names no icon (a missing
// resource gives a button without an icon). Main thread (or any thread owning a QGuiApplication).
QPixmap LoadIconResource(int resource);

// The resource number of a function's grey or colour icon; 0 for an action of 0, one outside 101
// to 126, or a function without icons.
int GreyIconId(int commandId);
int ColourIconId(int commandId);

} // namespace moraine
