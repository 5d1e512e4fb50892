// Location paths of the folder handler.
#include "handlers/dir/DirLocation.h"

#include "platform/Paths.h"

namespace moraine {

namespace {

// Folds ASCII letters only, byte by byte and without the locale, so "Container:" matches
// "container:" while bytes of non-ASCII characters must be identical.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// `path` without one trailing backslash.
std::string_view WithoutTrailingBackslash(std::string_view path)
{
    // The size test keeps the bare network path whole, so callers can always cut off the
    // two-character prefix afterwards. Just one backslash goes, even when several trail.
    if (path.size() > kNetworkPath.size() && path.back() == '\\')
        path.remove_suffix(1);
    return path;
}

} // namespace

bool IsContainerPath(std::string_view path)
{
    return EqualsIgnoringCase(path, kContainerPath);
}

bool StartsWithNetworkPrefix(std::string_view path)
{
    // substr clamps its length, so a path shorter than the prefix compares unequal instead of
    // throwing.
    return path.substr(0, kNetworkPath.size()) == kNetworkPath;
}

// The order of the tests matters: the bare network path also passes the prefix test below and
// would come out as a server with an empty name.
LocationKind ClassifyLocation(std::string_view path)
{
    if (path.empty())
        return LocationKind::DeviceList;
    if (path == kNetworkPath)
        return LocationKind::Network;
    if (IsContainerPath(path))
        return LocationKind::Container;
    if (StartsWithNetworkPrefix(path)) {
        // With the prefix and one trailing backslash gone, "\\host\" leaves "host", a Server,
        // while "\\host\docs" leaves "host\docs", a NetworkPath.
        std::string_view rest = WithoutTrailingBackslash(path).substr(kNetworkPath.size());
        return rest.find('\\') == std::string_view::npos ? LocationKind::Server : LocationKind::NetworkPath;
    }
    if (platform::IsAbsolutePath(path))
        return LocationKind::Folder;
    return LocationKind::Unknown;
}

HandleAnswer DirCanHandle(std::string_view path)
{
    switch (ClassifyLocation(path)) {
    case LocationKind::DeviceList:
    case LocationKind::Network:
    case LocationKind::Container:
        return { true, false };
    case LocationKind::Server:
    case LocationKind::NetworkPath:
    case LocationKind::Folder:
        return { true, true };
    case LocationKind::Unknown:
        break;
    }
    return {};
}

// The result is a view into `path` and must not outlive its text. It is empty for a path without
// the network prefix.
std::string_view ServerName(std::string_view path)
{
    if (!StartsWithNetworkPrefix(path))
        return {};
    std::string_view rest = WithoutTrailingBackslash(path).substr(kNetworkPath.size());
    return rest.substr(0, rest.find('\\'));
}

std::string ServerLocation(std::string_view server)
{
    return std::string(kNetworkPath) + std::string(server);
}

std::string ParentLocation(std::string_view path, const std::vector<platform::NetworkShare>& shares)
{
    switch (ClassifyLocation(path)) {
    case LocationKind::Network:
        return {};
    case LocationKind::Server:
        return std::string(kNetworkPath);
    case LocationKind::NetworkPath: {
        // Trimmed first, so that "\\host\docs\" gives "\\host" and not "\\host\docs".
        std::string_view trimmed = WithoutTrailingBackslash(path);
        return std::string(trimmed.substr(0, trimmed.rfind('\\')));
    }
    case LocationKind::Folder: {
        // Mount roots are compared as exact text, so the folder is brought to its trailing-slash
        // form first.
        const std::string folder = platform::WithTrailingSlash(path);
        for (const platform::NetworkShare& share : shares) {
            // The root folder is exempt even if a share is mounted there, so it still goes up
            // through ParentPath.
            if (share.mountRoot == folder && !platform::IsRootPath(folder))
                return ServerLocation(share.server);
        }
        return platform::ParentPath(folder);
    }
    case LocationKind::DeviceList:
    case LocationKind::Container:
    case LocationKind::Unknown:
        break;
    }
    return {};
}

} // namespace moraine
