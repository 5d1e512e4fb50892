// Named, joined threads.
#include "platform/Thread.h"

#include <pthread.h>

namespace moraine {

Thread::~Thread()
{
    Join();
}

void Thread::Start(std::function<void()> body, const std::string& name)
{
    // The old body must finish before its signal is reset, and assigning to a std::thread that is
    // still joinable ends the program.
    Join();
    m_finished.ResetEvent();
    m_thread = std::thread([this, body = std::move(body), name] {
        // pthread_setname_np rejects a name over 15 bytes rather than cutting it.
        if (!name.empty())
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        body();
        m_finished.Set();
    });
}

void Thread::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

}  // namespace moraine
