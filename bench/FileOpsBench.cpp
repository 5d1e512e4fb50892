// The file-operation engine against the system's own tools on the same files in one run: one
// large file against cp, a folder of 10k small files against cp -a, a move of 10k files across
// two volumes (the temp folder and /dev/shm) against mv, a permanent delete against rm -rf, and a
// 10k-file folder into the Trash.
#include "BenchSupport.h"

#include "handlers/fileops/FileOps.h"
#include "handlers/HandlerJob.h"
#include "platform/Trash.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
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
        bench::AddFiles(path, kSmallFiles / 10, { ".txt", ".c", ".h" });
    }
}

void MakeLargeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 31 + 7);
    for (std::uint64_t written = 0; fd >= 0 && written < kLargeFile; written += block.size())
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            std::abort();
    ::close(fd);
}

std::atomic<int> g_abort{ 0 };

void Check(benchmark::State& state, const FileOps::Result& r)
{
    if (!r.Done())
        state.SkipWithError("the operation did not finish");
}

using bench::TimeEach;

void BM_CopyLargeCp(benchmark::State& state)
{
    TimeEach(
        state, {}, [&] { RunTool(state, { "cp", g_root + "large", g_root + "large-cp" }); },
        [] { Remove(g_root + "large-cp"); });
}

void BM_CopyLarge(benchmark::State& state)
{
    TimeEach(
        state, {},
        [&] {
            FileOps ops(JobCode::Copy, g_abort, 0);
            Check(state, ops.Copy(g_root + "large", g_root + "large-copy"));
        },
        [] { Remove(g_root + "large-copy"); });
}

void BM_CopySmallCp(benchmark::State& state)
{
    TimeEach(
        state, {}, [&] { RunTool(state, { "cp", "-a", g_root + "small", g_root + "small-cp" }); },
        [] { Remove(g_root + "small-cp"); });
}

void BM_CopySmall(benchmark::State& state)
{
    TimeEach(
        state, {},
        [&] {
            FileOps ops(JobCode::Copy, g_abort, 0);
            Check(state, ops.Copy(g_root + "small", g_root + "small-copy"));
        },
        [] { Remove(g_root + "small-copy"); });
}

void BM_MoveAcrossMv(benchmark::State& state)
{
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

void BM_DeleteRm(benchmark::State& state)
{
    TimeEach(
        state, [] { MakeSmallFiles(g_root + "doomed/"); },
        [&] { RunTool(state, { "rm", "-rf", g_root + "doomed" }); }, {});
}

void BM_DeleteForGood(benchmark::State& state)
{
    TimeEach(
        state, [] { MakeSmallFiles(g_root + "doomed/"); },
        [&] {
            FileOps ops(JobCode::Delete, g_abort, 0);
            Check(state, ops.DeleteForGood(g_root + "doomed"));
        },
        {});
}

void BM_DeleteToTrash(benchmark::State& state)
{
    TimeEach(
        state, [] { MakeSmallFiles(g_root + "trashed/"); },
        [&] {
            FileOps ops(JobCode::Delete, g_abort, 0);
            Check(state, ops.Delete(g_root + "trashed"));
        },
        [] { Remove(platform::HomeTrashFolder()); });
}

}  // namespace

BENCHMARK(BM_CopyLargeCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyLarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopySmallCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CopySmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MoveAcrossMv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MoveAcross)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DeleteRm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DeleteForGood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DeleteToTrash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    auto ratio = [&](const char* ours, const char* theirs) { return t[theirs] > 0 ? t[ours] / t[theirs] : 0.0; };
    std::printf("copy 1 GiB file / cp: %.2f\n", ratio("BM_CopyLarge", "BM_CopyLargeCp"));
    std::printf("copy 10k small files / cp -a: %.2f\n", ratio("BM_CopySmall", "BM_CopySmallCp"));
    std::printf("move 10k files across volumes / mv: %.2f\n", ratio("BM_MoveAcross", "BM_MoveAcrossMv"));
    std::printf("delete 10k files permanently / rm -rf: %.2f\n", ratio("BM_DeleteForGood", "BM_DeleteRm"));
    std::printf("delete a 10k-file folder to the Trash (ms): %.2f\n", t["BM_DeleteToTrash"]);
    Remove(g_root);
    Remove(g_other);
    benchmark::Shutdown();
    return 0;
}
