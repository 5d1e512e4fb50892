// CacheClient: what a list control needs of the handler currently shown in it, for the cache
// broadcasts. BaseHandler implements it; nothing else of a handler is reached from the list.
#pragma once

#include <string>

namespace moraine {

class ItemTable;

class CacheClient {
public:
    virtual ~CacheClient() = default;

    // The location the handler shows now ("" is the device list). Any thread.
    virtual std::string CurrentPath() const = 0;

    // Adds the entry `path` (a name in the current folder, or a full path in container mode) to
    // the handler's list; `show` asks the list control to display the new row. Answers the new
    // row's display index, or -1. Called on the lister's thread.
    virtual int addSourceEntry(const std::string& path, int ignored, int show) = 0;

    // Removes the row with this name from the handler's list. Called on the lister's thread.
    virtual void RemoveEntry(const std::string& name) = 0;

    // Adds the entry `name` of `folder` into `table` as addSourceEntry would add it to the list
    // if `table` were the list and `folder` the current path, without touching the list or the
    // current path (a cached copy of a folder the lister does not show). Answers the new row's
    // index, or -1. Called on the lister's thread with the table's cache slot locked.
    virtual int AddEntryToTable(ItemTable& table, const std::string& folder, const std::string& name) = 0;
};

}  // namespace moraine
