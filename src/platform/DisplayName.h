// Names are bytes; this turns them into text for the screen only. Nothing shown this way may be
// turned back into a name: keep the bytes for every operation.
#pragma once

#include <QString>

#include <string_view>

namespace moraine::platform {

// `bytes` read as UTF-8 for display. A byte sequence that is not UTF-8 shows as U+FFFD, and so
// does a control character (a newline in a name would otherwise break a one-line cell). Any
// thread.
QString DisplayName(std::string_view bytes);

} // namespace moraine::platform
