// CacheHandler: the "History" view at the location "cache:": one row per folder held in the
// directory cache, the most recently used first; opening a row shows that folder.
#pragma once

#include "handlers/BaseHandler.h"

#include <string>
#include <vector>

namespace moraine {

class DirCache;

class CacheHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;

    // 1 for exactly "cache:" in any letter case.
    int CanHandle(const std::string& path) override;
    // Lists the cached folders (never cached itself). Job worker.
    void Refresh(const std::string& path, int reread) override;
    // Asks the lister to show the row's folder. The request is posted: the lister waits for this
    // job, so a sent one would never be answered. Job worker.
    void OpenItem(int row) override;
    // The rows stand for folders elsewhere: nothing is copied, moved, renamed, made or deleted
    // here, and no attributes or times are set.
    bool Offers(int code) const override;

    // The keys of the cache's occupied slots, the most recently used first. Takes the cache lock
    // for the copy only. Any thread.
    static std::vector<std::string> CachedPaths(DirCache& cache);
};

}  // namespace moraine
