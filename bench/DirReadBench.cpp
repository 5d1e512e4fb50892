// The folder handler showing a folder of 100k files through the directory cache (names, sizes,
// times, attribute letters into the list's table), against
// `find DIR -maxdepth 1 -printf '%f %s %T@ %m\n'` over the same folder in the same run; and a
// second visit of the folder, restored from its cache slot, against the first read.
#include "handlers/dir/DirHandler.h"

#include "BenchSupport.h"
#include "QuietLister.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace moraine;

namespace {

constexpr int kFiles = 100000;

struct Folders {
    std::string big; // kFiles files
    std::string small; // somewhere else to go
};

Folders& TheFolders()
{
    static Folders folders;
    return folders;
}

void MakeFolders()
{
    const std::string root = bench::MakeTempFolder("moraine-dirbench");
    Folders& f = TheFolders();
    f.big = root + "big/";
    f.small = root + "small/";
    if (::mkdir(f.big.c_str(), 0755) != 0 || ::mkdir(f.small.c_str(), 0755) != 0)
        std::abort();
    moraine::bench::AddFiles(f.big, kFiles, {".txt"});
}

using QuietLister = bench::QuietLister<DirHandler>;

QuietLister* g_lister = nullptr; // made and destroyed by main

QuietLister& TheLister()
{
    return *g_lister;
}

// A first read: until the rows are shown (`complete` false) or until the icons are in and the
// table is saved into its slot too.
void FirstRead(benchmark::State& state, bool complete)
{
    QuietLister& lister = TheLister();
    const Folders& f = TheFolders();
    bench::TimeEach(
        state,
        [&] {
            lister.Show(f.small);
            lister.cache.RemoveSlot(f.big);
        },
        [&] {
            lister.Open(f.big);
            if (complete)
                lister.Settle();
        },
        [&] { lister.Settle(); });
    if (lister.list.Table().RowCount() != kFiles + 1)
        state.SkipWithError("rows missing");
}

void BM_DirFirstRead(benchmark::State& state)
{
    FirstRead(state, false);
}

void BM_DirFirstReadWithIcons(benchmark::State& state)
{
    FirstRead(state, true);
}

void BM_DirCachedVisit(benchmark::State& state)
{
    QuietLister& lister = TheLister();
    const Folders& f = TheFolders();
    lister.Show(f.big);
    bench::TimeEach(state, [&] { lister.Show(f.small); }, [&] { lister.Show(f.big); }, {});
    if (lister.list.Table().RowCount() != kFiles + 1)
        state.SkipWithError("rows missing");
}

void BM_Find(benchmark::State& state)
{
    moraine::bench::RunFind(state, TheFolders().big);
}

BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DirFirstRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DirFirstReadWithIcons)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DirCachedVisit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MakeFolders();
    moraine::bench::RatioReporter reporter;
    moraine::bench::RunWithLister(g_lister, reporter);
    const double find = reporter.times["BM_Find"];
    const double first = reporter.times["BM_DirFirstRead"];
    const double complete = reporter.times["BM_DirFirstReadWithIcons"];
    const double cached = reporter.times["BM_DirCachedVisit"];
    if (find > 0) {
        std::printf("folder shown through the cache (%d files) / find: %.2f (target at most 1)\n", kFiles,
            first / find);
        std::printf("the same with its icons loaded and saved into the slot / find: %.2f\n", complete / find);
    }
    if (cached > 0)
        std::printf("first read with icons / second visit from the cache: %.1f (target at least 10)\n",
            complete / cached);
    std::filesystem::remove_all(std::filesystem::path(TheFolders().big).parent_path().parent_path());
    benchmark::Shutdown();
    return 0;
}
