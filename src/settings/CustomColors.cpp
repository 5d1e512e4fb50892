// Custom colours, written only where they changed.
#include "settings/CustomColors.h"

#include <string>

namespace moraine {

CustomColorArray ReadCustomColors(const Profile& profile)
{
    CustomColorArray colors;
    for (int i = 0; i < kCustomColorCount; ++i)
        colors[static_cast<size_t>(i)] = static_cast<uint32_t>(
            profile.ReadInt("Custom Colors", std::to_string(i), static_cast<int>(kCustomColorDefault)));
    return colors;
}

void WriteChangedCustomColors(Profile& profile, const CustomColorArray& colors, CustomColorArray& previous)
{
    platform::Store::Batch batch(profile.Store());
    for (size_t i = 0; i < colors.size(); ++i) {
        if (colors[i] == previous[i])
            continue;
        if (colors[i] == kCustomColorDefault)
            profile.DeleteValue("Custom Colors", std::to_string(i));
        else
            profile.WriteInt("Custom Colors", std::to_string(i), static_cast<int>(colors[i]));
    }
    previous = colors;
}

} // namespace moraine
