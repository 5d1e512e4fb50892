// A stored-only zip writer with zip64 sizes for the central directory.
#include "support/ZipWriter.h"

#include <array>
#include <fstream>

namespace moraine::test {

namespace {

// Builds a zip archive in memory and writes it out in one go. For each member WriteZip() appends a
// header, name and data to one string and the matching directory entry to another, then closes
// with an end record that gives the directory's size and position. The Put functions write numbers
// low byte first whatever the machine's byte order, and Crc32() supplies the checksum stored in
// both headers.
std::uint32_t Crc32(const std::string& data)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones and inverting at the end gives 0 for empty data.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data)
        crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void Put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v)
{
    // Low half first: 0x04034b50 comes out as the bytes 50 4B 03 04.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Put64(std::string& out, std::uint64_t v)
{
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}

constexpr std::uint32_t kDosTime = (12u << 11) | (30u << 5);         // 12:30:00
// Years count from 1980, so this is 40 << 9 | 6 << 5 | 15 = 0x50CF.
constexpr std::uint32_t kDosDate = ((2020u - 1980u) << 9) | (6u << 5) | 15u;  // 2020-06-15

}  // namespace

bool WriteZip(const std::string& path, const std::vector<ZipMember>& members, const std::string& stub)
{
    std::string local, central;
    for (const ZipMember& m : members) {
        const std::uint32_t crc = Crc32(m.data);
        const std::uint64_t size = m.claimedSize ? m.claimedSize : m.data.size();
        const bool zip64 = size > 0xFFFFFFFFu;
        // Taken before this member is appended, so it is where the member's header starts, not
        // counting the stub.
        const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
        std::string extra;
        if (zip64) {
            // The extra field is 12 bytes: a 2-byte tag, a 2-byte length of 8, and the 64-bit
            // size.
            Put16(extra, 0x0001);
            Put16(extra, 8);
            Put64(extra, size);
        }
        Put32(local, 0x04034b50);
        Put16(local, zip64 ? 45 : 20);
        Put16(local, 0);  // flags
        Put16(local, 0);  // stored
        Put16(local, kDosTime);
        Put16(local, kDosDate);
        Put32(local, crc);
        // The stored length is the data's real one even when a size is claimed, so the next header
        // is still found where it lies.
        Put32(local, static_cast<std::uint32_t>(m.data.size()));
        Put32(local, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
        Put16(local, static_cast<std::uint32_t>(m.name.size()));
        Put16(local, static_cast<std::uint32_t>(extra.size()));
        local += m.name;
        local += extra;
        local += m.data;

        Put32(central, 0x02014b50);
        Put16(central, (3u << 8) | 20u);  // made on Unix
        Put16(central, zip64 ? 45 : 20);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, kDosTime);
        Put16(central, kDosDate);
        Put32(central, crc);
        Put32(central, static_cast<std::uint32_t>(m.data.size()));
        Put32(central, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
        Put16(central, static_cast<std::uint32_t>(m.name.size()));
        Put16(central, static_cast<std::uint32_t>(extra.size()));
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        // The Unix mode sits in the upper 16 bits: 0100644 becomes 0x81A40000.
        Put32(central, m.mode << 16);
        Put32(central, offset);
        central += m.name;
        central += extra;
    }
    std::string end;
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<std::uint32_t>(members.size()));
    Put16(end, static_cast<std::uint32_t>(members.size()));
    Put32(end, static_cast<std::uint32_t>(central.size()));
    // The directory starts right after the local part, so that part's length is its offset.
    Put32(end, static_cast<std::uint32_t>(local.size()));
    Put16(end, 0);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << stub << local << central << end;
    // Flushing first brings out write errors still held in the buffer; a failed open also ends up
    // false here.
    return static_cast<bool>(file.flush());
}

}  // namespace moraine::test
