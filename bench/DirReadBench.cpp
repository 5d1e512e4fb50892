// The folder handler showing a folder of 100k files through the directory cache (names, sizes,
// times, attribute letters into the list's table), against
// `find DIR -maxdepth 1 -printf '%f %s %T@ %m\n'` over the same folder in the same run; and a
// second visit of the folder, restored from its cache slot, against the first read.
#include "core/DirCache.h"
#include "core/IconCache.h"
#include "handlers/DirHandler.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/IconProvider.h"
#include "platform/Window.h"

#include "BenchSupport.h"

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
    std::string pattern = (std::filesystem::temp_directory_path() / "moraine-dirbench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    Folders& f = TheFolders();
    f.big = pattern + "/big/";
    f.small = pattern + "/small/";
    if (::mkdir(f.big.c_str(), 0755) != 0 || ::mkdir(f.small.c_str(), 0755) != 0)
        std::abort();
    moraine::bench::AddFiles(f.big, kFiles, {".txt"});
}

// A lister that takes every notice and does nothing with it.
class QuietLister : public Window, public Lister {
public:
    QuietLister()
        : list(cache, images, icons)
        , handler(this, &list)
    {
        list.SetLister(this);
        list.SetHandler(&handler);
        list.SetViewport(40, 800);
    }
    ~QuietLister() override
    {
        list.WaitForIdle();
        list.SetHandler(nullptr);
    }
    WindowHandle Handle() const override { return Window::Handle(); }
    CacheClient* CurrentHandler() const override { return &const_cast<QuietLister*>(this)->handler; }
    ListControl& List() override { return list; }
    int StartJob(int, std::intptr_t, std::intptr_t) override { return 0; }
    LRESULT OnMessage(unsigned, WPARAM, LPARAM) override { return 0; }

    // Shows `path` as a double-click would: the rows are in the list when this returns; the icon
    // pass and the save into the slot go on behind.
    void Open(const std::string& path) { handler.Refresh(path, 0); }
    void Settle() { list.WaitForIdle(); }
    void Show(const std::string& path)
    {
        Open(path);
        Settle();
    }

    DirCache cache { 10 };
    platform::IconProvider images;
    IconCache icons;
    ListControl list;
    DirHandler handler;
};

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
    for (auto _ : state) {
        state.PauseTiming();
        lister.Show(f.small);
        lister.cache.RemoveSlot(f.big);
        state.ResumeTiming();
        lister.Open(f.big);
        if (complete)
            lister.Settle();
        state.PauseTiming();
        lister.Settle();
        state.ResumeTiming();
    }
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
    for (auto _ : state) {
        state.PauseTiming();
        lister.Show(f.small);
        state.ResumeTiming();
        lister.Show(f.big);
    }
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
    auto lister = std::make_unique<QuietLister>();
    g_lister = lister.get();
    moraine::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_lister = nullptr;
    lister.reset();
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
