// unzip's verbose listing read by its fields: any bytes give entries and skipped lines, never a
// crash, and every entry read back from its own line is the same entry.
#include "archive/zip/ZipListing.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace moraine;
using fuzz::Require;

namespace {

std::string Line(const ZipEntry& e)
{
    return std::to_string(e.size) + "  Defl:N " + std::to_string(e.compressed) + " " + e.ratio
           + " 2020-06-15 12:30 0123abcd  " + e.name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const ZipListing listing = ParseZipListing(input);
    std::size_t lines = 0;
    for (char c : input)
        lines += c == '\n';
    Require(listing.entries.size() + listing.skipped.size() <= lines + 1);
    for (const ZipEntry& entry : listing.entries) {
        Require(!entry.name.empty());
        Require(entry.name.find('\n') == std::string::npos);
        Require(!entry.ratio.empty() && entry.ratio.back() == '%');
        const std::optional<ZipEntry> again = ParseZipListingLine(Line(entry));
        Require(again && again->name == entry.name && again->size == entry.size
                && again->compressed == entry.compressed && again->escaped == entry.escaped);
    }
    return 0;
}
