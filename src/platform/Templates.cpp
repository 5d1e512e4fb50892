// Reading the Templates folder.
#include "platform/Templates.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace moraine::platform {

namespace {

// An unset or relative HOME gives an empty string, which the code below takes as "no home known".
std::string Home()
{
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? WithoutTrailingSlash(home) : std::string();
}

std::string ConfigHome(const std::string& home)
{
    // Only an absolute XDG_CONFIG_HOME counts; an empty or relative one falls back to .config
    // under the home folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return WithoutTrailingSlash(config);
    return home.empty() ? std::string() : home + "/.config";
}

// The value of XDG_TEMPLATES_DIR="..." in one line of user-dirs.dirs, with $HOME put in; nothing
// for any other line. The format has no escapes beyond \" and \\, and no other variables.
bool ParseLine(std::string_view line, const std::string& home, std::string& value)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    // The opening quote is part of the key, so comment lines, other XDG names and a value without
    // quotes all fail this one comparison.
    constexpr std::string_view key = "XDG_TEMPLATES_DIR=\"";
    if (line.substr(0, key.size()) != key)
        return false;
    line.remove_prefix(key.size());
    std::string text;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash makes the next character literal, so \" does not end the value. One at the
        // very end of the line is kept as text, and the line then fails for want of a closing
        // quote.
        if (line[i] == '\\' && i + 1 < line.size()) {
            text += line[++i];
        } else if (line[i] == '"') {
            closed = true;
            break;
        } else {
            text += line[i];
        }
    }
    if (!closed)
        return false;
    constexpr std::string_view homeVar = "$HOME";
    // $HOME must be a whole path component: with home "/home/u", "$HOME/Docs" becomes
    // "/home/u/Docs", while "$HOMES/Docs" goes to the next branch and is refused as not absolute.
    if (text.compare(0, homeVar.size(), homeVar) == 0 && (text.size() == homeVar.size() || text[homeVar.size()] == '/')) {
        if (home.empty())
            return false;
        text = home + text.substr(homeVar.size());
    } else if (!IsAbsolutePath(text)) {
        return false;
    }
    // Set only on success, so a refused line leaves the caller's value alone.
    value = text;
    return true;
}

// Folds only A to Z, whatever the locale. Bytes compare as unsigned, so UTF-8 names starting with
// a non-ASCII letter sort after the ASCII ones.
bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
    });
}

} // namespace

std::string TemplatesFolder()
{
    const std::string home = Home();
    std::string folder = home.empty() ? std::string() : home + "/Templates";
    const std::string config = ConfigHome(home);
    if (!config.empty()) {
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        std::string value;
        // The last usable line wins. If the file cannot be opened the loop never runs, and the
        // default Templates folder under home stays.
        while (std::getline(dirs, line)) {
            if (ParseLine(line, home, value))
                folder = value;
        }
    }
    // xdg-user-dirs turns a folder off by setting it to the home folder.
    if (folder.empty() || WithoutTrailingSlash(folder) == home)
        return {};
    return WithTrailingSlash(folder);
}

std::vector<TemplateFile> ReadTemplates(const std::string& folder)
{
    std::vector<TemplateFile> templates;
    if (folder.empty())
        return templates;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return templates;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        // Skips "." and ".." along with hidden files.
        if (name.empty() || name[0] == '.')
            continue;
        TemplateFile file;
        file.path = JoinPath(folder, name);
        struct stat info {};
        // A link counts when it leads to a regular file: the new file gets what it points to.
        if (stat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        file.fileName = name;
        // Only the last dot splits the name: "a.tar.gz" shows as "a.tar" with extension ".gz", and
        // "README" keeps its whole name and gets no extension.
        const std::size_t dot = name.rfind('.');
        file.displayName = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        file.extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
        templates.push_back(std::move(file));
    }
    // readdir gives no useful order. Names that differ only in case compare equal, so their order
    // among themselves is not fixed.
    std::sort(templates.begin(), templates.end(),
        [](const TemplateFile& a, const TemplateFile& b) { return LessIgnoringCase(a.fileName, b.fileName); });
    return templates;
}

} // namespace moraine::platform
