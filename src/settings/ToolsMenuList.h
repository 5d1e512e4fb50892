// The entries of the Tools menu ("ToolsMenu", read only): command ids, 0 for a separator.
#pragma once

#include <cstdint>
#include <vector>

namespace moraine {

struct ToolsMenuList {
    uint8_t Count = 8;
    std::vector<int> commands = { 118, 119, 122, 0, 117, 0, 115, 126 }; // Count entries
};

} // namespace moraine
