// Default-program opener: xdg-open in a detached grandchild process.
#include "platform/Opener.h"

#include "platform/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

#include <fcntl.h>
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

// Runs `program` with `argument` in a grandchild, so that it is never our zombie and never
// killed with us. Everything the children need is made before fork; they call only
// async-signal-safe functions.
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
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(ready[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // The pipe closes on a successful exec (close-on-exec) or carries one byte when exec failed.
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
