// The connection record an FTP location is opened from: a bookmark's fields or the ones a lister
// hands to the other lister. A value, so that a job owns its copy and no worker reads the bookmark
// tree, which belongs to the user-interface threads.
#pragma once

#include <string>

namespace moraine {

class BookmarkNode;

struct SiteRecord {
    std::string address;   // "host/path", with or without "ftp://" in front
    std::string userName;
    std::string password;  // a secret: never traced, logged or shown
    int port = 21;
    int useProxy = 0;
    int encryption = 0;  // FTPEncryption

    // Copies a bookmark's connection fields. User-interface thread (the tree lives there).
    static SiteRecord FromBookmark(const BookmarkNode& node);
};

}  // namespace moraine
