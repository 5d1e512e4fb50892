// Ending the program: a confirmed quit ends the process within its bounded wait even when a job
// never stops, the main view ends both listers' jobs before it frees either lister, and the close
// signals (SIGTERM, SIGINT, SIGHUP) close the real program as the user would, leaving no log.
#include "core/TraceLog.h"
#include "core/ZelkorApp.h"
#include "frame/HeldJobs.h"
#include "platform/FolderWatch.h"
#include "platform/Thread.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace moraine;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> LogsIn(const std::string& folder)
{
    std::vector<std::string> logs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (TraceLog::LogNumber(entry.path().filename().string()))
            logs.push_back(entry.path().filename().string());
    }
    return logs;
}

} // namespace

namespace {

struct QuitCase {
    const char* name;
    bool closeRequest; // a logout or kill (QuitRequested) instead of "Yes" to the busy question
};

void PrintTo(const QuitCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConfirmedQuit : public testing::TestWithParam<QuitCase> { };

} // namespace

// A quit confirmed while a job never looks at its abort flag, by "Yes" to the busy question or by
// a request to close: the process ends with success within the bounded wait, and its trace log is
// gone as after a clean exit.
TEST_P(ConfirmedQuit, EndsTheProcessWhileAJobNeverStops)
{
    const QuitCase& c = GetParam();
    test::TempTree state;
    test::HeldFrame held;
    ZKServerWnd& frame = held.Open();
    frame.show();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            test::ScriptedPrompts appPrompts;
            ZelkorApp app(appPrompts, {}, state.Root());
            app.InitInstance();
            if (LogsIn(state.Root()).size() != 1)
                std::_Exit(3);
            held.Handler(0).stopsOnAbort = false;
            held.StartHeld(0);
            if (c.closeRequest) {
                frame.QuitRequested();
            } else {
                held.t.prompts.AnswerNext(IDYES);
                frame.close();
            }
            std::_Exit(4); // the quit returned: the process did not end
        },
        testing::ExitedWithCode(0), "");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, ZKServerWnd::kQuitWait + 20s);
    EXPECT_GE(took, ZKServerWnd::kQuitWait);
    EXPECT_TRUE(LogsIn(state.Root()).empty());
}

INSTANTIATE_TEST_SUITE_P(Quit, ConfirmedQuit,
    testing::Values(QuitCase { "YesToTheQuestion", false }, QuitCase { "CloseRequest", true }),
    [](const auto& info) { return std::string(info.param.name); });

// The main view goes while a job of one lister works on the other (its destination): the job is
// stopped and has ended before either lister is freed (its last steps use the destination's
// handler).
TEST(Quit, TheViewEndsBothListersJobsBeforeFreeingEither)
{
    test::HeldFrame held;
    held.Open();
    held.StartHeld(1, JobCode::Copy);
    EXPECT_TRUE(held.Lister(0).IsBusy()); // the destination
    const int ended = test::HeldDirHandler::endedEver.load();
    held.t.Close(); // the address checker reports a job that outlives the lister it works on
    EXPECT_EQ(test::HeldDirHandler::endedEver.load(), ended + 1);
}

namespace {

// Runs the real program with a private home; the test then signals it.
class Program {
public:
    explicit Program(const test::TempTree& home)
        : m_home(home.Root())
    {
        for (const char* sub : { "config", "state/Moraine", "cache", "runtime" })
            fs::create_directories(m_home + sub);
        fs::permissions(m_home + "runtime", fs::perms::owner_all);
        m_pid = fork();
        if (m_pid == 0) {
            setenv("HOME", m_home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (m_home + "config").c_str(), 1);
            setenv("XDG_STATE_HOME", (m_home + "state").c_str(), 1);
            setenv("XDG_CACHE_HOME", (m_home + "cache").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (m_home + "runtime").c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string program = MORAINE_BINARY_DIR "/src/app/moraine";
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        m_reaper.Start([this] {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_status = status;
            m_exited.Set();
            m_watch.Stop();
        }, "reaper");
    }
    ~Program()
    {
        if (!m_exited.IsSet())
            kill(m_pid, SIGKILL);
        m_reaper.Join();
    }

    std::string StateFolder() const { return m_home + "state/Moraine/"; }

    // Waits until the program's log says its main window runs (the log is written as it goes).
    bool WaitUntilRunning()
    {
        if (!m_watch.Open(StateFolder(), platform::CHANGE_FILE_NAME | platform::CHANGE_LAST_WRITE))
            return false;
        for (;;) {
            if (LogHas("Close signals handled"))
                return true;
            if (m_exited.IsSet() || m_watch.WaitForChange() != platform::FolderWatch::Wake::Changed)
                return LogHas("Close signals handled");
        }
    }
    void Signal(int signal) { kill(m_pid, signal); }
    // The exit status once the program has ended within the limit; -1 otherwise.
    int WaitForExit(std::chrono::milliseconds limit) { return m_exited.Wait(limit) ? m_status.load() : -1; }

private:
    bool LogHas(const std::string& text) const
    {
        for (const std::string& log : LogsIn(StateFolder())) {
            std::ifstream in(StateFolder() + log);
            std::stringstream contents;
            contents << in.rdbuf();
            if (contents.str().find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::string m_home;
    pid_t m_pid = -1;
    std::atomic<int> m_status { 0 };
    Event m_exited { Event::Reset::Manual };
    platform::FolderWatch m_watch;
    Thread m_reaper;
};

struct SignalCase {
    const char* name;
    int signal;
    bool logLeft; // the next start offers a bug report
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class CloseSignal : public testing::TestWithParam<SignalCase> { };

} // namespace

TEST_P(CloseSignal, ClosesTheProgramAsTheUserWouldOrLeavesTheLog)
{
    const SignalCase& c = GetParam();
    test::TempTree home;
    Program program(home);
    ASSERT_TRUE(program.WaitUntilRunning());
    program.Signal(c.signal);
    const int status = program.WaitForExit(60s);
    ASSERT_NE(status, -1) << "still running";
    if (c.logLeft) {
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(LogsIn(program.StateFolder()).size(), 1u);
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(LogsIn(program.StateFolder()).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Quit, CloseSignal,
    testing::Values(SignalCase { "Term", SIGTERM, false }, SignalCase { "Interrupt", SIGINT, false },
        SignalCase { "HangUp", SIGHUP, false }, SignalCase { "Kill", SIGKILL, true }),
    [](const auto& info) { return std::string(info.param.name); });
