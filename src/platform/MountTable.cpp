// Reading /proc/self/mountinfo.
#include "platform/MountTable.h"

#include <fstream>
#include <sstream>

#include <sys/sysmacros.h>

namespace moraine::platform {

namespace {

// Undoes the table's octal escapes of space, tab, newline and backslash.
std::string Unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The test i + 3 < size makes sure three characters follow the backslash. A first digit of
        // at most 3 keeps the value within one byte: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a
        // space. A backslash without three such digits is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                // With the loop's own step this passes all four characters, so a decoded backslash
                // is not read again: "\134040" yields the text "\040", not a space.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The fields are views into `line` and must not outlive it. Runs of spaces yield no empty fields.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// Accepts plain decimal digits on both sides of the colon, and writes `device` only on success.
bool ParseDevice(std::string_view text, std::uint64_t& device)
{
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    unsigned long major = 0, minor = 0;
    for (char c : text.substr(0, colon)) {
        if (c < '0' || c > '9')
            return false;
        major = major * 10 + static_cast<unsigned long>(c - '0');
    }
    for (char c : text.substr(colon + 1)) {
        if (c < '0' || c > '9')
            return false;
        minor = minor * 10 + static_cast<unsigned long>(c - '0');
    }
    device = makedev(major, minor);
    return true;
}

// "id parent major:minor root mountpoint options [optional...] - type source superoptions"
bool ParseLine(std::string_view line, MountEntry& entry)
{
    const std::vector<std::string_view> f = SplitFields(line);
    // The number of optional fields varies, so the "-" that ends them has to be searched for.
    // Starting at index 6 keeps a "-" in one of the six fixed fields from being taken for it.
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-")
        ++dash;
    // Without a separator `dash` stops at f.size() or beyond, so this test covers that case as
    // well as a missing type or source.
    if (f.size() < 6 || dash + 2 >= f.size())
        return false;
    if (!ParseDevice(f[2], entry.device))
        return false;
    // Decoding has to wait until the line is split, because a decoded space would look like a
    // field border.
    entry.root = Unescape(f[3]);
    entry.mountPoint = Unescape(f[4]);
    entry.fsType = Unescape(f[dash + 1]);
    entry.source = Unescape(f[dash + 2]);
    return !entry.mountPoint.empty() && entry.mountPoint.front() == '/';
}

} // namespace

std::vector<MountEntry> ParseMountTable(std::string_view mountinfo)
{
    std::vector<MountEntry> entries;
    std::size_t start = 0;
    while (start < mountinfo.size()) {
        std::size_t end = mountinfo.find('\n', start);
        if (end == std::string_view::npos)
            end = mountinfo.size();
        // A fresh entry for each line, since a failed parse can leave one partly filled.
        MountEntry entry;
        if (ParseLine(mountinfo.substr(start, end - start), entry))
            entries.push_back(std::move(entry));
        start = end + 1;
    }
    return entries;
}

std::vector<MountEntry> ReadMountTable()
{
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    // The entries own their strings, so the temporary text may go once parsing is done.
    return ParseMountTable(text.str());
}

bool MountHolds(std::string_view mountPoint, std::string_view path)
{
    while (mountPoint.size() > 1 && mountPoint.back() == '/')
        mountPoint.remove_suffix(1);
    // The root needs its own case: the general test below would look for a second "/" at index 1
    // and refuse "/home".
    if (mountPoint == "/")
        return !path.empty() && path.front() == '/';
    if (path.substr(0, mountPoint.size()) != mountPoint)
        return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

} // namespace moraine::platform
