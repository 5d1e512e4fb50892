// How the program's settings store meets the event loop: every write of one command is saved
// together, in one atomic write posted to the main thread, and the first save that fails is put
// to the user in a message box (later failures are only traced), not only traced.
#pragma once

#include "platform/Store.h"

namespace moraine {

// `store` is not owned and must outlive the application object's event loop. Main thread, with
// a QCoreApplication.
void ConnectStoreToEventLoop(platform::Store& store);

// At exit, once the windows have written their last values: saves what is left, now, and leaves
// the event loop alone from then on (a failure is traced only).
void DisconnectStoreFromEventLoop(platform::Store& store);

} // namespace moraine
