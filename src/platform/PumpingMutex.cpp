// The recursive mutex whose waits keep sent messages flowing.
#include "platform/PumpingMutex.h"

#include "platform/Window.h"

#include <climits>
#include <system_error>

namespace moraine {

bool PumpingMutex::TakeIfFree(std::thread::id me)
{
    if (m_depth == 0) {
        m_owner = me;
        m_depth = 1;
        return true;
    }
    if (m_owner != me)
        return false;
    if (m_depth == INT_MAX)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    ++m_depth;
    return true;
}

void PumpingMutex::lock()
{
    const auto me = std::this_thread::get_id();
    {
        std::lock_guard guard(m_mutex);
        if (TakeIfFree(me))
            return;
        ++m_waiters;
        if (m_waitNotice)
            m_waitNotice->Set();
    }
    // Every unlock that finds a waiter sets the event once, and a waiter only takes the mutex
    // after consuming a set; so no release is missed and no set is left over.
    for (;;) {
        PumpingWait(m_released);
        std::lock_guard guard(m_mutex);
        if (m_depth == 0) {
            --m_waiters;
            TakeIfFree(me);
            return;
        }
    }
}

bool PumpingMutex::try_lock()
{
    std::lock_guard guard(m_mutex);
    return TakeIfFree(std::this_thread::get_id());
}

void PumpingMutex::unlock()
{
    bool wake = false;
    {
        std::lock_guard guard(m_mutex);
        if (m_depth == 0 || m_owner != std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::operation_not_permitted));
        if (--m_depth == 0) {
            m_owner = {};
            wake = m_waiters > 0;
        }
    }
    if (wake)
        m_released.Set();
}

void PumpingMutex::SetWaitNotice(Event* event)
{
    std::lock_guard guard(m_mutex);
    m_waitNotice = event;
}

bool PumpingMutex::HeldByCaller() const
{
    std::lock_guard guard(m_mutex);
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

} // namespace moraine
