// Band settings and rebar bands.
#include "frame/BandLayout.h"

namespace moraine {

BandInfo BandFromSetting(
    const BandSetting& setting, QWidget* child, int minHeight, int childHeight, bool showGrippers)
{
    BandInfo band;
    band.id = setting.id;
    band.child = child;
    band.style
        = (setting.brk != 0 ? RBBS_BREAK : 0) | RBBS_GRIPPERALWAYS | (showGrippers ? 0 : RBBS_NOGRIPPER);
    band.cx = setting.width;
    band.cxMinChild = kBandMinChildWidth;
    band.cyMinChild = minHeight;
    band.cyChild = childHeight;
    return band;
}

BandSetting SettingOfBand(const CReBar& bar, int index)
{
    BandInfo band;
    // An index the bar has no band for gives a default setting, not an error.
    if (!bar.GetBandInfo(index, band))
        return {};
    // The break flag comes back as 1 or 0, so a stored 2 returns as 1. The width is the one the
    // band occupies now, which may differ from the width it was given.
    return { band.id, (band.style & RBBS_BREAK) ? 1 : 0, bar.GetRect(index).width() };
}

} // namespace moraine
