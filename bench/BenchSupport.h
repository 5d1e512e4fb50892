// What the benchmark programs share: a reporter that keeps each benchmark's time for the ratios
// printed after the run, and a scratch folder of many small files.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Makes a fresh folder under the temp folder (its path ends with "/") filled by AddFiles.
inline std::string MakeFileFolder(const char* prefix, int count, const std::vector<std::string>& extensions)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    std::string folder = pattern + "/";
    AddFiles(folder, count, extensions);
    return folder;
}

// The baseline of the folder benchmarks: `find DIR -maxdepth 1 -printf '%f %s %T@ %m\n'` over
// `folder`, its output thrown away, once per iteration.
inline void RunFind(benchmark::State& state, std::string folder)
{
    char* argv[] = { const_cast<char*>("find"), folder.data(), const_cast<char*>("-maxdepth"),
        const_cast<char*>("1"), const_cast<char*>("-printf"), const_cast<char*>("%f %s %T@ %m\\n"), nullptr };
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        int status = 0;
        if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0
            || ::waitpid(pid, &status, 0) < 0 || status != 0)
            state.SkipWithError("find failed");
        posix_spawn_file_actions_destroy(&actions);
    }
}

}  // namespace moraine::bench
