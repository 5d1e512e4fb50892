// The font height arithmetic between stored sizes and descriptions.
#include "settings/Appearance.h"

#include <cstdlib>

namespace moraine {

FontDescription MakeFontDescription(std::string_view face, int tenthsOfPoint, int dpi)
{
    FontDescription font;
    font.height = -static_cast<int32_t>(static_cast<int64_t>(tenthsOfPoint) * dpi / 720);
    font.faceName = face.substr(0, kFaceNameLength);
    return font;
}

int FontSizeTenths(const FontDescription& font, int dpi)
{
    if (dpi <= 0)
        return 0;
    int64_t numerator = -static_cast<int64_t>(font.height) * 720;
    int64_t quotient = numerator / dpi;
    int64_t remainder = numerator % dpi;
    if (std::llabs(remainder) * 2 >= dpi)
        quotient += numerator < 0 ? -1 : 1;
    return static_cast<int>(quotient);
}

} // namespace moraine
