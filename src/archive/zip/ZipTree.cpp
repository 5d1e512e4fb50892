// Locations inside an archive and the rows of one of its folders.
#include "archive/zip/ZipTree.h"

#include <set>
#include <string_view>

namespace moraine {

namespace {
// The plain parts of `text` between its slashes.
std::vector<std::string> Parts(std::string_view text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `start` may equal the size for one last, empty round; past that `end + 1` ends the loop.
    // Empty pieces are dropped, so "/docs//sub/" gives "docs" and "sub".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
}  // namespace

std::optional<ZipLocation> SplitZipLocation(const std::string& path,
                                            const std::function<bool(const std::string&)>& isArchive)
{
    std::size_t end = 0;
    while (end < path.size()) {
        // Searching from `end + 1` steps over the leading slash: "/a/b.zip/docs" is tried as "/a",
        // then as "/a/b.zip".
        end = std::min(path.find('/', end + 1), path.size());
        if (end == 0)
            continue;
        const std::string prefix = path.substr(0, end);
        // A prefix ends in a slash where the path has a doubled or trailing one; the same path
        // without it was already asked about.
        if (prefix.back() == '/' || !isArchive(prefix))
            continue;
        ZipLocation location{prefix, {}};
        for (const std::string& part : Parts(std::string_view(path).substr(end))) {
            if (part == "." || part == "..")
                return std::nullopt;
            // The slash after every part keeps the form that ZipParent and ZipFolderRows count on:
            // empty, or ending in "/".
            location.folder += part + "/";
        }
        return location;
    }
    return std::nullopt;
}

std::string ZipLocationPath(const ZipLocation& location)
{
    return location.folder.empty() ? location.archive : location.archive + "/" + location.folder;
}

std::optional<ZipLocation> ZipParent(const ZipLocation& location)
{
    if (location.folder.empty())
        return std::nullopt;
    // The closing slash must go first, or rfind would find it instead of the one before the last
    // part. "docs/sub/" becomes "docs/sub" and then "docs/"; "docs/" has no slash left and gives
    // the top.
    const std::string folder = location.folder.substr(0, location.folder.size() - 1);
    const std::size_t slash = folder.rfind('/');
    return ZipLocation{location.archive, slash == std::string::npos ? std::string() : folder.substr(0, slash + 1)};
}

bool StaysInside(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        // Only a whole part of two dots counts, so "..a" and "a..b" pass.
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

namespace {
// A name the tree can place: inside, and every part a plain name ("a//b" and "./a" are not).
bool Placeable(const std::string& name)
{
    if (!StaysInside(name))
        return false;
    // One closing slash is taken off so that a folder's entry "docs/" passes; "docs//" still has
    // an empty last part and fails. StaysInside has refused empty names, so back() is valid.
    const std::string_view parts = std::string_view(name).substr(0, name.size() - (name.back() == '/' ? 1 : 0));
    std::size_t start = 0;
    while (start <= parts.size()) {
        const std::size_t end = std::min(parts.find('/', start), parts.size());
        const std::string_view part = parts.substr(start, end - start);
        if (part.empty() || part == ".")
            return false;
        start = end + 1;
    }
    return true;
}
}  // namespace

std::vector<ZipTreeRow> ZipFolderRows(const std::vector<ZipEntry>& entries, const std::string& folder)
{
    std::vector<ZipTreeRow> rows;
    std::set<std::string> folders;
    for (const ZipEntry& entry : entries) {
        if (!Placeable(entry.name)) {
            // Listed where it can be seen, by its whole name; never a folder to go into.
            if (folder.empty())
                rows.push_back({entry.name, entry.name, false, entry.escaped, entry.size, entry.compressed, entry.ratio});
            continue;
        }
        // Since `folder` ends in a slash, "docs/" does not take in "docs2/a". At the top it is
        // empty and matches every name.
        if (entry.name.compare(0, folder.size(), folder) != 0)
            continue;
        const std::string_view rest = std::string_view(entry.name).substr(folder.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            // Nothing is left when the entry is that of the shown folder itself, which gets no
            // row.
            if (!rest.empty())
                rows.push_back({std::string(rest), entry.name, false, entry.escaped, entry.size, entry.compressed,
                                entry.ratio});
            continue;
        }
        const std::string name(rest.substr(0, slash));
        // The first member seen below a sub-folder makes its row, whether that is "docs/" or
        // "docs/a". The entry's flag covers its whole path, so this part is checked by itself: an
        // escape further down does not mark the folder.
        if (folders.insert(name).second)
            rows.push_back({name, folder + name + "/", true, entry.escaped && LooksEscaped(name), 0, 0, {}});
    }
    return rows;
}

std::vector<std::string> MembersOf(const std::vector<ZipEntry>& entries, const ZipTreeRow& row)
{
    if (!row.folder)
        return {row.member};
    std::vector<std::string> members;
    for (const ZipEntry& entry : entries) {
        // The row's member ends in "/", so the prefix test takes the folder's own entry and
        // everything below it. "docs//x" also begins with "docs/" but is left out, because it has
        // a row of its own at the top.
        if (entry.name.compare(0, row.member.size(), row.member) == 0 && Placeable(entry.name))
            members.push_back(entry.name);
    }
    return members;
}

}  // namespace moraine
