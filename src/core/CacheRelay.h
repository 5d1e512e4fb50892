// CacheRelay: the main frame's part in the directory cache. It forwards the listers' broadcasts
// to every list view in lister order, and turns a change seen on disk into a dropped slot or a
// dirty count. The main frame owns one and hands it these messages; it lives on the frame's
// thread.
#pragma once

#include "core/DirCache.h"
#include "core/WatchList.h"
#include "platform/MessageQueue.h"
#include "platform/Messages.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace moraine {

class CacheRelay {
public:
    // `cache` outlives the relay.
    explicit CacheRelay(DirCache& cache);

    // The list views, in lister order (left, then right).
    void SetListViews(std::vector<WindowHandle> views);
    const std::vector<WindowHandle>& ListViews() const { return m_views; }

    // UM_BCAST_ADD, UM_BCAST_DEL and UM_BCAST_REMSLOT become UM_CACHE_ADD, UM_CACHE_REMOVE and
    // UM_SLOT_REMOVE with the same arguments, sent to every list view in turn; answers the last
    // one's answer. True when `message` was one of the three.
    bool Forward(unsigned message, WPARAM wparam, LPARAM lparam, LRESULT& answer);

    using Clock = std::chrono::steady_clock;
    // Changes of one folder are gathered this long before it is read again...
    static constexpr std::chrono::milliseconds kGather { 250 };
    // ...and a folder is read again at most once in this time.
    static constexpr std::chrono::milliseconds kMinInterval { 500 };
    // A broadcast of the program's own change to a folder this close before (or any time after)
    // its first change on disk means the change was the program's: no re-read.
    static constexpr std::chrono::milliseconds kOwnChange { 1000 };

    // UM_FOLDER_CHANGED for `path`: a cached copy nobody shows is dropped; one that a lister shows
    // is marked to be re-read by each of its listers while the program is inactive (the listers
    // read it when the program is activated again). While the program is active
    // the change is kept for DueChanges instead; true then.
    bool FolderChanged(const std::string& path, bool programIsActive, Clock::time_point now = Clock::now());

    // The folders whose changes are due to be shown now, each marked dirty for the listers that
    // show it: gathered for kGather, not read again within kMinInterval, not while the program's
    // own jobs run (`busy`), and dropped when the program itself announced a change to the folder
    // (its own operations broadcast what they did). Each returned folder then goes to
    // ShowChanged.
    std::vector<std::string> DueChanges(bool busy, Clock::time_point now = Clock::now());
    // Whether changes are kept for a later DueChanges.
    bool ChangesPending() const { return !m_pending.empty(); }
    // The listers showing `path` read it again (UM_ACTIVATED for its slot to every list view).
    void ShowChanged(const std::string& path);

    // The program became active again: a shown folder that the system does not watch (see
    // WatchList::Unwatched) may have changed meanwhile, so it is marked to be re-read as a folder
    // changed in the background is; then UM_ACTIVATED goes to every list view.
    void Activated();
    // The watch list whose unwatched folders Activated marks; DirWatches() unless set.
    void SetWatches(WatchList* watches) { m_watches = watches; }

private:
    bool MarkDirty(const std::string& path, bool markShown);
    // Runs `use` on the slot of `path` under both locks (the cache lock first); not at all when
    // the cache has no such slot or its lock cannot be taken.
    void UnderLocks(const std::string& path, const std::function<void(CacheSlot&)>& use);

    struct Pending {
        Clock::time_point first;
    };

    DirCache& m_cache;
    std::vector<WindowHandle> m_views;
    WatchList* m_watches = nullptr;
    std::map<std::string, Pending> m_pending; // folders changed while the program was active
    std::map<std::string, Clock::time_point> m_broadcast; // the program's own last change to a folder
    std::map<std::string, Clock::time_point> m_shown; // when a folder was last read again for a change
};

} // namespace moraine
