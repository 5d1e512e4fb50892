// ListControl: the headless half of a lister's list view. It holds the table the list shows, the
// view state its logic needs (scroll position, header items, loading and busy states), the
// operations that handlers and the lister call, the saving and restoring of the view around a
// re-read, and the directory-cache side of the list: the cache-build thread, the broadcasts and
// the answers to them. The Qt list view derives from it, lays out and paints, and overrides the
// change hooks; it does not repeat any of this logic.
//
// Threads. The control is a Window of the thread that creates it (the lister's thread); its
// messages are handled there. The operations may be called from any thread (handlers call them on
// their job workers); each takes the table's lock, which also guards the view state, so a painter
// holding that lock sees table and view agree. The change hooks are always called on the control's
// own thread, after the change, batched (UM_VIEW_CHANGED).
//
// The cache build (one per navigation): a handler on its job worker calls BeginNewCache, which
// starts the cache-build thread and waits until the location is either restored from its cache
// slot (answer 1) or ready to be filled (answer 0); in the latter case the handler fills Table()
// and calls EndNewCache exactly once, also when reading failed. The cache-build thread then loads
// the rows' icons and saves the table into the slot. The thread and the worker meet only at four
// events, in this order: stop (the previous icon pass), started (answer ready), go (table filled),
// idle (no cache-build thread runs).
#pragma once

#include "core/DirCache.h"
#include "core/IconCache.h"
#include "core/ItemTable.h"
#include "platform/Event.h"
#include "platform/IconProvider.h"
#include "platform/PieceForms.h"
#include "platform/PumpingMutex.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "settings/ListLayoutSettings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

class CacheClient;
class Lister;

// One clickable header item: the title is the column's name. (The same definition as the list
// view's until the view takes these from here.)
struct HeaderItem {
    std::string title;
    int column = -1; // index in the table's columns
    int width = 0;
    int align = 0; // the column's: 0 left, 1 centre, 2 right
};

// Rows, folders, files and bytes of the whole table or of its selection.
struct ListCounts {
    int rows = 0;
    int folders = 0;
    int files = 0;
    std::uint64_t bytes = 0;
};

class ListControl : public Window {
public:
    // `cache` and `imageList` outlive the control; `icons` is the process's icon cache unless a
    // test gives its own. Construct on the lister's thread.
    ListControl(DirCache& cache, platform::IconProvider& imageList, IconCache& icons = IconCache::Instance());
    // Stops a running cache build (its icon pass ends at the next row) and waits for it.
    ~ListControl() override;

    // --- Wiring (lister's thread) ----------------------------------------------------------------------
    // The lister that receives UM_GOTOPATH, UM_ADD_TO_CACHED and job requests; not owned.
    void SetLister(Lister* lister);
    // The handler that is current now (the lister chose it); not owned.
    void SetHandler(CacheClient* handler);
    CacheClient* Handler() const;
    // The remember switches of the "Listview Layout" settings (CacheRememberSel,
    // CacheRememberOffsets, RefreshRememberSort, RefreshRememberFieldSizes,
    // RefreshRememberOffsets); the others are the drawing side's.
    void SetLayoutSettings(const ListLayoutSettings& layout);

    ItemTable& Table() { return m_table; }
    const ItemTable& Table() const { return m_table; }
    DirCache& Cache() { return m_cache; }
    // The system image list and the icon cache the icon pass uses, for handlers that build a row
    // with its icon at once.
    platform::IconProvider& ImageList() { return m_imageList; }
    IconCache& Icons() { return m_icons; }

    // --- View state (any thread) -----------------------------------------------------------------------
    // How many whole rows and how many pixels of the columns the drawing side shows now.
    void SetViewport(int visibleRows, int visibleWidth);
    int FirstVisibleRow() const;
    int HorizontalOffset() const;
    int VisibleRows() const;
    int VisibleWidth() const;
    bool IsLoading() const;
    bool IsBusy() const;
    bool IsSingleSelect() const;
    bool SortsOnClick() const;
    std::vector<HeaderItem> HeaderItems() const;
    // A handler job runs for the lister (UM_JOB_START) or has ended (UM_JOB_END).
    void SetBusy(bool busy);

    // --- Operations used by handlers and the lister (any thread) ----------------------------------------
    // After AddRow: a negative result (a replaced row) only redraws that row; otherwise the rows
    // from the new one down move, and a row added above the first visible one keeps the view.
    void ShowAddedRow(int result);
    // Remove through the table (answering its 1 or 0); a view that would run past the last row
    // moves up by one.
    int RemoveRowAt(int row);
    int RemoveRowByName(std::string_view name);
    // Sets rows from..to (clamped to the table); ignored in a single-select list.
    void SelectRange(bool on, int from, int to);
    // Answers 1, or -1 for a row outside the table (nothing changes).
    int SetRowSelected(int row, bool on, bool now = true);
    ListCounts Counts() const;
    ListCounts SelectedCounts() const;
    // Makes `row` the first visible one; -1 or a row past the last page gives the last page.
    void ScrollToRow(int row);
    // The keyboard cursor: the display row the keys act on, drawn as a focus frame; -1 when the
    // table has no rows. It follows its row when rows are added or removed above it, starts at
    // row 0 in a newly shown location, and keeps its entry across a re-read.
    int CursorRow() const;
    // Moves the cursor to `row` (clamped to the rows) and scrolls as little as it takes to show it.
    void SetCursorRow(int row);
    // The entry the cursor goes to when the location being loaded is shown (the folder a parent
    // was entered from); "" for the first row.
    void SetCursorAfterLoad(const std::string& name);
    // Horizontal position, clamped to 0..TotalWidth - visible width.
    void ScrollToOffset(int pixels);
    // A header click: sorts by the named column (the same column again reverses).
    void SortByHeader(std::string_view column);
    // Recreates the header items from the table's columns.
    void RebuildHeader();
    void BeginLoading();
    void EndLoading();
    void SetSingleSelect(bool on);
    void SetSortOnClick(bool on);

    // --- Filter (any thread) ---------------------------------------------------------------------------
    // Shows only the rows `form` lets through (ItemTable::SetFilter): rows whose name (the last
    // part of the key) matches one of its wildcard patterns (";" between them) are shown ("Show
    // only matching") or hidden ("Hide matching"); folders always show unless "Folders too", and
    // so does "..". The cursor and the view stay within the shown rows. An empty pattern clears
    // the filter. It stays while the location is read again or changed from outside and goes
    // when the list is loaded with another location (BeginNewCache with another path).
    void SetFilter(const FilterForm& form);
    void ClearFilter();
    // The filter in force; an empty pattern when there is none.
    FilterForm Filter() const;

    // --- Cache build ------------------------------------------------------------------------------------
    // On the handler's job worker: shows `path` through the cache. Answers 1 when the location was
    // restored from its slot (the handler then only updates its status), 0 when the handler must
    // fill Table() and then call EndNewCache. `force` re-reads a cached location; `uncached` keeps
    // the location out of the cache (device list, FTP, archives' listings...).
    int BeginNewCache(const std::string& path, bool force, bool uncached);
    // The handler has filled the table (or failed to): the cache-build thread goes on to the
    // icons, the list leaves its loading state.
    void EndNewCache();
    // Asks a running icon pass to stop at its next row (what a new navigation does first).
    void StopIconPass();
    // Waits until no cache-build thread runs for this list (keeps answering sends meanwhile);
    // false when the limit passed first.
    bool WaitForIdle(std::chrono::milliseconds limit = std::chrono::milliseconds::max());
    // `event` is set whenever a navigation or a broadcast answer of this list starts waiting for
    // the other to finish (tests stage the two against each other with it; null: none).
    void SetBuildGateNotice(Event* event) { m_buildGate.SetWaitNotice(event); }

    // The slot the list holds (-1 before the first cached location; kept after leaving it), and
    // whether the current location was read without the cache.
    int SlotIndex() const { return m_slot.load(); }
    bool IsUncached() const { return m_uncached.load(); }
    // Whether the list shows a cached location and so holds SlotIndex().
    bool HoldsSlot() const { return !m_uncached.load() && m_slot.load() >= 0; }
    // The path of the location shown without caching.
    std::string LocationPath() const;

    // --- Broadcasts (the thread of the lister that made the change) -------------------------------------
    // An entry was added to the list's own folder / to `folder`. Answers the last list view's
    // answer.
    LRESULT BroadcastAdd(const std::string& name);
    LRESULT BroadcastAdd(const std::string& name, const std::string& folder);
    // An entry was deleted from the list's own folder / from `folder`.
    LRESULT BroadcastDelete(const std::string& name);
    LRESULT BroadcastDelete(const std::string& name, const std::string& folder);
    // The folder `path` is gone (deleted or renamed): listers showing it, or a folder below it,
    // go to the device list, and the slots of it and of every cached folder below it are emptied.
    LRESULT BroadcastRemoveSlot(const std::string& path);

    // UM_REDRAW_CELL, UM_SAVEVIEW, UM_RESTOREWIDTHS, UM_RESTOREVIEW, UM_CACHE_ADD, UM_CACHE_REMOVE,
    // UM_SLOT_REMOVE, UM_ACTIVATED (wparam 0, or a slot index + 1 for the lists holding that slot
    // only), UM_VIEW_CHANGED. A subclass that handles more passes the rest
    // here.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

protected:
    // Change hooks for the drawing side; called on the control's thread, with no lock held.
    virtual void RowsChanged(int from, int to) { }
    virtual void CellChanged(int row, int column) { }
    virtual void LayoutChanged() { }
    virtual void LoadingChanged() { }
    virtual void BusyChanged() { }

private:
    struct Remembered {
        bool valid = false;
        std::vector<int> widths; // empty once applied
        int sortColumn = -1;
        bool ascending = true;
        int top = 0;
        int left = 0;
        std::string cursor; // the cursor row's key
    };
    struct Pending {
        bool posted = false;
        int from = -1;
        int to = -1;
        bool layout = false;
        bool loading = false;
        bool busy = false;
    };
    struct NewCacheRequest {
        std::string path;
        bool uncached = false;
        bool force = false;
    };

    // View helpers; the table's lock is held.
    void Layout();
    int LastPageTop() const;
    int MaxOffset() const;
    bool RowVisible(int row) const;
    void RestoreOffsets(int top, int left);
    void PlaceCursor(int row);
    void EnterLoading();
    void LeaveLoading();
    void SortTo(int column, bool ascending);
    void AfterFilter(int rowsBefore); // the view and the cursor back within the shown rows
    void KeepFilterFor(const std::string& path); // clears a filter of another location
    // The row named `name` while the filter hides it (null otherwise); the table's lock is held.
    const ItemRow* FilteredOutRow(const std::string& name) const;

    // Change batching.
    void RowsDirty(int from, int to);
    void AllRowsDirty();
    void Mark(bool Pending::*flag);
    void PostPending();
    void DeliverPending();

    // Messages.
    LRESULT SaveView();
    LRESULT RestoreWidths();
    LRESULT RestoreView();
    LRESULT OnCacheAdd(const std::string& folder, const std::string& name);
    LRESULT OnCacheRemove(const std::string& folder, const std::string& name);
    LRESULT OnSlotRemove(int slot, const std::string& path);
    LRESULT OnActivated();
    void RedrawCell(int row, int column);

    // The cache-build thread and its steps.
    void IconThread(const NewCacheRequest& request);
    void LeaveSlot();
    void RestoreFromSlot();
    void PrepareFill(const NewCacheRequest& request);
    void IconPass(const std::string& folder);
    struct IconColumns {
        int icon = -1;
        int index = -1;
        int key = -1;
    };
    struct ScreenScan {
        int top = -1;
        int rows = -1;
        int count = -1;
    };
    static bool NeedsIcon(const ItemRow& row, const IconColumns& columns);
    int ShownRowWithoutIcon(const IconColumns& columns, ScreenScan& scan) const;
    IconHandle IconOf(const std::string& folder, const IconColumns& columns, const ItemRow& row);
    void LoadIcon(const std::string& folder, const IconColumns& columns, int shown);
    // Held by a broadcast answer for its whole run and by a navigation until its cache-build
    // thread has started: so an answer never overlaps a cache build of this list.
    std::unique_lock<PumpingMutex> ExcludeCacheBuild();
    void WaitIdleAndRelease();
    std::string OwnFolder();

    DirCache& m_cache;
    platform::IconProvider& m_imageList;
    IconCache& m_icons;
    std::atomic<Lister*> m_lister { nullptr };
    std::atomic<CacheClient*> m_handler { nullptr };

    ItemTable m_table;

    // View state, guarded by the table's lock.
    int m_top = 0;
    int m_left = 0;
    int m_visibleRows = 0;
    int m_visibleWidth = 0;
    int m_cursor = 0;
    std::string m_cursorAfterLoad;
    bool m_cursorScrolls = false; // the view moves to show m_cursorAfterLoad
    bool m_singleSelect = false;
    bool m_sortOnClick = true;
    bool m_busy = false;
    bool m_loading = true;
    bool m_noRedraw = false;
    std::vector<HeaderItem> m_header;
    Remembered m_remembered; // lister's thread only
    FilterForm m_filter; // guarded by the table's lock, like the view state
    std::string m_filterPath; // the location the filter was set in

    // Remember switches; any thread.
    std::atomic<bool> m_cacheRememberSel { true };
    std::atomic<bool> m_cacheRememberOffsets { true };
    std::atomic<bool> m_refreshRememberSort { true };
    std::atomic<bool> m_refreshRememberFieldSizes { true };
    std::atomic<bool> m_refreshRememberOffsets { false };

    std::mutex m_pendingMutex;
    Pending m_pending; // guarded by m_pendingMutex

    // Cache-build state.
    Event m_stopEvent { Event::Reset::Auto };
    Event m_startedEvent { Event::Reset::Auto };
    Event m_goEvent { Event::Reset::Auto };
    Event m_idleEvent { Event::Reset::Auto, true };
    PumpingMutex m_buildGate; // see ExcludeCacheBuild
    std::atomic<int> m_slot { -1 };
    SlotLockRef m_slotLock; // the cache-build thread's only
    std::atomic<bool> m_uncached { true };
    std::atomic<bool> m_originator { false };
    std::atomic<int> m_result { 0 };
    mutable std::mutex m_locationMutex;
    std::string m_locationPath; // guarded by m_locationMutex
    Thread m_buildThread;
};

} // namespace moraine
