// The locations the folder handler shows, told apart by their path text, and the path arithmetic
// of going into a row and up to the parent. No file system is touched here.
//
// Location paths: "" the device list; two backslashes the network; two backslashes and a server
// name that server's shares; "container:" (any letter case) the search results; an absolute
// POSIX path a folder, which ends with "/" once loaded. A server's share is entered at the folder
// it is mounted on, so there are no deeper network paths on this system.
#pragma once

#include "platform/NetworkMounts.h"

#include <string>
#include <string_view>
#include <vector>

namespace moraine {

inline constexpr std::string_view kNetworkPath = "\\\\";
inline constexpr std::string_view kContainerPath = "container:";

enum class LocationKind {
    DeviceList,
    Network,
    Server, // two backslashes and a server name (a trailing backslash allowed)
    NetworkPath, // two backslashes, a server and more: nothing this system can read
    Container,
    Folder,
    Unknown, // not the folder handler's
};

LocationKind ClassifyLocation(std::string_view path);

// Whether the folder handler takes `path`, and whether it is then a file-system location (a folder,
// or a path below the network: one that can receive files directly).
struct HandleAnswer {
    bool taken = false;
    bool fileSystem = false;
};
HandleAnswer DirCanHandle(std::string_view path);

bool IsContainerPath(std::string_view path);
bool StartsWithNetworkPrefix(std::string_view path);

// The server of a Server location ("\\\\host\\" gives "host").
std::string_view ServerName(std::string_view path);
// The location of a server's shares.
std::string ServerLocation(std::string_view server);

// The location that GoParent shows from `path` (not the container, not ""): a folder's parent
// folder; the device list from the root folder; from the folder a share is mounted on, that
// share's server (`shares` are the mounted ones); from a server, the network; from the network,
// the device list.
std::string ParentLocation(std::string_view path, const std::vector<platform::NetworkShare>& shares);

} // namespace moraine
