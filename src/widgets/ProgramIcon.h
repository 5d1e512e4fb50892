// Moraine's own icon: two panes side by side on a blue tile, drawn in code at any size, so the
// window manager, the painted caption, the About box and the desktop's icon theme all show the
// same picture.
#pragma once

#include <QIcon>
#include <QImage>

#include <string>

namespace moraine {

// The sizes the program's icon set holds, and the ones written into an icon theme.
inline constexpr int kProgramIconSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };

// The icon's name in an icon theme (the desktop entry names it).
inline constexpr const char* kProgramIconName = "moraine";

// The picture at `size` x `size` pixels on a transparent ground (ARGB). Any thread.
QImage DrawProgramIcon(int size);

// Every size of kProgramIconSizes. Main thread (QIcon is a paint resource).
QIcon ProgramIcon();

// Writes <folder>/hicolor/<n>x<n>/apps/moraine.png for every size, making the folders; the
// first path that cannot be written, or empty when all were.
std::string ExportProgramIcons(const std::string& folder);

} // namespace moraine
