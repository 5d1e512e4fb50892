// Posting the store's saves and its first failure to the main thread.
#include "frame/StoreNotices.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "platform/QueuedCall.h"

#include <QCoreApplication>

namespace moraine {

namespace {
// Routes the store's save requests and failure reports through calls queued on the application
// object, until disconnecting clears both hooks and saves directly.
constexpr const char* kTraceSource = "Prefs";
} // namespace

void ConnectStoreToEventLoop(platform::Store& store)
{
    QCoreApplication* app = QCoreApplication::instance();
    store.SetSaveScheduler([app, &store] {
        platform::QueueCall(app, [&store] {
            if (!store.Save())
                TRACE(store.SaveProblem());
        });
    });
    store.SetSaveFailureHandler([app](const std::string& problem) {
        // The text is captured by value because the handler's reference may be gone when the
        // queued call runs.
        platform::QueueCall(app, [problem] { ReportMessage(problem, MB_OK | MB_ICONSTOP); });
    });
}

void DisconnectStoreFromEventLoop(platform::Store& store)
{
    // Clearing comes first, so the final Save cannot use these hooks.
    store.SetSaveScheduler({});
    store.SetSaveFailureHandler({});
    if (!store.Save())
        TRACE(store.SaveProblem());
}

} // namespace moraine
