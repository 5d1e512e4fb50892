// Dialog units, the font-relative measure the dialog layouts are given in.
#pragma once

#include <QSize>

class QWidget;

namespace moraine {

// Pixels of a `width` by `height` dialog-unit area in the widget's font: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of its height.
QSize DialogUnitsToPixels(const QWidget& widget, int width, int height);

}  // namespace moraine
