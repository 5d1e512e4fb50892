// The stored band layout ("ModBars", "StdBars") turned into rebar bands and back.
#pragma once

#include "frame/CReBar.h"
#include "settings/BandSettings.h"

namespace moraine {

// Every band of the frame's rebars is at least this wide for its child.
inline constexpr int kBandMinChildWidth = 100;

// A band for a stored setting: RBBS_BREAK when the setting breaks, always RBBS_GRIPPERALWAYS, and
// RBBS_NOGRIPPER as well when grippers are not shown; a non-zero stored width as its width.
BandInfo BandFromSetting(
    const BandSetting& setting, QWidget* child, int minHeight, int childHeight, bool showGrippers);

// What is stored of band `index`: its id, its break flag and its rectangle's width.
BandSetting SettingOfBand(const CReBar& bar, int index);

} // namespace moraine
