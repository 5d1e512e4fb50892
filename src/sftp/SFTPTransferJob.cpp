// An SFTP transfer job: its own connection, its rows in the transfer window, the reconnect
// question and the retry loop.
#include "sftp/SFTPTransferJob.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPHandler.h"
#include "ftp/FTPTransferRow.h"
#include "platform/Messages.h"
#include "settings/FTPSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

namespace moraine {

namespace {

// Runs one copy command from start to end on the thread that calls Run: connect, plan the steps,
// settle replacements, then take the steps in order, with a row for each file. Abort requests
// travel through the rows: Stop marks them, MoveFile's hook reads the mark between pieces, and a
// watcher thread cuts the connection when a marked file stays silent. The list of rows is shared
// under m_mutex, while the current row and the time of its last movement are atomics that the
// watcher polls. Failures gather as text lines, and most of them leave the remaining steps
// running.
constexpr const char* kTraceSource = "SFTPTransferJob";

using Clock = std::chrono::steady_clock;

// How long an aborted file may wait for its server before the connection is cut.
constexpr std::int64_t kAbortGraceMs = 2000;

std::int64_t Milliseconds(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Whole seconds, rounded down: 7,500,000 bytes left at 2,000 a second are 3,750 seconds, shown as
// "1:02:30". An unknown rate gives an empty text, which also keeps the division from meeting zero.
std::string Remaining(std::int64_t left, std::int64_t rate)
{
    if (rate <= 0 || left < 0)
        return {};
    const std::int64_t seconds = left / rate;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

// What a row shows while its file moves: the bytes, the rate over the last few seconds and the time
// left, at most a few times a second (each report waits for the main thread).
class RowProgress {
public:
    explicit RowProgress(FTPTransferRow& row) : m_row(row) {}
    void operator()(std::int64_t done, std::int64_t total)
    {
        const std::int64_t now = Milliseconds(m_start);
        // The first report is the base of the rate, so bytes a resumed file already had are not
        // counted as speed.
        if (m_samples.empty())
            m_samples.push_back({now, done});
        // The last report passes whatever the interval, otherwise a row could stay short of its
        // total.
        if (now - m_lastReport < 250 && done < total)
            return;
        m_lastReport = now;
        m_samples.push_back({now, done});
        // Drops the oldest sample once the next one is itself 5 seconds old, so the window keeps
        // at least that span when it can. With samples at 0, 4900 and 5200 ms and now at 10000,
        // the first goes and the rate is measured from 4900.
        while (m_samples.size() > 2 && now - m_samples[1].ms >= 5000)
            m_samples.erase(m_samples.begin());
        const Sample& first = m_samples.front();
        // The rate is bytes per second over this span: 3,000,000 bytes in 1,500 ms give 2,000,000.
        // Under 200 ms it is reported as 0, which leaves the time left blank, unless the file is
        // done; the lower bound of 1 ms prevents a division by zero.
        const std::int64_t span = now - first.ms;
        // A file done within the first moments still shows what it took.
        const std::int64_t rate = span >= 200 || done >= total
                                      ? std::max<std::int64_t>(0, (done - first.bytes) * 1000 / std::max<std::int64_t>(1, span))
                                      : 0;
        m_row.SetProgress(done, total, rate, Remaining(total - done, rate));
    }

private:
    struct Sample {
        std::int64_t ms, bytes;
    };
    FTPTransferRow& m_row;
    Clock::time_point m_start = Clock::now();
    // Far enough in the past that the first report is not held back by the 250 ms limit.
    std::int64_t m_lastReport = -1000;
    std::vector<Sample> m_samples;
};

// Results that come from the user's choice and not from a fault. Run never offers to reconnect
// after one of these.
bool Aborted(int result)
{
    return result == kFtpAborted || result == kSftpAborted || result == kFtpDeclined;
}

}  // namespace

// The session is built from m_options, not from the parameter, which has been moved from by then.
// This relies on m_options being declared before m_session.
SFTPTransferJob::SFTPTransferJob(Direction direction, std::vector<Item> items, Options options)
    : m_direction(direction), m_items(std::move(items)), m_options(std::move(options)),
      m_session(std::make_unique<SFTPSession>(m_options.callbacks, m_options.settings))
{
}

SFTPTransferJob::~SFTPTransferJob() = default;

// Takes m_mutex, which is not recursive, so it must not be called with that lock held. A file that
// is moving is left to end through its row's abort mark, with the watcher as the fallback.
void SFTPTransferJob::Stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    // The event is reset by hand only, so it stays set and a later wait between attempts also ends
    // at once.
    m_stopEvent.Set();
    for (FTPTransferRow* row : m_rows)
        row->RequestAbort();
    // A connection being made (no file moving) is not waited for.
    if (!m_current.load())
        m_session->Abort();
}

int SFTPTransferJob::ConnectWithRetries()
{
    FTPSettings defaults;
    const FTPSettings& settings = m_options.settings ? *m_options.settings : defaults;
    const int attempts = settings.RetryCount();  // 0: no end
    const int delay = std::max(0, settings.RetryDelay());
    // With 3 attempts the last is attempt 2, so there are three connects and two waits. With 0,
    // attempt + 1 never equals the limit and only success, a lasting failure or Stop ends the
    // loop.
    for (int attempt = 0;; ++attempt) {
        if (m_stopped)
            return kSftpAborted;
        const int result = m_session->Connect(m_options.login);
        if (result == kSftpOk)
            return kSftpOk;
        // A refused host key or login, or a host that is not there, answers the same way again.
        const bool last = attempt + 1 == attempts || !WorthRetrying(result) || result == kSftpHostKeyRefused
                          || result == kSftpHostKeyChanged || result == kSftpKnownHostsError
                          || result == kSftpNoSubsystem;
        if (last)
            return result;
        TRACE("Connection attempt " + std::to_string(attempt + 1) + " failed: " + m_session->Error());
        if (m_options.status)
            m_options.status("Waiting " + std::to_string(delay) + " seconds (retry " + std::to_string(attempt + 1) + ")");
        if (m_stopEvent.Wait(std::chrono::seconds(delay)))
            return kSftpAborted;
    }
}

void SFTPTransferJob::AskReplacements(std::vector<SFTPCopyStep>& steps)
{
    if (!m_options.askReplace)
        return;
    const bool download = m_direction == Direction::Download;
    // An upload's remote folders are read once each: name -> size of a plain file, -2 anything else.
    std::map<std::string, std::map<std::string, std::int64_t>> remoteFolders;
    // Answers the size of a plain file, -1 when nothing is there and -2 for anything else. Both
    // negative values are below a real file size, so neither leads to a question.
    auto sizeThere = [&](const std::string& target) -> std::int64_t {
        if (download) {
            struct stat status {};
            if (::lstat(target.c_str(), &status) != 0)
                return -1;
            return S_ISREG(status.st_mode) ? status.st_size : -2;
        }
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
        auto known = remoteFolders.find(folder);
        if (known == remoteFolders.end()) {
            std::map<std::string, std::int64_t> names;
            std::vector<SFTPEntry> entries;
            // A listing that fails leaves an empty map, which is remembered as well: files bound
            // for that folder count as absent and are not asked about.
            if (m_session->List(folder, entries) == kSftpOk)
                for (const SFTPEntry& entry : entries)
                    names[entry.name] = !entry.isLink && S_ISREG(entry.mode) ? static_cast<std::int64_t>(entry.size) : -2;
            known = remoteFolders.emplace(folder, std::move(names)).first;
        }
        const auto there = known->second.find(target.substr(slash + 1));
        return there == known->second.end() ? -1 : there->second;
    };
    std::vector<SFTPCopyStep> kept;
    for (SFTPCopyStep& step : steps) {
        if (m_stopped)
            break;
        // Only names with a slash lie inside a copied folder; an item selected by itself is not
        // asked about here. For a source of 500 bytes, a target of 500 is asked about and one of
        // 499 is left to the resume question.
        if (step.kind == SFTPCopyStep::kFile && step.name.find('/') != std::string::npos
            && sizeThere(step.to) >= step.size) {
            const int answer = m_options.askReplace(step.to);
            // The steps kept so far do not matter after this, since Run clears the list once
            // m_stopped is set.
            if (answer < 0) {
                Stop();
                break;
            }
            if (answer == 0)
                continue;
        }
        kept.push_back(std::move(step));
    }
    steps = std::move(kept);
}

// Transfer results have texts of their own and local errors use errno's. For the rest the
// session's error text wins, and the general text for the code is used only when that is empty.
std::string SFTPTransferJob::FailureText(int result) const
{
    switch (result) {
    case kFtpShortTransfer:
        return m_direction == Direction::Upload ? "The local file changed size while it was sent"
                                                : "The data ended before the whole file had come";
    case kFtpDeclined: return "Cancelled at the question whether to resume";
    case kFtpAborted: return "Stopped";
    default: break;
    }
    if (IsLocalError(result))
        return std::strerror(LocalErrno(result));
    const std::string error = m_session->Error();
    return error.empty() ? SFTPResultText(result) : error;
}

int SFTPTransferJob::MoveFile(const SFTPCopyStep& step, FTPTransferRow& row, bool resumePartial, std::int64_t& done)
{
    RowProgress progress(row);
    SFTPTransferHooks hooks;
    hooks.progress = [&](std::int64_t bytes, std::int64_t total) {
        // Written at each report, so Run still knows how far the file came when the transfer
        // fails.
        done = bytes;
        // Each piece that moves restarts the watcher's grace period, so an aborted file that is
        // still making progress is not cut off.
        m_lastMove = Milliseconds(m_epoch);
        progress(bytes, total);
        if (m_options.progress)
            m_options.progress(step.name, bytes, total);
    };
    hooks.stopped = [&row] { return row.AbortRequested(); };
    hooks.askResume = m_options.askResume;
    hooks.resumePartial = resumePartial;
    hooks.keepTimes = !m_options.settings || m_options.settings->KeepTimes() != 0;
    return m_direction == Direction::Download ? SFTPDownload(*m_session, step.from, step.to, hooks)
                                              : SFTPUpload(*m_session, step.from, step.to, hooks);
}

std::string SFTPTransferJob::Run()
{
    const bool download = m_direction == Direction::Download;
    const int connected = ConnectWithRetries();
    if (connected != kSftpOk) {
        const std::string why = connected == kSftpAborted ? "Stopped" : m_session->Error();
        std::string failures;
        // When the path has no slash, rfind gives npos, and adding 1 wraps to 0, so the whole text
        // is taken as the name.
        for (const Item& item : m_items)
            failures += item.from.substr(item.from.rfind('/') + 1) + ": " + why + "\n";
        return failures;
    }
    // What the items hold, walked first so that every file has its row from the start.
    std::string failures;
    std::vector<SFTPCopyStep> steps;
    for (const Item& item : m_items) {
        // If planning fails midway, the steps already added for this item are removed, so it is
        // reported once and not copied in part.
        const std::size_t before = steps.size();
        const int planned = download ? SFTPPlanDownload(*m_session, item.from, item.to, steps)
                                     : SFTPPlanUpload(item.from, item.to, steps);
        if (planned != kSftpOk) {
            steps.resize(before);
            failures += item.from.substr(item.from.rfind('/') + 1) + ": " + FailureText(planned) + "\n";
        }
    }
    AskReplacements(steps);
    if (m_stopped)
        steps.clear();
    // Parallel to steps, with null where the step is not a file. It owns the rows; m_rows holds
    // plain pointers to them for Stop.
    std::vector<std::unique_ptr<FTPTransferRow>> rows(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].kind == SFTPCopyStep::kFile)
            rows[i] = std::make_unique<FTPTransferRow>(steps[i].name, steps[i].size);
    {
        std::lock_guard lock(m_mutex);
        for (auto& row : rows)
            if (row) {
                m_rows.push_back(row.get());
                // A Stop that came before the rows were listed could not mark them, so they are
                // marked here. The shared lock leaves no gap between the two cases.
                if (m_stopped)
                    row->RequestAbort();
            }
    }

    // An aborted file whose server does not answer: after the abort's grace the connection is cut
    // under it (the next file gets a new one).
    std::thread watcher([this] {
        while (!m_watchEnd.Wait(std::chrono::milliseconds(100))) {
            FTPTransferRow* row = m_current.load();
            if (row && row->AbortRequested() && m_session->CallInProgress()
                && Milliseconds(m_epoch) - m_lastMove.load() > kAbortGraceMs)
                m_session->Abort();
        }
    });
    // A command that copies a folder is stopped whole: an Abort of any of its files ends every file
    // of it that has not ended, and no more of its folders are made.
    std::string abortedFolder;
    // For "photos/2020/a.jpg" the command's folder is "photos", and the later files below it have
    // their rows ended at once. The added slash keeps "photos2/b.jpg" out of the match. A file
    // without a slash in its name stops only itself.
    auto stopFolder = [&](const SFTPCopyStep& step, std::size_t at) {
        const std::size_t slash = step.name.find('/');
        if (slash == std::string::npos)
            return;
        abortedFolder = step.name.substr(0, slash);
        for (std::size_t j = at + 1; j < steps.size(); ++j)
            if (rows[j] && steps[j].name.starts_with(abortedFolder + "/"))
                rows[j]->End(FTPRowEnd::Aborted, 0);
    };
    bool lost = false;
    std::string skippedFolder;  // a folder that could not be made: what it holds is left out
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const SFTPCopyStep& step = steps[i];
        FTPTransferRow* row = rows[i].get();
        if (!skippedFolder.empty() && step.name.starts_with(skippedFolder + "/")) {
            if (row)
                row->End(FTPRowEnd::Failed, 0);
            continue;
        }
        if (!abortedFolder.empty() && step.name.starts_with(abortedFolder + "/")) {
            if (row)
                row->End(FTPRowEnd::Aborted, 0);
            continue;
        }
        if (row && row->AbortRequested()) {
            row->End(FTPRowEnd::Aborted, 0);
            stopFolder(step, i);
            continue;
        }
        if (lost || m_stopped) {
            if (row)
                row->End(m_stopped ? FTPRowEnd::Aborted : FTPRowEnd::Failed, 0);
            continue;
        }
        // Folders, links and folder times have no row. A folder time that cannot be set is passed
        // over without a message, while a folder that cannot be made takes its contents out of the
        // copy.
        if (!row) {
            const int made = SFTPMakeStep(*m_session, step, download);
            if (made == kSftpLinkLeadsOut) {
                failures += step.name + ": a link to " + step.linkTarget + ", which leads out of the folder, is not made\n";
                continue;
            }
            if (made != kSftpOk && step.kind != SFTPCopyStep::kFolderTime) {
                failures += step.name + ": " + FailureText(made) + "\n";
                if (step.kind == SFTPCopyStep::kFolder)
                    skippedFolder = step.name;
                lost = !m_session->Connected();
            }
            continue;
        }
        // A connection cut under an aborted file is made again for the next one.
        if (!m_session->Connected() && ConnectWithRetries() != kSftpOk) {
            lost = true;
            row->End(m_stopped ? FTPRowEnd::Aborted : FTPRowEnd::Failed, 0);
            failures += step.name + ": " + FailureText(kSftpNoConnection) + "\n";
            continue;
        }
        row->SetState(download ? FTPRowState::Receiving : FTPRowState::Sending);
        // Set before m_current, or the watcher could pair the new row with the previous file's
        // time and cut the connection too early.
        m_lastMove = Milliseconds(m_epoch);
        m_current = row;
        std::int64_t done = 0;
        // The first try may ask about an existing partial file. Tries after a reconnect pass true,
        // as that partial copy is the one just being written.
        int result = MoveFile(step, *row, false, done);
        // The connection went in the middle: on the user's word a new one picks the file up
        // where its partial copy ends.
        while (result != kSftpOk && !Aborted(result) && !row->AbortRequested() && !m_session->Connected()
               && !m_stopped) {
            const std::string& host = m_options.login.host;
            const bool again = m_options.askReconnect
                                   ? m_options.askReconnect(host)
                                   : ReportMessage("You are no longer connected to " + host + ". Reconnect?",
                                                   MB_YESNO | MB_ICONQUESTION) == IDYES;
            // The result keeps the transfer's error, so the file ends as failed and, with the
            // connection gone, the steps after it are not attempted.
            if (!again)
                break;
            const int reconnected = ConnectWithRetries();
            if (reconnected != kSftpOk) {
                result = reconnected;
                break;
            }
            result = MoveFile(step, *row, true, done);
        }
        // From here the watcher leaves the connection alone, and a Stop aborts the session
        // directly.
        m_current = nullptr;
        // The row is asked too, because a connection cut by the watcher may come back as an
        // ordinary connection error.
        const bool aborted = Aborted(result) || row->AbortRequested();
        std::int64_t bytes = done;
        if (result == kSftpOk) {
            bytes = step.size;
            m_arrived.push_back(step.to);
        }
        row->End(aborted ? FTPRowEnd::Aborted : result == kSftpOk ? FTPRowEnd::Complete : FTPRowEnd::Failed, bytes);
        // Cancelling the resume question leaves out that one file and adds a failure line. Any
        // other abort stops the rest of its folder and adds none.
        if (aborted && result != kFtpDeclined)
            stopFolder(step, i);
        if (result != kSftpOk && (!aborted || result == kFtpDeclined))
            failures += step.name + ": " + FailureText(result) + "\n";
        // An aborted file does not count as a lost connection: the next file connects again.
        if (result != kSftpOk && !aborted && !m_session->Connected())
            lost = true;
    }
    // The watcher uses this job and its rows, so it has to be joined before Run returns and the
    // rows are destroyed.
    m_watchEnd.Set();
    watcher.join();
    {
        std::lock_guard lock(m_mutex);
        // Emptied under the lock before the rows go, so that a later Stop finds no dangling
        // pointers.
        m_rows.clear();
    }
    m_session->Close();
    return failures;
}

}  // namespace moraine
