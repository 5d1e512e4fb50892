// Completing a folder name typed into the path box, as shells do on Tab.
#pragma once

#include <optional>
#include <string>

namespace moraine {

// The text of the path box after Tab: the last part of `typed` (behind its last "/") completed to
// the one sub-folder of the folder before it whose name begins with it, with a "/" after it; with
// several such folders, as far as their names agree. Names beginning with "." are offered only
// when the typed part begins with one. "~" at the start stands for `home`. Nothing when no folder
// matches, when there is nothing to add, or when `typed` is no absolute local path. Reads the
// folder: any thread.
std::optional<std::string> CompleteFolderName(const std::string& typed, const std::string& home);

} // namespace moraine
