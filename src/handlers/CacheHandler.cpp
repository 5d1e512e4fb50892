// The cache view's handler.
#include "handlers/CacheHandler.h"

#include "handlers/Folded.h"

namespace moraine {

int CacheHandler::CanHandle(const std::string& path)
{
    return EqualsFolded(path, "cache:") ? 1 : 0;
}

}  // namespace moraine
