// Default-program opener: xdg-open in a detached grandchild process.
#include "platform/Opener.h"

#include "platform/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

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
bool StartDetached(const std::string& program, const std::string& argument)
{
    char* argv[] = { const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr };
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
            ::execve(program.c_str(), argv, environ);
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
    return StartDetached(program, path);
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

} // namespace moraine::platform
