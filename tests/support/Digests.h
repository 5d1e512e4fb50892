// SHA-256 digests of files, to compare a copied tree with its source byte for byte.
#pragma once

#include "platform/Checksum.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace moraine::test {

inline std::string Sha256OfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    platform::Sha256 hash;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        hash.Update(buffer, static_cast<std::size_t>(in.gcount()));
    return hash.HexDigest();
}

// Every regular file below `root` by its path relative to it, with its SHA-256 (none when `root`
// is missing).
inline std::map<std::string, std::string> Digests(const std::string& root)
{
    std::map<std::string, std::string> digests;
    if (!std::filesystem::exists(root))
        return digests;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            digests[std::filesystem::relative(entry.path(), root).string()] = Sha256OfFile(entry.path().string());
    }
    return digests;
}

}  // namespace moraine::test
