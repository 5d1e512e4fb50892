// How soon Cancel ends a background copy in the middle of a 4 GiB file: from the press (the
// queue's Cancel, called from another thread as the Jobs window calls it) until the job has ended
// and nothing of its copy is left in the target folder. Each run cancels at another point of the
// file, without a journal and with one as the program keeps it (the copy then goes into a named
// temporary that the journal checkpoints); the figure is the slowest of them.
#include "BenchSupport.h"

#include "handlers/HandlerJob.h"
#include "handlers/jobs/JobQueue.h"
#include "handlers/jobs/JournalKeeper.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace moraine;

namespace {

constexpr std::uint64_t kFileSize = 4ull << 30;
constexpr int kRuns = 5;

class Silent : public JobAnnouncer {
public:
    void Added(const std::string&, const std::string&) override { }
    void Gone(const std::string&, bool) override { }
    void Follow(FileOps&) override { }
    void DrivesChanged(const std::vector<std::string>&) override { }
};

void MakeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(4 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 17);
    for (std::uint64_t written = 0; fd >= 0 && written < kFileSize; written += block.size()) {
        block[0] = static_cast<char>(written >> 22);  // no two blocks alike
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            std::abort();
    }
    ::close(fd);
}

// One run: the copy is cancelled once `share` of the file is done; answers the milliseconds from
// the Cancel until the job ended and the target folder was empty again, or -1 when it did not end so.
double CancelAt(const std::string& source, const std::string& target, double share, JobJournalSink* journal)
{
    JobQueue queue;
    queue.SetJournal(journal);
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool ended = false;
    queue.SetGateHook([&](FileJob& job) {
        const ProgressFigures now = job.FiguresNow();
        std::lock_guard lock(mutex);
        if (!reached && now.bytes >= static_cast<std::uint64_t>(share * static_cast<double>(kFileSize))) {
            reached = true;
            changed.notify_all();
        }
    });
    queue.SetStateHook([&](FileJob&, JobState state) {
        std::lock_guard lock(mutex);
        ended = ended || JobEnded(state);
        changed.notify_all();
    });
    FileJobPlan plan;
    plan.operation = JobCode::Copy;
    plan.sources = { source };
    plan.targetFolder = target;
    const int id = queue.Add(plan, std::make_shared<Silent>());
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return reached || ended; });
        if (ended)
            return -1;  // done before it could be cancelled
    }
    const auto pressed = std::chrono::steady_clock::now();
    queue.Cancel(id);
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ended; });
    }
    while (!fs::is_empty(target)) { }  // the temporary file goes as the job ends
    const auto gone = std::chrono::steady_clock::now();
    queue.WaitAll();
    if (queue.Job(id)->State() != JobState::Cancelled || !fs::is_empty(target))
        return -1;
    return std::chrono::duration<double, std::milli>(gone - pressed).count();
}

}  // namespace

int main()
{
    const std::string root = bench::MakeTempFolder("moraine-jobs-bench");
    const std::string source = root + "large.bin";
    const std::string target = root + "target/";
    fs::create_directories(target);
    MakeFile(source);
    const std::string state = root + "state/";
    fs::create_directories(state);
    JournalKeeper keeper(state);
    double worst = 0;
    bool failed = false;
    for (JobJournalSink* journal : { static_cast<JobJournalSink*>(nullptr), static_cast<JobJournalSink*>(&keeper) }) {
        for (int run = 0; run < kRuns; ++run) {
            const double ms = CancelAt(source, target, 0.1 + 0.15 * run, journal);
            std::printf("  %s journal, cancelled at %d%% of the file after %.1f ms\n", journal ? "with a" : "without a",
                        10 + 15 * run, ms);
            failed = failed || ms < 0;
            worst = std::max(worst, ms);
        }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (failed) {
        std::printf("job cancelled after (ms): failed (a job did not end as cancelled, or left a file)\n");
        return 1;
    }
    std::printf("job cancelled after (ms): %.1f\n", worst);
    return 0;
}
