// The folder tree expanding a folder of 10,000 sub-folders, against `find DIR -maxdepth 1 -type d`
// over the same folder in the same run: from the expand to every item in the tree widget (the
// read on a reader with each folder's "has sub-folders", the watches within their cap, the
// insertion into the widget and its update on screen).
#include "core/WatchList.h"
#include "handlers/tree/TreeHandler.h"
#include "lister/FolderTree.h"
#include "platform/IconProvider.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <QApplication>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace moraine;

namespace {

constexpr int kFolders = 10000;

// <temp>/moraine-tree-bench-XXXXXX/big/ with 10,000 sub-folders; every tenth has one of its own.
struct Fixture {
    std::string root;
    std::string big;
    Fixture()
    {
        root = bench::MakeTempFolder("moraine-tree-bench");
        big = root + "big/";
        std::filesystem::create_directory(big);
        char name[32];
        for (int i = 0; i < kFolders; ++i) {
            std::snprintf(name, sizeof name, "folder-%05d", i);
            std::filesystem::create_directory(big + name);
            if (i % 10 == 0)
                std::filesystem::create_directory(big + name + "/inner");
        }
    }
    ~Fixture() { std::filesystem::remove_all(root); }
};

Fixture& Folders()
{
    static Fixture fixture;
    return fixture;
}

// Waits, answering this thread's messages, until `done` holds.
template <class Done> void PumpUntil(Done done)
{
    const auto queue = MessageQueue::Current();
    for (;;) {
        const std::uint64_t seen = queue->WakeCount();
        ProcessMessages();
        QApplication::processEvents();
        if (done())
            return;
        queue->WaitForWake(seen, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    }
}

void BM_ExpandTree(benchmark::State& state)
{
    const Fixture& folders = Folders();
    platform::IconProvider images;
    WatchList watches;
    FolderTree tree(nullptr, images);
    tree.resize(400, 800);
    tree.show();
    TreeHandler handler(nullptr);
    handler.SetTree(&tree);
    handler.SetHomeFolder({});
    handler.SetWatchList(&watches);
    handler.SetVolumes([&] {
        platform::Volume volume;
        volume.root = folders.root;
        return std::vector { volume };
    });
    QObject::connect(
        &tree, &QTreeWidget::itemExpanded, [&](QTreeWidgetItem* item) { handler.TreeItemExpanding(item); });
    // The tree down to the big folder's parent, as Refresh leaves it (a job's worker).
    std::atomic<bool> shown { false };
    std::thread worker([&] {
        handler.Refresh(folders.root, 0);
        shown = true;
    });
    PumpUntil([&] { return shown.load(); });
    worker.join();
    QTreeWidgetItem* big = FolderTree::ItemOf(handler.FindItem(folders.big));
    if (!big) {
        state.SkipWithError("the big folder is not in the tree");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        big->setExpanded(false);
        handler.RebuildItem(big); // closed: its sub-folders go, to be read at the next expand
        QApplication::processEvents();
        state.ResumeTiming();
        big->setExpanded(true);
        PumpUntil([&] { return handler.ReadsPending() == 0; });
    }
    if (big->childCount() != kFolders)
        state.SkipWithError("not every sub-folder came");
    state.counters["watches"] = handler.HeldWatches();
}

void BM_FindFolders(benchmark::State& state)
{
    const std::string& folder = Folders().big;
    for (auto _ : state) {
        if (bench::RunProgram({ "find", folder, "-maxdepth", "1", "-type", "d" }) != 0)
            state.SkipWithError("find failed");
    }
}

BENCHMARK(BM_ExpandTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindFolders)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Folders();
    moraine::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double find = reporter.times["BM_FindFolders"];
    if (find > 0)
        std::printf("expand 10k sub-folders / find -maxdepth 1 -type d: %.2f\n",
            reporter.times["BM_ExpandTree"] / find);
    benchmark::Shutdown();
    return 0;
}
