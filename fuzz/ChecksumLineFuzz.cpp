// A line of a checksum file (sha256sum's format, read back by Combine files): any bytes give an
// entry or nothing, never a crash, and an entry written again reads back as the same entry.
#include "platform/Checksum.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string_view>

using namespace moraine;
using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::optional<platform::ChecksumEntry> entry = platform::ParseChecksumLine(input);
    if (!entry)
        return 0;
    Require(entry->hex.size() == 64 && !entry->name.empty());
    const std::optional<platform::ChecksumEntry> again
        = platform::ParseChecksumLine(platform::ChecksumLine(entry->hex, entry->name));
    Require(again && again->hex == entry->hex && again->name == entry->name);
    return 0;
}
