// The Bookmarks Bar's settings ("Bookmarks Bar"): whether the bar shows and how its buttons look.
#pragma once

namespace moraine {

enum class BarButtonStyle : int { Text = 0, Icons = 1, TextAndIcons = 2 };

struct BookmarksBarSettings {
    int Show = 0; // "Show": the bar is shown
    BarButtonStyle Style = BarButtonStyle::TextAndIcons; // "Style": 0 text, 1 icons, 2 both
};

} // namespace moraine
