// The item table against a plain std::sort of the same names, in one run: filling a fresh table
// with 100k and 1M rows of random names (the bulk fill a handler uses), SortBy "Size" and
// "Modified" on 100k rows, CopyFrom of 100k rows, and the memory one nine-column folder row costs.
#include "core/ItemHeap.h"
#include "core/ItemTable.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace moraine;

namespace {

constexpr int kSmall = 100000;
constexpr int kLarge = 1000000;
constexpr int kOneByOne = 20000; // one-by-one filling is quadratic: kept small

// One made-up folder entry. A folder has an empty ext and size 0, and a file's name already
// includes its ext.
struct Entry {
    std::string name;
    std::string ext;
    std::uint64_t size;
    ItemTime modified;
    bool folder;
};

// Names as folders really have them: mixed case, digits, separators, an extension on most files.
const std::vector<Entry>& Entries()
{
    // Built once, on the first call, with a fixed seed, so every run and every benchmark sees the
    // same names. All draws come from one sequence: adding or removing one changes the entries
    // after it.
    static const std::vector<Entry> entries = [] {
        std::mt19937_64 random(42);
        const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-. ";
        const char* exts[] = { "txt", "jpg", "c", "h", "cpp", "o", "pdf", "eml", "", "tar.gz" };
        std::vector<Entry> list(kLarge);
        for (Entry& e : list) {
            // Gives 4 to 20 characters before the extension.
            int length = 4 + static_cast<int>(random() % 17);
            // The index stops three short of the end. With 66 letters it runs from 0 to 62, so the
            // stem holds letters, digits and underscores, and dots come in with the extension
            // alone.
            for (int k = 0; k < length; ++k)
                e.name += letters[random() % (letters.size() - 3)];
            e.folder = random() % 10 == 0;
            // The modulus must match the length of exts. The empty string among them gives files
            // without an extension, which then get no dot either.
            e.ext = e.folder ? "" : exts[random() % 10];
            if (!e.ext.empty())
                e.name += "." + e.ext;
            e.size = e.folder ? 0 : random() % 100000000;
            e.modified.year = static_cast<std::uint16_t>(1995 + random() % 26);
            e.modified.month = static_cast<std::uint16_t>(1 + random() % 12);
            // Stopping at 28 keeps the date valid in every month, February included.
            e.modified.day = static_cast<std::uint16_t>(1 + random() % 28);
            e.modified.hour = static_cast<std::uint16_t>(random() % 24);
            e.modified.minute = static_cast<std::uint16_t>(random() % 60);
            e.modified.second = static_cast<std::uint16_t>(random() % 60);
        }
        return list;
    }();
    return entries;
}

// AddEntry and the sort benchmarks refer to these columns by name, so a renamed column has to
// change there too.
void DefineFolderColumns(ItemTable& table)
{
    table.DefineColumns({ { "Icon", ColumnKind::Icon, 24, 0 }, { "Name", ColumnKind::Text, 15, 0 },
        { "Ext", ColumnKind::Text | ColumnKind::Joined, 5, 0 }, { "Size", ColumnKind::Int64, 10, 2 },
        { "Attributes", ColumnKind::Text, 5, 0 }, { "Modified", ColumnKind::Time, 11, 0 },
        { "ItemId", ColumnKind::Hidden, 0, 0 },
        { "IconIndex", ColumnKind::Hidden | ColumnKind::IconSlot, 0, 0 },
        { "Checked", ColumnKind::Hidden, 0, 0 } });
    table.SetKeyColumn("Name");
}

void AddEntry(ItemTable& table, const Entry& e, int id)
{
    // Folders do not get the HasSize flag, although AddEntry still passes their size of 0.
    std::uint16_t flags = e.folder ? RowFlag::Folder : RowFlag::HasSize;
    table.AddRow(flags, -1,
        { { "Icon", 0 }, { "Name", e.name }, { "Ext", e.ext }, { "Size", e.size }, { "Attributes", "A" },
            { "Modified", e.modified }, { "ItemId", id }, { "IconIndex", 1 }, { "Checked", 0 } });
}

// Adds the parent row first, so the table ends up with rows + 1 rows, 100001 for kSmall. The index
// into Entries is not checked: rows must not exceed kLarge.
void Fill(ItemTable& table, int rows)
{
    table.BeginBulkFill();
    table.AddRow(RowFlag::Folder | RowFlag::Parent | RowFlag::NoOp, -1, { { "Name", ".." } });
    for (int i = 0; i < rows; ++i)
        AddEntry(table, Entries()[i], i);
    // Inside the span BM_Fill times, so whatever work is put off until the end of the bulk fill
    // counts as well.
    table.EndBulkFill();
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The yardstick for the ratios in main: sorting the same names, in the same number, as plain
// strings.
void BM_StdSort(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i)
        names.push_back(Entries()[i].name);
    for (auto _ : state) {
        // Each iteration needs an unsorted copy, since sorting already sorted names is different
        // work. The copying stays outside the timed span.
        std::vector<std::string> copy = names;
        auto start = Clock::now();
        std::sort(copy.begin(), copy.end());
        state.SetIterationTime(Seconds(start));
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_Fill(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh table each time. Defining its columns and destroying it fall outside the span
        // handed to SetIterationTime.
        ItemTable table;
        DefineFolderColumns(table);
        auto start = Clock::now();
        Fill(table, static_cast<int>(state.range(0)));
        state.SetIterationTime(Seconds(start));
        benchmark::DoNotOptimize(table.RowCount());
    }
}

// Without the bulk fill every row shifts both arrays: shown at a size where that still ends.
void BM_FillOneByOne(benchmark::State& state)
{
    for (auto _ : state) {
        ItemTable table;
        DefineFolderColumns(table);
        auto start = Clock::now();
        for (int i = 0; i < state.range(0); ++i)
            AddEntry(table, Entries()[i], i);
        state.SetIterationTime(Seconds(start));
    }
}

// The table is filled once, before the loop, so the library's own timing covers nothing but the
// sorts and no manual clock is needed.
void SortBy(benchmark::State& state, const char* column)
{
    ItemTable table;
    DefineFolderColumns(table);
    Fill(table, kSmall);
    for (auto _ : state)
        table.SortBy(column, true); // forced: a full sort every time, alternating direction
}

void BM_SortBySize(benchmark::State& state)
{
    SortBy(state, "Size");
}

void BM_SortByModified(benchmark::State& state)
{
    SortBy(state, "Modified");
}

void BM_CopyFrom(benchmark::State& state)
{
    ItemTable source;
    DefineFolderColumns(source);
    Fill(source, kSmall);
    for (auto _ : state) {
        ItemTable copy;
        auto start = Clock::now();
        copy.CopyFrom(source);
        // Taken before the copy goes out of scope, so freeing its 100001 rows is not counted.
        state.SetIterationTime(Seconds(start));
    }
}

// Arg and UseManualTime both extend the name a run is reported under, as in
// "BM_StdSort/100000/manual_time". main looks the runs up by these full names, so a change here
// must be made there too.
BENCHMARK(BM_StdSort)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Fill)->Arg(kOneByOne)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FillOneByOne)->Arg(kOneByOne)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SortBySize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByModified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFrom)->Unit(benchmark::kMillisecond)->UseManualTime();

// Bytes per row of a filled table: what the item heap holds, the two order arrays, and what the
// C library's allocator really hands out for it (its per-block overhead included).
void PrintMemoryPerRow()
{
    // Both baselines are read before the table exists, and the differences are taken while it is
    // still alive. The entries were built at the start of main, so their memory is in the baseline
    // and not charged to the rows.
    std::size_t heapBefore = ItemHeap::Instance().BytesInUse();
    std::size_t mallocBefore = mallinfo2().uordblks;
    {
        ItemTable table;
        DefineFolderColumns(table);
        Fill(table, kSmall);
        double rows = table.RowCount();
        double heap = (ItemHeap::Instance().BytesInUse() - heapBefore) / rows;
        // Counts the capacity, not the rows, so room kept for growth is included. With 8-byte
        // pointers and a capacity of 131072, the two arrays would cost about 21 bytes for each of
        // the 100001 rows.
        double orders = 2.0 * sizeof(ItemRow*) * table.Capacity() / rows;
        double allocated = (mallinfo2().uordblks - mallocBefore) / rows;
        std::printf("memory per nine-column folder row: %.1f bytes of values and row, %.1f bytes of order "
                    "arrays, %.1f bytes allocated in all\n",
            heap, orders, allocated);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds the million entries now, so the first benchmark to use them does not pay for it.
    Entries();
    moraine::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.byName;
    auto ratio = [&](const char* label, const std::string& run, const std::string& base) {
        // A run left out by a command-line filter has no time, and its line is skipped. count
        // comes before the lookup with brackets, which could add an empty entry.
        if (t.count(run) && t.count(base) && t[base] > 0)
            std::printf("%-46s %6.2f\n", label, t[run] / t[base]);
    };
    const std::string small = std::to_string(kSmall);
    const std::string large = std::to_string(kLarge);
    std::printf("\nratios against std::sort of the same names (lower is better):\n");
    ratio("fill 100k rows / sort 100k names:", "BM_Fill/" + small + "/manual_time",
        "BM_StdSort/" + small + "/manual_time");
    ratio("fill 1M rows / sort 1M names:", "BM_Fill/" + large + "/manual_time",
        "BM_StdSort/" + large + "/manual_time");
    // The sort benchmarks have neither an argument nor manual time, so their names carry no
    // suffix.
    ratio("SortBy \"Size\" on 100k / sort 100k names:", "BM_SortBySize",
        "BM_StdSort/" + small + "/manual_time");
    ratio("SortBy \"Modified\" on 100k / sort 100k names:", "BM_SortByModified",
        "BM_StdSort/" + small + "/manual_time");
    ratio("CopyFrom 100k rows / sort 100k names:", "BM_CopyFrom/manual_time",
        "BM_StdSort/" + small + "/manual_time");
    const std::string few = std::to_string(kOneByOne);
    // The base here is our own bulk fill of equally many rows, not std::sort.
    ratio("one-by-one fill 20k rows / bulk fill 20k rows:", "BM_FillOneByOne/" + few + "/manual_time",
        "BM_Fill/" + few + "/manual_time");
    PrintMemoryPerRow();
    benchmark::Shutdown();
    return 0;
}
