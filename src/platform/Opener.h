// Opening a file with the desktop's default program, replaceable so that tests can see what
// would have been opened without starting anything.
#pragma once

#include <functional>
#include <string>

namespace moraine::platform {

// Opens the file at `path` (absolute) in whatever program the desktop associates with it; true
// when that was started. Returns at once: the program runs on its own, and its failure later
// is the desktop's to report. Any thread.
using Opener = std::function<bool(const std::string& path)>;

// Opens `path` with the current opener.
bool OpenWithDefaultProgram(const std::string& path);

// Replaces the opener (an empty function restores the desktop's); returns the previous one.
// Thread-safe; meant for tests and set before the openings it should see.
Opener SetOpener(Opener opener);

// The desktop's opener: starts `xdg-open` (found on PATH) with `path` as its one argument,
// without a shell, as a process of its own that nobody needs to wait for. A relative path or a
// missing xdg-open gives false.
bool OpenWithXdgOpen(const std::string& path);

} // namespace moraine::platform
