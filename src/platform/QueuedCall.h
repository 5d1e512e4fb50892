// Hand-overs from one thread to another that Qt orders: a call run later on a QObject's thread,
// a bare wake-up event, and the end of a QThread before its wait() returns.
#pragma once

#include <QEvent>

#include <functional>

class QObject;

namespace moraine::platform {

// Runs `call` on the thread of `receiver`, from its event loop, after everything the calling
// thread did before this call (the data a request carries is complete when it runs). Any thread.
// False when Qt refused to queue it; `call` is then dropped without running.
//
// Qt's queue guarantees the order, but its locks are futexes inside a library built without
// ThreadSanitizer, which therefore does not see them; in a ThreadSanitizer build this says it.
bool QueueCall(QObject* receiver, std::function<void()> call);

// Posts a new event of `type`, carrying nothing, to `receiver` (QCoreApplication::postEvent).
// Any thread. What the receiver then does must be handed over some other way (a lock).
void PostWakeEvent(QObject* receiver, QEvent::Type type);

// For an order Qt gives by other means (a QThread's run() ends before its wait() returns): what
// one thread did before HandOver(token) happens before what another does after TakeOver(token)
// with the same token, which says so to ThreadSanitizer. Nothing in other builds.
void HandOver(const void* token);
void TakeOver(const void* token);

} // namespace moraine::platform
