// Fonts of the stored descriptions: face, character height in pixels, weight and italic.
#pragma once

#include "settings/Appearance.h"

#include <QFont>

namespace moraine {

// A negative height is the character height in pixels, a positive one the cell height (taken as
// the same here); 0 keeps the application font's size. Unknown faces fall back through Qt's font
// substitution.
QFont FontFromDescription(const FontDescription& description);

} // namespace moraine
