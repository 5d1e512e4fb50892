// Band values with their defaults.
#include "settings/BandSettings.h"

#include <string>

namespace moraine {

namespace {
constexpr int kIds[kModularBandCount] = { 21, 20, 50, 51, 12, 22 };
constexpr int kWidths[kModularBandCount] = { 0, 0, 290, 290, 0, 0 };
constexpr int kUnbrokenId = 51;
} // namespace

const char* BandSection(bool modularView)
{
    return modularView ? "ModBars" : "StdBars";
}

BandSetting DefaultBand(int index)
{
    BandSetting band;
    if (index < 0 || index >= kModularBandCount)
        return band;
    band.id = kIds[index];
    band.brk = band.id == kUnbrokenId ? 0 : 1;
    band.width = kWidths[index];
    return band;
}

BandSetting ReadBand(const Profile& profile, bool modularView, int index)
{
    const char* section = BandSection(modularView);
    std::string n = std::to_string(index);
    BandSetting fallback = DefaultBand(index);
    BandSetting band;
    band.id = profile.ReadInt(section, "ID" + n, fallback.id);
    band.brk = profile.ReadInt(section, "Break" + n, band.id == kUnbrokenId ? 0 : 1);
    band.width = profile.ReadInt(section, "Width" + n, fallback.width);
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
