// Running Info-ZIP's programs with arguments that mean exactly what the user chose.
#include "archive/infozip/InfoZip.h"

#include "platform/Paths.h"

#include <algorithm>
#include <set>

namespace moraine::infozip {

namespace {

// unzip reads UNZIP and UNZIPOPT, zip ZIP and ZIPOPT, zipinfo ZIPINFO and ZIPINFOOPT: options
// the user set for the command line (say -o, overwrite without asking) must not change what
// Moraine asked for.
const std::vector<std::string> kOptionVariables = {"UNZIP", "UNZIPOPT", "UNZIP_OPTS", "ZIP", "ZIPOPT",
                                                   "ZIPINFO", "ZIPINFOOPT"};

}  // namespace

bool IsZipName(std::string_view path)
{
    const std::string_view name = platform::LastComponent(path);
    if (name.size() < 4)
        return false;
    const std::string_view ext = name.substr(name.size() - 4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(ext[0]) == '.' && lower(ext[1]) == 'z' && lower(ext[2]) == 'i' && lower(ext[3]) == 'p';
}

platform::ChildLaunch Launch(const char* tool)
{
    platform::ChildLaunch launch;
    launch.program = platform::FindProgram(tool);
    launch.removeVariables = kOptionVariables;
    // Messages in one language and names passed through as the bytes they are.
    launch.setVariables = {{"LC_ALL", "C.UTF-8"}};
    return launch;
}

std::string LiteralMember(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 4);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\' || (i == 0 && c == '-'))
            out += '\\';
        out += c;
    }
    return out;
}

bool PassArchive(platform::ChildProcess& child, const std::string& path, std::string& argument,
                 platform::SystemError* error)
{
    return child.PassFile(path, argument, error);
}

std::vector<std::string> StoredAsShown(const std::string& archive, const std::vector<std::string>& shown)
{
    std::vector<std::string> stored;
    // A few hundred names a run stay far below the argument limit.
    constexpr std::size_t kPerRun = 200;
    for (std::size_t first = 0; first < shown.size(); first += kPerRun) {
        platform::ChildLaunch launch = Launch(kUnzip);
        platform::ChildProcess child;
        std::string argument;
        if (launch.program.empty() || !PassArchive(child, archive, argument, nullptr))
            break;
        // -Z1: zipinfo's bare names, one a line, of the members the patterns match.
        launch.arguments = {"-Z1", argument};
        const std::size_t last = std::min(shown.size(), first + kPerRun);
        for (std::size_t i = first; i < last; ++i)
            launch.arguments.push_back(LiteralMember(shown[i]));
        if (!child.Start(launch, nullptr))
            break;
        child.Wait();
        std::set<std::string> found;
        std::string_view out = child.Output();
        while (!out.empty()) {
            const std::size_t end = out.find('\n');
            found.emplace(out.substr(0, end));
            out.remove_prefix(end == std::string_view::npos ? out.size() : end + 1);
        }
        // A member with a control character matches no literal pattern of its shown name; a
        // match, shown the same, is a name stored as it shows.
        for (std::size_t i = first; i < last; ++i) {
            if (found.count(shown[i]))
                stored.push_back(shown[i]);
        }
    }
    return stored;
}

std::string StartFailure(const char* tool, const platform::SystemError& error)
{
    std::string text = std::string(tool) == kZip ? kErrorStartingZip : kErrorStarting;
    if (error.code == ENOENT || error.code == 0)
        text += "\n\n" + std::string(tool) + " was not found on PATH (Debian package \"" + tool + "\").";
    else
        text += "\n\n" + error.text;
    return text;
}

std::string ToolLines(std::string text, const std::string& argument, const std::string& archive)
{
    if (argument.empty())
        return text;
    for (std::size_t at = text.find(argument); at != std::string::npos; at = text.find(argument, at + archive.size()))
        text.replace(at, argument.size(), archive);
    return text;
}

}  // namespace moraine::infozip
