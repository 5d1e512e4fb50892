// Band values with their defaults.
#include "settings/BandSettings.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace moraine {

namespace {
constexpr int kIds[kModularBandCount] = { 21, 20, 50, 51, 12, 22, kBookmarksBarBandId };
constexpr int kWidths[kModularBandCount] = { 0, 0, 290, 290, 0, 0, 0 };
constexpr int kStandardIds[kStandardBandCount] = { 21, 20, kBookmarksBarBandId };
constexpr int kUnbrokenId = 51;
constexpr int kMaxBandWidth = 16384;
} // namespace

const char* BandSection(bool modularView)
{
    return modularView ? "ModBars" : "StdBars";
}

BandSetting DefaultBand(int index, bool modularView)
{
    BandSetting band;
    if (index < 0 || index >= (modularView ? kModularBandCount : kStandardBandCount))
        return band;
    band.id = modularView ? kIds[index] : kStandardIds[index];
    band.brk = band.id == kUnbrokenId ? 0 : 1;
    band.width = modularView ? kWidths[index] : 0;
    return band;
}

BandSetting ReadBand(const Profile& profile, bool modularView, int index)
{
    const char* section = BandSection(modularView);
    std::string n = std::to_string(index);
    BandSetting fallback = DefaultBand(index, modularView);
    BandSetting band;
    band.id = profile.ReadInt(section, "ID" + n, fallback.id);
    // Only the frame's own pieces make bands; a width beyond any screen is a damaged store.
    if (std::find(std::begin(kIds), std::end(kIds), band.id) == std::end(kIds))
        band.id = fallback.id;
    band.brk = profile.ReadInt(section, "Break" + n, band.id == kUnbrokenId ? 0 : 1) != 0 ? 1 : 0;
    band.width = profile.ReadInt(section, "Width" + n, fallback.width);
    if (band.width < 0 || band.width > kMaxBandWidth)
        band.width = fallback.width;
    return band;
}

void WriteBand(Profile& profile, bool modularView, int index, const BandSetting& band)
{
    const char* section = BandSection(modularView);
    std::string n = std::to_string(index);
    platform::Store::Batch batch(profile.Store());
    profile.WriteInt(section, "ID" + n, band.id);
    profile.WriteInt(section, "Break" + n, band.brk);
    profile.WriteInt(section, "Width" + n, band.width);
}

} // namespace moraine
