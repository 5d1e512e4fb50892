// Default list colours.
#include "lister/ListColors.h"

#include "platform/Display.h"
#include "settings/Appearance.h"

namespace moraine {

// Supplies the list's eight colours, from the built-in defaults or from the settings.
ListColors DefaultListColors()
{
    ListColors colors;
    colors.folderBack = colors.fileBack = platform::SystemColorValue(platform::SystemColor::Window);
    return colors;
}

ListColors ListColorsFrom(const Appearance& a)
{
    // Filled by position, so the order must match the member order of ListColors.
    return { a.FolderForeground, a.FolderBackground, a.FolderForegroundHi, a.FolderBackgroundHi,
        a.FileForeground, a.FileBackground, a.FileForegroundHi, a.FileBackgroundHi };
}

} // namespace moraine
