// Opening a file with the desktop's default program, replaceable so that tests can see what
// would have been opened without starting anything.
#pragma once

#include <functional>
#include <string>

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

// What the user is told when `path` could not be opened.
std::string CannotOpenText(const std::string& path);

} // namespace moraine::platform
