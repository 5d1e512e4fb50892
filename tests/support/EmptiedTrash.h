// The user's Trash for a test that fills it: emptied when the test starts and again when it ends.
#pragma once

#include "platform/Trash.h"

#include <filesystem>
#include <string>

namespace moraine::test {

class EmptiedTrash {
public:
    EmptiedTrash() { Empty(); }
    ~EmptiedTrash() { Empty(); }
    EmptiedTrash(const EmptiedTrash&) = delete;
    EmptiedTrash& operator=(const EmptiedTrash&) = delete;

    // The Trash folder (platform::HomeTrashFolder), ending with "/".
    const std::string path = platform::HomeTrashFolder();

private:
    void Empty() const
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace moraine::test
