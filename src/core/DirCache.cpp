// The directory cache: slot allocation, the least-recently-used chain and the slot locks.
#include "core/DirCache.h"

#include "core/Report.h"
#include "core/Trace.h"

#include <algorithm>
#include <system_error>

namespace moraine {

namespace {
// Keeps folder tables in a fixed ring of slots, found by path and reused from the least recently
// used end. Acquire picks a slot, locks it and counts the caller in; its handle then opens the
// table to SlotTable, LoadFromSlot and SaveToSlot until UnlockSlot, and Release later takes the
// count back. The cache lock covers the choice of slot and the chain, and is taken before a slot
// lock. Keys have a mutex of their own, so a search can read them without either lock.
constexpr const char* kTraceSource = "DirCache";

// Only the low 16 bits count: 0x10005 gives 5 before the clamp.
int SlotCountFor(unsigned cacheSize)
{
    int count = static_cast<int>(cacheSize & 0xFFFFu);
    return std::clamp(count, DirCache::kMinSlots, DirCache::kMaxSlots);
}
} // namespace

// ---- CacheSlot -------------------------------------------------------------------------------------

CacheSlot::CacheSlot(std::uint8_t index)
    : Index(index)
{
}

// Answers a copy, since SetKey may change the string as soon as the mutex is free.
std::string CacheSlot::Key() const
{
    std::lock_guard guard(m_keyMutex);
    return m_key;
}

bool CacheSlot::IsEmpty() const
{
    std::lock_guard guard(m_keyMutex);
    return m_key.starts_with(kEmptySlotKey);
}

void CacheSlot::SetKey(std::string_view key)
{
    std::lock_guard guard(m_keyMutex);
    m_key.assign(key);
}

// ---- DirCache --------------------------------------------------------------------------------------

DirCache::DirCache(unsigned cacheSize)
{
    const int count = SlotCountFor(cacheSize);
    m_slots.reserve(count);
    // The index is stored in eight bits, so kMaxSlots must not exceed 256 or two slots would share
    // an index.
    for (int i = 0; i < count; ++i)
        m_slots.push_back(std::make_unique<CacheSlot>(static_cast<std::uint8_t>(i)));
    for (int i = 0; i < count; ++i) {
        m_slots[i]->Next = m_slots[(i + 1) % count].get();
        // Adding count keeps the left side from going negative: with 4 slots, slot 0 gets (0 + 4 -
        // 1) % 4 = 3 as its predecessor.
        m_slots[i]->Prev = m_slots[(i + count - 1) % count].get();
    }
    m_oldest = m_slots.front().get();
}

DirCache::~DirCache() = default;

CacheSlot* DirCache::Slot(int slotIndex) const
{
    if (slotIndex < 0 || slotIndex >= SlotCount())
        return nullptr;
    return m_slots[slotIndex].get();
}

// Relinks the chain, so the caller must hold the cache lock, as Acquire and RemoveSlot do.
void DirCache::MoveToMostRecent(CacheSlot* slot)
{
    if (slot == m_oldest) {
        // The chain is circular: the oldest slot's predecessor is the newest, so moving the
        // "oldest" mark on is enough.
        m_oldest = slot->Next;
        return;
    }
    if (slot->Next == m_oldest)
        return;
    // With A the oldest in A B C D, moving B first joins A to C, then puts B between D and A: A C
    // D B.
    slot->Prev->Next = slot->Next;
    slot->Next->Prev = slot->Prev;
    CacheSlot* newest = m_oldest->Prev;
    newest->Next = slot;
    slot->Prev = newest;
    slot->Next = m_oldest;
    m_oldest->Prev = slot;
}

// Sets `result` to 1 when a slot already carries `path`. Otherwise it is 0 and the walk from the
// oldest slot takes the first that nobody references; the fallback to m_oldest means there is
// always a slot to answer.
CacheSlot* DirCache::ChooseSlot(std::string_view path, int& result)
{
    for (auto& slot : m_slots) {
        if (!slot->IsEmpty() && slot->Key() == path) {
            result = 1;
            return slot.get();
        }
    }
    result = 0;
    CacheSlot* candidate = m_oldest;
    for (int step = 0; step < SlotCount(); ++step, candidate = candidate->Next) {
        if (candidate->RefCount.load() == 0)
            return candidate;
    }
    return m_oldest;
}

void DirCache::LockSlotOrReport(CacheSlot& slot, SlotLockRef& handle)
{
    handle = std::make_unique<SlotLockHandle>();
    handle->m_slot = slot.Index;
    try {
        slot.SlotLock.lock();
        // Set only after lock() has returned, so callers must test m_held, not just whether there
        // is a handle.
        handle->m_held = true;
    } catch (const std::system_error&) {
        ReportMessage("cache slot lock error", 0);
    }
}

// Answers 1 when the slot already belonged to `path`, 0 when it was taken over for it. `slotIndex`
// goes in as the caller's previous slot and comes out as the new one. The wait for the slot lock
// happens under the cache lock, so a long-held slot also holds up others who need the cache lock.
int DirCache::Acquire(std::string_view path, int& slotIndex, SlotLockRef& handle)
{
    TRACE("Acquire()");
    int result = 0;
    std::unique_lock cacheLock(m_cacheLock);
    CacheSlot* slot = ChooseSlot(path, result);
    MoveToMostRecent(slot);
    // The slot's old table stays until the caller saves over it.
    LockSlotOrReport(*slot, handle);
    slot->RefCount.fetch_add(1);
    // The key goes in before the cache lock is let go, so a second lister asking for the same
    // path meanwhile finds this slot instead of taking another one.
    slot->SetKey(path);
    cacheLock.unlock();

    // Must come before slotIndex is overwritten; an index outside the cache gives null and is
    // skipped.
    if (CacheSlot* previous = Slot(slotIndex))
        previous->DirtyCount.store(0);
    slotIndex = slot->Index;
    return result;
}

void DirCache::Release(int slotIndex)
{
    CacheSlot* slot = Slot(slotIndex);
    if (!slot)
        return;
    // Whoever holds the slot lock can rely on the count not falling meanwhile;
    // CacheRelay::MarkDirty does.
    std::lock_guard guard(slot->SlotLock);
    std::uint8_t count = slot->RefCount.load();
    // A failed exchange reloads count and tries again. Stopping at 0 keeps an extra Release from
    // wrapping the count to 255.
    while (count > 0 && !slot->RefCount.compare_exchange_weak(count, count - 1)) { }
}

int DirCache::LockSlot(int slotIndex, SlotLockRef& handle)
{
    CacheSlot* slot = Slot(slotIndex);
    if (!slot)
        return 0;
    // A handle holds one slot at a time: asking again for the same slot answers 1 without locking
    // twice, asking for another answers 0.
    if (handle && handle->m_held)
        return handle->m_slot == slotIndex ? 1 : 0;
    LockSlotOrReport(*slot, handle);
    return handle->m_held ? 1 : 0;
}

// Leaves the handle null, so a second call does nothing; a handle whose lock failed is just
// dropped.
void DirCache::UnlockSlot(SlotLockRef& handle)
{
    if (!handle)
        return;
    try {
        if (handle->m_held) {
            if (CacheSlot* slot = Slot(handle->m_slot))
                slot->SlotLock.unlock();
        }
    } catch (const std::system_error&) {
        ReportMessage("delete exception", 0);
    }
    handle.reset();
}

// Takes no cache lock, so the answer can be outdated at once unless the caller holds it.
SlotSearch DirCache::FindSlot(std::string_view path) const
{
    for (const auto& slot : m_slots) {
        if (!slot->IsEmpty() && slot->Key() == path)
            return { slot->Index, true };
    }
    return {};
}

std::vector<std::pair<int, std::string>> DirCache::FindSlotsUnder(std::string_view folder) const
{
    std::vector<std::pair<int, std::string>> found;
    // Every key starts with an empty string, so an empty folder would match all used slots.
    if (folder.empty())
        return found;
    for (const auto& slot : m_slots) {
        if (slot->IsEmpty())
            continue;
        std::string key = slot->Key();
        if (key.starts_with(folder))
            found.emplace_back(slot->Index, std::move(key));
    }
    return found;
}

// Neither takes the slot lock nor looks at RefCount; MarkDirty sees to both before it calls this.
int DirCache::RemoveSlot(std::string_view path)
{
    TRACE("RemoveSlot()");
    // MarkDirty arrives here with the cache lock already held, so this lock must let the same
    // thread take it again.
    std::lock_guard cacheLock(m_cacheLock);
    SlotSearch search = FindSlot(path);
    if (!search.found)
        return 0;
    CacheSlot* slot = m_slots[search.index].get();
    MoveToMostRecent(slot);
    slot->Table.Clear();
    slot->SetKey(kEmptySlotKey);
    return 1;
}

// The gate to the tables: a handle that holds slot 3 does not open slot 4.
bool DirCache::HoldsSlot(int slotIndex, const SlotLockRef& handle) const
{
    return Slot(slotIndex) && handle && handle->m_held && handle->m_slot == slotIndex;
}

ItemTable* DirCache::SlotTable(int slotIndex, const SlotLockRef& handle)
{
    return HoldsSlot(slotIndex, handle) ? &m_slots[slotIndex]->Table : nullptr;
}

// Without the matching lock nothing is copied and `table` stays as it was, with no report.
void DirCache::LoadFromSlot(int slotIndex, ItemTable& table, const SlotLockRef& handle)
{
    if (HoldsSlot(slotIndex, handle))
        table.CopyFrom(m_slots[slotIndex]->Table);
}

void DirCache::SaveToSlot(int slotIndex, const ItemTable& table, const SlotLockRef& handle)
{
    if (HoldsSlot(slotIndex, handle))
        m_slots[slotIndex]->Table.CopyFrom(table);
}

void DirCache::LockCache(CacheLockHandle& handle)
{
    // A handle that already owns the lock is left alone, so repeated calls need just one
    // UnlockCache.
    if (!handle.owns_lock())
        handle = CacheLockHandle(m_cacheLock);
}

void DirCache::UnlockCache(CacheLockHandle& handle)
{
    if (handle.owns_lock())
        handle.unlock();
}

} // namespace moraine
