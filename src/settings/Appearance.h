// Gradients, colours and fonts ("Gradients", "Colors", "Fonts"). Colours are 0x00BBGGRR; a font
// is a full font description whose stored form is face, size in tenths of a point, weight and
// italic. User-interface threads only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace moraine {

inline constexpr size_t kFaceNameLength = 31;
inline constexpr uint8_t kDefaultCharset = 1;

struct FontDescription {
    int32_t height = 0; // negative: the character height in pixels
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0; // 0 = the face's normal weight, else 100 to 900
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = kDefaultCharset;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName; // at most 31 characters

    bool operator==(const FontDescription&) const = default;
};

// A description of `face` (cut to 31 characters) at `tenthsOfPoint` on a screen of `dpi`:
// height = -(size x dpi / 720, truncated), the default character set, everything else 0.
FontDescription MakeFontDescription(std::string_view face, int tenthsOfPoint, int dpi);

// The stored size of a description: -height x 720 / dpi, rounded half away from zero.
int FontSizeTenths(const FontDescription& font, int dpi);

struct Appearance {
    int TitleAuto98 = 1;
    uint8_t TitleGradientStyle = 1; // 1 linear, 2 exponential, 4 none
    uint8_t LabelGradientStyle = 4;

    uint32_t StatusForeground = 0;
    uint32_t StatusBackground = 0; // system button face until loaded
    FontDescription StatusFont;
    uint32_t LabelForeground = 0;
    uint32_t LabelForegroundHi = 0xFFFFFF;
    uint32_t LabelBackground = 0; // system button face
    uint32_t LabelBackgroundHi = 0; // system active caption
    FontDescription LabelFont;
    uint32_t FolderForeground = 0xBE0000;
    uint32_t FolderForegroundHi = 0xFFFFFF;
    uint32_t FolderBackground = 0xFFFFFF; // system window
    uint32_t FolderBackgroundHi = 0xBE0000;
    uint32_t FileForeground = 0;
    uint32_t FileForegroundHi = 0xFFFFFF;
    uint32_t FileBackground = 0xFFFFFF; // system window
    uint32_t FileBackgroundHi = 0;
    FontDescription ListerFont;
    uint32_t Pathbox = 0;
    FontDescription PathboxFont;
    FontDescription ButtonPanelFont;
};

} // namespace moraine
