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
    if (!m_cache.FindSlot(path).found)
        return;
    // Decided under both locks (the cache lock first): a lister acquires a slot only under the
    // cache lock and leaves it only under the slot lock, so RefCount holds still meanwhile.
    CacheLockHandle cacheLock;
    m_cache.LockCache(cacheLock);
    SlotSearch found = m_cache.FindSlot(path);
    if (found.found) {
        CacheSlot* slot = m_cache.Slot(found.index);
        SlotLockRef slotLock;
        if (m_cache.LockSlot(found.index, slotLock)) {
            if (slot->RefCount.load() == 0)
                m_cache.RemoveSlot(path); // nobody shows it: the stale copy is dropped
            else if (!programIsActive)
                slot->DirtyCount = slot->RefCount.load();
        }
        m_cache.UnlockSlot(slotLock);
    }
    m_cache.UnlockCache(cacheLock);
}

void CacheRelay::Activated()
{
    WatchList* watches = m_watches ? m_watches : DirWatches();
    for (const std::string& path : watches ? watches->Unwatched() : std::vector<std::string>()) {
        CacheLockHandle cacheLock;
        m_cache.LockCache(cacheLock);
        SlotSearch found = m_cache.FindSlot(path);
        if (found.found) {
            CacheSlot* slot = m_cache.Slot(found.index);
            SlotLockRef slotLock;
            if (m_cache.LockSlot(found.index, slotLock) && slot->RefCount.load() > 0)
                slot->DirtyCount = slot->RefCount.load();
            m_cache.UnlockSlot(slotLock);
        }
        m_cache.UnlockCache(cacheLock);
    }
    for (WindowHandle view : m_views)
        Send(view, UM_ACTIVATED);
}

} // namespace moraine
