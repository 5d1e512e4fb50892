// What the fuzz targets share: the check that ends a run, and the settings file a fuzzed input is
// read from.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace moraine::fuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Writes the input into "Moraine.conf" in a folder "<prefix>-XXXXXX" under the temp folder, made
// at the first call of the run, and returns the file's path.
inline const std::string& WriteStoreFile(const char* prefix, const uint8_t* data, size_t size)
{
    static const std::string path = [prefix] {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/Moraine.conf";
    }();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace moraine::fuzz
