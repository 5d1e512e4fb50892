// Taking SFTP addresses apart.
#include "sftp/SFTPAddress.h"

#include "ftp/FTPAddress.h"
#include "handlers/Folded.h"

namespace moraine {

bool IsSFTPAddress(std::string_view path)
{
    return StartsWithFolded(path, "sftp://");
}

std::optional<SFTPAddress> ParseSFTPAddress(std::string_view address)
{
    if (!IsSFTPAddress(address))
        return std::nullopt;
    // The same authority and folder rules as an FTP address.
    std::optional<FTPAddress> parts = ParseFTPAddress("ftp://" + std::string(address.substr(7)));
    if (!parts)
        return std::nullopt;
    SFTPAddress parsed;
    parsed.host = parts->host;
    parsed.portGiven = parts->portGiven;
    // Without a port in the address the FTP parser's own value is passed over and 22 stands.
    parsed.port = parts->portGiven ? parts->port : 22;
    parsed.user = parts->user;
    parsed.folder = parts->folder;
    return parsed;
}

std::string SFTPLocation(const std::string& user, const std::string& host, std::uint16_t port, const std::string& folder)
{
    std::string location = "sftp://";
    if (!user.empty())
        location += user + "@";
    location += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != 22)
        location += ":" + std::to_string(port);
    return location + folder;
}

std::string SFTPKeyringHost(const std::string& host, std::uint16_t port)
{
    return SFTPLocation({}, host, port, {});
}

}  // namespace moraine
