// DirCache: the fixed array of cached item tables of recently shown locations, keyed by location
// path and recycled least-recently-used among the slots that no lister holds.
//
// Locks, in this order only: the cache lock (the chain, the keys, slot allocation), then one slot's
// lock (its table, saved positions and flags). A thread that holds a slot lock never waits for the
// cache lock unless it took the cache lock first. Both are recursive and both keep a waiting
// window-owning thread answering sent messages (PumpingMutex).
//
// Keys are whole location paths compared exactly (this system's names are case-sensitive). A key
// is written only under the cache lock with the slot's lock held, and read under a small leaf lock
// of its own, so FindSlot needs neither lock.
//
// A slot lock is held through a SlotLockRef: a handle that knows whether it holds the lock. The
// thread that locked through a handle is the one that unlocks it.
#pragma once

#include "core/ItemTable.h"
#include "platform/PumpingMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

// The key of a slot that holds no location.
inline constexpr std::string_view kEmptySlotKey = "0";

// One cached location. Created with the cache, never moved; the cache owns it.
class CacheSlot {
public:
    explicit CacheSlot(std::uint8_t index);
    CacheSlot(const CacheSlot&) = delete;
    CacheSlot& operator=(const CacheSlot&) = delete;

    // The location's path, or kEmptySlotKey; a copy, so it may be taken under any lock or none.
    std::string Key() const;
    bool IsEmpty() const;

    // The cached copy of the location's rows, schema, sort and selection. Guarded by SlotLock.
    ItemTable Table;
    // First visible row and horizontal offset (pixels) when a lister last left the location.
    // Guarded by SlotLock.
    std::int32_t SavedTop = 0;
    std::int32_t SavedLeft = 0;
    // Listers that hold the slot now.
    std::atomic<std::uint8_t> RefCount { 0 };
    // The slot's position in the cache's array.
    const std::uint8_t Index;
    // 1 when every row of Table has its icon; 0 after a fresh read.
    std::atomic<std::int32_t> IconsComplete { 0 };
    // Listers that still have to re-read the location because it changed on disk.
    std::atomic<std::uint8_t> DirtyCount { 0 };
    PumpingMutex SlotLock;
    // The circular least-recently-used chain; guarded by the cache lock.
    CacheSlot* Prev = nullptr;
    CacheSlot* Next = nullptr;

private:
    friend class DirCache;
    void SetKey(std::string_view key);

    mutable std::mutex m_keyMutex; // leaf lock: nothing is waited for while it is held
    std::string m_key { kEmptySlotKey };
};

// A slot lock held (or not) by one thread; see DirCache::LockSlot.
class SlotLockHandle {
public:
    bool Holds() const { return m_held; }
    int Slot() const { return m_slot; }

private:
    friend class DirCache;
    int m_slot = -1;
    bool m_held = false;
};
using SlotLockRef = std::unique_ptr<SlotLockHandle>;

// The cache lock held (or not) by one thread; see DirCache::LockCache.
using CacheLockHandle = std::unique_lock<PumpingMutex>;

struct SlotSearch {
    int index = -1;
    bool found = false;
};

class DirCache {
public:
    // The largest number of slots: a slot index is 8 bits wide.
    static constexpr int kMaxSlots = 256;
    // The fewest: every lister holds a slot while it shows a cached location, and two listers
    // must never be handed the same slot for two locations.
    static constexpr int kMinSlots = 2;

    // `cacheSize` is the CacheSize setting; its low 16 bits give the slot count, brought into
    // kMinSlots..kMaxSlots. Every slot starts empty; the chain runs 0, 1, ... and back to 0.
    explicit DirCache(unsigned cacheSize);
    ~DirCache();
    DirCache(const DirCache&) = delete;
    DirCache& operator=(const DirCache&) = delete;

    int SlotCount() const { return static_cast<int>(m_slots.size()); }

    // Finds or assigns the slot for `path` and returns with its lock held through `handle`
    // (created here). `slotIndex` is the caller's previous slot (-1 for none; its DirtyCount is
    // cleared) and receives the new one. Answers 1 when the path was cached, 0 when a slot was
    // (re)assigned to it. Takes the cache lock, then the slot lock. Any thread but one that holds
    // a slot lock it took without the cache lock.
    int Acquire(std::string_view path, int& slotIndex, SlotLockRef& handle);

    // The lister has left the slot: RefCount minus 1 (never below 0), under the slot lock.
    void Release(int slotIndex);

    // Takes the slot's lock through `handle` (created when null), waiting without a limit. Answers
    // 1 when the lock is held, also when the handle held it already; 0 for an index outside the
    // cache or a handle that holds another slot's lock.
    int LockSlot(int slotIndex, SlotLockRef& handle);

    // Releases the lock the handle holds, destroys the handle and clears `handle` in every case.
    // An error while doing so is reported as "delete exception".
    void UnlockSlot(SlotLockRef& handle);

    // The slot whose key is `path`; needs no lock.
    SlotSearch FindSlot(std::string_view path) const;
    // The slots of the folder `folder` (ending with "/") and of every cached folder below it,
    // with their keys; needs no lock.
    std::vector<std::pair<int, std::string>> FindSlotsUnder(std::string_view folder) const;

    // Empties the slot keyed by `path` (table cleared, key "0", moved to the most-recently-used
    // end; RefCount and DirtyCount stay). Answers 1 when there was one, else 0. Takes the cache
    // lock.
    int RemoveSlot(std::string_view path);

    // The slot's table, or null when `handle` does not hold that slot's lock.
    ItemTable* SlotTable(int slotIndex, const SlotLockRef& handle);

    // `table` becomes a copy of the slot's table / the slot's table a copy of `table`; nothing
    // happens unless `handle` holds that slot's lock.
    void LoadFromSlot(int slotIndex, ItemTable& table, const SlotLockRef& handle);
    void SaveToSlot(int slotIndex, const ItemTable& table, const SlotLockRef& handle);

    // Hold and release the cache lock, for a walk of the chain (Oldest, then Next).
    void LockCache(CacheLockHandle& handle);
    void UnlockCache(CacheLockHandle& handle);
    // `event` is set whenever a thread starts waiting for the cache lock (tests; null: none).
    void SetCacheLockWaitNotice(Event* event) { m_cacheLock.SetWaitNotice(event); }

    // The least-recently-used slot; its Prev is the most recently used. Read under the cache lock.
    CacheSlot* Oldest() const { return m_oldest; }
    // A slot by index, or null outside the cache.
    CacheSlot* Slot(int slotIndex) const;

private:
    bool HoldsSlot(int slotIndex, const SlotLockRef& handle) const;
    CacheSlot* ChooseSlot(std::string_view path, int& result);
    void MoveToMostRecent(CacheSlot* slot);
    void LockSlotOrReport(CacheSlot& slot, SlotLockRef& handle);

    std::vector<std::unique_ptr<CacheSlot>> m_slots;
    CacheSlot* m_oldest = nullptr; // guarded by m_cacheLock
    mutable PumpingMutex m_cacheLock;
};

} // namespace moraine
