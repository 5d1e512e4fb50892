// Taking FTP addresses apart.
#include "ftp/FTPAddress.h"

#include "handlers/Folded.h"
#include "platform/Paths.h"

#include <charconv>

namespace moraine {

// Splits address text into an FTPAddress and builds the text again from its parts, with helpers
// for remote paths and names. ParseFTPAddress works left to right on views of the caller's text,
// first scheme, then folder, login, host and port, and gives up at the first malformed part. The
// functions share no state.
std::optional<FTPAddress> ParseFTPAddress(std::string_view address)
{
    if (!IsFTPAddress(address))
        return std::nullopt;
    // The length 3 is needed: without it the set would end at its own NUL.
    if (address.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return std::nullopt;
    FTPAddress parsed;
    parsed.implicitTls = StartsWithFolded(address, "ftps://");
    if (parsed.implicitTls)
        parsed.port = 990;
    std::string_view rest = address.substr(parsed.implicitTls ? 7 : 6);
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos)
        parsed.folder = std::string(rest.substr(slash));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view login = authority.substr(0, at);
        parsed.user = std::string(login.substr(0, login.find(':')));
        authority.remove_prefix(at + 1);
    }
    std::string_view portText;
    if (authority.starts_with('[')) {
        // Colons inside the brackets belong to the host: "[::1]:2121" gives "::1" and port text
        // "2121".
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        parsed.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return std::nullopt;
            portText = after.substr(1);
            parsed.portGiven = true;
        }
    } else {
        const std::size_t colon = authority.find(':');
        parsed.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            parsed.portGiven = true;
        }
    }
    if (parsed.host.empty())
        return std::nullopt;
    if (parsed.portGiven) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // The end check refuses "21x"; "host:" fails as empty text. The value is wider than 16
        // bits, so 65536 is refused before the cast could wrap it to 0.
        if (error != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535)
            return std::nullopt;
        parsed.port = static_cast<std::uint16_t>(value);
    }
    return parsed;
}

bool IsFTPAddress(std::string_view path)
{
    return StartsWithFolded(path, "ftp://") || StartsWithFolded(path, "ftps://");
}

std::string FTPLocation(const std::string& host, std::uint16_t port, const std::string& folder, bool implicitTls)
{
    std::string location = implicitTls ? "ftps://" : "ftp://";
    // Without brackets, parsing the result would end the host at its first colon.
    const bool v6 = host.find(':') != std::string::npos;
    location += v6 ? "[" + host + "]" : host;
    if (port != (implicitTls ? 990 : 21))
        location += ":" + std::to_string(port);
    return location + folder;
}

std::string RemoteJoin(const std::string& folder, const std::string& name)
{
    // An empty folder counts as the root: "" and "b" give "/b".
    if (folder.empty() || folder.back() != '/')
        return folder + "/" + name;
    return folder + name;
}

std::string RemoteParent(const std::string& folder)
{
    std::string path = folder;
    // Stopping at one character keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool IsPlainRemoteName(std::string_view name)
{
    return platform::IsPlainName(name) && name.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace moraine
