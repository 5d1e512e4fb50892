// FTP addresses as a lister shows them, "ftp://[user@]host[:port][/folder]", taken apart and put
// together, and the remote paths the handler builds from a folder and a name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moraine {

struct FTPAddress {
    std::string host;      // "[::1]" keeps its brackets off: "::1"
    std::uint16_t port = 21;
    bool portGiven = false;
    std::string user;      // "" when the address names none
    std::string folder;    // "" (the login folder) or an absolute path, "/" included
    bool implicitTls = false;  // "ftps://": TLS from the first byte, port 990 unless given
};

// Splits an address that begins with "ftp://" or "ftps://" (any letter case). A password written in it
// ("user:secret@") is dropped. Nothing for an address without a host, with a port that is not a
// number from 1 to 65535, or with CR, LF or NUL in it.
std::optional<FTPAddress> ParseFTPAddress(std::string_view address);

// "ftp://host" + folder, with ":port" when the port is not 21 (IPv6 hosts in brackets): the
// address under which a lister shows the folder and goes back to it.
// An implicit-TLS site is "ftps://host", with ":port" when it is not 990.
std::string FTPLocation(const std::string& host, std::uint16_t port, const std::string& folder,
                        bool implicitTls = false);
// True for "ftp://..." and "ftps://..." (any letter case).
bool IsFTPAddress(std::string_view path);

// `folder` (absolute, with or without a trailing "/") joined with `name`: "/a" + "b" is "/a/b".
std::string RemoteJoin(const std::string& folder, const std::string& name);
// The parent of an absolute remote folder: "/a/b" and "/a/b/" give "/a", "/a" gives "/".
std::string RemoteParent(const std::string& folder);

// True for a name typed for one remote entry: a plain name (not empty, ".", ".." and without "/")
// without CR, LF and NUL, which would end the command it goes into.
bool IsPlainRemoteName(std::string_view name);

}  // namespace moraine
