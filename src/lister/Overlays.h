// The two overlay pictures drawn over row icons: the shortcut arrow (rows with OverlayA, links)
// and the sharing hand (rows with OverlayB, shared items). Drawn here, 16x16 with transparency, so
// they look the same under every icon theme. Images, not pixmaps: they may outlive the application.
#pragma once

#include <QImage>

namespace moraine {

const QImage& ShortcutOverlay();
const QImage& SharedOverlay();

} // namespace moraine
