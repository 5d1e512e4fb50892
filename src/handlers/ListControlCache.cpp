// The list control's part in the directory cache: the cache-build thread with its icon pass, the
// broadcasts a lister makes, and the list's answers to the broadcasts of others.
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/CacheClient.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Paths.h"

#include <algorithm>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "ZKListView";

WPARAM Text(const std::string& text)
{
    return reinterpret_cast<WPARAM>(&text);
}
} // namespace

std::string ListControl::LocationPath() const
{
    std::lock_guard guard(m_locationMutex);
    return m_locationPath;
}

// A broadcast step waits until the list's cache-build thread is idle; the event is set again at
// once, so the waits of the list's own thread and its worker never exclude each other.
void ListControl::WaitIdleAndRelease()
{
    PumpingWait(m_idleEvent);
    m_idleEvent.Set();
}

// An answer to a broadcast changes the list's table and its slot's copy: no navigation may start
// while it runs, or a row of one folder lands in the next folder's table. The gate keeps new
// navigations out; the idle wait lets the running one finish first.
std::unique_lock<PumpingMutex> ListControl::ExcludeCacheBuild()
{
    std::unique_lock gate(m_buildGate);
    WaitIdleAndRelease();
    return gate;
}

bool ListControl::WaitForIdle(std::chrono::milliseconds limit)
{
    if (!PumpingWait(m_idleEvent, limit))
        return false;
    m_idleEvent.Set();
    return true;
}

void ListControl::StopIconPass()
{
    m_stopEvent.Set();
}

// ---- Navigation ----------------------------------------------------------------------------------

int ListControl::BeginNewCache(const std::string& path, bool force, bool uncached)
{
    TRACE("BeginNewCache()");
    KeepFilterFor(path);
    m_stopEvent.Set();
    std::unique_lock gate(m_buildGate); // no broadcast answer of this list runs meanwhile
    PumpingWait(m_idleEvent);
    m_stopEvent.ResetEvent();
    m_startedEvent.ResetEvent();
    m_goEvent.ResetEvent();
    BeginLoading();
    NewCacheRequest request { path, uncached, force };
    m_buildThread.Start([this, request] { IconThread(request); }, "IconThread");
    TRACE("Thread started");
    PumpingWait(m_startedEvent);
    gate.unlock();
    TRACE("Returning");
    return m_result.load();
}

void ListControl::EndNewCache()
{
    m_goEvent.Set();
    EndLoading();
}

void ListControl::IconThread(const NewCacheRequest& request)
{
    TRACE("IconThread()");
    LeaveSlot();
    TRACE("IconThread() 2");
    m_table.Clear();
    m_uncached = request.uncached;
    TRACE("IconThread() 3");

    bool restored = false;
    if (!request.uncached) {
        int slot = m_slot.load();
        int cached = m_cache.Acquire(request.path, slot, m_slotLock);
        m_slot = slot;
        restored = cached == 1 && !request.force;
    }
    bool passDone = false;
    if (restored) {
        RestoreFromSlot();
        m_result = 1;
        m_startedEvent.Set();
        if (m_cache.Slot(m_slot)->IconsComplete.load()) {
            m_cache.UnlockSlot(m_slotLock);
            passDone = true;
        } else {
            m_goEvent.Set(); // nothing to fill: straight on to the icons
        }
    } else {
        PrepareFill(request);
        m_result = 0;
        m_startedEvent.Set();
    }

    if (!passDone) {
        TRACE("IconThread() 4");
        m_goEvent.Wait();
        if (!m_uncached)
            IconPass(request.path);
    }
    TRACE("complete");
    m_idleEvent.Set();
}

// Leaving a cached location: its table and view go back into its slot, which this list then
// stops holding.
void ListControl::LeaveSlot()
{
    if (m_uncached)
        return;
    const int slot = m_slot.load();
    if (m_cache.LockSlot(slot, m_slotLock)) {
        CacheSlot* cached = m_cache.Slot(slot);
        {
            auto hold = m_table.Hold();
            cached->SavedTop = m_top;
            cached->SavedLeft = m_left;
        }
        m_cache.SaveToSlot(slot, m_table, m_slotLock);
    }
    m_cache.UnlockSlot(m_slotLock);
    m_cache.Release(slot);
}

void ListControl::RestoreFromSlot()
{
    const int slot = m_slot.load();
    CacheSlot* cached = m_cache.Slot(slot);
    auto hold = m_table.Hold();
    m_table.SetCopySelection(m_cacheRememberSel);
    m_cache.LoadFromSlot(slot, m_table, m_slotLock);
    if (m_cacheRememberOffsets)
        RestoreOffsets(cached->SavedTop, cached->SavedLeft);
    else
        RestoreOffsets(0, 0);
    m_cursor = m_top;
    RebuildHeader();
    LeaveLoading();
}

void ListControl::PrepareFill(const NewCacheRequest& request)
{
    if (request.uncached) {
        std::lock_guard guard(m_locationMutex);
        m_locationPath = request.path;
    } else {
        m_cache.Slot(m_slot)->IconsComplete = 0;
    }
    auto hold = m_table.Hold();
    m_top = 0;
    m_left = 0;
    m_cursor = 0;
    AllRowsDirty();
}

// Loads each row's icon, one row at a time under the table's lock so the list stays responsive
// and a new navigation is seen at the next row. The rows on screen come first, wherever the view
// is; the others are walked in name order, which a sort in between does not disturb. Only rows on
// screen get a redraw; the others are drawn with their icons when they scroll in.
void ListControl::IconPass(const std::string& folder)
{
    TRACE("IconThread() 5");
    int iconColumn = -1, indexColumn = -1, keyColumn = -1;
    {
        auto hold = m_table.Hold();
        for (int i = 0; i < m_table.ColumnCount(); ++i) {
            std::uint32_t kind = m_table.Column(i).kind;
            if ((kind & ColumnKind::Icon) && iconColumn < 0)
                iconColumn = i;
            if ((kind & ColumnKind::IconSlot) && indexColumn < 0)
                indexColumn = i;
        }
        keyColumn = m_table.KeyIndex();
    }
    TRACE("IconThread() 6");

    bool everyRow = false;
    if (iconColumn >= 0 && indexColumn >= 0 && keyColumn >= 0) {
        const IconColumns columns { iconColumn, indexColumn, keyColumn };
        ScreenScan scan;
        for (int position = 0;;) {
            if (m_stopEvent.TryConsume())
                break;
            auto hold = m_table.Hold();
            if (position >= m_table.EntryCount()) {
                everyRow = true;
                break;
            }
            // The rows on screen first (the user scrolled to the end of a long folder), then the
            // walk goes on where it was.
            const int shown = ShownRowWithoutIcon(columns, scan);
            if (shown >= 0) {
                LoadIcon(folder, columns, shown);
                continue;
            }
            const int at = position++;
            const ItemRow* row = m_table.NameRowAt(at);
            if (!NeedsIcon(*row, columns))
                continue;
            m_table.SetValueAtName(at, iconColumn, CellValue::Handle(IconOf(folder, columns, *row)));
            const int end = std::min(m_top + m_visibleRows, m_table.RowCount());
            for (int shown = m_top; shown < end; ++shown) {
                if (m_table.RowAt(shown) == row) {
                    Post(this, UM_REDRAW_CELL, static_cast<WPARAM>(shown), iconColumn);
                    break;
                }
            }
        }
    }
    const int slot = m_slot.load();
    if (everyRow)
        m_cache.Slot(slot)->IconsComplete = 1;
    TRACE("IconThread() 7");
    m_cache.SaveToSlot(slot, m_table, m_slotLock);
    TRACE("IconThread() 8");
    m_cache.UnlockSlot(m_slotLock);
}

bool ListControl::NeedsIcon(const ItemRow& row, const IconColumns& columns)
{
    return SlotInt(row.Value(columns.index)) != -1 && row.Value(columns.icon) == 0;
}

// A row on screen that still needs its icon, or -1. A screen found complete is not looked at
// again until the view moves or the rows change.
int ListControl::ShownRowWithoutIcon(const IconColumns& columns, ScreenScan& scan) const
{
    const ScreenScan now { m_top, m_visibleRows, m_table.RowCount() };
    if (now.top == scan.top && now.rows == scan.rows && now.count == scan.count)
        return -1;
    const int end = std::min(m_top + m_visibleRows, m_table.RowCount());
    for (int shown = m_top; shown < end; ++shown) {
        if (NeedsIcon(*m_table.RowAt(shown), columns))
            return shown;
    }
    scan = now;
    return -1;
}

IconHandle ListControl::IconOf(const std::string& folder, const IconColumns& columns, const ItemRow& row)
{
    const std::string path = platform::JoinPath(folder, SlotText(row.Value(columns.key)));
    return m_icons.IconForFile(m_imageList, row.Has(RowFlag::Folder), path);
}

// The icon of display row `shown`, which is on screen (the table's lock is held).
void ListControl::LoadIcon(const std::string& folder, const IconColumns& columns, int shown)
{
    m_table.SetValueAt(shown, columns.icon, CellValue::Handle(IconOf(folder, columns, *m_table.RowAt(shown))));
    Post(this, UM_REDRAW_CELL, static_cast<WPARAM>(shown), columns.icon);
}

// ---- Broadcasts ----------------------------------------------------------------------------------

// The folder this list shows: its slot's key, or for a location read without the cache the
// handler's path (so the list's own view still gets the change).
std::string ListControl::OwnFolder()
{
    if (HoldsSlot())
        return m_cache.Slot(m_slot)->Key();
    CacheClient* handler = m_handler;
    return handler ? handler->CurrentPath() : std::string();
}

LRESULT ListControl::BroadcastAdd(const std::string& name)
{
    TRACE("Broadcast add");
    WaitIdleAndRelease();
    const std::string folder = OwnFolder();
    m_originator = true;
    LRESULT answer = Send(MainFrame(), UM_BCAST_ADD, Text(folder), Text(name));
    m_originator = false;
    return answer;
}

LRESULT ListControl::BroadcastAdd(const std::string& name, const std::string& folder)
{
    TRACE("Broadcast add");
    WaitIdleAndRelease();
    if (Lister* lister = m_lister)
        Send(lister->Handle(), UM_ADD_TO_CACHED, Text(folder), Text(name));
    return Send(MainFrame(), UM_BCAST_ADD, Text(folder), Text(name));
}

LRESULT ListControl::BroadcastDelete(const std::string& name)
{
    TRACE("Broadcast del");
    WaitIdleAndRelease();
    const std::string folder = OwnFolder();
    LRESULT answer = Send(MainFrame(), UM_BCAST_DEL, Text(folder), Text(name));
    if (HoldsSlot()) {
        const int slot = m_slot.load();
        SlotLockRef lock;
        if (m_cache.LockSlot(slot, lock)) {
            if (ItemTable* table = m_cache.SlotTable(slot, lock))
                table->RemoveRowByName(name);
        }
        m_cache.UnlockSlot(lock);
    }
    return answer;
}

LRESULT ListControl::BroadcastDelete(const std::string& name, const std::string& folder)
{
    TRACE("Broadcast del");
    WaitIdleAndRelease();
    LRESULT answer = Send(MainFrame(), UM_BCAST_DEL, Text(folder), Text(name));
    // A cached copy of that folder that nobody shows would otherwise keep the entry.
    SlotSearch found = m_cache.FindSlot(folder);
    if (found.found) {
        SlotLockRef lock;
        if (m_cache.LockSlot(found.index, lock)) {
            if (ItemTable* table = m_cache.SlotTable(found.index, lock))
                table->RemoveRowByName(name);
        }
        m_cache.UnlockSlot(lock);
    }
    return answer;
}

LRESULT ListControl::BroadcastRemoveSlot(const std::string& path)
{
    TRACE("Broadcast rem slot");
    WaitIdleAndRelease();
    const std::string folder = platform::WithTrailingSlash(path);
    // The folder's own slot first, then those of the cached folders below it.
    auto slots = m_cache.FindSlotsUnder(folder);
    std::stable_partition(slots.begin(), slots.end(), [&](const auto& slot) { return slot.second == folder; });
    LRESULT answer = 0;
    for (const auto& [index, key] : slots) {
        answer = Send(MainFrame(), UM_BCAST_REMSLOT, static_cast<WPARAM>(index), Text(key));
        m_cache.RemoveSlot(key);
    }
    return answer;
}

// ---- Answers to the broadcasts -------------------------------------------------------------------

LRESULT ListControl::OnCacheAdd(const std::string& folder, const std::string& name)
{
    TRACE("on cache add");
    auto gate = ExcludeCacheBuild();
    CacheClient* handler = m_handler;
    Lister* lister = m_lister;
    if (!handler || folder != handler->CurrentPath()) {
        if (m_originator && lister)
            return Send(lister->Handle(), UM_ADD_TO_CACHED, Text(folder), Text(name));
        return -1;
    }
    const int index = handler->addSourceEntry(name, 0, 1);
    // A row the filter keeps out of sight is still an entry of the folder: the cached copy gets it.
    if (m_originator && (index >= 0 || m_table.Filtered()) && HoldsSlot()) {
        const int slot = m_slot.load();
        SlotLockRef lock;
        if (m_cache.LockSlot(slot, lock)) {
            ItemTable* cached = m_cache.SlotTable(slot, lock);
            auto hold = m_table.Hold();
            const ItemRow* row = index >= 0 ? m_table.RowAt(index) : FilteredOutRow(name);
            if (cached && row)
                cached->AddRowFrom(*row, -1);
        }
        m_cache.UnlockSlot(lock);
    }
    return index;
}

LRESULT ListControl::OnCacheRemove(const std::string& folder, const std::string& name)
{
    TRACE("on cache remove");
    auto gate = ExcludeCacheBuild();
    CacheClient* handler = m_handler;
    if (handler && folder == handler->CurrentPath())
        handler->RemoveEntry(name);
    return 1;
}

LRESULT ListControl::OnSlotRemove(int slot, const std::string& path)
{
    TRACE("on slot remove");
    auto gate = ExcludeCacheBuild();
    Lister* lister = m_lister;
    // Posted: the lister may be running the very job that removed the folder.
    if (HoldsSlot() && slot == m_slot.load() && lister)
        RequestGotoPath(lister->Handle(), std::string(), 1);
    return 1;
}

LRESULT ListControl::OnActivated()
{
    if (!HoldsSlot())
        return 0;
    const int slot = m_slot.load();
    if (IsBusy()) {
        m_cache.Slot(slot)->DirtyCount = 0;
        return 1;
    }
    if (Lister* lister = m_lister)
        lister->StartJob(157, slot);
    return 1;
}

} // namespace moraine
