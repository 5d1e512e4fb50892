// For the start-up benchmark: with MORAINE_STARTUP_PROBE set, the program writes "painted" to its
// standard output once its main window has been painted for the first time.
#pragma once

#include <QWidget>

namespace moraine {

// Watches `window` (not owned; the probe dies with it) for its first paint. Main thread.
void ReportFirstPaint(QWidget& window);

} // namespace moraine
