// The "Cache" section.
#pragma once

#include <cstdint>

namespace moraine {

struct CacheSettings {
    int RememberFolders = 0; // reopen each lister's last folder at start
    int CacheSize = 10; // its low 16 bits are the number of directory cache slots
    uint16_t StartupDirCount = 0; // read, never written; nothing consults it yet
};

} // namespace moraine
