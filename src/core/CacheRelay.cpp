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
    // The program's own change: its listers learn of it here, not from the disk.
    if (const auto* folder = reinterpret_cast<const std::string*>(message == UM_BCAST_REMSLOT ? lparam : wparam))
        m_broadcast[*folder] = Clock::now();
    for (WindowHandle view : m_views)
        answer = Send(view, forwarded, wparam, lparam);
    return true;
}

bool CacheRelay::FolderChanged(const std::string& path, bool programIsActive, Clock::time_point now)
{
    TRACE("FolderChanged()");
    if (!m_cache.FindSlot(path).found)
        return false;
    const bool shown = MarkDirty(path, !programIsActive);
    if (!shown || !programIsActive)
        return false;
    m_pending.try_emplace(path, Pending { now });
    return true;
}

// Drops the slot of `path` when nobody shows it; otherwise, with `markShown`, gives it a dirty
// count per lister showing it. Whether a lister shows it. Decided under both locks (the cache
// lock first): a lister acquires a slot only under the cache lock and leaves it only under the
// slot lock, so RefCount holds still meanwhile.
bool CacheRelay::MarkDirty(const std::string& path, bool markShown)
{
    bool shown = false;
    UnderLocks(path, [&](CacheSlot& slot) {
        if (slot.RefCount.load() == 0) {
            m_cache.RemoveSlot(path); // nobody shows it: the stale copy is dropped
            return;
        }
        shown = true;
        if (markShown)
            slot.DirtyCount = slot.RefCount.load();
    });
    return shown;
}

void CacheRelay::UnderLocks(const std::string& path, const std::function<void(CacheSlot&)>& use)
{
    CacheLockHandle cacheLock;
    m_cache.LockCache(cacheLock);
    SlotSearch found = m_cache.FindSlot(path);
    if (found.found) {
        CacheSlot* slot = m_cache.Slot(found.index);
        SlotLockRef slotLock;
        if (m_cache.LockSlot(found.index, slotLock))
            use(*slot);
        m_cache.UnlockSlot(slotLock);
    }
    m_cache.UnlockCache(cacheLock);
}

std::vector<std::string> CacheRelay::DueChanges(bool busy, Clock::time_point now)
{
    std::vector<std::string> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const std::string& path = it->first;
        const Clock::time_point first = it->second.first;
        const auto broadcast = m_broadcast.find(path);
        const auto shown = m_shown.find(path);
        if (broadcast != m_broadcast.end() && broadcast->second + kOwnChange >= first) {
            it = m_pending.erase(it); // the program's own change, already in its lists
            continue;
        }
        if (busy || now < first + kGather || (shown != m_shown.end() && now < shown->second + kMinInterval)) {
            ++it;
            continue;
        }
        if (MarkDirty(path, true)) {
            TRACE("Changed while active");
            due.push_back(path);
            m_shown[path] = now;
        }
        it = m_pending.erase(it);
    }
    return due;
}

void CacheRelay::ShowChanged(const std::string& path)
{
    const SlotSearch found = m_cache.FindSlot(path);
    if (!found.found)
        return;
    for (WindowHandle view : m_views)
        Send(view, UM_ACTIVATED, static_cast<WPARAM>(found.index) + 1);
}

void CacheRelay::Activated()
{
    WatchList* watches = m_watches ? m_watches : DirWatches();
    for (const std::string& path : watches ? watches->Unwatched() : std::vector<std::string>()) {
        UnderLocks(path, [](CacheSlot& slot) {
            if (slot.RefCount.load() > 0)
                slot.DirtyCount = slot.RefCount.load();
        });
    }
    for (WindowHandle view : m_views)
        Send(view, UM_ACTIVATED);
}

} // namespace moraine
