// Default list colours.
#include "lister/ListColors.h"

#include "platform/Display.h"

namespace moraine {

ListColors DefaultListColors()
{
    ListColors colors;
    colors.folderBack = colors.fileBack = platform::SystemColorValue(platform::SystemColor::Window);
    return colors;
}

} // namespace moraine
