// Small pieces of the protocol that need no connection: command lines, and what the engine
// reads out of replies (257 paths, passive ports, FEAT lists, server kinds).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moraine {

inline constexpr std::size_t kMaxCommandLine = 4096;

// True for an argument that may go into a command: no CR, LF or NUL, and short enough that the
// whole line stays within kMaxCommandLine.
bool IsSafeArgument(std::string_view argument);

// "VERB arg\r\n", or "VERB\r\n" for an empty argument.
std::string CommandLine(std::string_view verb, std::string_view argument);

// The path of a 257 reply: the text between the first quote and its closing quote, a doubled
// quote inside standing for one. Nothing when the reply holds no quoted path.
std::optional<std::string> QuotedPath(std::string_view reply);

// The port of a 229 reply "(|||port|)", or of a 227 reply "(h1,h2,h3,h4,p1,p2)"; the address
// a 227 names is not used. Nothing when the reply holds none.
std::optional<uint16_t> ExtendedPassivePort(std::string_view reply);
std::optional<uint16_t> PassivePort(std::string_view reply);

// What a FEAT reply offers.
struct ServerFeatures {
    bool mlst = false;
    bool restStream = false;
    bool size = false;
    bool utf8 = false;  // names are UTF-8 after OPTS UTF8 ON
    bool mdtm = false;  // a file's modification time
    bool mfmt = false;  // setting a file's modification time
};
ServerFeatures ParseFeatures(std::string_view reply);

// The time of a 213 reply to MDTM ("213 YYYYMMDDHHMMSS[.fff]", UTC) in seconds since 1970;
// nothing for any other reply.
std::optional<int64_t> ModificationTime(std::string_view reply);
// Seconds since 1970 as MFMT takes them: "YYYYMMDDHHMMSS" (UTC).
std::string MfmtTime(int64_t seconds);

// The server kind from a HELP reply (0 when it names none) and from a SYST reply (`current`
// when it names none).
int KindFromHelp(std::string_view reply);
int KindFromSyst(std::string_view reply, int current);

// "PORT h1,h2,h3,h4,p1,p2" argument of an IPv4 address (host order) and port.
std::string PortArgument(uint32_t ipv4, uint16_t port);
// "|1|addr|port|" or "|2|addr|port|".
std::string EprtArgument(bool ipv6, std::string_view address, uint16_t port);

// A host name reduced to characters that are safe in a file name.
std::string SafeHostName(std::string_view host);

}  // namespace moraine
