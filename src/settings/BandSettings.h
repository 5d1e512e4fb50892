// The band layout of the main frame's top bar: "ModBars" (modular view, bands 0..6) or "StdBars"
// (standard view, bands 0..2), read and written by the main frame itself. The last band of each
// is the Bookmarks Bar's (id 23), which layouts stored before it existed get as their default.
#pragma once

#include "settings/Profile.h"

namespace moraine {

inline constexpr int kModularBandCount = 7;
inline constexpr int kStandardBandCount = 3;
inline constexpr int kBookmarksBarBandId = 23;

struct BandSetting {
    int id = 0; // the band's identifier
    int brk = 1; // the band starts a new row
    int width = 0; // 0 = let the bar choose
    bool operator==(const BandSetting&) const = default;
};

// "ModBars" or "StdBars".
const char* BandSection(bool modularView);

// The default of band `index` of the modular layout: ids 21, 20, 50, 51, 12, 22, 23; a break unless
// the id is 51; widths 0, 0, 290, 290, 0, 0, 0. The standard layout's: 21, 20, 23, each a row. An
// index outside the layout's gives id 0, a break and width 0.
BandSetting DefaultBand(int index, bool modularView = true);

// "ID%d", "Break%d" (its default follows the id read), "Width%d".
BandSetting ReadBand(const Profile& profile, bool modularView, int index);
void WriteBand(Profile& profile, bool modularView, int index, const BandSetting& band);

} // namespace moraine
