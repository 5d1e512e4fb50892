// Reading the command line.
#include "core/StartArguments.h"

#include "core/ProductInfo.h"
#include "platform/Paths.h"
#include "platform/UriList.h"

#include <string_view>

#include <sys/stat.h>

namespace moraine {

namespace {

// Turns the command line into a StartArguments value and supplies the help and version texts.
// ParseStartArguments takes the arguments in order, handles options itself and passes the first
// two others to FolderOf, which looks them up on disk and gives back a folder, a file's entry name
// or a message. FTP and SFTP sites skip that lookup. A path that fails costs only a message, while
// an unknown option ends the parse. The scheme test lowers only the argument, so schemes must be
// passed to it in lower case.
bool StartsWithScheme(const std::string& arg, std::string_view scheme)
{
    if (arg.size() < scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        const char c = arg[i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != scheme[i])
            return false;
    }
    return true;
}

bool StartsWithFileUri(const std::string& arg)
{
    return StartsWithScheme(arg, "file:");
}

// The folder an argument names, or nothing with a message for the user; a file names the folder
// that holds it, and `entry` then names the file.
std::optional<std::string> FolderOf(
    const std::string& arg, const std::string& currentFolder, std::string& problem, std::string& entry)
{
    std::string path = arg;
    // An FTP or SFTP site goes to the lister as it is: its handler logs in and says what goes wrong.
    if ((StartsWithScheme(arg, "ftp://") && arg.size() > 6) || (StartsWithScheme(arg, "sftp://") && arg.size() > 7))
        return arg;
    if (StartsWithFileUri(arg)) {
        std::vector<std::string> paths = platform::FromUriList(arg);
        // The list may hold no usable path or several; only exactly one can stand for a folder.
        if (paths.size() != 1) {
            problem = "\"" + arg + "\" is not a local folder; the device list is shown instead.";
            return std::nullopt;
        }
        path = paths.front();
    } else if (!platform::IsAbsolutePath(path)) {
        path = platform::JoinPath(currentFolder, path);
    }
    std::optional<std::string> real = platform::RealPath(path);
    struct stat st {};
    // `real` is tested first because it must not be dereferenced when empty. The message quotes
    // the argument as typed, not the resolved path.
    if (!real || ::stat(real->c_str(), &st) != 0) {
        problem = "The folder \"" + arg + "\" does not exist; the device list is shown instead.";
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        entry = std::string(platform::LastComponent(*real));
        return platform::ParentPath(*real);
    }
    return platform::WithTrailingSlash(*real);
}

} // namespace

bool WantsHelpOrVersion(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        // Everything after "--" is a path, as in ParseStartArguments, so "-- --help" does not ask
        // for help.
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h" || arg == "--version")
            return true;
    }
    return false;
}

StartArguments ParseStartArguments(const std::vector<std::string>& args, const std::string& currentFolder)
{
    StartArguments result;
    // The slot to fill next in both `folders` and `entries`; 2 means both are taken.
    int next = 0;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && (arg == "--help" || arg == "-h")) {
            result.action = StartArguments::Action::Help;
            return result;
        }
        if (options && arg == "--version") {
            result.action = StartArguments::Action::Version;
            return result;
        }
        // The known options were matched above, so whatever still starts with "-" is unknown. A
        // lone "-" passes as a path because of the size test.
        if (options && arg.size() > 1 && arg[0] == '-') {
            result.action = StartArguments::Action::Error;
            result.error = "moraine: unknown option " + arg;
            return result;
        }
        // Goes on instead of stopping, so each extra folder gets its own message and a later
        // option still counts.
        if (next == 2) {
            result.problems.push_back("Only two folders can be shown; \"" + arg + "\" is left out.");
            continue;
        }
        std::string problem;
        std::string entry;
        std::optional<std::string> folder = FolderOf(arg, currentFolder, problem, entry);
        result.entries[next] = entry;
        // A failed argument still uses up its slot, as a set but empty string: if the first folder
        // is missing, the second still opens in lister 1. Leaving it unset would mean the stored
        // folder instead.
        result.folders[next++] = folder.value_or(std::string());
        if (!problem.empty())
            result.problems.push_back(problem);
    }
    return result;
}

// The options are spelled out here, in ParseStartArguments and in WantsHelpOrVersion, so renaming
// one means changing all three.
std::string UsageText()
{
    return "Usage: moraine [FOLDER [FOLDER]]\n"
           "A two-pane file manager: the first folder opens in the source lister (left), the\n"
           "second in the destination lister (right). A folder may be a path, a file:// URI or\n"
           "an FTP site (ftp://[user@]host[:port]/folder) or an SFTP site\n"
           "(sftp://[user@]host[:port]/folder);\n"
           "without folders each lister starts where the settings say.\n"
           "\n"
           "  -h, --help     show this text and end\n"
           "      --version  show the version and end\n"
           "\n"
           "Settings: $XDG_CONFIG_HOME/Vorlund/Moraine.conf; trace log and bug reports:\n"
           "$XDG_STATE_HOME/Moraine/.\n";
}

std::string VersionText()
{
    const ProductInfo product = ProductInfo::Moraine();
    return product.shortTitle + " " + product.version + "\n";
}

} // namespace moraine
