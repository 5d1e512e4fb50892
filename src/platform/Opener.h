// Opening a file with the desktop's default program, replaceable so that tests can see what
// would have been opened without starting anything.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace moraine::platform {

// Opens the file at `path` (absolute) in whatever program the desktop associates with it; true
// when that was started. The program runs on its own; a failure within its first moments is
// seen (false), a later one is the program's to report. Any thread; may wait about 1.5 s.
using Opener = std::function<bool(const std::string& path)>;

// Opens `path` with the current opener.
bool OpenWithDefaultProgram(const std::string& path);

// Replaces the opener (an empty function restores the desktop's); returns the previous one.
// Thread-safe; meant for tests and set before the openings it should see.
Opener SetOpener(Opener opener);

// The desktop's opener: starts `xdg-open` (found on PATH) with `path` as its one argument,
// without a shell, as a process of its own that nobody needs to wait for. A relative path, a
// missing xdg-open, or one that ends with a failure within about 1.5 seconds (the desktop has
// no program for the file) gives false; one still running then counts as started.
bool OpenWithXdgOpen(const std::string& path);

// The words of a command line typed in a setting: split at blanks, with '...' or "..." keeping
// blanks inside one word. Nothing else is interpreted (no variables, no shell).
std::vector<std::string> SplitCommand(std::string_view command);

struct EditorStart {
    bool started = false;
    std::string failure; // what the user is told when it did not start
};

// Opens `path` (absolute) in the user's editor, without a shell: `configured` (a program and its
// arguments, the path added as the last one) when set; else $VISUAL or $EDITOR in a terminal
// ($TERMINAL, else x-terminal-emulator, as "TERMINAL -e EDITOR... path"); else the desktop's program
// for the file (OpenWithDefaultProgram). Any thread; may wait about 1.5 s.
EditorStart OpenInEditor(const std::string& path, const std::string& configured);

// What the user is told when `path` could not be opened.
std::string CannotOpenText(const std::string& path);

} // namespace moraine::platform
