// Stored font descriptions to Qt fonts.
#include "frame/Fonts.h"

#include <cstdlib>

namespace moraine {

// Starts from the face name and sets size and weight only when the description gives them, since
// Qt rejects a pixel size of zero; abs drops the height's sign.
QFont FontFromDescription(const FontDescription& d)
{
    QFont font(QString::fromUtf8(d.faceName.data(), static_cast<qsizetype>(d.faceName.size())));
    if (d.height != 0)
        font.setPixelSize(std::abs(d.height));
    if (d.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(d.weight));
    font.setItalic(d.italic != 0);
    font.setUnderline(d.underline != 0);
    font.setStrikeOut(d.strikeOut != 0);
    return font;
}

} // namespace moraine
