// Showing a cached folder of 100k files (LoadFromSlot: the slot's table copied into the list's)
// against building the same table fresh, in the same run: reading the folder from disk and filling
// the table as the folder handler does, and filling it from entries already in memory.
#include "core/DirCache.h"
#include "core/ItemTable.h"
#include "platform/FolderReader.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace moraine;

namespace {

constexpr int kFiles = 100000;

std::string& Folder()
{
    // Set once by MakeFolder before the benchmarks run, which then read the path through this
    // function.
    static std::string folder;
    return folder;
}

void MakeFolder()
{
    // The empty fifth extension gives files such as file-000004, so that AddEntry also meets names
    // without a dot.
    Folder() = moraine::bench::MakeFileFolder("moraine-cache-bench", kFiles, {".txt", ".jpg", ".c", ".pdf", ""});
}

void DefineFolderColumns(ItemTable& table)
{
    table.DefineColumns({{"Icon", ColumnKind::Icon, 24, 0}, {"IconIndex", ColumnKind::IconSlot, 0, 0},
        {"Name", ColumnKind::Text, 15, 0}, {"Ext", ColumnKind::Text | ColumnKind::Joined, 5, 0},
        {"Size", ColumnKind::Int64, 10, 2}, {"Attributes", ColumnKind::Text, 5, 0},
        {"Modified", ColumnKind::Time, 11, 0}});
    table.SetKeyColumn("Name");
}

ItemTime TimeOf(const platform::FileTime& time)
{
    // The C library counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1
    // below. The conversion to local time is done for each entry and is part of the measured fill.
    std::time_t seconds = static_cast<std::time_t>(time.seconds);
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    ItemTime t;
    t.year = static_cast<std::uint16_t>(parts.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(parts.tm_mon + 1);
    t.day = static_cast<std::uint16_t>(parts.tm_mday);
    t.hour = static_cast<std::uint16_t>(parts.tm_hour);
    t.minute = static_cast<std::uint16_t>(parts.tm_min);
    t.second = static_cast<std::uint16_t>(parts.tm_sec);
    return t;
}

void AddEntry(ItemTable& table, const platform::FolderEntry& entry)
{
    std::string_view name = entry.name;
    std::size_t dot = name.rfind('.');
    // The text after the last dot, without the dot: "a.tar.gz" gives "gz", and "a." or a name with
    // no dot gives an empty text. Both views point into `entry.name`, so the entry must stay alive
    // until the row is added.
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    std::uint64_t size = entry.size;
    ItemTime modified = TimeOf(entry.modified);
    // Only entries that are not folder-like are flagged as having a size, although the Size cell
    // is passed for both kinds.
    std::uint16_t flags = entry.IsFolderLike() ? RowFlag::Folder : RowFlag::HasSize;
    table.AddRow(flags, -1,
        {{"IconIndex", 1}, {"Name", name}, {"Ext", ext}, {"Size", &size},
            {"Attributes", platform::AttributeLetters(entry.attributes)}, {"Modified", modified}});
}

// What the folder handler does on a visit the cache cannot serve.
void FillFrom(ItemTable& table, const std::vector<platform::FolderEntry>& entries)
{
    // The benchmarks pass the same table in each iteration and one of them then expects exactly
    // kFiles rows, so a call must replace the earlier rows and not add to them.
    DefineFolderColumns(table);
    table.BeginBulkFill();
    for (const auto& entry : entries)
        AddEntry(table, entry);
    table.EndBulkFill();
}

void BM_BuildFreshFromDisk(benchmark::State& state)
{
    ItemTable table;
    for (auto _ : state) {
        // Made inside the loop on purpose to count: allocating, reading and freeing the entries
        // are all part of a build from disk. The reserve spares the vector from growing step by
        // step.
        std::vector<platform::FolderEntry> entries;
        entries.reserve(kFiles);
        // A result that tests true means failure here.
        if (platform::ReadFolder(Folder(), platform::ReadExtras::None, entries))
            state.SkipWithError("folder read failed");
        FillFrom(table, entries);
        if (table.RowCount() != kFiles)
            state.SkipWithError("rows missing");
    }
}

void BM_BuildFreshFromMemory(benchmark::State& state)
{
    std::vector<platform::FolderEntry> entries;
    // Read once before the loop, so the disk has no part in this time.
    platform::ReadFolder(Folder(), platform::ReadExtras::None, entries);
    ItemTable table;
    for (auto _ : state)
        FillFrom(table, entries);
}

void BM_LoadFromSlot(benchmark::State& state)
{
    DirCache cache(10);
    int slot = -1;
    SlotLockRef lock;
    // Supplies both the slot number and the lock that the save and all the loads below are given.
    // The lock is held until UnlockSlot after the loop.
    cache.Acquire(Folder(), slot, lock);
    {
        // The source table and its entries live in a scope of their own, so they are gone before
        // timing starts and the rows can come only from the slot.
        ItemTable filled;
        std::vector<platform::FolderEntry> entries;
        platform::ReadFolder(Folder(), platform::ReadExtras::None, entries);
        FillFrom(filled, entries);
        cache.SaveToSlot(slot, filled, lock);
    }
    ItemTable table;
    for (auto _ : state) {
        cache.LoadFromSlot(slot, table, lock);
        if (table.RowCount() != kFiles)
            state.SkipWithError("rows missing");
    }
    cache.UnlockSlot(lock);
}

BENCHMARK(BM_BuildFreshFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildFreshFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFromSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MakeFolder();
    moraine::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(Folder());
    // Zero when a filter left this benchmark out, in which case nothing is divided. Otherwise the
    // cached time is the divisor, so 120 ms against 4 ms prints 30.0x and larger is better for the
    // cache.
    const double cached = reporter.times["BM_LoadFromSlot"];
    if (cached > 0) {
        std::printf("fresh build from disk / cached show (%d rows): %.1fx\n", kFiles,
            reporter.times["BM_BuildFreshFromDisk"] / cached);
        std::printf("fresh fill from memory / cached show (%d rows): %.1fx\n", kFiles,
            reporter.times["BM_BuildFreshFromMemory"] / cached);
    }
    benchmark::Shutdown();
    return 0;
}
