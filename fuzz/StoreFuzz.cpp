// The settings store's reading of its file: any bytes give either a loaded store or a damaged
// one, never a crash; a loaded store saves to a file that reads back to the same tree.
#include "platform/Store.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>

using moraine::fuzz::Require;
using moraine::fuzz::WriteStoreFile;
using moraine::platform::Store;

namespace {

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
    const std::string& path = WriteStoreFile("moraine-fuzz", data, size);
    Store store(path);
    if (store.State() != Store::FileState::Loaded)
        return 0;
    Require(store.WriteInt("Fuzz", "Touched", 1));
    Store again(path);
    Require(again.State() == Store::FileState::Loaded);
    Compare(store, again, "");
    return 0;
}
