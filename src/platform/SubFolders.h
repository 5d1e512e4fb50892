// The sub-folders of one folder, as a folder tree shows them: each with whether it has
// sub-folders of its own (so the tree can show an expand button without opening it further).
//
// Names are the bytes the system gave. Every call may block on a slow file system: call it from a
// worker thread. Nothing here keeps state between calls.
#pragma once

#include "platform/SystemError.h"

#include <string>
#include <vector>

namespace moraine::platform {

struct SubFolder {
    std::string name;
    bool hasSubFolders = false;
    bool link = false; // a symbolic link that leads to a folder
};

// Appends every sub-folder of `folder` (a folder, or a link that leads to one) to `out`, in the
// order the file system lists them. Whether one has sub-folders is read from its link count where
// the file system keeps it (a folder's count is 2 + its sub-folders), else by listing it until
// its first sub-folder. Returns the error when `folder` cannot be opened or listed.
SystemError ReadSubFolders(const std::string& folder, std::vector<SubFolder>& out);

// Whether `folder` holds at least one sub-folder (false when it cannot be read).
bool HasSubFolders(const std::string& folder);

} // namespace moraine::platform
