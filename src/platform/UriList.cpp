// text/uri-list for local files.
#include "platform/UriList.h"

#include "platform/Paths.h"

#include <optional>

namespace moraine::platform {

namespace {
// Turns absolute local paths into a text/uri-list and reads such a list back. ToUriList encodes
// byte by byte, with Unreserved choosing what stays literal. FromUriList cuts the text into lines
// and hands the usable ones to LocalPathOf, which checks scheme and host before PercentDecode
// restores the bytes. A line or path that fails a check is dropped and the rest go on, so a result
// can be shorter than its input.
constexpr std::string_view kFileScheme = "file://";
constexpr char kHex[] = "0123456789ABCDEF";

bool Unreserved(unsigned char c)
{
    // '/' has to stay literal: LocalPathOf finds the start of the path by the first '/' after the
    // scheme.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // i + 2 must still be an index: in "%4" both are 2, so the cut-off escape is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = HexValue(text[i + 1]);
        int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        char c = static_cast<char>(high * 16 + low);
        if (c == '\0')
            return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

bool StartsWithFileScheme(std::string_view line)
{
    if (line.size() < kFileScheme.size())
        return false;
    for (std::size_t i = 0; i < kFileScheme.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kFileScheme[i])
            return false;
    }
    return true;
}

std::optional<std::string> LocalPathOf(std::string_view line)
{
    if (!StartsWithFileScheme(line))
        return std::nullopt;
    std::string_view rest = line.substr(kFileScheme.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    std::optional<std::string> path = PercentDecode(rest.substr(slash));
    if (!path || !IsAbsolutePath(*path))
        return std::nullopt;
    return path;
}
} // namespace

std::string ToUriList(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& path : paths) {
        if (!IsAbsolutePath(path))
            continue;
        list += kFileScheme;
        // Unsigned, so that c >> 4 stays within kHex for bytes above 0x7F: 0xC3 becomes "%C3".
        for (unsigned char c : path) {
            if (Unreserved(c)) {
                list += static_cast<char>(c);
            } else {
                list += '%';
                list += kHex[c >> 4];
                list += kHex[c & 0xF];
            }
        }
        list += "\r\n";
    }
    return list;
}

std::vector<std::string> FromUriList(std::string_view list)
{
    std::vector<std::string> paths;
    while (!list.empty()) {
        std::size_t end = list.find('\n');
        // Without a final newline `end` is npos, and substr takes all that is left.
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // A raw NUL has no place in a URI; the path it would give is cut short by every system call.
        if (line.find('\0') != std::string_view::npos)
            continue;
        if (std::optional<std::string> path = LocalPathOf(line))
            paths.push_back(std::move(*path));
    }
    return paths;
}

} // namespace moraine::platform
