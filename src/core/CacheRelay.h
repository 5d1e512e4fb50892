// CacheRelay: the main frame's part in the directory cache. It forwards the listers' broadcasts
// to every list view in lister order, and turns a change seen on disk into a dropped slot or a
// dirty count. The main frame owns one and hands it these messages; it lives on the frame's
// thread.
#pragma once

#include "core/DirCache.h"
#include "core/WatchList.h"
#include "platform/MessageQueue.h"
#include "platform/Messages.h"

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

    // UM_FOLDER_CHANGED for `path`: a cached copy nobody shows is dropped; one that a lister shows
    // is marked to be re-read by each of its listers, unless the program is the active one (its
    // own operations announce their changes).
    void FolderChanged(const std::string& path, bool programIsActive);

    // The program became active again: a shown folder that the system does not watch (see
    // WatchList::Unwatched) may have changed meanwhile, so it is marked to be re-read as a folder
    // changed in the background is; then UM_ACTIVATED goes to every list view.
    void Activated();
    // The watch list whose unwatched folders Activated marks; DirWatches() unless set.
    void SetWatches(WatchList* watches) { m_watches = watches; }

private:
    DirCache& m_cache;
    std::vector<WindowHandle> m_views;
    WatchList* m_watches = nullptr;
};

} // namespace moraine
