// The lister's answer to UM_ADD_TO_CACHED: an entry added to a folder the lister may not show
// goes into that folder's cached table, if the folder is cached.
#pragma once

#include "core/DirCache.h"
#include "handlers/CacheClient.h"
#include "platform/Messages.h"

#include <string>

namespace moraine {

// Locks the slot of `folder` and lets `folderHandler` (the lister's folder handler) add `name`
// into its table, leaving what the lister shows as it is. Answers the handler's answer (the new
// row's index), or 0 when the folder is not cached. Lister's thread.
LRESULT AddToCached(
    DirCache& cache, CacheClient& folderHandler, const std::string& folder, const std::string& name);

} // namespace moraine
