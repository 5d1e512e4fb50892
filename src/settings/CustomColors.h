// The sixteen custom colours of the colour dialog ("Custom Colors", values "0" to "15", each
// 0x00BBGGRR, default white). User-interface thread only.
#pragma once

#include "settings/Profile.h"

#include <array>
#include <cstdint>

namespace moraine {

inline constexpr int kCustomColorCount = 16;
inline constexpr uint32_t kCustomColorDefault = 0xFFFFFF;

using CustomColorArray = std::array<uint32_t, kCustomColorCount>;

CustomColorArray ReadCustomColors(const Profile& profile);

// Writes the entries of `colors` that differ from `previous`; an entry that became white has its
// value deleted instead. Then `previous` equals `colors`.
void WriteChangedCustomColors(Profile& profile, const CustomColorArray& colors, CustomColorArray& previous);

} // namespace moraine
