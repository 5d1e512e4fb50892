// Split file, Combine files and Filter against a baseline in the same run: a 1 GiB file cut into
// 100 MiB pieces against split -b (the pieces and their SHA-256 checksum file against pieces
// only; the SHA-256 of the file alone against split -b too: it bounds Split), 10 pieces joined into 1 GiB against cat (and with the checksum checked), and a filter
// over a list of 100k rows against filling that list (no folder is read again).
#include "BenchSupport.h"

#include "core/DirCache.h"
#include "core/ItemTable.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/fileops/Pieces.h"
#include "platform/Checksum.h"
#include "platform/Folder.h"
#include "platform/IconProvider.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace moraine;

namespace {

std::string g_root;
constexpr std::uint64_t kLargeFile = 1ull << 30;
constexpr std::uint64_t kPiece = 100ull << 20;
constexpr int kRows = 100000;
std::atomic<int> g_abort{ 0 };

void Remove(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

void Fresh(const std::string& folder)
{
    Remove(folder);
    fs::create_directories(folder);
}

void MakeLargeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(1 << 20);
    std::mt19937 random(7);
    for (char& c : block)
        c = static_cast<char>(random());
    for (std::uint64_t written = 0; fd >= 0 && written < kLargeFile; written += block.size())
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            std::abort();
    ::close(fd);
}

void Tool(benchmark::State& state, std::vector<std::string> args)
{
    if (bench::RunProgram(std::move(args)) != 0)
        state.SkipWithError("tool failed");
}

// Split file against split -b in alternating rounds (which of the two goes first changes every
// round), each on a fresh, empty target folder after everything written so far has reached the
// disk: neither side pays for the other's (or the setup's) writeback. The SHA-256 of the file alone
// runs in the same rounds: Split writes the checksum file of the whole file, so its hash bounds
// Split from below. Medians of the rounds.
constexpr int kSplitRounds = 7;
struct SplitTimes {
    double dashB = 0;
    double split = 0;
    double hash = 0;
} g_split;

void SyncScratch()
{
    const int fd = ::open(g_root.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double TimedMs(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_SplitRounds(benchmark::State& state)
{
    std::vector<double> dashB, split, hash;
    const std::function<void()> steps[] = {
        [&] {
            Fresh(g_root + "split-b");
            SyncScratch();
            dashB.push_back(TimedMs([&] {
                Tool(state, { "split", "-b", std::to_string(kPiece), g_root + "large", g_root + "split-b/large." });
            }));
            Remove(g_root + "split-b");
        },
        [&] {
            Fresh(g_root + "split");
            SyncScratch();
            split.push_back(TimedMs([&] {
                PieceOps ops(JobCode::SplitFile, g_abort, 0);
                if (!ops.Split(g_root, "large", g_root + "split", kPiece).done)
                    state.SkipWithError("split failed");
            }));
            Remove(g_root + "split");
        },
        [&] {
            SyncScratch();
            const platform::Folder folder = platform::Folder::Open(g_root);
            std::string hex;
            hash.push_back(TimedMs([&] {
                if (platform::HashParts({ { &folder, "large", 0, kLargeFile } }, hex))
                    state.SkipWithError("hash failed");
            }));
        },
    };
    for (auto _ : state) {
        for (int round = 0; round < kSplitRounds; ++round)
            for (int i = 0; i < 3; ++i)
                steps[(round + i) % 3]();
    }
    g_split = { Median(dashB), Median(split), Median(hash) };
    state.counters["split_b_ms"] = g_split.dashB;
    state.counters["split_ms"] = g_split.split;
    state.counters["sha256_ms"] = g_split.hash;
}

// The pieces to join: ten of a tenth of the file each (the last one shorter), with their
// checksum file beside them in "checked/" only.
void MakePieces()
{
    Fresh(g_root + "pieces");
    Fresh(g_root + "checked");
    PieceOps ops(JobCode::SplitFile, g_abort, 0);
    if (!ops.Split(g_root, "large", g_root + "checked", (kLargeFile + 9) / 10).done)
        std::abort();
    for (int i = 1; i <= 10; ++i) {
        const std::string name = PieceName("large", i);
        fs::copy_file(g_root + "checked/" + name, g_root + "pieces/" + name);
    }
}

void BM_CombineCat(benchmark::State& state)
{
    std::string command = "cat";
    for (int i = 1; i <= 10; ++i)
        command += " '" + g_root + "pieces/" + PieceName("large", i) + "'";
    command += " > '" + g_root + "joined-cat'";
    bench::TimeEach(
        state, {}, [&] { Tool(state, { "sh", "-c", command }); }, [] { Remove(g_root + "joined-cat"); });
}

void Combine(benchmark::State& state, const std::string& from)
{
    std::string problem;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(g_root + from))
        names.push_back(entry.path().filename().string());
    const std::vector<PieceSet> sets = FindPieceSets({ "large.001" }, names, problem);
    bench::TimeEach(
        state, [] { Fresh(g_root + "joined"); },
        [&] {
            PieceOps ops(JobCode::CombineFiles, g_abort, 0);
            if (sets.size() != 1 || !ops.Combine(g_root + from, sets[0], g_root + "joined").done)
                state.SkipWithError("combine failed");
        },
        {});
}

void BM_Combine(benchmark::State& state)
{
    Combine(state, "pieces");
}

void BM_CombineChecked(benchmark::State& state)
{
    Combine(state, "checked");
}

// --- Filter ------------------------------------------------------------------------------------

const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        std::mt19937_64 random(42);
        const char* exts[] = { ".txt", ".jpg", ".c", ".h", ".cpp", ".o", ".pdf", "", ".tar.gz" };
        for (int i = 0; i < kRows; ++i)
            list.push_back("file-" + std::to_string(random() % 100000000) + "-" + std::to_string(i) + exts[i % 9]);
        return list;
    }();
    return names;
}

void Fill(ItemTable& table)
{
    table.DefineColumns({ { "Icon", ColumnKind::Icon, 24, 0 }, { "Name", ColumnKind::Text, 15, 0 },
        { "Size", ColumnKind::Int64, 10, 2 }, { "Modified", ColumnKind::Time, 11, 0 } });
    table.SetKeyColumn("Name");
    ItemTime time;
    time.year = 2024;
    time.month = 5;
    time.day = 17;
    table.BeginBulkFill();
    std::uint64_t size = 0;
    for (const std::string& name : Names())
        table.AddRow(RowFlag::HasSize, -1, { { "Name", name }, { "Size", &(++size) }, { "Modified", time } });
    table.EndBulkFill();
}

struct Lists {
    DirCache cache{ 4 };
    platform::IconProvider images;
    ListControl list{ cache, images };
};

void BM_FillRows(benchmark::State& state)
{
    Lists lists;
    bench::TimeEach(state, [&] { lists.list.Table().Clear(); }, [&] { Fill(lists.list.Table()); }, {});
}

void BM_FilterRows(benchmark::State& state)
{
    Lists lists;
    Fill(lists.list.Table());
    bool hide = false;
    bench::TimeEach(
        state, {},
        [&] {
            // One filter after another on the same rows, as the user changes it: nothing is read.
            lists.list.SetFilter({ "*.txt;*.c", hide, false });
            hide = !hide;
            if (lists.list.Table().RowCount() == 0)
                state.SkipWithError("nothing shown");
        },
        {});
}

}  // namespace

BENCHMARK(BM_SplitRounds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CombineCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Combine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CombineChecked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FillRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FilterRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "moraine-pieces-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    g_root = pattern + "/";
    MakeLargeFile(g_root + "large");
    MakePieces();
    SyncScratch();

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& t = reporter.times;
    auto ratio = [&t](const char* a, const char* b) { return t[b] > 0 ? t[a] / t[b] : 0.0; };
    if (g_split.dashB > 0) {
        std::printf("split 1 GiB into 100 MiB pieces / split -b: %.2f\n", g_split.split / g_split.dashB);
        std::printf("sha256 of 1 GiB / split -b: %.2f\n", g_split.hash / g_split.dashB);
        std::printf("(medians of %d rounds: split -b %.0f ms, Split file %.0f ms, its SHA-256 alone %.0f ms)\n",
                    kSplitRounds, g_split.dashB, g_split.split, g_split.hash);
    }
    std::printf("combine 10 pieces into 1 GiB / cat: %.2f\n", ratio("BM_Combine", "BM_CombineCat"));
    std::printf("combine 10 pieces into 1 GiB, checksum checked / cat: %.2f\n", ratio("BM_CombineChecked", "BM_CombineCat"));
    std::printf("filter 100k rows / fill 100k rows: %.2f\n", ratio("BM_FilterRows", "BM_FillRows"));
    Remove(g_root);
    return 0;
}
