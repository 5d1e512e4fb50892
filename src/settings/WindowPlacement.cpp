// The nine placement values.
#include "settings/WindowPlacement.h"

namespace moraine {

void RestorePlacement(const Profile& profile, WindowPlacement& placement, std::string_view section,
    const PlacementRect& defaultNormal)
{
    placement.showCmd = profile.ReadInt(section, "ShowCmd", kShowNormal);
    placement.maxPosition.x = profile.ReadInt(section, "PosMaxX", placement.maxPosition.x);
    placement.maxPosition.y = profile.ReadInt(section, "PosMaxY", placement.maxPosition.y);
    placement.minPosition.x = profile.ReadInt(section, "PosMinX", placement.minPosition.x);
    placement.minPosition.y = profile.ReadInt(section, "PosMinY", placement.minPosition.y);
    placement.normal.left = profile.ReadInt(section, "PosNorX", defaultNormal.left);
    placement.normal.top = profile.ReadInt(section, "PosNorY", defaultNormal.top);
    placement.normal.right = profile.ReadInt(section, "PosNorCX", defaultNormal.right);
    placement.normal.bottom = profile.ReadInt(section, "PosNorCY", defaultNormal.bottom);
}

void SavePlacement(Profile& profile, const WindowPlacement& placement, std::string_view section)
{
    platform::Store::Batch batch(profile.Store());
    profile.WriteInt(section, "ShowCmd", placement.showCmd);
    profile.WriteInt(section, "PosMaxX", placement.maxPosition.x);
    profile.WriteInt(section, "PosMaxY", placement.maxPosition.y);
    profile.WriteInt(section, "PosMinX", placement.minPosition.x);
    profile.WriteInt(section, "PosMinY", placement.minPosition.y);
    profile.WriteInt(section, "PosNorX", placement.normal.left);
    profile.WriteInt(section, "PosNorY", placement.normal.top);
    profile.WriteInt(section, "PosNorCX", placement.normal.right);
    profile.WriteInt(section, "PosNorCY", placement.normal.bottom);
}

} // namespace moraine
