// Forwarding the cache broadcasts, and what a change on disk does to the cache.
#include "core/CacheRelay.h"

#include "core/Trace.h"
#include "platform/Window.h"

namespace moraine {

namespace {
constexpr const char* kTraceSource = "ZKServerWnd";

unsigned Forwarded(unsigned message)
{
    switch (message) {
    case UM_BCAST_ADD:
        return UM_CACHE_ADD;
    case UM_BCAST_DEL:
        return UM_CACHE_REMOVE;
    case UM_BCAST_REMSLOT:
        return UM_SLOT_REMOVE;
    default:
        return 0;
    }
}
} // namespace

CacheRelay::CacheRelay(DirCache& cache)
    : m_cache(cache)
{
}

void CacheRelay::SetListViews(std::vector<WindowHandle> views)
{
    m_views = std::move(views);
}

bool CacheRelay::Forward(unsigned message, WPARAM wparam, LPARAM lparam, LRESULT& answer)
{
    const unsigned forwarded = Forwarded(message);
    if (!forwarded)
        return false;
    answer = 0;
    for (WindowHandle view : m_views)
        answer = Send(view, forwarded, wparam, lparam);
    return true;
}

void CacheRelay::FolderChanged(const std::string& path, bool programIsActive)
{
    TRACE("FolderChanged()");
    SlotSearch found = m_cache.FindSlot(path);
    if (!found.found)
        return;
    CacheSlot* slot = m_cache.Slot(found.index);
    if (slot->RefCount.load() == 0) {
        // The cache lock first, so the slot lock below keeps the order.
        CacheLockHandle cacheLock;
        m_cache.LockCache(cacheLock);
        SlotLockRef slotLock;
        m_cache.LockSlot(found.index, slotLock);
        m_cache.RemoveSlot(path);
        m_cache.UnlockSlot(slotLock);
        m_cache.UnlockCache(cacheLock);
        return;
    }
    if (programIsActive)
        return;
    SlotLockRef slotLock;
    if (m_cache.LockSlot(found.index, slotLock))
        slot->DirtyCount = slot->RefCount.load();
    m_cache.UnlockSlot(slotLock);
}

void CacheRelay::Activated()
{
    for (WindowHandle view : m_views)
        Send(view, UM_ACTIVATED);
}

} // namespace moraine
