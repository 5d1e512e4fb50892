// The per-thread queue behind Send and Post: sent messages (the sender blocks until they are
// handled) and posted ones (queued), delivered only on the thread that owns the receiving window.
#pragma once

#include "platform/Messages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QObject;

namespace moraine {

using WindowHandle = std::uint64_t;  // 0 names no window

struct SentMessage;

// One per thread, created on first use. A thread that runs a Qt event loop gets a pump object, so
// its queue is delivered by that loop (nested loops of modal dialogs included). A thread without an
// event loop delivers only inside PumpingWait, inside a Send of its own, or in ProcessMessages().
class MessageQueue : public std::enable_shared_from_this<MessageQueue> {
public:
    // The calling thread's queue.
    static std::shared_ptr<MessageQueue> Current();

    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    std::thread::id Owner() const { return m_owner; }

    // Any thread. False when the owning thread has ended; the message is then dropped.
    bool PushSent(SentMessage* message);
    bool PushPosted(WindowHandle target, unsigned message, WPARAM wparam, LPARAM lparam);
    // As PushPosted, with a text the queue owns until the message was handled or dropped: the
    // receiver gets a const std::string* to it in wparam (`inWParam`) or lparam.
    bool PushPostedText(WindowHandle target, unsigned message, WPARAM wparam, LPARAM lparam,
        std::shared_ptr<const std::string> text, bool inWParam);

    // Owner thread only. Deliver one sent message; false when none was waiting.
    bool DeliverOneSent();
    // Owner thread only. Deliver every sent, then every posted message waiting now.
    void DeliverAll();

    // Any thread: wake the owner from WaitForWake.
    void Wake();
    std::uint64_t WakeCount() const;
    // Owner thread only: wait until woken after `seen`, a sent message arrives, or the deadline.
    // False on timeout.
    bool WaitForWake(std::uint64_t seen, std::chrono::steady_clock::time_point deadline);

    // Whether the answer to a message this thread sent is in.
    bool IsAnswered(const SentMessage& message) const;

    // Owner thread only: deliver through the running Qt event loop of this thread from now on.
    void AttachEventLoop();

private:
    friend struct SentMessage;
    friend class ThreadQueueHolder;
    void Shutdown();
    void NotifyOwner();  // with m_mutex not held
    void CompleteSent(SentMessage* message, LRESULT result);

    struct Posted {
        WindowHandle target;
        unsigned message;
        WPARAM wparam;
        LPARAM lparam;
        std::shared_ptr<const std::string> text;  // owned text argument, or null
        bool textInWParam = false;
    };
    static void DeliverPosted(const Posted& posted);

    const std::thread::id m_owner;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<SentMessage*> m_sent;
    std::deque<Posted> m_posted;
    std::uint64_t m_wakes = 0;
    bool m_alive = true;
    QObject* m_pump = nullptr;  // owned; lives on the owner thread
    std::atomic<bool> m_pumpPending{false};
};

// A message sent from another thread, waiting for its answer.
struct SentMessage {
    WindowHandle target;
    unsigned message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT result = 0;
    bool done = false;                     // guarded by sender->m_mutex
    std::shared_ptr<MessageQueue> sender;  // woken when the answer is in
};

}  // namespace moraine
