// Protocol helpers without a connection.
#include "ftp/FTPProtocol.h"

#include "ftp/FTPTypes.h"

#include <cstdio>

#include <ctime>

namespace moraine {

namespace {

// Builds command lines and arguments and picks single facts out of server replies, in functions
// that keep no state between calls. The readers of paths, ports and server kinds answer with an
// empty optional, zero or the value passed in when the text lacks what they look for. Both passive
// port readers send their digits through Decimal, which bounds each number before it is narrowed
// to 16 bits.
bool Contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::optional<long> Decimal(std::string_view s, long max)
{
    // Six digits at most keep the value under 1,000,000, so a long cannot overflow before the
    // comparison with max. Leading zeros count too: "0000021" is refused.
    if (s.empty() || s.size() > 6)
        return std::nullopt;
    long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

}  // namespace

bool IsSafeArgument(std::string_view argument)
{
    if (argument.size() > kMaxCommandLine - 16)
        return false;
    for (char c : argument)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// Joins without checking: a CR LF inside the argument would end this command and begin another, so
// IsSafeArgument has to be asked first.
std::string CommandLine(std::string_view verb, std::string_view argument)
{
    std::string line(verb);
    if (!argument.empty()) {
        line += ' ';
        line += argument;
    }
    line += "\r\n";
    return line;
}

std::optional<std::string> QuotedPath(std::string_view reply)
{
    std::size_t open = reply.find('"');
    if (open == std::string_view::npos)
        return std::nullopt;
    std::string path;
    for (std::size_t i = open + 1; i < reply.size(); ++i) {
        if (reply[i] == '\r' || reply[i] == '\n')
            return std::nullopt;
        if (reply[i] != '"') {
            path += reply[i];
            continue;
        }
        // In "/a""b" the pair yields one quote, and the extra step passes its second half, which
        // would otherwise end the path there.
        if (i + 1 < reply.size() && reply[i + 1] == '"') {
            path += '"';
            ++i;
            continue;
        }
        return path;
    }
    return std::nullopt;
}

std::optional<uint16_t> ExtendedPassivePort(std::string_view reply)
{
    std::size_t open = reply.find('(');
    // In "(|||6446|)" the digits begin at open + 4, so that index must exist before the three
    // delimiters are read. Any character serves as delimiter as long as all three agree.
    if (open == std::string_view::npos || open + 4 >= reply.size())
        return std::nullopt;
    char d = reply[open + 1];
    if (reply[open + 2] != d || reply[open + 3] != d)
        return std::nullopt;
    std::size_t end = reply.find(d, open + 4);
    if (end == std::string_view::npos)
        return std::nullopt;
    auto port = Decimal(reply.substr(open + 4, end - open - 4), 65535);
    if (!port || *port == 0)
        return std::nullopt;
    return static_cast<uint16_t>(*port);
}

std::optional<uint16_t> PassivePort(std::string_view reply)
{
    // The six numbers after the code, wherever the server puts them (some omit the brackets).
    std::size_t i = 4;
    long numbers[6];
    int count = 0;
    while (i < reply.size() && count < 6) {
        while (i < reply.size() && (reply[i] < '0' || reply[i] > '9'))
            ++i;
        std::size_t begin = i;
        while (i < reply.size() && reply[i] >= '0' && reply[i] <= '9')
            ++i;
        if (begin == i)
            break;
        auto n = Decimal(reply.substr(begin, i - begin), 255);
        if (!n)
            return std::nullopt;
        numbers[count++] = *n;
        // A number without a comma after it cannot belong to the six, except as the last, so stray
        // digits in the text before the list are dropped.
        if (count < 6 && (i >= reply.size() || reply[i] != ','))
            count = 0;  // not part of the address list; start again
    }
    if (count != 6)
        return std::nullopt;
    // High byte first: 19,137 gives 19 * 256 + 137 = 5001.
    long port = numbers[4] * 256 + numbers[5];
    if (port == 0)
        return std::nullopt;
    return static_cast<uint16_t>(port);
}

ServerFeatures ParseFeatures(std::string_view reply)
{
    ServerFeatures features;
    std::size_t at = 0;
    while (at < reply.size()) {
        std::size_t end = reply.find('\n', at);
        std::string_view line = reply.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? reply.size() : end + 1;
        if (line.empty() || line[0] != ' ')
            continue;
        std::string feature = Upper(line.substr(1));
        while (!feature.empty() && (feature.back() == '\r' || feature.back() == ' '))
            feature.pop_back();
        if (feature.rfind("MLST", 0) == 0)
            features.mlst = true;
        else if (feature == "REST STREAM")
            features.restStream = true;
        else if (feature == "SIZE")
            features.size = true;
        else if (feature == "UTF8")
            features.utf8 = true;
        else if (feature == "MDTM")
            features.mdtm = true;
        else if (feature == "MFMT")
            features.mfmt = true;
    }
    return features;
}

std::optional<int64_t> ModificationTime(std::string_view reply)
{
    if (reply.size() < 18 || reply.substr(0, 4) != "213 ")
        return std::nullopt;
    const std::string_view digits = reply.substr(4, 14);
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (digits[i] - '0');
        return value;
    };
    std::tm parts{};
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(4, 2) - 1;
    parts.tm_mday = number(6, 2);
    parts.tm_hour = number(8, 2);
    parts.tm_min = number(10, 2);
    parts.tm_sec = number(12, 2);
    if (parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23
        || parts.tm_min > 59 || parts.tm_sec > 60)
        return std::nullopt;
    return static_cast<int64_t>(timegm(&parts));
}

std::string MfmtTime(int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                  parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

int KindFromHelp(std::string_view reply)
{
    if (Contains(reply, "NCSA") || Contains(reply, "CUTCP"))
        return kServerNcsa;
    if (Contains(reply, "PC FTP server") || Contains(reply, "QVT"))
        return kServerPc;
    return 0;
}

int KindFromSyst(std::string_view reply, int current)
{
    // The first match wins, so the order decides for a reply that holds several of these words:
    // one with both UNIX and VMS counts as UNIX.
    if (Contains(reply, "Windows_NT"))
        return kServerWindowsNt;
    if (Contains(reply, "WINDOWS NT Type: L8"))
        return kServerWindowsNtL8;
    if (Contains(reply, "UNIX"))
        return kServerUnix;
    if (Contains(reply, "MultiNet"))
        return kServerMultiNet;
    if (Contains(reply, "VMS"))
        return kServerVms;
    if (Contains(reply, "PC Type: L8"))
        return kServerPcL8;
    return current;
}

std::string PortArgument(uint32_t ipv4, uint16_t port)
{
    return std::to_string((ipv4 >> 24) & 255) + ',' + std::to_string((ipv4 >> 16) & 255) + ',' +
           std::to_string((ipv4 >> 8) & 255) + ',' + std::to_string(ipv4 & 255) + ',' +
           std::to_string(port >> 8) + ',' + std::to_string(port & 255);
}

std::string EprtArgument(bool ipv6, std::string_view address, uint16_t port)
{
    return std::string(ipv6 ? "|2|" : "|1|") + std::string(address) + '|' + std::to_string(port) + '|';
}

std::string SafeHostName(std::string_view host)
{
    std::string safe;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        safe += ok ? c : '_';
    }
    // The underscore in front keeps ".." from naming the parent folder, as it becomes "_.."; an
    // empty host becomes "_".
    if (safe.empty() || safe[0] == '.')
        safe.insert(safe.begin(), '_');
    return safe.substr(0, 200);
}

}  // namespace moraine
