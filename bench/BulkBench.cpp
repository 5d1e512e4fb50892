// The folder handler's commands on a whole selection, each against a system tool (or, for
// Synchronize, against filling a table) in the same run, over 100,000 files in 1,000 folders:
// folder sizes against `du -sbl`, Find by name against `find -name`, Find by text against
// `LC_ALL=C grep -rl`, and Synchronize of two 100,000-row lists against filling one.
#include "core/ItemTable.h"
#include "core/Report.h"
#include "handlers/dir/DirColumns.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/ListControl.h"
#include "platform/Prompts.h"

#include "BenchSupport.h"
#include "QuietLister.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace moraine;

namespace {

// One tree of small files serves the size and Find benchmarks, while Synchronize and its baseline
// work on tables filled in memory. The handler's commands ask their questions through dialogs, so
// main installs prompts that answer at once with preset forms; this has to happen before the
// benchmarks run. Tools and commands are timed in the same run, and main prints the ratio of each
// pair from the reporter's times. The tree's numbering fixes how many hits each search must give,
// and the checks after the loops rely on it.
constexpr int kFolders = 1000;
constexpr int kPerFolder = 100;
constexpr int kRows = 100000;
// Cycled by file number modulo 5, so .c goes to numbers ending in 2 or 7. Every number ending in
// 77 is therefore a .c file, and the name pattern matches one file per folder. Reordering this
// list would change the hit count.
const char* const kExtensions[] = { ".txt", ".log", ".c", ".md", ".dat" };
constexpr const char* kNamePattern = "*77.c"; // 1,000 of the files
constexpr const char* kText = "needle"; // in 1,000 of the files

std::string g_root; // ends with "/"; holds "tree/" with the 1,000 folders

void MakeTree()
{
    g_root = bench::MakeTempFolder("moraine-bulkbench");
    const std::string tree = g_root + "tree/";
    if (::mkdir(tree.c_str(), 0755) != 0)
        std::abort();
    const std::string filler(200, 'x');
    char name[64];
    for (int d = 0; d < kFolders; ++d) {
        std::snprintf(name, sizeof name, "d%03d/", d);
        const std::string folder = tree + name;
        if (::mkdir(folder.c_str(), 0755) != 0)
            std::abort();
        for (int f = 0; f < kPerFolder; ++f) {
            // Numbers run on across folders: d = 3, f = 42 gives 342, which is file-000342.c in
            // d003/.
            const int i = d * kPerFolder + f;
            std::snprintf(name, sizeof name, "file-%06d%s", i, kExtensions[i % 5]);
            const int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            std::string contents = filler;
            // One file per folder gets the text, at bytes 100 to 105. Its final length is 142, 242
            // or 342, so the cut below never reaches the text. File 342, for example, ends up 142
            // bytes long.
            if (i % 100 == 42)
                contents.replace(100, 6, kText);
            // Lengths run from 100 to 399 bytes; this cuts the 200-byte filler or pads it with
            // 'y'.
            contents.resize(static_cast<std::size_t>(100 + i % 300), 'y');
            if (fd < 0 || ::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
                std::abort();
            ::close(fd);
        }
    }
}

// Runs a system tool with its output thrown away, once per iteration; exit code 1 (grep's "none
// found") counts as a run.
void RunTool(benchmark::State& state, const std::vector<std::string>& args, bool cLocale)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // An inherited LC_ALL is dropped even when the C locale is not asked for, so the added
        // entry is the only one there can be.
        if (std::string(*e).rfind("LC_ALL=", 0) != 0)
            env.emplace_back(*e);
    }
    if (cLocale)
        env.emplace_back("LC_ALL=C");
    // Taken only once env is complete, since adding to env could move the strings these pointers
    // refer to. The null at the end is what marks the end of an environment.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto _ : state) {
        const int code = bench::RunProgram(args, envp.data());
        // RunProgram answers -1 when the tool did not start or was killed; grep reports real
        // errors with 2 or more.
        if (code < 0 || code > 1)
            state.SkipWithError("tool failed");
    }
}

// Answers the Find and Synchronize dialogs as the benchmark needs.
class BenchPrompts : public Prompts {
public:
    int ReportMessage(const std::string&, unsigned) override { return IDOK; }
    bool FindDialog(FindForm& form) override
    {
        // Stands in for the user: the preset form replaces whatever the command offered, and true
        // accepts the dialog.
        form = find;
        return true;
    }
    bool SynchronizeDialog(SynchronizeModes& modes) override
    {
        modes = SynchronizeModes { 1, 0 };
        return true;
    }
    // Set by RunFindCommand before the command runs.
    FindForm find;
};

// A lister showing the benchmark's root.
class QuietLister : public bench::QuietLister<DirHandler> {
public:
    // Shows the benchmark's root with its "tree" row selected.
    void ShowTreeSelected()
    {
        Show(g_root);
        const int row = list.Table().DisplayIndexOf("tree");
        if (row < 0)
            std::abort();
        // Clears the whole selection first, so the command works on "tree" alone.
        list.SelectRange(false, 0, list.Table().RowCount() - 1);
        list.SetRowSelected(row, true);
    }
};

QuietLister* g_lister = nullptr;
BenchPrompts* g_prompts = nullptr;

void BM_Du(benchmark::State& state)
{
    RunTool(state, { "du", "-sbl", g_root + "tree" }, false);
}

// The listing is shown afresh before each iteration, off the clock, so that every run starts from
// the same rows and selection.
void BM_FolderSizes(benchmark::State& state)
{
    bench::TimeEach(
        state, [] { g_lister->ShowTreeSelected(); }, [] { g_lister->handler.CalculateSizes(); }, {});
    const ItemTable& table = g_lister->list.Table();
    const std::uint64_t* size = table.GetInt64(table.DisplayIndexOf("tree"), "Size");
    if (!size || *size == 0)
        state.SkipWithError("no size");
}

void RunFindCommand(benchmark::State& state, const FindForm& form)
{
    // Has to be in place before Find runs, because FindDialog hands out this copy.
    g_prompts->find = form;
    bench::TimeEach(
        state, [] { g_lister->ShowTreeSelected(); },
        [] {
            g_lister->handler.Find(nullptr);
            // The wait is part of the timed step, so the clock covers the search up to its last
            // row.
            g_lister->list.WaitForIdle();
        },
        {});
    // Both searches match one file in each of the 1,000 folders, and one further row is expected.
    if (g_lister->list.Table().RowCount() != 1000 + 1)
        state.SkipWithError("hits missing");
}

void BM_FindName(benchmark::State& state)
{
    RunTool(state, { "find", g_root + "tree", "-name", kNamePattern }, false);
}

void BM_FindByName(benchmark::State& state)
{
    FindForm form;
    form.pattern = kNamePattern;
    RunFindCommand(state, form);
}

void BM_Grep(benchmark::State& state)
{
    RunTool(state, { "grep", "-rl", kText, g_root + "tree" }, true);
}

void BM_FindText(benchmark::State& state)
{
    FindForm form;
    form.text = kText;
    form.ignoreCase = false; // as grep
    RunFindCommand(state, form);
}

// --- Synchronize of two lists -------------------------------------------------------------------------

void FillRows(ItemTable& table, int offset)
{
    table.DefineColumns(DirColumns(DirView::Folder));
    table.SetKeyColumn("Name");
    table.BeginBulkFill();
    char name[32];
    for (int i = 0; i < kRows; ++i) {
        // 7919 shares no factor with 100,000, so each name comes up exactly once, in scattered
        // order: i = 1 gives 7919, i = 13 gives 2947. The largest product, about 792 million,
        // still fits an int. Another offset gives the same set of names on different rows, so a
        // name's size differs between the two lists.
        std::snprintf(name, sizeof name, "file-%06d.txt", (i * 7919 + offset) % kRows);
        const std::uint64_t size = static_cast<std::uint64_t>(i % 5000);
        ItemTime t;
        t.year = 2026;
        t.month = 1 + i % 12;
        // Stays within 1 to 28, which is a valid day in every month.
        t.day = 1 + (i + offset) % 28;
        table.AddRow(RowFlag::HasSize, -1, { { "Name", name }, { "Size", &size }, { "Modified", &t } });
    }
    table.EndBulkFill();
}

void BM_Fill(benchmark::State& state)
{
    std::vector<std::unique_ptr<ItemTable>> filled; // freed after the timing
    for (auto _ : state) {
        filled.push_back(std::make_unique<ItemTable>());
        FillRows(*filled.back(), 0);
        benchmark::DoNotOptimize(filled.back()->RowCount());
    }
}

void BM_Synchronize(benchmark::State& state)
{
    // Both tables are filled once, outside the loop, so only the comparison is timed. The
    // destination set below points at `other`, which therefore has to live as long as the source
    // uses it.
    QuietLister source;
    QuietLister other;
    FillRows(source.list.Table(), 0);
    FillRows(other.list.Table(), 3);
    source.handler.SetPath(g_root);
    other.handler.fileSystem = 1;
    JobDestination destination;
    destination.lister = &other;
    destination.handler = &other.handler;
    destination.path = g_root;
    destination.folderTarget = true;
    source.handler.SetDestination(destination); // as the job's worker does
    for (auto _ : state)
        source.handler.Synchronize(&other);
    if (source.list.Table().SelectedCount() == 0)
        state.SkipWithError("nothing selected");
}

BENCHMARK(BM_Du)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FolderSizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FindName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FindByName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Grep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FindText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Synchronize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Prints nothing when either side has no time, as when a filter left it out.
void PrintRatio(const char* label, double ours, double baseline)
{
    if (ours > 0 && baseline > 0)
        std::printf("%s %.2f\n", label, ours / baseline);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MakeTree();
    auto prompts = std::make_unique<BenchPrompts>();
    g_prompts = prompts.get();
    // The prompts must be installed while the benchmarks run and are taken out again before the
    // object goes.
    SetFallbackPrompts(g_prompts);
    moraine::bench::RatioReporter reporter;
    moraine::bench::RunWithLister(g_lister, reporter);
    SetFallbackPrompts(nullptr);
    auto& t = reporter.times;
    PrintRatio("folder sizes / du -sbl:", t["BM_FolderSizes"], t["BM_Du"]);
    PrintRatio("find by name / find -name:", t["BM_FindByName"], t["BM_FindName"]);
    PrintRatio("find text / grep -rl:", t["BM_FindText"], t["BM_Grep"]);
    PrintRatio("synchronize 100k x 100k rows / fill 100k rows:", t["BM_Synchronize"], t["BM_Fill"]);
    // The path ends with "/", so parent_path only strips that slash; a second call would name the
    // shared temp folder.
    std::filesystem::remove_all(std::filesystem::path(g_root).parent_path());
    benchmark::Shutdown();
    return 0;
}
