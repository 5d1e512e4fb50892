// Adding an entry to a cached folder's table.
#include "handlers/AddToCached.h"

namespace moraine {

// Adds a name to a cached folder's table, using the table only between LockSlot and UnlockSlot; a
// folder without a slot and a slot without a table both answer 0.
LRESULT AddToCached(
    DirCache& cache, CacheClient& folderHandler, const std::string& folder, const std::string& name)
{
    SlotSearch found = cache.FindSlot(folder);
    if (!found.found)
        return 0;
    SlotLockRef lock;
    cache.LockSlot(found.index, lock);
    ItemTable* table = cache.SlotTable(found.index, lock);
    LRESULT answer = table ? folderHandler.AddEntryToTable(*table, folder, name) : 0;
    cache.UnlockSlot(lock);
    return answer;
}

} // namespace moraine
