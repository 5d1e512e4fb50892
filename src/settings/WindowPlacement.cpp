// The nine placement values.
#include "settings/WindowPlacement.h"

namespace moraine {

namespace {
// Beyond any desktop: a stored coordinate past it is a damaged store.
constexpr int kMaxCoordinate = 32768;
constexpr int kMinWindowSide = 50;
constexpr int kMaxShowCmd = 11;

bool Plausible(int coordinate)
{
    return coordinate >= -kMaxCoordinate && coordinate <= kMaxCoordinate;
}

bool Plausible(const PlacementRect& r)
{
    // The coordinate checks come first: && stops at the first failure, so the subtractions see
    // only values within +-32768 and cannot overflow. Left 100 with right 149 fails, being 49
    // wide; a right edge before the left gives a negative width and fails too.
    return Plausible(r.left) && Plausible(r.top) && Plausible(r.right) && Plausible(r.bottom)
        && r.right - r.left >= kMinWindowSide && r.bottom - r.top >= kMinWindowSide;
}
} // namespace

void RestorePlacement(const Profile& profile, WindowPlacement& placement, std::string_view section,
    const PlacementRect& defaultNormal)
{
    // The reads below overwrite `placement` in place, so the position checks need this copy to
    // fall back on.
    const WindowPlacement current = placement;
    placement.showCmd = profile.ReadInt(section, "ShowCmd", kShowNormal);
    placement.maxPosition.x = profile.ReadInt(section, "PosMaxX", placement.maxPosition.x);
    placement.maxPosition.y = profile.ReadInt(section, "PosMaxY", placement.maxPosition.y);
    placement.minPosition.x = profile.ReadInt(section, "PosMinX", placement.minPosition.x);
    placement.minPosition.y = profile.ReadInt(section, "PosMinY", placement.minPosition.y);
    placement.normal.left = profile.ReadInt(section, "PosNorX", defaultNormal.left);
    placement.normal.top = profile.ReadInt(section, "PosNorY", defaultNormal.top);
    // Despite the CX and CY in the names, these values are the right and bottom coordinates.
    placement.normal.right = profile.ReadInt(section, "PosNorCX", defaultNormal.right);
    placement.normal.bottom = profile.ReadInt(section, "PosNorCY", defaultNormal.bottom);
    if (placement.showCmd < 0 || placement.showCmd > kMaxShowCmd)
        placement.showCmd = kShowNormal;
    // A point falls back as a pair: a stored x of 40000 discards a good y as well.
    if (!Plausible(placement.maxPosition.x) || !Plausible(placement.maxPosition.y))
        placement.maxPosition = current.maxPosition;
    if (!Plausible(placement.minPosition.x) || !Plausible(placement.minPosition.y))
        placement.minPosition = current.minPosition;
    // Missing values were filled in one by one, so stored and default edges can mix: a lone stored
    // left of 680 against a default right of 700 is 20 wide, and the whole default rectangle
    // replaces it.
    if (!Plausible(placement.normal))
        placement.normal = defaultNormal;
}

void SavePlacement(Profile& profile, const WindowPlacement& placement, std::string_view section)
{
    // Declared before the writes and alive until the function returns, so all nine fall within the
    // batch.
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
