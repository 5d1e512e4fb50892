// The FTP connection log: the frame's log view registers itself here, and the FTP layer appends to
// it from any thread without knowing the window.
#pragma once

#include "platform/MessageQueue.h"

#include <string>

namespace moraine {

// The log view's window; 0 while there is none. Set and cleared by the view's owner.
void SetConnectionLogView(WindowHandle view);
WindowHandle ConnectionLogView();

// Appends `text` to the log view: posted (UM_LOG_APPEND, wparam a const std::string* to a copy the
// queue owns), so an engine thread never waits for the main thread, which may itself be waiting
// for that engine. Nothing happens without a view. Any thread.
void AppendToConnectionLog(std::string text);

}  // namespace moraine
