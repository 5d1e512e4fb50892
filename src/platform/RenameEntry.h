// Renaming a file or folder in place without ever replacing another entry.
#pragma once

#include "platform/SystemError.h"

#include <string>

namespace moraine::platform {

// Renames (moves) `source` to `target` on one volume. An existing `target` is never replaced: the
// call fails with EEXIST instead, as a rename prompt's user expects. Any thread.
SystemError RenameEntry(const std::string& source, const std::string& target);

} // namespace moraine::platform
