// Fonts of the stored descriptions: face, character height in pixels, weight and italic.
#pragma once

#include "settings/Appearance.h"

#include <QFont>

namespace moraine {

// A negative height is the character height in pixels, a positive one the cell height (taken as
// the same here); 0 keeps the application font's size. Unknown faces fall back through Qt's font
// substitution; an empty face keeps the application font's family.
QFont FontFromDescription(const FontDescription& description);

// The description of a font chosen by the user, on a screen of `dpi`: its face, its character
// height in pixels (negative; a point size is converted at `dpi`), weight (normal as 0) and
// italic; the other members as in `base`.
FontDescription DescriptionFromFont(const QFont& font, const FontDescription& base, int dpi);

} // namespace moraine
