// The libarchive handler on tarballs of 10k members: showing the listing of a plain tarball
// (every header read, the rows put into the list's table) against `tar -tvf`, and extracting every
// member of a gzip tarball through the staging folder against `tar -xzf`, in the same run.
#include "archive/libarchive/ArchiveExtract.h"
#include "archive/libarchive/ArchiveHandler.h"
#include "platform/ChildProcess.h"

#include "BenchSupport.h"
#include "QuietLister.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace moraine;

namespace {

// Every benchmark here works on two tarballs that main builds from one source folder before
// anything is timed. The two listing benchmarks read the plain tarball. The two extraction
// benchmarks unpack the gzip one into the same out/ folder, emptied off the clock before each run.
// The reporter keeps the times under function names, and main looks them up by those names as
// strings to print handler time over tar time, so renaming a benchmark means changing main too.
constexpr int kMembers = 10000;

struct Fixture {
    std::string root;
    std::string tar;
    std::string tgz;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void MakeArchives()
{
    Fixture& f = TheFixture();
    f.root = moraine::bench::MakeTempFolder("moraine-archivebench");
    const std::string source = f.root + "source/";
    std::filesystem::create_directories(source);
    moraine::bench::AddFiles(source, kMembers, {".txt", ".c", ".png", ""});
    f.tar = f.root + "bench.tar";
    f.tgz = f.root + "bench.tar.gz";
    // Archiving "." from inside the source folder keeps member names relative, so neither archive
    // carries the scratch path.
    if (moraine::bench::RunProgram({"tar", "-C", source, "-cf", f.tar, "."}) != 0
        || moraine::bench::RunProgram({"tar", "-C", source, "-czf", f.tgz, "."}) != 0)
        std::abort();
}

using QuietLister = bench::QuietLister<ArchiveHandler>;

QuietLister* g_lister = nullptr;

void BM_TarList(benchmark::State& state)
{
    for (auto _ : state) {
        if (bench::RunProgram({"tar", "-tvf", TheFixture().tar}) != 0)
            state.SkipWithError("tar failed");
    }
}

// Refresh is the timed step. WaitForIdle is passed as the clearing step, so what the list still
// does after Refresh returns is off the clock but over before the next iteration.
void BM_ArchiveHandlerList(benchmark::State& state)
{
    // Read again each time (as F5 does): the index of a shown archive is kept otherwise.
    bench::TimeEach(
        state, {}, [] { g_lister->handler.Refresh(TheFixture().tar, 1); }, [] { g_lister->list.WaitForIdle(); });
    if (g_lister->list.Table().RowCount() != kMembers + 1)
        state.SkipWithError("rows missing");
}

void BM_TarExtract(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string folder = bench::FreshFolder(state, TheFixture().root + "out/");
        if (bench::RunProgram({"tar", "-C", folder, "-xzf", TheFixture().tgz}) != 0)
            state.SkipWithError("tar failed");
    }
}

void BM_ArchiveExtract(benchmark::State& state)
{
    // Summed over all iterations: 5 runs must give 50,000.
    int written = 0;
    for (auto _ : state) {
        const std::string folder = bench::FreshFolder(state, TheFixture().root + "out/");
        const ArchiveExtractResult result = ExtractArchive({TheFixture().tgz, folder, {}, {}}, {});
        if (!ArchiveExtractReport(result).empty())
            state.SkipWithError("extraction failed");
        written += result.written;
    }
    if (written != kMembers * static_cast<int>(state.iterations()))
        state.SkipWithError("members missing");
}

// Real time is what counts, because tar works in a child process whose CPU time is not this
// process's own.
BENCHMARK(BM_TarList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ArchiveHandlerList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_TarExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ArchiveExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MakeArchives();
    moraine::bench::RatioReporter reporter;
    moraine::bench::RunWithLister(g_lister, reporter);
    // A benchmark left out by a filter yields 0 here, and the checks below then skip the division.
    const double list = reporter.times["BM_TarList"];
    const double extract = reporter.times["BM_TarExtract"];
    if (list > 0)
        std::printf("tar list 10k members / tar -tvf: %.2f\n", reporter.times["BM_ArchiveHandlerList"] / list);
    if (extract > 0)
        std::printf("tar.gz extract 10k members / tar -xzf: %.2f\n", reporter.times["BM_ArchiveExtract"] / extract);
    std::filesystem::remove_all(TheFixture().root);
    benchmark::Shutdown();
    return 0;
}
