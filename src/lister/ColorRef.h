// Colours as the settings store keeps them (0x00BBGGRR) and their conversion to Qt colours.
#pragma once

#include <QColor>

#include <cstdint>

namespace moraine {

using ColorRef = std::uint32_t; // 0x00BBGGRR

// A value no stored colour takes (its high byte is set): "no colour chosen".
inline constexpr ColorRef kNoColor = 0xFFFFFFFFu;

constexpr int RedOf(ColorRef c)
{
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(ColorRef c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}

// Channels outside 0..255 are clamped.
constexpr ColorRef MakeColorRef(int red, int green, int blue)
{
    auto clamp = [](int v) { return static_cast<ColorRef>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return clamp(red) | clamp(green) << 8 | clamp(blue) << 16;
}

inline QColor ToQColor(ColorRef c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}
inline ColorRef ToColorRef(const QColor& c)
{
    return MakeColorRef(c.red(), c.green(), c.blue());
}

} // namespace moraine
