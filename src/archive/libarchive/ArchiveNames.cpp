// Archive kinds by name, paths into archives, and member names safe to write.
#include "archive/libarchive/ArchiveNames.h"

#include <sys/stat.h>

#include <array>
#include <vector>

namespace moraine {

namespace {

// Only A to Z are folded, and only in `text`, so the suffix must be given in lower case. A text no
// longer than the suffix fails, which means a file called just ".tar" is not taken for an archive.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() <= suffix.size())
        return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// The parts of a slash-separated name, empty and "." parts left out.
std::vector<std::string_view> Parts(std::string_view name)
{
    std::vector<std::string_view> parts;
    while (!name.empty()) {
        const std::size_t end = std::min(name.find('/'), name.size());
        const std::string_view part = name.substr(0, end);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        // Limited to what is left, because the last part has no slash after it to remove.
        name.remove_prefix(std::min(end + 1, name.size()));
    }
    return parts;
}

}  // namespace

// Judges the last component alone: "/a/x.TAR" fits, "/a/x.tar/b" does not.
bool IsArchiveName(std::string_view path)
{
    static constexpr std::array<std::string_view, 13> kEndings = {
        ".tar", ".tar.gz", ".tgz", ".tar.bz2", ".tbz2", ".tbz", ".tar.xz", ".txz", ".tar.zst", ".tzst",
        ".7z", ".iso", ".rar"};
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (std::string_view ending : kEndings) {
        if (EndsWithIgnoringCase(name, ending))
            return true;
    }
    return false;
}

// Tries ever longer prefixes that end at a slash. For "/home/me/src.tar.xz/src/lib" it passes
// "/home" and "/home/me", then stops at the archive with "src/lib" as the inner folder. The first
// match wins, so an archive inside an archive is merely part of the inner path.
std::optional<ArchivePath> SplitArchivePath(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    std::size_t end = 0;
    while (end < path.size()) {
        // Searching from one past the last end makes each prefix longer than the one before, so
        // the loop ends.
        std::size_t next = path.find('/', end + 1);
        if (next == std::string_view::npos)
            next = path.size();
        const std::string_view prefix = path.substr(0, next);
        if (IsArchiveName(prefix)) {
            const std::string file(prefix);
            struct stat st {};
            // A directory with an archive's name is not a regular file, so the search goes on
            // below it.
            if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                std::string inner;
                for (std::string_view part : Parts(path.substr(next))) {
                    if (!inner.empty())
                        inner += '/';
                    inner += part;
                }
                return ArchivePath{file, inner};
            }
        }
        end = next;
    }
    return std::nullopt;
}

std::string JoinArchivePath(const std::string& archive, std::string_view inner)
{
    return inner.empty() ? archive : archive + "/" + std::string(inner);
}

// Rebuilds the name from its parts, which makes it relative: "/etc//x" and "./etc/x/" both give
// "etc/x". A ".." anywhere gives no name at all, even where it would cancel out, as in "a/../b". A
// name without parts gives "".
std::optional<std::string> CleanMemberName(std::string_view name)
{
    std::string clean;
    for (std::string_view part : Parts(name)) {
        if (part == "..")
            return std::nullopt;
        if (!clean.empty())
            clean += '/';
        clean += part;
    }
    return clean;
}

// Decides from the text alone, without looking at the disk. A link "a/b/c" has two folders above
// it, so "../../x" passes with 2 climbs and "../../../x" fails with 3. Empty and absolute targets
// fail.
bool LinkTargetStaysInside(std::string_view link, std::string_view target)
{
    if (target.empty() || target.front() == '/')
        return false;
    // The folders above the link within the extraction's folder.
    const std::size_t depth = Parts(link).size() - (Parts(link).empty() ? 0 : 1);
    std::size_t climbs = 0;
    bool descended = false;
    for (std::string_view part : Parts(target)) {
        if (part == "..") {
            // A ".." after a name is refused, because that name may itself be a link and the step
            // up would then start from somewhere else.
            if (descended)
                return false;
            ++climbs;
        } else {
            descended = true;
        }
    }
    return climbs <= depth;
}

}  // namespace moraine
