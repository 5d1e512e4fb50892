// Runs a test again under dbus-run-session and starts gnome-keyring inside.
#include "support/KeyringSession.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gio/gio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace moraine::test {

namespace {

// Tells the restarted test that it is already inside a session. The value "bus" stands for a bus
// without a keyring; with any other value EnterSession goes on to start the keyring.
constexpr const char* kSessionVariable = "MORAINE_KEYRING_SESSION";
constexpr const char* kKeyringPassword = "moraine-test-keyring";
constexpr const char* kBusOnly = "bus";

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The comparison includes the end, so that an empty last entry is looked at too: in "/bin:"
    // the second entry starts at 5, the string's size, and is read as the current directory, as an
    // empty PATH entry is by convention.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// Runs argv, feeding `input` to its standard input; answers its wait status.
int Run(const std::vector<std::string>& argv, const std::string& input)
{
    // A failed pipe or fork gives -1, which on Linux does not pass WIFEXITED, so the callers'
    // check of the status covers it. The program needs a path, because execv does not search PATH.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::dup2(pipeFds[0], 0);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    // A write may take only part of the text, hence the loop. Closing the pipe afterwards gives
    // the child its end of input; with an empty input it sees that straight away.
    size_t written = 0;
    while (written < input.size()) {
        ssize_t n = ::write(pipeFds[1], input.data() + written, input.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::close(pipeFds[1]);
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so only that error is tried
    // again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

// The daemon answers on the bus a little after its starter exits; a secret call made before
// that would have the bus start a second daemon without the unlocked keyring. So wait for the
// service's name to appear (an event on the bus, with a generous limit).
bool WaitForSecretService(unsigned seconds)
{
    struct State {
        GMainLoop* loop;
        bool appeared = false;
    };
    GMainContext* context = g_main_context_new();
    // GLib delivers the watch's callbacks to the context that is the thread's default when the
    // watch is made, so the push has to come before it. The callback also comes when the name is
    // already owned, so a daemon that was quicker is not missed.
    g_main_context_push_thread_default(context);
    State state { g_main_loop_new(context, FALSE) };
    guint watch = g_bus_watch_name(
        G_BUS_TYPE_SESSION, "org.freedesktop.secrets", G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
            auto* s = static_cast<State*>(data);
            s->appeared = true;
            g_main_loop_quit(s->loop);
        },
        nullptr, &state, nullptr);
    // Built and attached by hand because g_timeout_add would use the global default context, which
    // this loop does not run.
    GSource* timeout = g_timeout_source_new_seconds(seconds);
    g_source_set_callback(
        timeout,
        [](gpointer data) {
            g_main_loop_quit(static_cast<State*>(data)->loop);
            return G_SOURCE_REMOVE;
        },
        &state, nullptr);
    g_source_attach(timeout, context);
    g_main_loop_run(state.loop);
    // Both the timer and the watch point at state on this stack, so they are removed before it
    // goes out of scope.
    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_bus_unwatch_name(watch);
    g_main_loop_unref(state.loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return state.appeared;
}

KeyringSession StartKeyring(std::string& why)
{
    // One daemon serves the whole process. Only success is remembered, so after a failure the next
    // call tries again.
    static bool started = false;
    if (started)
        return KeyringSession::Inside;
    std::string daemon = FindProgram("gnome-keyring-daemon");
    if (daemon.empty()) {
        why = "gnome-keyring-daemon not found";
        return KeyringSession::Missing;
    }
    // --unlock reads the password from standard input, makes and unlocks the login keyring in
    // the private home and makes it the default collection.
    int status = Run({ daemon, "--unlock", "--components=secrets" }, kKeyringPassword);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "gnome-keyring-daemon --unlock failed";
        return KeyringSession::Missing;
    }
    if (!WaitForSecretService(30)) {
        why = "the Secret Service did not appear on the session bus";
        return KeyringSession::Missing;
    }
    started = true;
    return KeyringSession::Inside;
}

} // namespace

bool InCI()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

KeyringSession EnterKeyringSession(std::string& why)
{
    return EnterSession(why, true);
}

KeyringSession EnterBusSession(std::string& why)
{
    return EnterSession(why, false);
}

// Runs in two processes. The outer one finds no variable, starts the current test again under a
// private bus and returns Reported, so its caller has nothing left to test; the inner one finds
// the variable and gets Inside, or Missing when its keyring does not start.
KeyringSession EnterSession(std::string& why, bool withKeyring)
{
    if (const char* inside = std::getenv(kSessionVariable))
        return std::strcmp(inside, kBusOnly) == 0 ? KeyringSession::Inside : StartKeyring(why);

    std::string session = FindProgram("dbus-run-session");
    if (session.empty()) {
        why = "dbus-run-session not found";
        return KeyringSession::Missing;
    }
    // Checked before anything is started, so a missing daemon is reported here as Missing and not
    // as a failure of the inner run.
    if (withKeyring && FindProgram("gnome-keyring-daemon").empty()) {
        why = "gnome-keyring-daemon not found";
        return KeyringSession::Missing;
    }
    std::error_code ec;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    // Null outside a running test, so this must be called from a test body. For the test
    // Keyring.Stores the filter becomes "--gtest_filter=Keyring.Stores", which limits the inner
    // run to it.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

    // The address is copied because changing the environment may invalidate getenv's pointer;
    // afterwards bus only tells whether there was a value to restore.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string previousBus = bus ? bus : "";
    ::setenv(kSessionVariable, withKeyring ? "1" : kBusOnly, 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    int status = Run({ session, "--", self, filter }, {});
    ::unsetenv(kSessionVariable);
    if (bus)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", previousBus.c_str(), 1);
    // The inner run's failure becomes one of the outer test, which would otherwise pass without
    // having checked anything.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the test failed inside its keyring session (wait status " << status << ")";
    return KeyringSession::Reported;
}

} // namespace moraine::test
