// Site records from bookmarks.
#include "handlers/SiteRecord.h"

#include "settings/BookmarkNode.h"

namespace moraine {

SiteRecord SiteRecord::FromBookmark(const BookmarkNode& node)
{
    return SiteRecord{node.path, node.userName, node.password, node.port, node.useProxy, node.encryption};
}

}  // namespace moraine
