// The file-operation engine against the system's own tools on the same files in one run: one
// large file against cp, a folder of 10k small files against cp -a and a permanent delete against
// rm -rf (each pair in alternating rounds), a move of 10k files across two volumes (the temp
// folder and /dev/shm) against mv, a 10k-file folder into the Trash, and Delete of 10k selected files of a shown folder into the Trash
// against a plain loop that writes each file's .trashinfo and renames it into the same Trash.
#include "BenchSupport.h"
#include "QuietLister.h"

#include "core/CacheRelay.h"
#include "core/Report.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/HandlerJob.h"
#include "platform/Event.h"
#include "platform/Prompts.h"
#include "platform/Trash.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace moraine;

namespace {

std::string g_root;   // on the temp folder's volume
std::string g_other;  // on /dev/shm
constexpr int kSmallFiles = 10000;
constexpr std::uint64_t kLargeFile = 1ull << 30;

void RunTool(benchmark::State& state, std::vector<std::string> args)
{
    if (bench::RunProgram(std::move(args)) != 0)
        state.SkipWithError("tool failed");
}

void Remove(const std::string& path)
{
    // With an error code the call does not throw, and a path that is not there counts as nothing
    // to remove.
    std::error_code ec;
    fs::remove_all(path, ec);
}

// A folder of 10k small files with a few sub-folders, as a user's project folder might be.
void MakeSmallFiles(const std::string& folder)
{
    fs::create_directories(folder);
    for (int sub = 0; sub < 10; ++sub) {
        const std::string path = folder + "sub" + std::to_string(sub) + "/";
        fs::create_directories(path);
        // Each of the 10 sub-folders gets 1,000 files, numbered from 0 again and 0 to 999 bytes
        // long. AddFiles refuses existing names and aborts, so a folder built anew for each
        // iteration must be gone by then.
        bench::AddFiles(path, kSmallFiles / 10, { ".txt", ".c", ".h" });
    }
}

void MakeLargeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(1 << 20);
    // Real, non-zero data, unlike the sparse small files, so the copy has a full gigabyte to move.
    // The bytes start 7, 38, 69 and repeat after 256.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 31 + 7);
    // The 1 MiB block goes out 1,024 times and lands exactly on kLargeFile. That size must stay a
    // multiple of the block, or the file would come out larger.
    for (std::uint64_t written = 0; fd >= 0 && written < kLargeFile; written += block.size())
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            std::abort();
    ::close(fd);
}

// Handed to each FileOps as its abort flag. Nothing here changes it from 0, so no operation is
// told to stop.
std::atomic<int> g_abort{ 0 };

void Check(benchmark::State& state, const FileOps::Result& r)
{
    if (!r.Done())
        state.SkipWithError("the operation did not finish");
}

using bench::TimeEach;

// --- The engine against cp, cp -a and rm -rf ----------------------------------------------------------

// Each pair runs in alternating rounds (which of the two goes first changes every round), each run
// on the same warm source and the same volume, after everything written so far (the fixture, the
// other side's run and its removal) has reached the disk: neither side pays for the other's
// writeback. Medians of the rounds.
struct Medians {
    double ours = 0;
    double theirs = 0;
    double Ratio() const { return theirs > 0 ? ours / theirs : 0.0; }
};
std::map<std::string, Medians> g_medians;

void SyncScratch()
{
    const int fd = ::open(g_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void Rounds(benchmark::State& state, const char* pair, int rounds, const std::function<void()>& prepare,
            const std::function<void()>& theirs, const std::function<void()>& ours, const std::function<void()>& clear)
{
    std::vector<double> times[2];
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const int side = (round + turn) % 2;  // 0: the tool, 1: the engine
                if (prepare)
                    prepare();
                SyncScratch();
                const auto start = std::chrono::steady_clock::now();
                (side == 0 ? theirs : ours)();
                times[side].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                clear();
            }
        }
    }
    const Medians medians{ Median(times[1]), Median(times[0]) };
    g_medians[pair] = medians;
    state.counters["tool_ms"] = medians.theirs;
    state.counters["engine_ms"] = medians.ours;
}

void BM_CopyLargePair(benchmark::State& state)
{
    Rounds(
        state, "large", 7, {}, [&] { RunTool(state, { "cp", g_root + "large", g_root + "large-copy" }); },
        [&] {
            FileOps ops(JobCode::Copy, g_abort, 0);
            Check(state, ops.Copy(g_root + "large", g_root + "large-copy"));
        },
        [] { Remove(g_root + "large-copy"); });
}

void BM_CopySmallPair(benchmark::State& state)
{
    Rounds(
        state, "small", 5, {}, [&] { RunTool(state, { "cp", "-a", g_root + "small", g_root + "small-copy" }); },
        [&] {
            FileOps ops(JobCode::Copy, g_abort, 0);
            Check(state, ops.Copy(g_root + "small", g_root + "small-copy"));
        },
        [] { Remove(g_root + "small-copy"); });
}

// The small files' copy as a background job does it, keeping its journal for a resume after a
// crash, in rounds against the same copy without a journal.
void BM_CopySmallJournalPair(benchmark::State& state)
{
    const auto copy = [&](bool journaled) {
        std::unique_ptr<JobJournal> journal;
        if (journaled)
            journal = JobJournal::Create(g_root + "state/",
                                         { JobCode::Copy, g_root, { { g_root + "small", g_root + "small-copy" } } });
        FileOps ops(JobCode::Copy, g_abort, 0);
        ops.SetJournal(journal.get());
        Check(state, ops.Copy(g_root + "small", g_root + "small-copy"));
        if (journal) {
            journal->ItemDone(0);
            journal->Finish();
        }
    };
    Rounds(
        state, "journal", 5, {}, [&] { copy(false); }, [&] { copy(true); }, [] { Remove(g_root + "small-copy"); });
}

void BM_DeletePair(benchmark::State& state)
{
    Rounds(
        state, "delete", 5, [] { MakeSmallFiles(g_root + "doomed/"); }, [&] { RunTool(state, { "rm", "-rf", g_root + "doomed" }); },
        [&] {
            FileOps ops(JobCode::Delete, g_abort, 0);
            Check(state, ops.DeleteForGood(g_root + "doomed"));
        },
        [] {
            if (fs::exists(g_root + "doomed"))
                std::abort();  // not all gone: nothing to compare
        });
}

// The same 10k files in one folder: a folder's entries are removed one at a time under the
// folder's lock in the kernel, so the engine's helpers gain little there. The experiment beside it
// shows the lock itself: unlinkat of every file by one thread against four threads at once.
void BM_DeleteFlatPair(benchmark::State& state)
{
    const std::string folder = g_root + "flat/";
    Rounds(
        state, "flat", 5,
        [&] {
            fs::create_directories(folder);
            bench::AddFiles(folder, kSmallFiles, { ".txt", ".c", ".h" });
        },
        [&] { RunTool(state, { "rm", "-rf", folder }); },
        [&] {
            FileOps ops(JobCode::Delete, g_abort, 0);
            Check(state, ops.DeleteForGood(folder));
        },
        [&] {
            if (fs::exists(folder))
                std::abort();
        });
}

void UnlinkAll(const std::string& folder, int threads)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::vector<std::thread> crew;
    for (int t = 0; t < threads; ++t) {
        crew.emplace_back([&, t] {
            for (std::size_t i = static_cast<std::size_t>(t); i < names.size(); i += static_cast<std::size_t>(threads))
                ::unlinkat(fd, names[i].c_str(), 0);
        });
    }
    for (std::thread& thread : crew)
        thread.join();
    ::close(fd);
}

void BM_UnlinkThreads(benchmark::State& state)
{
    const std::string folder = g_root + "unlinked/";
    Rounds(
        state, "unlink", 5,
        [&] {
            fs::create_directories(folder);
            bench::AddFiles(folder, kSmallFiles, { ".txt", ".c", ".h" });
        },
        [&] { UnlinkAll(folder, 1); }, [&] { UnlinkAll(folder, 4); }, [&] { Remove(folder); });
}

void BM_MoveAcrossMv(benchmark::State& state)
{
    // The source is built again before each iteration because the move uses it up. A rename can't
    // cross volumes, so both this and BM_MoveAcross have to copy the files and then delete them.
    TimeEach(
        state, [] { MakeSmallFiles(g_root + "moving/"); },
        [&] { RunTool(state, { "mv", g_root + "moving", g_other + "moved" }); }, [] { Remove(g_other + "moved"); });
}

void BM_MoveAcross(benchmark::State& state)
{
    TimeEach(
        state, [] { MakeSmallFiles(g_root + "moving/"); },
        [&] {
            FileOps ops(JobCode::Move, g_abort, 0);
            Check(state, ops.Move(g_root + "moving", g_other + "moved"));
        },
        [] { Remove(g_other + "moved"); });
}

void BM_DeleteToTrash(benchmark::State& state)
{
    // The clearing deletes the whole folder that HomeTrashFolder() names. This relies on main
    // having pointed XDG_DATA_HOME into the scratch folder before the benchmarks run; moving that
    // line later would put the user's own Trash at stake.
    TimeEach(
        state, [] { MakeSmallFiles(g_root + "trashed/"); },
        [&] {
            FileOps ops(JobCode::Delete, g_abort, 0);
            Check(state, ops.Delete(g_root + "trashed"));
        },
        [] { Remove(platform::HomeTrashFolder()); });
}

// --- Delete of a selection into the Trash -------------------------------------------------------------

// Says Yes to Delete's question.
class YesPrompts : public Prompts {
public:
    int ReportMessage(const std::string&, unsigned) override { return IDYES; }
};

bench::QuietLister<DirHandler>* g_lister = nullptr;

// The main frame of the run: relays the cache's broadcasts to the lister's list, as the window's
// frame does, and answers the questions asked from the worker.
class Frame : public Window {
public:
    explicit Frame(DirCache& cache) : relay(cache) { SetMainFrame(Handle()); }
    ~Frame() override { SetMainFrame(0); }
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        LRESULT answer = 0;
        if (relay.Forward(message, wparam, lparam, answer))
            return answer;
        if (message == UM_REPORT)
            return AnswerReport(yes, wparam, lparam);
        if (message == UM_ASK)
            return AnswerAsk(yes, wparam, lparam);
        return 0;
    }
    CacheRelay relay;
    YesPrompts yes;
};

// Runs Delete on a worker thread as the lister does, this thread taking its messages meanwhile.
void DeleteOnWorker()
{
    Event done;
    std::thread worker([&] {
        g_lister->handler.Delete();
        done.Set();
    });
    PumpingWait(done);
    worker.join();
}

// A flat folder of 10k files, shown with every file selected.
void ShowSelectedFiles(const std::string& folder)
{
    fs::create_directories(folder);
    bench::AddFiles(folder, kSmallFiles, { ".txt", ".c", ".h" });
    g_lister->Show(folder);
    g_lister->list.SelectRange(true, 0, g_lister->list.Table().RowCount() - 1);
}

// What a script does for each file: the .trashinfo written exclusively, then the one rename.
void PlainTrashLoop(benchmark::State& state, const std::string& folder)
{
    const std::string trash = platform::HomeTrashFolder();
    fs::create_directories(trash + "files");
    fs::create_directories(trash + "info");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names) {
        const std::string record = "[Trash Info]\nPath=" + platform::EncodeTrashPath(folder + name)
            + "\nDeletionDate=2027-01-01T00:00:00\n";
        const int fd = ::open((trash + "info/" + name + ".trashinfo").c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
            state.SkipWithError("info file not written");
            return;
        }
        ::close(fd);
        if (::rename((folder + name).c_str(), (trash + "files/" + name).c_str()) != 0) {
            state.SkipWithError("rename failed");
            return;
        }
    }
}

void BM_TrashSelectionLoop(benchmark::State& state)
{
    const std::string folder = g_root + "selected-loop/";
    TimeEach(
        state,
        [&] {
            fs::create_directories(folder);
            bench::AddFiles(folder, kSmallFiles, { ".txt", ".c", ".h" });
        },
        [&] { PlainTrashLoop(state, folder); }, [] { Remove(platform::HomeTrashFolder()); });
}

void BM_TrashSelection(benchmark::State& state)
{
    // A folder of its own each time: the cached copy of an emptied folder would show it empty.
    int round = 0;
    std::string folder;
    TimeEach(
        state,
        [&] {
            folder = g_root + "selected-" + std::to_string(++round) + "/";
            ShowSelectedFiles(folder);
        },
        [] { DeleteOnWorker(); },
        [&] {
            if (!fs::is_empty(folder))
                std::abort();  // the command did not delete everything: nothing to compare
            Remove(platform::HomeTrashFolder());
        });
}

}  // namespace

BENCHMARK(BM_CopyLargePair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CopySmallPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CopySmallJournalPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MoveAcrossMv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MoveAcross)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DeletePair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DeleteFlatPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_UnlinkThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DeleteToTrash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TrashSelectionLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TrashSelection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "moraine-fileops-XXXXXX").string();
    char shm[] = "/dev/shm/moraine-fileops-XXXXXX";
    if (!::mkdtemp(pattern.data()) || !::mkdtemp(shm))
        return 1;
    g_root = pattern + "/";
    g_other = std::string(shm) + "/";
    // The Trash of this run: under the temp folder, on the same volume as the files.
    ::setenv("XDG_DATA_HOME", (g_root + "data").c_str(), 1);
    MakeLargeFile(g_root + "large");
    MakeSmallFiles(g_root + "small/");

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    YesPrompts yes;
    SetFallbackPrompts(&yes);
    {
        auto lister = std::make_unique<bench::QuietLister<DirHandler>>();
        Frame frame(lister->cache);
        frame.relay.SetListViews({ lister->list.Handle() });
        g_lister = lister.get();
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_lister = nullptr;
    }
    SetFallbackPrompts(nullptr);
    auto& t = reporter.times;
    auto ratio = [&](const char* ours, const char* theirs) { return t[theirs] > 0 ? t[ours] / t[theirs] : 0.0; };
    std::printf("copy 1 GiB file / cp: %.2f\n", g_medians["large"].Ratio());
    std::printf("copy 10k small files / cp -a: %.2f\n", g_medians["small"].Ratio());
    std::printf("copy 10k small files with a job journal / without: %.2f\n", g_medians["journal"].Ratio());
    std::printf("move 10k files across volumes / mv: %.2f\n", ratio("BM_MoveAcross", "BM_MoveAcrossMv"));
    std::printf("delete 10k files permanently / rm -rf: %.2f\n", g_medians["delete"].Ratio());
    std::printf("delete 10k files in one folder permanently / rm -rf: %.2f\n", g_medians["flat"].Ratio());
    std::printf("unlinkat 10k files in one folder, 4 threads / 1 thread: %.2f\n", g_medians["unlink"].Ratio());
    for (const auto& [tool, pair] :
         { std::pair{ "cp", "large" }, { "cp -a", "small" }, { "rm -rf", "delete" }, { "rm -rf (one folder)", "flat" } })
        std::printf("(medians of the rounds: %s %.1f ms, the engine %.1f ms)\n", tool, g_medians[pair].theirs,
                    g_medians[pair].ours);
    std::printf("delete a 10k-file folder to the Trash (ms): %.2f\n", t["BM_DeleteToTrash"]);
    std::printf("delete 10k selected files to the Trash / plain loop: %.2f\n",
                ratio("BM_TrashSelection", "BM_TrashSelectionLoop"));
    Remove(g_root);
    Remove(g_other);
    benchmark::Shutdown();
    return 0;
}
