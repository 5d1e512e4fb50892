// The pickers the preferences dialog opens from its pages: a colour, a font, a local folder. The
// dialog takes them as functions so that tests can answer them without a nested modal dialog.
#pragma once

#include "lister/ColorRef.h"
#include "settings/Appearance.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace moraine {

class Profile;

// Each answers the chosen value, or nothing when the user cancelled. Main thread only.
struct PrefsPickers {
    std::function<std::optional<ColorRef>(ColorRef initial, QWidget* parent)> color;
    std::function<std::optional<FontDescription>(const FontDescription& initial, QWidget* parent)> font;
    std::function<std::optional<std::string>(const std::string& initial, QWidget* parent)> folder;
};

// The program's own: VColorDialog (custom colours in `profile`, which outlives the pickers),
// Qt's non-native font dialog on screen fonts, Qt's non-native folder chooser.
PrefsPickers DefaultPrefsPickers(Profile& profile);

} // namespace moraine
