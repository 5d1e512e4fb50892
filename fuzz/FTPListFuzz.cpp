// The listing parser over any bytes: as LIST and as MLSD text, every entry it gives is usable
// (a leaf name, a size that is not negative) and it never reads past the text.
#include "ftp/FTPListParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using moraine::ListEntry;
using moraine::ListingText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (bool mlsd : {false, true}) {
        ListingText listing(text, mlsd);
        ListEntry entry;
        int entries = 0;
        while (listing.Next(entry)) {
            ++entries;
            if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
                entry.name.find('/') != std::string::npos || entry.size < 0 || entry.permissions.size() > 10)
                std::abort();
        }
        if (entries != listing.Entries() || !listing.AtEnd())
            std::abort();
    }
    return 0;
}
