// The listing of a zip archive as `unzip -vqq` prints it: one line per member with its length,
// method, compressed size, ratio, date, time and CRC, and then, after two blanks, its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

struct ZipEntry {
    std::string name;              // as unzip shows it: every byte after the CRC's two blanks
    std::uint64_t size = 0;        // uncompressed length
    std::uint64_t compressed = 0;  // stored size
    std::string ratio;             // as printed, with its percent sign
    // unzip showed a control character of the name as "^" and a letter: the name shown is not the
    // member's, and no command can name the member by it.
    bool escaped = false;

    bool IsFolder() const { return !name.empty() && name.back() == '/'; }
};

struct ZipListing {
    std::vector<ZipEntry> entries;
    std::vector<std::string> skipped;  // lines that were no entry, as they came
};

// One line without its line end; nothing when it is not an entry line. The fields are read by
// their blanks, not by columns: lengths over 4 GiB widen the columns, and a name may begin with
// blanks.
std::optional<ZipEntry> ParseZipListingLine(std::string_view line);

// Every line of `output` (unzip's standard output alone). Empty lines are ignored; other lines
// that are no entry are kept in `skipped`.
ZipListing ParseZipListing(std::string_view output);

// Whether unzip would have shown `name` with one of its "^X" escapes.
bool LooksEscaped(std::string_view name);

}  // namespace moraine
