// SFTP addresses as a lister shows them, "sftp://[user@]host[:port][/folder]", taken apart and put
// together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moraine {

struct SFTPAddress {
    std::string host;  // "[::1]" keeps its brackets off: "::1"
    std::uint16_t port = 22;
    bool portGiven = false;
    std::string user;    // "" when the address names none
    std::string folder;  // "" (the login folder, the user's home) or an absolute path
};

// True for "sftp://..." in any letter case.
bool IsSFTPAddress(std::string_view path);

// Splits an address that begins with "sftp://". A password written in it ("user:secret@") is
// dropped. Nothing for an address without a host, with a port that is not a number from 1 to
// 65535, or with CR, LF or NUL in it.
std::optional<SFTPAddress> ParseSFTPAddress(std::string_view address);

// "sftp://user@host" + folder, with ":port" when the port is not 22 (IPv6 hosts in brackets), and
// without "user@" when `user` is empty: the address under which a lister shows the folder.
std::string SFTPLocation(const std::string& user, const std::string& host, std::uint16_t port,
                         const std::string& folder);

// The name under which the keyring keeps the password of a site: "sftp://host" with ":port" when
// the port is not 22 (apart from the FTP passwords of the same host).
std::string SFTPKeyringHost(const std::string& host, std::uint16_t port);

}  // namespace moraine
