// ZipHandler: a zip archive shown as a folder. Listing and unpacking come with the archive
// handler itself; until then it takes no path, so a lister never makes it current, and every
// operation keeps the base's default.
#pragma once

#include "handlers/BaseHandler.h"

namespace moraine {

class ZipHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
};

} // namespace moraine
