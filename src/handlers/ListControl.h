// ListControl: the headless half of a lister's list view that handlers drive: its ItemTable, the
// selection operations, the loading state, and the change broadcasts that keep every list showing
// one folder in step. The list view widget builds on it; tests use it as it stands.
//
// This is the part the handler interface needs; the cache build (BeginNewCache / EndNewCache, the
// icon pass) and the cache side of the broadcasts join it with the directory cache's list work. A
// broadcast for the list's own folder names the folder by its handler's path.
//
// Threads: the control is a Window of the thread that creates it (the lister's thread), where its
// messages are handled. The operations may be called from any thread; each takes the table's lock.
#pragma once

#include "core/DirCache.h"
#include "core/IconCache.h"
#include "core/ItemTable.h"
#include "platform/IconProvider.h"
#include "platform/Window.h"

#include <atomic>
#include <string>
#include <string_view>

namespace moraine {

class CacheClient;
class Lister;

class ListControl : public Window {
public:
    // `cache` and `imageList` outlive the control. Construct on the lister's thread.
    ListControl(DirCache& cache, platform::IconProvider& imageList, IconCache& icons = IconCache::Instance());
    ~ListControl() override;

    // --- Wiring (lister's thread) --------------------------------------------------------------------
    // The lister that owns the list; not owned.
    void SetLister(Lister* lister) { m_lister = lister; }
    // The handler that is current now (the lister chose it); not owned.
    void SetHandler(CacheClient* handler) { m_handler = handler; }
    CacheClient* Handler() const { return m_handler; }

    ItemTable& Table() { return m_table; }
    const ItemTable& Table() const { return m_table; }
    DirCache& Cache() { return m_cache; }

    // --- State (any thread) ----------------------------------------------------------------------------
    // While loading, the list shows nothing and takes no input; a new list is loading.
    bool IsLoading() const { return m_loading; }
    bool IsSingleSelect() const { return m_singleSelect; }

    // --- Operations used by handlers and the lister (any thread) ---------------------------------------
    // After AddRow; the drawing side redraws what moved.
    void ShowAddedRow(int result) {}
    // Remove through the table (answering its 1 or 0).
    int RemoveRowAt(int row) { return m_table.RemoveRowAt(row); }
    int RemoveRowByName(std::string_view name) { return m_table.RemoveRowByName(name); }
    // Sets rows from..to (cut to the table); ignored in a single-select list.
    void SelectRange(bool on, int from, int to);
    // Answers 1, or -1 for a row outside the table (nothing changes).
    int SetRowSelected(int row, bool on, bool now = true);
    void BeginLoading() { m_loading = true; }
    void EndLoading() { m_loading = false; }
    void SetSingleSelect(bool on) { m_singleSelect = on; }

    // --- Broadcasts (the thread of the lister that made the change) -----------------------------------
    // An entry was added to the list's own folder / to `folder`: UM_BCAST_ADD (folder, name) to the
    // main frame, which asks every list. Answers the last list's answer: the new row's display index
    // in a list that shows the folder, -1 in one that does not; 0 without a main frame.
    LRESULT BroadcastAdd(const std::string& name);
    LRESULT BroadcastAdd(const std::string& name, const std::string& folder);
    // An entry was deleted from the list's own folder / from `folder`: UM_BCAST_DEL (folder, name).
    LRESULT BroadcastDelete(const std::string& name);
    LRESULT BroadcastDelete(const std::string& name, const std::string& folder);

    // UM_CACHE_ADD (wparam folder, lparam name, both const std::string*): when the folder is the one
    // this list's handler shows, the handler adds the entry (shown) and the answer is its row, else
    // -1. UM_CACHE_REMOVE (the same): the handler removes the entry when the folder is its own;
    // answers 1.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

private:
    std::string OwnFolder() const;

    DirCache& m_cache;
    platform::IconProvider& m_imageList;
    IconCache& m_icons;
    std::atomic<Lister*> m_lister{nullptr};
    std::atomic<CacheClient*> m_handler{nullptr};
    ItemTable m_table;
    std::atomic<bool> m_singleSelect{false};
    std::atomic<bool> m_loading{true};
};

}  // namespace moraine
