// The internal functions every button, menu entry and hotkey runs. A function's command id is
// 100 + its position in the table; position 0 is the empty entry (no function).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace moraine {

inline constexpr std::array<std::string_view, 29> InternalFunctionNames = {
    "", // 100: no function
    "All", // 101
    "None", // 102
    "Copy", // 103
    "Copy As", // 104
    "Move", // 105
    "Move As", // 106
    "Rename", // 107
    "Select", // 108
    "My Computer", // 109
    "Attribute", // 110
    "New Folder", // 111
    "Delete", // 112
    "Quit", // 113
    "Group Attribute", // 114
    "FTP Connect", // 115
    "Refresh", // 116
    "Unzip", // 117
    "FolderSize", // 118
    "Find", // 119
    "Group Rename", // 120
    "TimeStamp", // 121
    "Synchronize", // 122
    "Split file", // 123
    "Combine files", // 124
    "Filter", // 125
    "Container", // 126
    "View", // 127: the file viewer
    "Edit", // 128: the user's editor
};

// The number of functions in the table (the empty entry not counted).
inline constexpr uint16_t InternalFunctionCount = 28;

inline constexpr int kFirstFunctionId = 101;
inline constexpr int kLastFunctionId = 128;

// The name of a command id; empty for 0 and for any id outside 101 to 128.
constexpr std::string_view InternalFunctionName(int commandId)
{
    if (commandId < kFirstFunctionId || commandId > kLastFunctionId)
        return {};
    return InternalFunctionNames[static_cast<size_t>(commandId - 100)];
}

// Every function of the table runs something (where it cannot, its handler does not offer it).
constexpr bool FunctionHasOperation(int commandId)
{
    return commandId >= kFirstFunctionId && commandId <= kLastFunctionId;
}

} // namespace moraine
