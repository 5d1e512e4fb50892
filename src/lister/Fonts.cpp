// Stored font descriptions to Qt fonts.
#include "lister/Fonts.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace moraine {

// Converts stored font descriptions to Qt fonts and back, measuring in pixels. Unset face, height
// or weight keeps the application font's value, while the three style flags are always applied.
QFont FontFromDescription(const FontDescription& d)
{
    QFont font = QApplication::font();
    if (!d.faceName.empty())
        font.setFamily(QString::fromUtf8(d.faceName.data(), static_cast<qsizetype>(d.faceName.size())));
    if (d.height != 0)
        font.setPixelSize(std::abs(d.height));
    if (d.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(d.weight));
    font.setItalic(d.italic != 0);
    font.setUnderline(d.underline != 0);
    font.setStrikeOut(d.strikeOut != 0);
    return font;
}

FontDescription DescriptionFromFont(const QFont& font, const FontDescription& base, int dpi)
{
    FontDescription d = base;
    d.faceName = font.family().toStdString().substr(0, kFaceNameLength);
    // pixelSize is -1 for a font set in points; then 12 points at 96 dpi become 16 pixels.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize()
                                            : static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0));
    d.height = -std::max(1, pixels);
    // FontFromDescription reads the 0 as no weight set, and keeps the application font's.
    d.weight = font.weight() == QFont::Normal ? 0 : static_cast<int32_t>(font.weight());
    d.italic = font.italic() ? 1 : 0;
    d.underline = font.underline() ? 1 : 0;
    d.strikeOut = font.strikeOut() ? 1 : 0;
    return d;
}

} // namespace moraine
