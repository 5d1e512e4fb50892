// Per-thread message queues, the window registry, and their hook into Qt's event loop.
#include "platform/MessageQueue.h"

#include "platform/QueuedCall.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <mutex>
#include <unordered_map>

namespace moraine {

namespace {

// Sets our wake-ups apart from Qt's other events for the pump, which go on to QObject.
const QEvent::Type kPumpEvent = static_cast<QEvent::Type>(QEvent::User + 0x4D0);

// Lives on the queue's thread; the thread's Qt event loop hands it our wake-ups.
class QueuePump : public QObject {
public:
    explicit QueuePump(MessageQueue* queue) : m_queue(queue) {}
    bool event(QEvent* e) override
    {
        if (e->type() != kPumpEvent)
            return QObject::event(e);
        m_queue->DeliverAll();
        return true;
    }

private:
    MessageQueue* m_queue;  // not owned: the queue owns us
};

// Ties each handle to its window and to the queue of the thread that constructed it. The mutex
// guards both the map and the counter. Handles only count up from 1, so a stale one cannot reach a
// later window.
struct Registry {
    std::mutex mutex;
    std::unordered_map<WindowHandle, std::pair<Window*, std::shared_ptr<MessageQueue>>> windows;
    WindowHandle next = 1;
};

Registry& registry()
{
    static Registry* r = new Registry;  // never destroyed: windows may outlive static teardown
    return *r;
}

}  // namespace

// Ends the queue with its thread, answering every send still waiting.
class ThreadQueueHolder {
public:
    ~ThreadQueueHolder()
    {
        // Dropping the reference would not be enough: registry entries and other threads may still
        // hold the queue, and their sends would wait for a thread that is gone.
        if (queue)
            queue->Shutdown();
    }
    std::shared_ptr<MessageQueue> queue;
};

namespace {
thread_local ThreadQueueHolder t_queue;
}

// Creates the queue on a thread's first call. If the main thread calls before the application
// object exists, its queue has no pump until AttachEventLoop is called.
std::shared_ptr<MessageQueue> MessageQueue::Current()
{
    if (!t_queue.queue) {
        t_queue.queue = std::make_shared<MessageQueue>();
        // The main thread's loop exists as soon as the application object does.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            t_queue.queue->AttachEventLoop();
    }
    return t_queue.queue;
}

MessageQueue::MessageQueue() : m_owner(std::this_thread::get_id()) {}

MessageQueue::~MessageQueue()
{
    delete m_pump;
}

void MessageQueue::AttachEventLoop()
{
    if (!m_pump)
        m_pump = new QueuePump(this);
    // Messages pushed before the pump existed posted no event, so the loop is woken once here to
    // collect them.
    NotifyOwner();
}

// The queue keeps only the pointer; the record stays on the sender's stack until it is answered.
// Testing m_alive under the lock that guards the push means Shutdown either finds the message or
// it is refused here.
bool MessageQueue::PushSent(SentMessage* message)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_alive)
            return false;
        m_sent.push_back(message);
        ++m_wakes;
    }
    m_cv.notify_all();
    NotifyOwner();
    return true;
}

// True means queued, not handled: if the window is gone by delivery time, the message is dropped
// without a sign to the poster.
bool MessageQueue::PushPosted(WindowHandle target, unsigned message, WPARAM wparam, LPARAM lparam)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_alive)
            return false;
        m_posted.push_back({target, message, wparam, lparam, nullptr});
        ++m_wakes;
    }
    m_cv.notify_all();
    NotifyOwner();
    return true;
}

bool MessageQueue::PushPostedText(WindowHandle target, unsigned message, WPARAM wparam, LPARAM lparam,
    std::shared_ptr<const std::string> text, bool inWParam)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_alive)
            return false;
        m_posted.push_back({target, message, wparam, lparam, std::move(text), inWParam});
        ++m_wakes;
    }
    m_cv.notify_all();
    NotifyOwner();
    return true;
}

// At most one wake-up event is outstanding, however many messages arrive: the exchange lets the
// first caller post it, and DeliverAll clears the flag. Without a pump, only the condition
// variable wakes the owner.
void MessageQueue::NotifyOwner()
{
    if (m_pump && !m_pumpPending.exchange(true))
        platform::PostWakeEvent(m_pump, kPumpEvent);
}

// The registry lock is released before the handler runs. Handlers may create or destroy windows or
// send messages, all of which take that same non-recursive mutex.
static LRESULT deliver(WindowHandle target, unsigned message, WPARAM wparam, LPARAM lparam)
{
    Window* window = nullptr;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.windows.find(target);
        if (it != r.windows.end())
            window = it->second.first;
    }
    // Only this thread can destroy the window, so it cannot vanish between lookup and call.
    return window ? window->OnMessage(message, wparam, lparam) : 0;
}

void MessageQueue::CompleteSent(SentMessage* message, LRESULT result)
{
    // Copied first because the sender may return from Send, ending the record's life, as soon as
    // done is set and the lock released. After that block, message must not be touched.
    auto sender = message->sender;
    {
        // This is the sender's mutex, not this queue's: IsAnswered reads done under it, and the
        // raised count stops a sender about to wait from missing the answer.
        std::lock_guard lock(sender->m_mutex);
        message->result = result;
        message->done = true;
        ++sender->m_wakes;
    }
    sender->m_cv.notify_all();
}

bool MessageQueue::DeliverOneSent()
{
    SentMessage* message;
    {
        std::lock_guard lock(m_mutex);
        if (m_sent.empty())
            return false;
        message = m_sent.front();
        // Removed before the handler runs, so a nested delivery started by that handler takes the
        // next message and not this one again.
        m_sent.pop_front();
    }
    LRESULT result = deliver(message->target, message->message, message->wparam, message->lparam);
    CompleteSent(message, result);
    return true;
}

void MessageQueue::DeliverPosted(const Posted& p)
{
    WPARAM wparam = p.wparam;
    LPARAM lparam = p.lparam;
    // The handler gets a borrowed pointer, good only until it returns, since the caller's Posted
    // entry owns the text. A receiver that needs it longer must copy the string.
    if (p.text) {
        if (p.textInWParam)
            wparam = reinterpret_cast<WPARAM>(p.text.get());
        else
            lparam = reinterpret_cast<LPARAM>(p.text.get());
    }
    deliver(p.target, p.message, wparam, lparam);
}

void MessageQueue::DeliverAll()
{
    // Cleared before the queues are read, so a message pushed during delivery posts a fresh event.
    // Clearing it at the end could swallow that wake-up and leave the message lying.
    m_pumpPending = false;
    while (DeliverOneSent()) {
    }
    // Only what is waiting now: a handler that posts again is served on the next round.
    std::deque<Posted> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_posted);
    }
    while (!batch.empty()) {
        Posted p = std::move(batch.front());
        batch.pop_front();
        DeliverPosted(p);
        // Sent messages go before posted ones, as they would between any two posts.
        while (DeliverOneSent()) {
        }
        // A nested loop inside a handler may have taken newer posts; keep them behind ours.
        std::lock_guard lock(m_mutex);
        if (!m_posted.empty()) {
            // Walked backwards because push_front reverses order: with B and C left and D newly
            // posted, m_posted becomes B, C, D and then replaces the batch.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it)
                m_posted.push_front(*it);
            batch.clear();
            batch.swap(m_posted);
        }
    }
}

void MessageQueue::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_wakes;
    }
    m_cv.notify_all();
}

std::uint64_t MessageQueue::WakeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_wakes;
}

// Call it on the queue named as the message's sender; another queue's mutex would not guard done.
// Once it returns true, the result is final and can be read without the lock.
bool MessageQueue::IsAnswered(const SentMessage& message) const
{
    std::lock_guard lock(m_mutex);
    return message.done;
}

// Callers take the count first, then check their condition, then wait: a wake in between makes the
// count differ from seen, so the wait ends at once. A waiting sent message also ends it, so
// callers must deliver those or they would spin.
bool MessageQueue::WaitForWake(std::uint64_t seen, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        m_cv.wait(lock, [&] { return m_wakes != seen || !m_sent.empty(); });
        return true;
    }
    return m_cv.wait_until(lock, deadline, [&] { return m_wakes != seen || !m_sent.empty(); });
}

void MessageQueue::Shutdown()
{
    std::deque<SentMessage*> sent;
    {
        std::lock_guard lock(m_mutex);
        // Set under the same lock as the swap, so nothing can be queued afterwards. The senders
        // are answered with 0 once the lock is released, because CompleteSent locks their queues.
        m_alive = false;
        sent.swap(m_sent);
        m_posted.clear();
    }
    for (SentMessage* message : sent)
        CompleteSent(message, 0);
}

// ---- Window and the free functions ----

Window::Window()
{
    // Fetched before the registry is locked. The window belongs to the thread that constructs it,
    // and its messages are delivered there.
    auto queue = MessageQueue::Current();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    m_handle = r.next++;
    r.windows.emplace(m_handle, std::make_pair(this, std::move(queue)));
}

Window::~Window()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.windows.erase(m_handle);
}

// Returns a shared reference, so the queue stays usable after the lock is released even if the
// window or its thread ends meanwhile. Null for an unknown handle.
static std::shared_ptr<MessageQueue> queueOf(WindowHandle handle)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(handle);
    return it == r.windows.end() ? nullptr : it->second.second;
}

bool IsWindow(WindowHandle handle)
{
    return queueOf(handle) != nullptr;
}

LRESULT Send(WindowHandle target, unsigned message, WPARAM wparam, LPARAM lparam)
{
    auto queue = queueOf(target);
    if (!queue)
        return 0;
    // A send within one thread is a direct call, so it overtakes anything already queued; waiting
    // here for our own queue would never end.
    if (queue->Owner() == std::this_thread::get_id())
        return deliver(target, message, wparam, lparam);

    auto me = MessageQueue::Current();
    SentMessage sent{target, message, wparam, lparam, 0, false, me};
    if (!queue->PushSent(&sent))
        return 0;
    for (;;) {
        // Read before the answer is checked; the other way round, an answer arriving between the
        // two would go unnoticed by the wait.
        std::uint64_t seen = me->WakeCount();
        if (me->IsAnswered(sent))
            return sent.result;
        // Serving incoming sends while waiting lets two threads send to each other without
        // deadlock. Posted messages stay queued meanwhile.
        if (me->DeliverOneSent())
            continue;
        me->WaitForWake(seen, std::chrono::steady_clock::time_point::max());
    }
}

LRESULT Send(Window* target, unsigned message, WPARAM wparam, LPARAM lparam)
{
    return target ? Send(target->Handle(), message, wparam, lparam) : 0;
}

bool Post(WindowHandle target, unsigned message, WPARAM wparam, LPARAM lparam)
{
    auto queue = queueOf(target);
    return queue && queue->PushPosted(target, message, wparam, lparam);
}

bool Post(Window* target, unsigned message, WPARAM wparam, LPARAM lparam)
{
    return target && Post(target->Handle(), message, wparam, lparam);
}

bool PostText(WindowHandle target, unsigned message, WPARAM wparam, std::string text)
{
    auto queue = queueOf(target);
    // The 0 is a placeholder for lparam; DeliverPosted puts the text's address there. PostTextW
    // does the same with wparam.
    return queue
        && queue->PushPostedText(
            target, message, wparam, 0, std::make_shared<const std::string>(std::move(text)), false);
}

bool PostTextW(WindowHandle target, unsigned message, std::string text, LPARAM lparam)
{
    auto queue = queueOf(target);
    return queue
        && queue->PushPostedText(
            target, message, 0, lparam, std::make_shared<const std::string>(std::move(text)), true);
}

bool PumpingWait(Event& event, std::chrono::milliseconds limit)
{
    auto me = MessageQueue::Current();
    // The largest limit means no deadline, and adding it to the present time would overflow.
    auto deadline = limit == std::chrono::milliseconds::max()
                        ? std::chrono::steady_clock::time_point::max()
                        : std::chrono::steady_clock::now() + limit;
    // Registered before the first check, since the wait below ends only on a wake, a sent message
    // or the deadline.
    event.AddObserver(me);
    bool set = false;
    for (;;) {
        std::uint64_t seen = me->WakeCount();
        if (event.TryConsume()) {
            set = true;
            break;
        }
        if (me->DeliverOneSent())
            continue;
        if (!me->WaitForWake(seen, deadline)) {
            // One last try, as the event may have been set between the check above and the
            // deadline.
            set = event.TryConsume();
            break;
        }
    }
    event.RemoveObserver(me.get());
    return set;
}

void PumpingWait(Event& event)
{
    PumpingWait(event, std::chrono::milliseconds::max());
}

void ProcessMessages()
{
    MessageQueue::Current()->DeliverAll();
}

}  // namespace moraine
