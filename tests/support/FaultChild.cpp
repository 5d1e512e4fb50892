// Child processes for staged faults.
#include "support/FaultChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the current test a second time in a child process that can be stopped at a chosen point.
// The constructor starts the test program again, filtered to the running test, and hands over a
// root path and the write end of a pipe in environment variables. In the child, InChild is true,
// Report sends lines and Hang waits to be killed. The parent reads with NextLine and ends with
// Kill or Wait, which record the status the last two methods examine.
extern char** environ;

namespace moraine::test {

namespace {
constexpr const char* kRootVariable = "MORAINE_FAULT_ROOT";
constexpr const char* kPipeVariable = "MORAINE_FAULT_PIPE";
}  // namespace

bool FaultChild::InChild()
{
    return std::getenv(kRootVariable) != nullptr;
}

std::string FaultChild::Root()
{
    const char* root = std::getenv(kRootVariable);
    return root ? root : "";
}

void FaultChild::Report(std::string_view line)
{
    const char* fd = std::getenv(kPipeVariable);
    if (!fd)
        return;
    std::string text(line);
    text += '\n';
    ssize_t ignored = ::write(std::atoi(fd), text.data(), text.size());
    (void)ignored;
}

void FaultChild::Hang()
{
    for (;;)
        ::pause();
}

FaultChild::FaultChild(const std::string& root)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return;
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    // There is no current test outside a running one, so a FaultChild has to be constructed within
    // a test.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args = { self, std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name() };
    std::vector<std::string> env;
    // Inherited fault variables are dropped, so the child finds only the pair added below.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "MORAINE_FAULT_", 14) != 0)
            env.emplace_back(*e);
    env.push_back(std::string(kRootVariable) + "=" + root);
    env.push_back(std::string(kPipeVariable) + "=" + std::to_string(pipeFds[1]));
    // These point into args and env, which must not change until execve. Everything is built
    // before the fork because allocating is not async-signal-safe.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // Async-signal-safe calls only: the test program has threads.
        ::close(pipeFds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before prctl took effect, no death signal would come; the changed
        // parent id reveals that.
        if (::getppid() != parent)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (m_pid < 0) {
        ::close(pipeFds[0]);
        return;
    }
    m_read = pipeFds[0];
}

FaultChild::~FaultChild()
{
    if (m_pid > 0 && !m_ended)
        Kill();
    if (m_read >= 0)
        ::close(m_read);
}

std::string FaultChild::NextLine()
{
    for (;;) {
        if (auto end = m_buffer.find('\n'); end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        char chunk[256];
        const ssize_t n = m_read >= 0 ? ::read(m_read, chunk, sizeof chunk) : 0;
        if (n < 0 && errno == EINTR)
            continue;
        // End of input or an error gives an empty string, and a last line without its newline is
        // not returned.
        if (n <= 0)
            return {};
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void FaultChild::Kill()
{
    if (m_pid > 0 && !m_ended)
        ::kill(m_pid, SIGKILL);
    Wait();
}

void FaultChild::Wait()
{
    if (m_pid <= 0 || m_ended)
        return;
    while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
    }
    m_ended = true;
}

// False until Wait has collected the child.
bool FaultChild::KilledBySignal() const
{
    return m_ended && WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGKILL;
}

bool FaultChild::ExitedCleanly() const
{
    return m_ended && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
}

}  // namespace moraine::test
