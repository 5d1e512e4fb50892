// Window messages: a Window receives numbered messages on the thread that created it.
// Send blocks until the receiver has handled the message; Post queues it and returns.
#pragma once

#include "platform/Event.h"
#include "platform/MessageQueue.h"
#include "platform/Messages.h"

#include <chrono>
#include <string>

namespace moraine {

// Base of everything that receives the program's messages (frames, listers, list views, bars).
// Bound to the thread that constructs it; OnMessage is only ever called on that thread. Once the
// destructor has run, sends to the window answer 0 and posts to it are dropped: a window that dies
// first is never called.
class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowHandle Handle() const { return m_handle; }

    virtual LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) = 0;

private:
    WindowHandle m_handle;
};

// Delivers on the receiver's thread and waits for its answer (a direct call on the same thread).
// While it waits, the calling thread keeps handling messages sent to its own windows, so two threads
// sending to each other do not deadlock. Answers 0 for a window that no longer exists.
LRESULT Send(WindowHandle target, unsigned message, WPARAM wparam = 0, LPARAM lparam = 0);
LRESULT Send(Window* target, unsigned message, WPARAM wparam = 0, LPARAM lparam = 0);

// Queues the message for the receiver's thread; false when the window no longer exists.
// Posts to one receiver arrive in the order they were made.
bool Post(WindowHandle target, unsigned message, WPARAM wparam = 0, LPARAM lparam = 0);
bool Post(Window* target, unsigned message, WPARAM wparam = 0, LPARAM lparam = 0);

// A text as the argument of a sent message: the receiver reads it as `const std::string*` while
// Send runs (never to be posted: the text may be gone when a post arrives).
inline LPARAM TextArg(const std::string& text)
{
    return reinterpret_cast<LPARAM>(&text);
}

// Posts a message that carries text, for requests a worker must not wait for (a path to go to,
// a volume whose contents changed). The text is copied and owned by the queue: the receiver sees
// a `const std::string*` in lparam (PostText) or wparam (PostTextW), exactly as for a sent text,
// valid while it handles the message; the copy is freed after that, or when the message is
// dropped because the window went first. False when the window no longer exists.
bool PostText(WindowHandle target, unsigned message, WPARAM wparam, std::string text);
bool PostTextW(WindowHandle target, unsigned message, std::string text, LPARAM lparam = 0);

// Whether a window with this handle exists.
bool IsWindow(WindowHandle handle);

// Waits for the event on a thread that owns windows: messages sent to this thread are handled
// meanwhile (posted ones wait). True when the event was set within the limit.
bool PumpingWait(Event& event, std::chrono::milliseconds limit);
void PumpingWait(Event& event);

// Handles every message waiting for the calling thread's windows now (sent first, then posted).
void ProcessMessages();

}  // namespace moraine
