// SHA-256 of files, at the speed the processor's hashing instructions give (through libcrypto),
// and the line format of `sha256sum` checksum files.
#pragma once

#include "platform/SystemError.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moraine::platform {

class Folder;

// One running SHA-256. One thread uses an object at a time.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string HexDigest();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// One stretch of a file to hash: entry `name` of `folder` (not owned), from `offset`, `length`
// bytes (to the end of the file when it has fewer).
struct HashPart {
    const Folder* folder = nullptr;
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t length = UINT64_MAX;
};

// Hashes `parts` in order as one stream into `hex`. `stop` is read between blocks (a set flag ends
// it with kErrorAborted). Any thread.
SystemError HashParts(const std::vector<HashPart>& parts, std::string& hex, const std::atomic<bool>* stop = nullptr);

// A line of a checksum file in sha256sum's format: the digest, two spaces (text mode) or a space
// and "*" (binary mode), the file's name, "\n". Names with a backslash or a newline are written as
// sha256sum writes them: the line begins with "\" and those characters are escaped.
std::string ChecksumLine(const std::string& hex, const std::string& name);

// One line of a checksum file read back; nothing for a line that is no such line.
struct ChecksumEntry {
    std::string hex;  // lower case
    std::string name;
};
std::optional<ChecksumEntry> ParseChecksumLine(std::string_view line);

}  // namespace moraine::platform
