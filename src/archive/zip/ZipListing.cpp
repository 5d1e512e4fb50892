// Reading unzip's verbose listing by its fields.
#include "archive/zip/ZipListing.h"

#include <charconv>

namespace moraine {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Moves the caller's view itself, so the text given is shortened for whoever reads it next.
void SkipBlanks(std::string_view& text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
}

// The next run of non-blank characters, the blanks before it skipped; empty at the end.
std::string_view Field(std::string_view& text)
{
    SkipBlanks(text);
    std::size_t n = 0;
    // Stops on the blank without taking it, so the blanks after the last field read stay in
    // `text`. The name's start is found from them.
    while (n < text.size() && !IsBlank(text[n]))
        ++n;
    std::string_view field = text.substr(0, n);
    text.remove_prefix(n);
    return field;
}

// Takes the whole field or nothing: "12a", "-5", an empty field and a value too large for 64 bits
// are all refused.
std::optional<std::uint64_t> Number(std::string_view field)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

// With `digits` set, decimal digits pass in addition to the characters of `allowed`. An empty
// field fails, which is how a line that ends early is turned down.
bool AllOf(std::string_view field, std::string_view allowed, bool digits)
{
    if (field.empty())
        return false;
    for (char c : field) {
        const bool digit = c >= '0' && c <= '9';
        if (!(digits && digit) && allowed.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

bool IsCrc(std::string_view field)
{
    return field.size() == 8 && AllOf(field, "abcdefABCDEF", true);
}

// "53%", "-2%", "100%".
bool IsRatio(std::string_view field)
{
    if (field.size() < 2 || field.back() != '%')
        return false;
    field.remove_suffix(1);
    // The size check above leaves at least one character here. "-%" is cut down to nothing and
    // then refused by AllOf.
    if (field.front() == '-')
        field.remove_prefix(1);
    return AllOf(field, "", true);
}

}  // namespace

bool LooksEscaped(std::string_view name)
{
    // Comparing `i + 1` with the size keeps an empty name from wrapping the unsigned bound. The
    // range from '@' to '_' holds the capitals but no small letters, so "a^Ab" matches and "a^b"
    // does not.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const char next = name[i + 1];
        if (name[i] == '^' && ((next >= '@' && next <= '_') || next == '?'))
            return true;
    }
    return false;
}

std::optional<ZipEntry> ParseZipListingLine(std::string_view line)
{
    // Each Field call eats the front of `rest`, so these calls must stay in the order of the
    // printed columns.
    std::string_view rest = line;
    const std::optional<std::uint64_t> size = Number(Field(rest));
    const std::string_view method = Field(rest);
    const std::optional<std::uint64_t> compressed = Number(Field(rest));
    const std::string_view ratio = Field(rest);
    const std::string_view date = Field(rest);
    const std::string_view time = Field(rest);
    const std::string_view crc = Field(rest);
    if (!size || method.empty() || !compressed || !IsRatio(ratio) || !AllOf(date, "-/.", true)
        || !AllOf(time, ":", true) || !IsCrc(crc))
        return std::nullopt;
    // The CRC and the name are kept apart by exactly two blanks; whatever follows them is the
    // name, blanks at its start included.
    if (rest.size() < 3 || rest[0] != ' ' || rest[1] != ' ')
        return std::nullopt;
    // Only the two separating blanks go: after the CRC, three blanks and "a" give the name " a".
    rest.remove_prefix(2);
    ZipEntry entry;
    entry.name = std::string(rest);
    entry.size = *size;
    entry.compressed = *compressed;
    entry.ratio = std::string(ratio);
    entry.escaped = LooksEscaped(rest);
    return entry;
}

ZipListing ParseZipListing(std::string_view output)
{
    ZipListing listing;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        // A last line without a line end takes all that remains, which ends the loop.
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        if (line.empty())
            continue;
        if (std::optional<ZipEntry> entry = ParseZipListingLine(line))
            listing.entries.push_back(std::move(*entry));
        else
            listing.skipped.emplace_back(line);
    }
    return listing;
}

}  // namespace moraine
