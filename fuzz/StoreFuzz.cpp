// The settings store's reading of its file: any bytes give either a loaded store or a damaged
// one, never a crash; a loaded store saves to a file that reads back to the same tree.
#include "platform/Store.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using moraine::platform::Store;

namespace {

const std::string& FilePath()
{
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "moraine-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/Moraine.conf";
    }();
    return path;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void Compare(const Store& a, const Store& b, const std::string& key)
{
    Require(a.ValueNames(key) == b.ValueNames(key));
    for (const std::string& name : a.ValueNames(key)) {
        Require(a.IsIntValue(key, name) == b.IsIntValue(key, name));
        Require(a.ReadInt(key, name, 7) == b.ReadInt(key, name, 7));
        Require(a.ReadString(key, name, "-") == b.ReadString(key, name, "-"));
    }
    Require(a.SubKeys(key) == b.SubKeys(key));
    for (const std::string& sub : a.SubKeys(key))
        Compare(a, b, key.empty() ? sub : key + '\\' + sub);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = FilePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Store store(path);
    if (store.State() != Store::FileState::Loaded)
        return 0;
    Require(store.WriteInt("Fuzz", "Touched", 1));
    Store again(path);
    Require(again.State() == Store::FileState::Loaded);
    Compare(store, again, "");
    return 0;
}
