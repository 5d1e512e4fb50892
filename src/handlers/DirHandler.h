// DirHandler: local folders and the lists around them (the device list, the network neighbourhood
// and a server's shares, the search-results container). This is its first part: which paths it
// takes and Group Rename; reading and showing a location (Refresh) and every other operation come
// with the folder handler, so until then it shows nothing and keeps the base's defaults.
#pragma once

#include "handlers/BaseHandler.h"

namespace moraine {

class DirHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;

    // Empties the path: a location is shown again only through Refresh.
    void Activate() override;
    // Takes the device list (""), the network neighbourhood (two backslashes) and paths below it,
    // local folders (absolute paths), and "container:" in any letter case.
    int CanHandle(const std::string& path) override;
    // In a folder or the search-results container (elsewhere nothing): asks for the From and To
    // extensions (Cancel only recounts), renames the matching selected files with the list in its
    // loading state, announcing each rename to every list, then posts UM_RECOUNT.
    void GroupRename() override;
};

}  // namespace moraine
