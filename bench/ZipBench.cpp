// The zip handler on an archive of 10k members: showing its listing (unzip -vqq read, parsed and
// put into the list's table) against running `unzip -vqq` alone, and extracting every member
// through the extraction conversation and the staging folder against running `unzip` alone, in the same run.
#include "archive/zip/ZipHandler.h"
#include "archive/infozip/ZipExtract.h"
#include "platform/ChildProcess.h"

#include "BenchSupport.h"
#include "QuietLister.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace moraine;

namespace {

constexpr int kMembers = 10000;

struct Fixture {
    std::string root;
    std::string archive;
};

// Empty until MakeArchive fills it in; the benchmarks and the clean-up in main then read the same
// object.
Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// Has to run once before the benchmarks, which take the archive's path from the fixture.
void MakeArchive()
{
    Fixture& f = TheFixture();
    f.root = moraine::bench::MakeTempFolder("moraine-zipbench");
    const std::string source = f.root + "source/";
    std::filesystem::create_directories(source);
    moraine::bench::AddFiles(source, kMembers, {".txt", ".c", ".png", ""});
    f.archive = f.root + "bench.zip";
    platform::ChildLaunch launch;
    launch.program = platform::FindProgram("zip");
    // Zipping "." from inside the source folder gives member names without the temporary path. The
    // archive itself lies one level up, so it is not among the files being packed.
    launch.arguments = {"-q", "-r", f.archive, "."};
    launch.workingFolder = source;
    if (launch.program.empty() || !platform::RunChild(launch).status.Success())
        std::abort();
}

using QuietLister = bench::QuietLister<ZipHandler>;

// Set by RunWithLister while the benchmarks run and null outside that time.
QuietLister* g_lister = nullptr;

// Only describes the launch; the caller runs it. With no output option given, unzip extracts into
// its working folder, so `folder` decides where the files land.
platform::ChildLaunch Unzip(std::vector<std::string> arguments, const std::string& folder = {})
{
    platform::ChildLaunch launch;
    launch.program = platform::FindProgram("unzip");
    launch.arguments = std::move(arguments);
    launch.workingFolder = folder;
    return launch;
}

void BM_UnzipList(benchmark::State& state)
{
    for (auto _ : state) {
        if (!platform::RunChild(Unzip({"-vqq", TheFixture().archive})).status.Success())
            state.SkipWithError("unzip failed");
    }
}

void BM_ZipHandlerList(benchmark::State& state)
{
    // The rows are in the list once Refresh returns, while the icon pass and the save go on behind
    // it; waiting for those is therefore a step of its own.
    bench::TimeEach(
        state, {}, [] { g_lister->handler.Refresh(TheFixture().archive, 0); }, [] { g_lister->list.WaitForIdle(); });
    // The list shows one row more than the archive has members, 10,001 here.
    if (g_lister->list.Table().RowCount() != kMembers + 1)
        state.SkipWithError("rows missing");
}

void BM_UnzipExtract(benchmark::State& state)
{
    for (auto _ : state) {
        // unzip asks before it overwrites a file, so members left by an earlier round would get in
        // its way. Both extraction benchmarks use this same path.
        const std::string folder = bench::FreshFolder(state, TheFixture().root + "out/");
        if (!platform::RunChild(Unzip({TheFixture().archive}, folder)).status.Success())
            state.SkipWithError("unzip failed");
    }
}

void BM_ZipExtract(benchmark::State& state)
{
    // Adds up over all iterations and is not reset between them.
    int lines = 0;
    ExtractCallbacks callbacks;
    callbacks.progress = [&](const std::string&) { ++lines; };
    for (auto _ : state) {
        const std::string folder = bench::FreshFolder(state, TheFixture().root + "out/");
        // As Copy and Unzip extract: through a staging folder, each entry then put in place.
        const ExtractResult result = ExtractAndPlace({TheFixture().archive, folder, {}, false, 0}, callbacks);
        if (result.exitCode != 0)
            state.SkipWithError("extraction failed");
    }
    // Expects exactly one progress call per member: 5 iterations of 10,000 members must give
    // 50,000.
    if (lines != kMembers * static_cast<int>(state.iterations()))
        state.SkipWithError("members missing");
}

// Real time is used because much of the work is done in child processes, whose processor time is
// not counted as this process's own.
BENCHMARK(BM_UnzipList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ZipHandlerList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_UnzipExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZipExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MakeArchive();
    moraine::bench::RatioReporter reporter;
    // The lister is destroyed before this returns, after waiting for its background work, so
    // nothing of it still uses the archive when the folder is removed below.
    moraine::bench::RunWithLister(g_lister, reporter);
    const double list = reporter.times["BM_UnzipList"];
    const double extract = reporter.times["BM_UnzipExtract"];
    // Without a baseline time there is nothing to divide by, and the line is left out.
    if (list > 0)
        std::printf("zip list 10k members / unzip -vqq: %.2f\n", reporter.times["BM_ZipHandlerList"] / list);
    if (extract > 0)
        std::printf("extract 10k members / unzip: %.2f\n", reporter.times["BM_ZipExtract"] / extract);
    std::filesystem::remove_all(TheFixture().root);
    benchmark::Shutdown();
    return 0;
}
