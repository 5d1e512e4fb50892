// A small zip writer for tests: archives with any member names (control characters, "../",
// absolute names, a leading "-"), links, and sizes that only the central directory claims, which
// the real zip program would refuse to make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moraine::test {

struct ZipMember {
    std::string name;  // stored as these bytes
    std::string data;  // stored uncompressed
    // The Unix mode kept for the member (0644 regular file by default); S_IFLNK | 0777 makes the
    // data a link target.
    std::uint32_t mode = 0100644;
    // When set, the size the central directory gives instead of the data's (a zip64 record when
    // over 4 GiB); the member cannot be extracted then, only listed.
    std::uint64_t claimedSize = 0;
};

// Writes the archive to `path`; `stub` goes in front of the finished archive, its offsets left as
// they were (as when a program is put before an archive without adjusting it). False when the
// file cannot be written.
bool WriteZip(const std::string& path, const std::vector<ZipMember>& members, const std::string& stub = {});

}  // namespace moraine::test
