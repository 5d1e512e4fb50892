// What the benchmark programs share: a reporter that keeps each benchmark's time for the ratios
// printed after the run, scratch folders of many small files, a baseline program run to its end,
// and iterations whose preparation and clearing stay off the clock.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace moraine::bench {

// Prints as usual and keeps each run's real time, by function name and by full benchmark name
// (the latter tells apart the arguments of one function).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            times[run.run_name.function_name] = run.GetAdjustedRealTime();
            byName[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> byName;
};

// Fills `folder` (ending with "/") with `count` files named "file-NNNNNN" + the extensions in turn,
// file i being i % 5000 bytes long (sparse). Aborts on failure: a benchmark without its fixture
// measures nothing.
inline void AddFiles(const std::string& folder, int count, const std::vector<std::string>& extensions)
{
    char name[64];
    for (int i = 0; i < count; ++i) {
        const std::string& ext = extensions.empty() ? std::string() : extensions[i % extensions.size()];
        std::snprintf(name, sizeof name, "file-%06d%s", i, ext.c_str());
        int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ::ftruncate(fd, i % 5000) != 0)
            std::abort();
        ::close(fd);
    }
}

// Makes a fresh, empty folder "<prefix>-XXXXXX" under the temp folder; its path ends with "/".
inline std::string MakeTempFolder(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern + "/";
}

// Makes a fresh folder under the temp folder (its path ends with "/") filled by AddFiles.
inline std::string MakeFileFolder(const char* prefix, int count, const std::vector<std::string>& extensions)
{
    std::string folder = MakeTempFolder(prefix);
    AddFiles(folder, count, extensions);
    return folder;
}

// Runs `args` (a program looked up on PATH, then its arguments) to its end with its output thrown
// away, in the environment `env`. Its exit code, or -1 when it did not start or was killed.
inline int RunProgram(std::vector<std::string> args, char** env = environ)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int status = 0;
    const bool ran = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env) == 0
        && ::waitpid(pid, &status, 0) >= 0 && WIFEXITED(status);
    posix_spawn_file_actions_destroy(&actions);
    return ran ? WEXITSTATUS(status) : -1;
}

// The baseline of the folder benchmarks: `find DIR -maxdepth 1 -printf '%f %s %T@ %m\n'` over
// `folder`, its output thrown away, once per iteration.
inline void RunFind(benchmark::State& state, const std::string& folder)
{
    for (auto _ : state) {
        if (RunProgram({ "find", folder, "-maxdepth", "1", "-printf", "%f %s %T@ %m\\n" }) != 0)
            state.SkipWithError("find failed");
    }
}

// Empties or makes `folder` for one iteration (an extraction's destination) while the clock stands;
// answers it.
inline std::string FreshFolder(benchmark::State& state, const std::string& folder)
{
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    state.ResumeTiming();
    return folder;
}

// Runs `step` once per iteration on the clock; `prepare` before it and `clear` after it (either
// may be empty) run while the clock stands.
inline void TimeEach(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& step,
    const std::function<void()>& clear)
{
    for (auto _ : state) {
        if (prepare) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
        }
        step();
        if (clear) {
            state.PauseTiming();
            clear();
            state.ResumeTiming();
        }
    }
}

}  // namespace moraine::bench
