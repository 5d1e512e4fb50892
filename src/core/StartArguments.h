// The command line of the program: up to two folders (paths or file:// URIs) for the source and
// the destination lister, --help and --version. Pure: it reads the file system only to tell a
// folder from a file or from nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace moraine {

struct StartArguments {
    enum class Action {
        Run, // start the program
        Help, // print UsageText() and end
        Version, // print VersionText() and end
        Error, // print `error` and UsageText() to the error stream and end with status 2
    };
    Action action = Action::Run;
    // The start folder of lister 0 (the source) and lister 1, each an absolute folder path ending
    // with "/", or "" for the device list (a path that does not exist). Unset: the lister starts on
    // its stored folder.
    std::optional<std::string> folders[2];
    // For a file given in place of a folder: its name, the entry of folders[i] the cursor starts
    // on; "" otherwise.
    std::string entries[2];
    // Messages for the user about the arguments (a path that does not exist, extra folders).
    std::vector<std::string> problems;
    std::string error;
};

// `args` without the program's name; relative paths are taken from `currentFolder`. A file given
// as a folder opens the folder that holds it.
StartArguments ParseStartArguments(const std::vector<std::string>& args, const std::string& currentFolder);

// True when the arguments ask for --help or --version: the program prints and ends before it
// opens any window (or even a connection to the display).
bool WantsHelpOrVersion(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();

} // namespace moraine
