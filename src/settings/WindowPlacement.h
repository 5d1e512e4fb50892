// Window placements kept in a settings section: the show state, the maximised and minimised
// positions and the normal rectangle. The frame turns a window into a WindowPlacement and back;
// this side only reads and writes the nine values.
#pragma once

#include "settings/Profile.h"

#include <string_view>

namespace moraine {

struct PlacementPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PlacementPoint&) const = default;
};

struct PlacementRect {
    int left = 0;
    int top = 0;
    int right = 0; // the right and bottom coordinates, not a width and height
    int bottom = 0;
    bool operator==(const PlacementRect&) const = default;
};

inline constexpr int kShowNormal = 1;

struct WindowPlacement {
    int showCmd = kShowNormal;
    PlacementPoint maxPosition; // top-left of the maximised window
    PlacementPoint minPosition; // top-left of the minimised icon
    PlacementRect normal; // the restored rectangle
    bool operator==(const WindowPlacement&) const = default;
};

// The main frame's and the FTP status window's default normal rectangles.
inline constexpr PlacementRect kMainDefaultRect = { 100, 100, 700, 610 };
inline constexpr PlacementRect kFtpWindowDefaultRect = { 61, 28, 594, 211 };

// Fills `placement` (the window's current one) from `section`: "ShowCmd" (default 1), the
// maximised and minimised positions with the current values as defaults, the normal rectangle
// with `defaultNormal`. A value out of bounds (a show state that is none, a coordinate past
// +-32768, a normal rectangle less than 50 pixels wide or high) gives its default. The caller
// applies the result to its window.
void RestorePlacement(const Profile& profile, WindowPlacement& placement, std::string_view section,
    const PlacementRect& defaultNormal);

// Writes the nine values in their order.
void SavePlacement(Profile& profile, const WindowPlacement& placement, std::string_view section);

} // namespace moraine
