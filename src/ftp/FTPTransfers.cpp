// The FTP handler's downloads and uploads: a job per command, on a connection of its own when a
// second login works, each file a row of the transfer window.
#include "ftp/FTPHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPAddress.h"
#include "ftp/FTPHandlerParts.h"
#include "ftp/RemoteListing.h"
#include "ftp/FTPTree.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "handlers/HandlerJob.h"
#include "handlers/JobWorkers.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/TransferFile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace moraine {

namespace {

// Carries out copies from and to the server. Download and CopyIn gather files into a TransferJob,
// asking about names that exist already, and pass it to RunTransfer, which tries to open a
// connection for that job alone. With that connection and the owner's workers the job runs in the
// background; otherwise the caller waits until it is done. In both cases MoveFiles shows a row for
// each file and moves them in order, and the finish step then reports the failures and refreshes
// the lister after an upload.
constexpr const char* kTraceSource = "FTPHandler";

std::string FailureOf(FTPConnection& connection, int result, bool upload)
{
    if (IsLocalError(result))
        return platform::SystemError::FromErrno(LocalErrno(result)).text;
    // Only a refusal has its reply to show: after a dropped connection the last reply is an
    // earlier one that said all was well.
    const bool replied = (result >= 100 && result < 600) || result == kFtpNotLoggedIn || result == kFtpUnavailable
                         || result == kFtpProtocolError;
    if (replied) {
        std::string reply = connection.LastReply();
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
            reply.pop_back();
        if (!reply.empty())
            return reply;
    }
    switch (result) {
    case kFtpServerClosed: return "The server closed the connection";
    case kFtpShortTransfer:
        return upload ? "The local file changed size while it was sent" : "The data ended before the whole file had come";
    case kFtpOverrun: return "The server sent more than the size it had announced; the transfer was stopped";
    case kFtpDeclined: return "Cancelled at the question whether to resume";
    case kFtpUserAbort:
    case kFtpAborted: return "Stopped";
    default: break;
    }
    std::string text = ConnectFailureText(result);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// A refusal of the command itself (the name, the permission), before any data moved.
bool Refused(int result)
{
    return (result >= 500 && result < 600) || result == kFtpUnavailable || result == kFtpNotLoggedIn;
}

bool Aborted(int result)
{
    return result == kFtpAborted || result == kFtpUserAbort || result == kFtpDeclined;
}

// What became of the server's copy of an upload that did not complete.
enum class ServerCopy { None, Incomplete, PartialLeft };

// One upload, to the partial name beside its target first and renamed over the target once
// complete, so that an upload cut short never sits on the server under the real name (a partial
// copy that is left goes). Where the server refuses the partial name or the rename, this upload
// and the job's later ones go to the real name.
int UploadOne(FTPHandler::TransferJob& job, const FTPHandler::TransferJob::File& file, FTPConnection& connection,
              ServerCopy& copy)
{
    copy = ServerCopy::None;
    if (!job.direct && !file.partial.empty()) {
        const int result = connection.Upload(file.local, file.partial, file.size);
        if (result == kFtpOk) {
            if (connection.Rename(file.partial, file.remote) == kFtpOk)
                return kFtpOk;
            TRACE("The server refused the rename: uploads go to their real names");
            connection.Delete(file.partial);
        } else if (Refused(result)) {
            TRACE("The server refused the partial name: uploads go to their real names");
        } else {
            if (connection.IsConnected() && connection.Delete(file.partial) != kFtpOk)
                copy = ServerCopy::PartialLeft;
            else if (!connection.IsConnected())
                copy = ServerCopy::PartialLeft;
            return result;
        }
        job.direct = true;
    }
    const int result = connection.Upload(file.local, file.remote, file.size);
    if (result != kFtpOk && !Refused(result))
        copy = ServerCopy::Incomplete;
    return result;
}

}  // namespace

// --- Running a job ------------------------------------------------------------------------------------

int FTPHandler::RunningTransfers() const
{
    return m_jobs->Count();
}

bool FTPHandler::WaitForTransfers(std::chrono::milliseconds limit)
{
    // The largest value means no limit and takes the wait without a timeout, as a deadline
    // reckoned from it could overflow.
    if (limit == std::chrono::milliseconds::max()) {
        m_jobs->idle.Wait();
        return true;
    }
    return m_jobs->idle.Wait(limit);
}

void FTPHandler::StopBackgroundJobs()
{
    m_jobs->StopAll();
}

namespace {

using Entry = FTPHandler::TransferJob::File::Entry;

// Whether `name` lies below the folder `folder` (both relative paths).
bool Below(const std::string& name, const std::string& folder)
{
    return name.size() > folder.size() && name[folder.size()] == '/' && name.compare(0, folder.size(), folder) == 0;
}

// Makes a download's local folder; one that is there already (a folder, never a link) will do.
std::string MakeLocalFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return {};
    const int error = errno;
    if (error == EEXIST && platform::LocalFileKind(path) == platform::LocalKind::Folder)
        return {};
    return platform::SystemError::FromErrno(error).text;
}

// Makes a download's link, replacing what stands there (never a folder) when the user said so.
std::string MakeLocalLink(const FTPHandler::TransferJob::File& file)
{
    if (file.there && platform::LocalFileKind(file.local) != platform::LocalKind::Folder)
        platform::RemoveFile(file.local);
    if (::symlink(file.target.c_str(), file.local.c_str()) == 0)
        return {};
    return platform::SystemError::FromErrno(errno).text;
}

}  // namespace

namespace {

// What the connections of one job share while they move its entries: each takes the next entry in
// turn; a folder or link is made before anything below it is taken on (the entry of the folder a
// file goes into is waited for), and each entry's failure line keeps its place.
struct JobRun {
    FTPHandler::TransferJob& job;
    ListControl* announce;
    std::atomic<std::size_t> next{0};
    std::vector<std::ptrdiff_t> parent;   // per entry: the entry of the folder it goes into, -1 none
    std::vector<std::size_t> rowOf;       // per file entry: its row
    std::vector<std::string> lines;       // per entry: its failure line
    std::mutex mutex;                     // guards `state` and the announcements
    std::condition_variable made;
    std::vector<char> state;              // per folder or link entry: 0 not yet, 1 made, 2 not made

    JobRun(FTPHandler::TransferJob& j, ListControl* a)
        : job(j), announce(a), parent(j.files.size(), -1), rowOf(j.files.size(), 0), lines(j.files.size()),
          state(j.files.size(), 0)
    {
        std::map<std::string, std::size_t> folders;
        std::size_t row = 0;
        for (std::size_t i = 0; i < job.files.size(); ++i) {
            const auto& file = job.files[i];
            const std::size_t slash = file.name.rfind('/');
            if (slash != std::string::npos)
                if (auto at = folders.find(file.name.substr(0, slash)); at != folders.end())
                    parent[i] = static_cast<std::ptrdiff_t>(at->second);
            if (file.entry == Entry::Folder)
                folders[file.name] = i;
            if (file.entry == Entry::File)
                rowOf[i] = row++;
        }
    }

    bool Stopped()
    {
        std::lock_guard lock(job.mutex);
        return job.stopped || (job.whole && !job.rows.empty() && job.rows.front()->AbortRequested());
    }
    // Waits until the folder entry `i` goes into is made or not; true when it is not there.
    bool Under(std::size_t i)
    {
        const std::ptrdiff_t folder = parent[i];
        if (folder < 0)
            return false;
        std::unique_lock lock(mutex);
        made.wait(lock, [&] { return state[static_cast<std::size_t>(folder)] != 0; });
        return state[static_cast<std::size_t>(folder)] != 1;
    }
    void Made(std::size_t i, bool ok)
    {
        {
            std::lock_guard lock(mutex);
            state[i] = ok ? 1 : 2;
        }
        made.notify_all();
    }
    void Announce(const std::string& local)
    {
        std::lock_guard lock(mutex);
        announce->BroadcastAdd(std::string(platform::LastComponent(local)), job.localFolder);
    }

    // Moves entries on `connection` until none is left, the command stops being worth going on
    // with on it (the connection went), or the job was stopped.
    // `second`: the job's second connection, which waits on the rows' second abort event.
    void Work(FTPConnection& connection, FTPProgressSink& progress, bool second);
    void MakeEntry(std::size_t i, FTPConnection& connection, bool& lost);
    void MoveFile(std::size_t i, FTPConnection& connection, FTPProgressSink& progress, bool second, bool& lost);
};

void JobRun::Work(FTPConnection& connection, FTPProgressSink& progress, bool second)
{
    bool lost = false;
    while (!lost) {
        const std::size_t i = next++;
        if (i >= job.files.size())
            break;
        if (job.files[i].entry == Entry::File)
            MoveFile(i, connection, progress, second, lost);
        else
            MakeEntry(i, connection, lost);
    }
    connection.SetUserValue(0);
}

void JobRun::MakeEntry(std::size_t i, FTPConnection& connection, bool& lost)
{
    using Kind = FTPHandler::TransferJob::Kind;
    const auto& file = job.files[i];
    if (Under(i) || Stopped())
        return Made(i, false);
    std::string failure;
    int result = kFtpOk;
    if (file.entry == Entry::Link)
        failure = MakeLocalLink(file);
    else if (file.there)
        ;
    else if (job.kind == Kind::Download)
        failure = MakeLocalFolder(file.local);
    else if ((result = connection.MakeDir(file.remote)) != kFtpOk)
        failure = FailureOf(connection, result, true);
    if (!failure.empty()) {
        lines[i] = file.name + ": " + failure + "\n";
        if (result != kFtpOk && !connection.IsConnected())
            lost = true;
    } else if (job.kind == Kind::Download && announce && file.name.find('/') == std::string::npos) {
        Announce(file.local);
    }
    Made(i, failure.empty());
}

void JobRun::MoveFile(std::size_t i, FTPConnection& connection, FTPProgressSink& progress, bool second, bool& lost)
{
    using Kind = FTPHandler::TransferJob::Kind;
    const auto& file = job.files[i];
    FTPTransferRow& row = *job.rows[rowOf[i]];
    const bool under = Under(i);
    if (row.AbortRequested()) {
        row.End(FTPRowEnd::Aborted, 0);
        return;
    }
    if (under) {
        row.End(FTPRowEnd::Failed, 0);
        return;
    }
    row.SetState(job.kind == Kind::Download ? FTPRowState::Receiving : FTPRowState::Sending);
    connection.SetUserValue(row.Id());
    connection.SetAttentionEvent(second ? &row.SecondAbortEvent() : &row.AbortEvent());
    progress.done = 0;
    progress.row = &row;
    ServerCopy copy = ServerCopy::None;
    const int result = job.kind == Kind::Download ? connection.Download(file.local, file.remote, file.size)
                                                  : UploadOne(job, file, connection, copy);
    progress.row = nullptr;
    // A 426 the user did not ask for (the server broke the transfer off) is a failure to tell.
    const bool aborted = row.AbortRequested() || (Aborted(result) && result != kFtpAborted);
    std::int64_t bytes = progress.done;
    if (result == kFtpOk) {
        if (job.kind == Kind::Download) {
            const std::optional<std::uint64_t> size = platform::FileSize(file.local);
            bytes = size ? static_cast<std::int64_t>(*size) : bytes;
        } else {
            bytes = std::max<std::int64_t>(0, file.size);
        }
    }
    row.End(aborted ? FTPRowEnd::Aborted : result == kFtpOk ? FTPRowEnd::Complete : FTPRowEnd::Failed, bytes);
    if (job.kind == Kind::Download && result == kFtpOk && announce && file.name.find('/') == std::string::npos
        && platform::EntryExists(file.local))
        Announce(file.local);
    // A file the user stopped needs no word; one that failed, or was not downloaded after a
    // question, does, and so does an incomplete copy on the server.
    const bool quiet = aborted && result != kFtpDeclined && copy == ServerCopy::None;
    if (result != kFtpOk && !quiet) {
        std::string line = file.name + ": " + FailureOf(connection, result, job.kind == Kind::Upload);
        if (copy == ServerCopy::Incomplete)
            line += "; the server's copy is incomplete";
        else if (copy == ServerCopy::PartialLeft)
            line += "; a partial copy stays on the server as " + file.partial.substr(file.partial.rfind('/') + 1);
        lines[i] = line + "\n";
    }
    if (result != kFtpOk && !aborted && !connection.IsConnected())
        lost = true;
}

}  // namespace

std::string MoveJobFiles(FTPHandler::TransferJob& job, FTPConnection& connection, FTPProgressSink& progress,
                         Event* restoreAttention, ListControl* announce)
{
    {
        std::lock_guard lock(job.mutex);
        // The rows of a folder's command share one abort: Abort on any of them stops it all.
        const std::shared_ptr<FTPRowAbort> shared = job.whole ? std::make_shared<FTPRowAbort>() : nullptr;
        for (const auto& file : job.files)
            if (file.entry == Entry::File)
                job.rows.push_back(
                    std::make_unique<FTPTransferRow>(file.name, std::max<std::int64_t>(0, file.size), shared));
        if (job.stopped)
            for (auto& row : job.rows)
                row->RequestAbort();
    }
    JobRun run(job, announce);
    // A second connection takes every other entry as it comes free.
    std::thread helper;
    if (job.helper)
        helper = std::thread([&run, &job] { run.Work(*job.helper, job.helperProgress, true); });
    run.Work(connection, progress, false);
    if (helper.joinable())
        helper.join();
    connection.SetAttentionEvent(restoreAttention);
    // Rows no connection was left to take (both went) end as failed.
    for (auto& row : job.rows)
        row->End(FTPRowEnd::Failed, 0);
    std::string failures;
    for (const std::string& line : run.lines)
        failures += line;
    return failures;
}

void FTPHandler::RunTransfer(std::shared_ptr<TransferJob> job)
{
    Login login;
    {
        std::lock_guard lock(m_mutex);
        login = m_login;
    }
    login.retryCount = 1;
    // The job's own connection, when the server takes a second login.
    job->own = std::make_unique<FTPConnection>(LogToView(), ProgressTo(job->progress), m_settings);
    if (ConnectWithRetries(*job->own, login, false) != Connect::Connected
        || job->own->ChangeDir(RemoteFolder()) != kFtpOk) {
        TRACE("No second connection: the transfer uses the lister's");
        job->own.reset();
    }
    const auto files = std::count_if(job->files.begin(), job->files.end(),
                                     [](const TransferJob::File& file) { return file.entry == TransferJob::File::Entry::File; });
    if (job->own && job->whole && files > 1) {
        job->helper = std::make_unique<FTPConnection>(LogToView(), ProgressTo(job->helperProgress), m_settings);
        if (ConnectWithRetries(*job->helper, login, false) != Connect::Connected) {
            TRACE("No third connection: the folder's files go one by one");
            job->helper.reset();
        }
    }
    const std::string verb = job->kind == TransferJob::Kind::Download ? "downloaded" : "uploaded";
    auto finish = [this, verb](TransferJob& done, const std::string& failures) {
        if (!done.failures.empty() || !failures.empty())
            ReportMessage("These files were not " + verb + ":\n" + done.failures + failures, MB_OK | MB_ICONSTOP);
        // The site's lister shows what an upload added, when it still shows that folder.
        if (done.kind == TransferJob::Kind::Upload && CurrentPath() == done.listerPath)
            RequestGotoPath(ListerWindow(), done.listerPath, 1);
    };
    JobWorkers* workers = Owner() ? Owner()->BackgroundJobs() : nullptr;
    if (!job->own || !workers) {
        FTPConnection& connection = job->own ? *job->own : m_connection;
        FTPProgressSink& progress = job->own ? job->progress : m_progress;
        const std::string failures = MoveJobFiles(*job, connection, progress, job->own ? nullptr : &AbortEvent(), List());
        if (!job->own && !Connected())
            UpdateStatus();
        job->helper.reset();
        job->own.reset();
        finish(*job, failures);
        return;
    }
    // Counted as a running job until it ends, so quitting asks first and then waits for it.
    Send(MainFrame(), UM_BUSY, 1);
    m_jobs->Add(job);
    workers->Start(
        [this, job, finish] {
            TRACE("Transfer job");
            const std::string failures = MoveJobFiles(*job, *job->own, job->progress, nullptr, List());
            job->helper.reset();
            job->own.reset();
            finish(*job, failures);
            m_jobs->Remove(job);
            Send(MainFrame(), UM_BUSY, 0);
            TRACE("Transfer job done");
        },
        "FTP transfer");
}

// --- Download -------------------------------------------------------------------------------------------

void FTPHandler::Copy(Lister* otherLister)
{
    TRACE("FTPHandler::Copy()");
    Download(otherLister, false);
}

void FTPHandler::CopyAs(Lister* otherLister)
{
    TRACE("FTPHandler::CopyAs()");
    Download(otherLister, true);
}

void FTPHandler::Download(Lister* otherLister, bool askNames)
{
    JobDestination target = Destination();
    if (!target.handler && otherLister) {
        target.lister = otherLister;
        target.handler = CurrentBaseHandler(otherLister);
        target.path = target.handler ? target.handler->CurrentPath() : std::string();
        target.folderTarget = IsFolderTarget(target.handler, target.path);
    }
    const char* function = askNames ? "Copy As" : "Copy";
    if (!List() || NothingSelected(function))
        return;
    if (!target.folderTarget) {
        StatusNotice(kTargetNotAFolder);
        return;
    }
    if (!EnsureConnected())
        return;
    const std::string destination = platform::WithTrailingSlash(target.path);
    const std::string folder = RemoteFolder();
    const std::vector<Picked> picked = PickSelection();
    static const std::string title = "Copying: ";
    Send(ListerWindow(), UM_PROGRESS_BEGIN, picked.size(), TextArg(title));
    auto job = std::make_shared<TransferJob>();
    job->kind = TransferJob::Kind::Download;
    job->localFolder = destination;
    job->listerPath = CurrentPath();
    std::atomic<int> abort{0};
    BatchAnswers answers(abort);
    // A local file at least as long as the remote one would be replaced without the resume
    // question: the user says first whether it goes.
    auto replaces = [&answers](const std::string& local, std::int64_t size) {
        std::int64_t localSize = 0;
        return platform::LocalFileKind(local, &localSize) != platform::LocalKind::File || localSize < size
               || answers.Answer(local, JobCode::Copy, ErrorCause::Exists, platform::SystemError::FromErrno(EEXIST))
                      == BatchAnswers::Next::Retry;
    };
    bool walked = false;
    for (const Picked& entry : picked) {
        if (answers.Aborted())
            break;
        const bool folderEntry = entry.flags & RowFlag::Folder;
        if (folderEntry && (entry.flags & RowFlag::OverlayA)) {
            // A link to a folder is not followed.
            job->failures += entry.name + ": a link to a folder; links are not followed\n";
            continue;
        }
        std::string local = entry.name;
        if (askNames && !AskLocalCopyName(entry.name, local))
            continue;
        Send(ListerWindow(), UM_PROGRESS_STEP, 1, TextArg(entry.name));
        if (!folderEntry) {
            if (!replaces(destination + local, static_cast<std::int64_t>(entry.size)))
                continue;
            job->files.push_back({entry.name, RemoteJoin(folder, entry.name), destination + local,
                                  static_cast<std::int64_t>(entry.size)});
            List()->SetRowSelected(entry.row, false);
            continue;
        }
        // A folder, whole: its tree first (on the lister's connection), then what each entry meets.
        std::vector<FTPTreeEntry> tree;
        walked = true;
        const int result = ReadRemoteTree(m_connection, folder, entry.name, tree, job->failures, &AbortEvent());
        if (result != kFtpOk) {
            if (Failed(result) && !Aborted(result))
                ReportFailure("Cannot read the folder", RemoteJoin(folder, entry.name), result);
            abort = 1;
            break;
        }
        job->whole = true;
        std::vector<std::string> blocked;
        for (const FTPTreeEntry& item : tree) {
            if (answers.Aborted())
                break;
            if (std::any_of(blocked.begin(), blocked.end(),
                            [&](const std::string& b) { return Below(item.relative, b); }))
                continue;
            // Copy As renames the folder itself; the names below it stay.
            const std::string target = destination + local + item.relative.substr(entry.name.size());
            const std::string remote = RemoteJoin(folder, item.relative);
            const platform::LocalKind there = platform::LocalFileKind(target);
            using Entry = TransferJob::File::Entry;
            switch (item.kind) {
            case FTPTreeEntry::Kind::Folder:
                if (there != platform::LocalKind::Missing && there != platform::LocalKind::Folder) {
                    job->failures += item.relative + ": something that is not a folder has that name here\n";
                    blocked.push_back(item.relative);
                    break;
                }
                job->files.push_back({item.relative, remote, target, -1, {}, Entry::Folder, {},
                                      there == platform::LocalKind::Folder});
                break;
            case FTPTreeEntry::Kind::File:
                if (replaces(target, item.size))
                    job->files.push_back({item.relative, remote, target, item.size});
                break;
            case FTPTreeEntry::Kind::Link:
                // Made as a link, never followed; one that would lead out of the folder is not made.
                if (!LinkStaysInside(item.relative, item.target)) {
                    job->failures += item.relative + ": a link to " + (item.target.empty() ? "?" : item.target)
                                     + ", which leads out of the folder, is not made\n";
                } else if (there == platform::LocalKind::Folder) {
                    job->failures += item.relative + ": a folder has that name here\n";
                } else if (there == platform::LocalKind::Missing
                           || answers.Answer(target, JobCode::Copy, ErrorCause::Exists,
                                             platform::SystemError::FromErrno(EEXIST))
                                  == BatchAnswers::Next::Retry) {
                    job->files.push_back({item.relative, remote, target, -1, {}, Entry::Link, item.target,
                                          there != platform::LocalKind::Missing});
                }
                break;
            }
        }
        List()->SetRowSelected(entry.row, false);
    }
    // The tree walks moved the server: back to the folder shown.
    if (walked && Connected())
        m_connection.ChangeDir(folder);
    if (!job->files.empty())
        RunTransfer(job);
    else if (!job->failures.empty())
        ReportMessage("These files were not downloaded:\n" + job->failures, MB_OK | MB_ICONSTOP);
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    if (target.lister)
        Post(target.lister->Handle(), UM_RECOUNT);
}

// --- Upload ---------------------------------------------------------------------------------------------

int FTPHandler::CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes)
{
    TRACE("FTPHandler::CopyIn()");
    if (!List() || CurrentPath().empty() || !EnsureConnected())
        return 0;
    const std::string folder = RemoteFolder();
    // The names the folder holds now, for the overwrite question, and whether each is a folder.
    std::map<std::string, bool> existing;
    {
        const ItemTable& table = List()->Table();
        auto hold = table.Hold();
        for (int i = 0; i < table.RowCount(); ++i)
            if (!(table.GetFlags(i) & RowFlag::Parent))
                existing[table.GetText(i, "Name")] = (table.GetFlags(i) & RowFlag::Folder) != 0;
    }
    std::atomic<int> abort{0};
    BatchAnswers answers(abort);
    auto job = std::make_shared<TransferJob>();
    job->kind = TransferJob::Kind::Upload;
    job->remoteFolder = folder;
    job->listerPath = CurrentPath();
    std::string refused;
    std::set<std::string> partials;  // absolute
    // One file: asked about when the server has it already, given a partial name the server's
    // folder does not hold (`names`: the names of the remote folder it goes into).
    auto addFile = [&](const std::string& rowName, const std::string& path, const std::string& remote,
                       std::int64_t size, bool there, const std::set<std::string>& names) {
        if (there
            && answers.Answer(remote, JobCode::Copy, ErrorCause::Exists, platform::SystemError::FromErrno(EEXIST))
                   != BatchAnswers::Next::Retry)
            return;
        if (size < 0)
            if (std::optional<std::uint64_t> known = platform::FileSize(path))
                size = static_cast<std::int64_t>(*known);
        const std::string name(platform::LastComponent(remote));
        const std::string remoteParent = RemoteParent(remote);
        std::string partial = name + ".part";
        for (int n = 2; names.count(partial) || partials.count(RemoteJoin(remoteParent, partial)); ++n)
            partial = name + ".part" + std::to_string(n);
        partials.insert(RemoteJoin(remoteParent, partial));
        job->files.push_back({rowName, remote, path, size, RemoteJoin(remoteParent, partial)});
    };
    std::set<std::string> topNames;
    for (const auto& [name, isFolder] : existing)
        topNames.insert(name);
    bool walked = false;
    for (std::size_t i = 0; i < paths.size() && !answers.Aborted(); ++i) {
        const std::string& path = paths[i];
        const std::string name(platform::LastComponent(platform::WithoutTrailingSlash(path)));
        const platform::LocalKind kind = platform::LocalFileKind(path);
        if (kind != platform::LocalKind::Folder && !platform::IsReadableFile(path))
            continue;  // what is neither a folder nor a file that can be read is not uploaded
        if (!IsPlainRemoteName(name)) {
            refused += path + "\n";
            continue;
        }
        const std::string remote = RemoteJoin(folder, name);
        const auto there = existing.find(name);
        if (kind != platform::LocalKind::Folder) {
            const std::int64_t size = i < sizes.size() ? static_cast<std::int64_t>(sizes[i]) : -1;
            addFile(name, path, remote, size, there != existing.end(), topNames);
            continue;
        }
        // A folder, whole: what the server has of it already, then each local entry.
        if (there != existing.end() && !there->second) {
            job->failures += name + ": a file of that name is on the server\n";
            continue;
        }
        std::vector<FTPTreeEntry> local;
        if (!ReadLocalTree(path, local, job->failures)) {
            job->failures += name + ": cannot be read\n";
            continue;
        }
        std::map<std::string, FTPTreeEntry::Kind> remoteKinds;   // relative -> kind
        std::map<std::string, std::set<std::string>> remoteNames; // remote folder (absolute) -> names
        if (there != existing.end()) {
            std::vector<FTPTreeEntry> remoteTree;
            walked = true;
            const int result = ReadRemoteTree(m_connection, folder, name, remoteTree, job->failures, &AbortEvent());
            if (result != kFtpOk) {
                if (Failed(result) && !Aborted(result))
                    ReportFailure("Cannot read the folder", remote, result);
                break;
            }
            for (const FTPTreeEntry& item : remoteTree) {
                remoteKinds[item.relative] = item.kind;
                const std::size_t slash = item.relative.rfind('/');
                if (slash != std::string::npos)
                    remoteNames[RemoteJoin(folder, item.relative.substr(0, slash))].insert(
                        item.relative.substr(slash + 1));
            }
        }
        job->whole = true;
        const std::string parent = platform::ParentPath(platform::WithoutTrailingSlash(path));
        std::vector<std::string> blocked;
        for (const FTPTreeEntry& item : local) {
            if (answers.Aborted())
                break;
            if (std::any_of(blocked.begin(), blocked.end(),
                            [&](const std::string& b) { return Below(item.relative, b); }))
                continue;
            const std::string source = platform::JoinPath(parent, item.relative);
            const std::string target = RemoteJoin(folder, item.relative);
            const std::string leaf(platform::LastComponent(item.relative));
            if (!IsPlainRemoteName(leaf)) {
                refused += source + "\n";
                if (item.kind == FTPTreeEntry::Kind::Folder)
                    blocked.push_back(item.relative);
                continue;
            }
            const auto remoteKind = remoteKinds.find(item.relative);
            const bool onServer = remoteKind != remoteKinds.end();
            switch (item.kind) {
            case FTPTreeEntry::Kind::Folder:
                if (onServer && remoteKind->second != FTPTreeEntry::Kind::Folder) {
                    job->failures += item.relative + ": something that is not a folder has that name on the server\n";
                    blocked.push_back(item.relative);
                    break;
                }
                job->files.push_back({item.relative, target, source, -1, {}, TransferJob::File::Entry::Folder, {},
                                      onServer});
                break;
            case FTPTreeEntry::Kind::File:
                if (onServer && remoteKind->second == FTPTreeEntry::Kind::Folder) {
                    job->failures += item.relative + ": a folder of that name is on the server\n";
                    break;
                }
                addFile(item.relative, source, target, item.size, onServer, remoteNames[RemoteParent(target)]);
                break;
            case FTPTreeEntry::Kind::Link:
                // Links are not followed, and FTP has no command that makes one.
                job->failures += item.relative + ": a link; links are not uploaded\n";
                break;
            }
        }
    }
    // The tree walks moved the server: back to the folder shown.
    if (walked && Connected())
        m_connection.ChangeDir(folder);
    if (!refused.empty())
        ReportMessage("These names cannot be given to the server (they hold a line break):\n" + refused,
                      MB_OK | MB_ICONSTOP);
    if (!job->files.empty())
        RunTransfer(job);
    else if (!job->failures.empty())
        ReportMessage("These files were not uploaded:\n" + job->failures, MB_OK | MB_ICONSTOP);
    return 1;
}

}  // namespace moraine
