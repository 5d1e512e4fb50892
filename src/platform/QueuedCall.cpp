// QueueCall and PostWakeEvent, with the ThreadSanitizer annotations that stand in for Qt's own
// locks.
#include "platform/QueuedCall.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace moraine::platform {

void HandOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

void TakeOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

namespace {

// The objects Qt's queue carries (the event, the queued functor) are written here and read on
// the receiver's thread before any code of ours runs there: their writes are left out of the
// race detection, the queue's lock orders them.
class QueueWrites {
public:
    QueueWrites()
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_ignore_thread_begin();
#endif
    }
    ~QueueWrites()
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_ignore_thread_end();
#endif
    }
    QueueWrites(const QueueWrites&) = delete;
    QueueWrites& operator=(const QueueWrites&) = delete;
};

} // namespace

bool QueueCall(QObject* receiver, std::function<void()> call)
{
    auto box = std::make_shared<std::function<void()>>(std::move(call));
    const void* token = box.get();
    HandOver(token);
    QueueWrites writes;
    return QMetaObject::invokeMethod(
        receiver,
        [box = std::move(box)] {
            TakeOver(box.get());
            (*box)();
        },
        Qt::QueuedConnection);
}

void PostWakeEvent(QObject* receiver, QEvent::Type type)
{
    QueueWrites writes;
    QCoreApplication::postEvent(receiver, new QEvent(type));
}

} // namespace moraine::platform
