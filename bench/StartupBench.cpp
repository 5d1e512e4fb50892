// Start-up of the real program under the offscreen platform: a private home with a real settings
// file whose two listers start on folders of 10k files each, timed from the start of the process
// to its first painted window (the program says so on its standard output when
// MORAINE_STARTUP_PROBE is set), and its resident memory then. The baseline, measured in the same
// run the same way, is this program started again as a bare Qt window.
#include "BenchSupport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr int kFiles = 10000;

// The baseline's window: a bare widget that reports its first paint like the program does.
class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_reported) {
            m_reported = true;
            std::puts("painted");
            std::fflush(stdout);
        }
    }

private:
    bool m_reported = false;
};

struct Start {
    double ms = 0;
    double rssMiB = 0;
};

double ResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Starts argv with `env` added, waits for its "painted" line, measures, and ends it.
Start TimeStart(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    int out[2];
    if (::pipe(out) != 0)
        std::abort();
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto begin = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string seen;
    char buffer[256];
    ssize_t n;
    while (seen.find("painted\n") == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
        seen.append(buffer, static_cast<size_t>(n));
    Start start;
    start.ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    start.rssMiB = ResidentMiB(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    if (seen.find("painted\n") == std::string::npos) {
        std::fprintf(stderr, "%s never painted a window\n", argv[0].c_str());
        std::exit(1);
    }
    return start;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Self()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) {
        QApplication app(argc, argv);
        BareWindow window;
        window.resize(800, 600);
        window.show();
        return app.exec();
    }
    const std::string program
        = (std::filesystem::path(Self()).parent_path().parent_path() / "src/app/moraine").string();
    if (::access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no program at %s\n", program.c_str());
        return 1;
    }

    // A private home: its settings file names the two start folders and a window size.
    char pattern[] = "/tmp/moraine-startup-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::string home = std::string(pattern) + "/";
    for (const char* sub : { "config/Vorlund", "state", "cache", "data", "runtime", "left", "right" })
        std::filesystem::create_directories(home + sub);
    std::filesystem::permissions(home + "runtime", std::filesystem::perms::owner_all);
    moraine::bench::AddFiles(home + "left/", kFiles, { ".txt", ".jpg", ".cpp", "" });
    moraine::bench::AddFiles(home + "right/", kFiles, { ".pdf", ".zip", ".h", ".png" });
    const std::string profile = "Software\\Vorlund\\Moraine\\moraine.INI";
    std::ofstream(home + "config/Vorlund/Moraine.conf")
        << "; Moraine settings store, format 1\n"
        << "[" << profile << "\\Listview Layout]\n"
        << "\"StartupDir0\"=\"" << home << "left/\"\n"
        << "\"StartupDir1\"=\"" << home << "right/\"\n"
        << "[" << profile << "\\Main]\n"
        << "\"PosNorX\"=dword:00000000\n\"PosNorY\"=dword:00000000\n"
        << "\"PosNorCX\"=dword:00000500\n\"PosNorCY\"=dword:00000300\n"
        << "; end\n";
    const std::vector<std::string> env = { "QT_QPA_PLATFORM=offscreen", "MORAINE_STARTUP_PROBE=1",
        "HOME=" + home, "XDG_CONFIG_HOME=" + home + "config", "XDG_STATE_HOME=" + home + "state",
        "XDG_CACHE_HOME=" + home + "cache", "XDG_DATA_HOME=" + home + "data",
        "XDG_RUNTIME_DIR=" + home + "runtime", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "no-bus" };

    std::vector<double> programMs, programRss, bareMs;
    for (int round = 0; round < kRounds; ++round) {
        Start bare = TimeStart({ Self(), "--bare-window" }, env);
        Start start = TimeStart({ program }, env);
        bareMs.push_back(bare.ms);
        programMs.push_back(start.ms);
        programRss.push_back(start.rssMiB);
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);

    const double ms = Median(programMs), bare = Median(bareMs);
    std::printf("start to first painted window (ms): %.0f\n", ms);
    std::printf("resident memory after start (MiB): %.0f\n", Median(programRss));
    std::printf("a bare Qt window, started the same way (ms): %.0f; the program takes %.1f times as long\n",
        bare, ms / bare);
    std::printf("(medians of %d starts; two listers on folders of %d files each, offscreen)\n", kRounds, kFiles);
    return 0;
}
