// CacheHandler: the list of the folders held in the directory cache, at the location "cache:".
// It takes its path already; showing the list (Refresh) and opening a row come with the cache
// view, so until then it shows nothing and every other operation keeps the base's default.
#pragma once

#include "handlers/BaseHandler.h"

namespace moraine {

class CacheHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;

    // 1 for exactly "cache:" in any letter case.
    int CanHandle(const std::string& path) override;
};

}  // namespace moraine
