// The viewer on a 1 GiB text file: opening it and showing its last page, painted, against nothing
// (milliseconds), and a search for a word it does not hold against `grep -c` over the same file.
#include "BenchSupport.h"

#include "viewer/ViewerSearch.h"
#include "viewer/ViewerWindow.h"

#include <QApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kFileSize = 1ULL << 30;
const char* const kAbsentWord = "zqxjvkwy";

std::string& TextFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = moraine::bench::MakeTempFolder("moraine-viewer") + "big.log";
    std::string block;
    for (int i = 0; block.size() < (1 << 20); ++i)
        block += "2027-01-03 12:00:00.000 info worker " + std::to_string(i) + ": handled request with status 200\n";
    block.resize(1 << 20);
    block.back() = '\n';
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (std::uint64_t written = 0; written < kFileSize; written += block.size())
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            std::abort();
    ::close(fd);
    return path;
}

void BM_ViewerLastPage(benchmark::State& state)
{
    const std::string& path = TextFile();
    for (auto _ : state) {
        moraine::viewer::ViewerWindow window(path);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(900, 700);
        window.show();
        window.Pane()->GoEnd();
        // Painted: the page as the screen would get it.
        const QPixmap shot = window.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}

void BM_ViewerSearch(benchmark::State& state)
{
    const std::string& path = TextFile();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    moraine::viewer::SearchRequest request;
    request.needle = kAbsentWord;
    for (auto _ : state) {
        if (moraine::viewer::FindInFile(fd, kFileSize, request) != moraine::viewer::kNotFound)
            state.SkipWithError("the word is there");
    }
    ::close(fd);
}

void BM_GrepCount(benchmark::State& state)
{
    const std::string& path = TextFile();
    for (auto _ : state) {
        // grep -c exits 1 when it counts no line.
        if (moraine::bench::RunProgram({ "grep", "-c", kAbsentWord, path }) != 1)
            state.SkipWithError("grep failed");
    }
}

BENCHMARK(BM_ViewerLastPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ViewerSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The file is written, and so in the page cache, before anything is timed.
    TextFile();
    moraine::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double grep = reporter.times["BM_GrepCount"];
    std::printf("viewer shows the last page of a 1 GiB text file (ms): %.1f\n", reporter.times["BM_ViewerLastPage"]);
    std::printf("viewer search 1 GiB for an absent word / grep -c: %.2f\n",
        grep > 0 ? reporter.times["BM_ViewerSearch"] / grep : 0.0);
    std::filesystem::remove_all(std::filesystem::path(TextFile()).parent_path());
    benchmark::Shutdown();
    return 0;
}
