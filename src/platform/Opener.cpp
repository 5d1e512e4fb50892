// Default-program opener: xdg-open in a detached grandchild process.
#include "platform/Opener.h"

#include "platform/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace moraine::platform {

namespace {

std::mutex& OpenerLock()
{
    static std::mutex lock;
    return lock;
}

Opener& CurrentOpener()
{
    static Opener opener;
    return opener;
}

// How long the middle child watches the program: 30 ticks of 50 ms.
constexpr int kWatchTicks = 30;

// Runs `program` with `argument` in a grandchild, so that it is never our zombie and never
// killed with us. The middle child watches the grandchild for a moment: one that fails at once
// (xdg-open with no program for the file ends with 3 or 4) is reported, one still running then
// (a program it started in the foreground) counts as opened. Everything the children need is
// made before fork; they call only async-signal-safe functions.
bool StartDetached(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string& program = arguments.front();
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execve(program.c_str(), argv.data(), environ);
            const char failed = 1;
            (void)!::write(ready[1], &failed, 1);
            ::_exit(127);
        }
        if (grandchild < 0)
            ::_exit(1);
        const struct timespec tick = { 0, 50 * 1000 * 1000 };
        for (int i = 0; i < kWatchTicks; ++i) {
            int status = 0;
            const pid_t done = ::waitpid(grandchild, &status, WNOHANG);
            if (done == grandchild) {
                const char failed = 1;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    (void)!::write(ready[1], &failed, 1);
                break;
            }
            if (done < 0 && errno != EINTR)
                break;
            ::nanosleep(&tick, nullptr);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // The pipe carries a byte when exec failed or the program failed at once; it closes without
    // one when the middle child has ended.
    char failed = 0;
    ssize_t n;
    while ((n = ::read(ready[0], &failed, 1)) < 0 && errno == EINTR) { }
    ::close(ready[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

} // namespace

bool OpenWithXdgOpen(const std::string& path)
{
    // An absolute path never starts with "-", so xdg-open cannot take it for an option.
    if (path.empty() || path.front() != '/')
        return false;
    const std::string program = FindProgram("xdg-open");
    if (program.empty())
        return false;
    return StartDetached({ program, path });
}

std::string CannotOpenText(const std::string& path)
{
    return "Cannot open " + path + ":\nthe desktop has no program for this file, or the program could not start.";
}

bool OpenWithDefaultProgram(const std::string& path)
{
    Opener opener;
    {
        std::lock_guard<std::mutex> guard(OpenerLock());
        opener = CurrentOpener();
    }
    return opener ? opener(path) : OpenWithXdgOpen(path);
}

Opener SetOpener(Opener opener)
{
    std::lock_guard<std::mutex> guard(OpenerLock());
    return std::exchange(CurrentOpener(), std::move(opener));
}

// --- The user's editor --------------------------------------------------------------------------------

std::vector<std::string> SplitCommand(std::string_view command)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : command) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

namespace {

// The command's program as an absolute path (looked up on PATH unless it names a folder).
bool ResolveProgram(std::vector<std::string>& command)
{
    if (command.empty())
        return false;
    if (command.front().find('/') == std::string::npos)
        command.front() = FindProgram(command.front());
    return !command.front().empty() && command.front().front() == '/';
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

EditorStart OpenInEditor(const std::string& path, const std::string& configured)
{
    if (path.empty() || path.front() != '/')
        return { false, "Cannot edit " + path + ": it is not a file of this computer." };
    if (!configured.empty()) {
        std::vector<std::string> command = SplitCommand(configured);
        const std::string named = command.empty() ? configured : command.front();
        if (!ResolveProgram(command))
            return { false, "Cannot edit " + path + ":\nthe editor \"" + named + "\" was not found." };
        command.push_back(path);
        if (!StartDetached(command))
            return { false, "Cannot edit " + path + ":\nthe editor \"" + named + "\" could not start." };
        return { true, {} };
    }
    std::string editor = Variable("VISUAL");
    if (editor.empty())
        editor = Variable("EDITOR");
    if (!editor.empty()) {
        // A terminal editor: in the desktop's terminal, as "terminal -e editor... file".
        std::vector<std::string> terminal = SplitCommand(Variable("TERMINAL"));
        if (terminal.empty() || !ResolveProgram(terminal))
            terminal = { FindProgram("x-terminal-emulator") };
        std::vector<std::string> command = SplitCommand(editor);
        if (!terminal.front().empty() && ResolveProgram(command)) {
            terminal.push_back("-e");
            terminal.insert(terminal.end(), command.begin(), command.end());
            terminal.push_back(path);
            if (StartDetached(terminal))
                return { true, {} };
            return { false, "Cannot edit " + path + ":\nthe terminal " + terminal.front() + " could not start." };
        }
    }
    if (OpenWithDefaultProgram(path))
        return { true, {} };
    return { false, CannotOpenText(path) };
}

} // namespace moraine::platform
