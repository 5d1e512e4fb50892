// Tab in the path box: the sub-folders of the typed folder whose names begin with the typed part.
#include "lister/PathCompletion.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace moraine {

// Works on the absolute form of the typed text: splits it at the last slash, collects the matching
// sub-folders, then cuts the first name down to what all of them share.
std::optional<std::string> CompleteFolderName(const std::string& typed, const std::string& home)
{
    std::string text = typed;
    if (text == "~" || text.starts_with("~/"))
        text = home + (text == "~" ? std::string("/") : text.substr(1));
    // Also guarantees that the search for the last slash below finds one. A form such as "~name"
    // is not expanded above and ends here.
    if (text.empty() || text.front() != '/')
        return std::nullopt;
    const std::size_t slash = text.rfind('/');
    const std::string folder = text.substr(0, slash + 1);
    const std::string part = text.substr(slash + 1);
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be read ends the loop instead of throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with(part) || (name.front() == '.' && !part.starts_with(".")))
            continue;
        std::error_code kind;
        if (std::filesystem::is_directory(it->path(), kind)) // a link to a folder too
            names.push_back(std::move(name));
    }
    if (names.empty())
        return std::nullopt;
    std::string common = names.front();
    for (const std::string& name : names) {
        std::size_t same = 0;
        while (same < common.size() && same < name.size() && common[same] == name[same])
            ++same;
        common.resize(same);
    }
    // Typed "/a/b" gives "/a/bar/" if only "bar" matches, but "/a/ba" if "bar" and "baz" do.
    std::string completed = folder + common + (names.size() == 1 ? "/" : "");
    if (completed == text)
        return std::nullopt;
    return completed;
}

} // namespace moraine
