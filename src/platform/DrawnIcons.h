// Moraine's own small icons, for a desktop whose icon theme has none for a kind of entry (a bare
// machine with no theme installed, a theme without file-type icons). Drawn with QPainter on a
// 16 x 16 grid.
#pragma once

#include <QPixmap>

#include <string_view>

namespace moraine::platform {

enum class DrawnIcon {
    File, // a blank page: any kind without a drawing of its own
    Folder,
    Text,
    Image,
    Audio,
    Video,
    Archive,
    Program, // executables and scripts
    Document, // office documents, spreadsheets, presentations, PDF
    Drive,
    Network,
    Server,
};
inline constexpr int kDrawnIconCount = static_cast<int>(DrawnIcon::Server) + 1;

// The drawing for a kind of file, from its theme icon names (freedesktop names such as
// "text-x-generic", "package-x-generic", "x-office-document"): the generic name decides, the
// specific name when the generic one is no help. Any thread.
DrawnIcon DrawnIconFor(std::string_view name, std::string_view generic);

// A new 16 x 16 picture of `kind` on a transparent ground. Main thread (paint resources);
// callers keep the picture rather than drawing it again.
QPixmap DrawIcon(DrawnIcon kind);

} // namespace moraine::platform
