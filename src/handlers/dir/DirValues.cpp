// Value formats of the folder handler.
#include "handlers/dir/DirValues.h"

#include "platform/LocalTime.h"
#include "platform/Paths.h"

#include <cstdio>
#include <limits>

namespace moraine {

namespace {

// Only A to Z are folded, by byte value, so the result does not depend on the locale and any other
// byte must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string Megabytes(std::uint64_t bytes)
{
    // The largest 64-bit byte count gives "17592186044416.00", 17 characters, so the buffer has
    // room for every value.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1048576.0);
    return text;
}

} // namespace

std::string_view ExtensionText(std::string_view path)
{
    std::size_t slash = path.rfind(platform::kSeparator);
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    // The result is a view into the characters of `path` and must not outlive them. "x.tar.gz"
    // gives "gz", ".profile" gives "profile" and "x." gives "".
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string FreeMegabytesText(std::optional<std::uint64_t> freeBytes)
{
    return freeBytes ? Megabytes(*freeBytes) : std::string();
}

std::string FreeLabelText(std::optional<std::uint64_t> freeBytes)
{
    // Zero free bytes still give "0.00MB"; the label is empty only when there is no value.
    return freeBytes ? Megabytes(*freeBytes) + "MB" : std::string();
}

bool IsFatFileSystem(std::string_view fsName)
{
    return EqualsIgnoringCase(fsName, "fat") || EqualsIgnoringCase(fsName, "vfat")
        || EqualsIgnoringCase(fsName, "msdos");
}

std::string DisplayLabel(std::string_view label, std::string_view fsName)
{
    std::string text(label);
    if (!IsFatFileSystem(fsName) || text.size() < 2)
        return text;
    // Starting at 1 leaves the first character as it is: "MY DISK" on vfat becomes "My disk".
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
    return text;
}

} // namespace moraine
