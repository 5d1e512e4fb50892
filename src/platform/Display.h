// What the settings need to know of the screen and the desktop's colour scheme.
#pragma once

#include <cstdint>

namespace moraine::platform {

// The primary screen's vertical logical dots per inch; 96 without an application or a screen.
int LogicalDpiY();

// Colours of the desktop's scheme, taken from the application palette when asked.
enum class SystemColor {
    ButtonFace, // the face of push buttons and bars
    Window, // the background of lists and edit fields
    ActiveCaption, // the title of the active window (the palette's highlight)
};

// The colour as 0x00BBGGRR; fixed classic values when there is no application.
uint32_t SystemColorValue(SystemColor which);

// 0x00BBGGRR from red, green and blue.
constexpr uint32_t Rgb(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

} // namespace moraine::platform
