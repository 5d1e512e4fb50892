// Reading a folder of 100k files with everything a row needs, against
// `find DIR -maxdepth 1 -printf '%f %s %T@ %m\n'` over the same folder in the same run.
#include "platform/FolderReader.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace moraine::platform;

namespace {

constexpr int kFiles = 100000;

// MakeFolder sets this path before the run, the benchmarks read it, and main deletes what it
// names.
std::string& Folder()
{
    static std::string folder;
    return folder;
}

void MakeFolder()
{
    Folder() = moraine::bench::MakeFileFolder("moraine-bench", kFiles, {".txt"});
}

void ReadRows(benchmark::State& state, ReadExtras extras)
{
    // The vector is new in each iteration, so reserving its space is part of the measured time,
    // while regrowth during the read is not.
    for (auto _ : state) {
        std::vector<FolderEntry> entries;
        entries.reserve(kFiles);
        // A true result from ReadFolder or a count other than 100000 marks the run as failed, so a
        // partial read yields no time.
        if (ReadFolder(Folder(), extras, entries) || entries.size() != kFiles)
            state.SkipWithError("folder read failed");
        benchmark::DoNotOptimize(entries.data());
    }
}

void BM_ReadFolder(benchmark::State& state)
{
    ReadRows(state, ReadExtras::None);
}

void BM_ReadFolderWithExtras(benchmark::State& state)
{
    ReadRows(state, ReadExtras::All);
}

void BM_Find(benchmark::State& state)
{
    moraine::bench::RunFind(state, Folder());
}

// Wall-clock time is needed here, because this process's own CPU time would leave out work done in
// another process.
BENCHMARK(BM_ReadFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFolderWithExtras)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize exits on --help, so the folder is made after it, and before the benchmarks that
    // read it.
    MakeFolder();
    moraine::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(Folder());
    const double find = reporter.times["BM_Find"];
    // Without a positive find time there is nothing to divide by, and both ratios are left out.
    if (find > 0) {
        std::printf("folder read (%d files) / find: %.2f\n", kFiles, reporter.times["BM_ReadFolder"] / find);
        std::printf(
            "folder read with A, S and C / find: %.2f\n", reporter.times["BM_ReadFolderWithExtras"] / find);
    }
    benchmark::Shutdown();
    return 0;
}
