// The FTP handler's downloads and uploads: a job per command, on a connection of its own when a
// second login works, each file a row of the transfer window.
#include "ftp/FTPHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPAddress.h"
#include "ftp/FTPHandlerParts.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "handlers/HandlerJob.h"
#include "handlers/JobWorkers.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/TransferFile.h"

#include <cerrno>
#include <set>

namespace moraine {

namespace {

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

// Moves the job's files one by one on `connection`; `current` is where the connection's progress
// callback looks for the row of the file moving now. Answers the failures, one line each.
std::string MoveFiles(FTPHandler::TransferJob& job, FTPConnection& connection, FTPProgressSink& progress,
                      Event* restoreAttention, ListControl* announce)
{
    using Kind = FTPHandler::TransferJob::Kind;
    {
        std::lock_guard lock(job.mutex);
        for (const auto& file : job.files)
            job.rows.push_back(std::make_unique<FTPTransferRow>(file.name, std::max<std::int64_t>(0, file.size)));
        if (job.stopped)
            for (auto& row : job.rows)
                row->RequestAbort();
    }
    std::string failures;
    bool lost = false;
    for (std::size_t i = 0; i < job.files.size(); ++i) {
        const auto& file = job.files[i];
        FTPTransferRow& row = *job.rows[i];
        if (row.AbortRequested()) {
            row.End(FTPRowEnd::Aborted, 0);
            continue;
        }
        if (lost) {
            row.End(FTPRowEnd::Failed, 0);
            continue;
        }
        row.SetState(job.kind == Kind::Download ? FTPRowState::Receiving : FTPRowState::Sending);
        connection.SetUserValue(row.Id());
        connection.SetAttentionEvent(&row.AbortEvent());
        progress.done = 0;
        progress.row = &row;
        ServerCopy copy = ServerCopy::None;
        const int result = job.kind == Kind::Download ? connection.Download(file.local, file.remote, file.size)
                                                      : UploadOne(job, file, connection, copy);
        progress.row = nullptr;
        const bool aborted = Aborted(result) || row.AbortRequested();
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
        if (job.kind == Kind::Download && result == kFtpOk && announce && platform::EntryExists(file.local))
            announce->BroadcastAdd(std::string(platform::LastComponent(file.local)), job.localFolder);
        // A file the user stopped needs no word; one that failed, or was not downloaded after a
        // question, does, and so does an incomplete copy on the server.
        const bool quiet = aborted && result != kFtpDeclined && copy == ServerCopy::None;
        if (result != kFtpOk && !quiet) {
            std::string line = file.name + ": " + FailureOf(connection, result, job.kind == Kind::Upload);
            if (copy == ServerCopy::Incomplete)
                line += "; the server's copy is incomplete";
            else if (copy == ServerCopy::PartialLeft)
                line += "; a partial copy stays on the server as " + file.partial.substr(file.partial.rfind('/') + 1);
            failures += line + "\n";
        }
        if (result != kFtpOk && !aborted && !connection.IsConnected())
            lost = true;
    }
    connection.SetAttentionEvent(restoreAttention);
    connection.SetUserValue(0);
    return failures;
}

}  // namespace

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
    const std::string verb = job->kind == TransferJob::Kind::Download ? "downloaded" : "uploaded";
    auto finish = [this, verb](TransferJob& done, const std::string& failures) {
        if (!failures.empty())
            ReportMessage("These files were not " + verb + ":\n" + failures, MB_OK | MB_ICONSTOP);
        // The site's lister shows what an upload added, when it still shows that folder.
        if (done.kind == TransferJob::Kind::Upload && CurrentPath() == done.listerPath)
            RequestGotoPath(ListerWindow(), done.listerPath, 1);
    };
    JobWorkers* workers = Owner() ? Owner()->BackgroundJobs() : nullptr;
    if (!job->own || !workers) {
        FTPConnection& connection = job->own ? *job->own : m_connection;
        FTPProgressSink& progress = job->own ? job->progress : m_progress;
        const std::string failures = MoveFiles(*job, connection, progress, job->own ? nullptr : &AbortEvent(), List());
        if (!job->own && !Connected())
            UpdateStatus();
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
            const std::string failures = MoveFiles(*job, *job->own, job->progress, nullptr, List());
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
    std::vector<std::string> foldersLeft;
    std::atomic<int> abort{0};
    BatchAnswers answers(abort);
    for (const Picked& entry : picked) {
        if (answers.Aborted())
            break;
        if (entry.flags & RowFlag::Folder) {
            foldersLeft.push_back(entry.name);
            continue;
        }
        std::string local = entry.name;
        if (askNames) {
            std::string text = entry.name;
            bool chosen = false;
            while (AskRenamePrompt("Copy " + entry.name, "As:", text, false) == IDOK) {
                if (platform::IsPlainName(text)) {
                    chosen = true;
                    break;
                }
                ReportMessage("A name may not be empty, \".\" or \"..\", and may not hold \"/\".",
                              MB_OK | MB_ICONEXCLAMATION);
            }
            if (!chosen)
                continue;
            local = text;
        }
        // A local file at least as long as the remote one would be replaced without the resume
        // question: the user says first whether it goes.
        std::int64_t localSize = 0;
        if (platform::LocalFileKind(destination + local, &localSize) == platform::LocalKind::File
            && localSize >= static_cast<std::int64_t>(entry.size)
            && answers.Answer(destination + local, JobCode::Copy, ErrorCause::Exists,
                              platform::SystemError::FromErrno(EEXIST)) != BatchAnswers::Next::Retry)
            continue;
        Send(ListerWindow(), UM_PROGRESS_STEP, 1, TextArg(entry.name));
        job->files.push_back({entry.name, RemoteJoin(folder, entry.name), destination + local,
                              static_cast<std::int64_t>(entry.size)});
        List()->SetRowSelected(entry.row, false);
    }
    if (!job->files.empty())
        RunTransfer(job);
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    if (target.lister)
        Post(target.lister->Handle(), UM_RECOUNT);
    FoldersLeftOut(function, foldersLeft);
}

// --- Upload ---------------------------------------------------------------------------------------------

int FTPHandler::CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes)
{
    TRACE("FTPHandler::CopyIn()");
    if (!List() || CurrentPath().empty() || !EnsureConnected())
        return 0;
    const std::string folder = RemoteFolder();
    // The names the folder holds now, for the overwrite question.
    std::set<std::string> existing;
    {
        const ItemTable& table = List()->Table();
        auto hold = table.Hold();
        for (int i = 0; i < table.RowCount(); ++i)
            if (!(table.GetFlags(i) & RowFlag::Parent))
                existing.insert(table.GetText(i, "Name"));
    }
    std::atomic<int> abort{0};
    BatchAnswers answers(abort);
    auto job = std::make_shared<TransferJob>();
    job->kind = TransferJob::Kind::Upload;
    job->remoteFolder = folder;
    job->listerPath = CurrentPath();
    std::string refused;
    std::set<std::string> partials;
    std::vector<std::string> foldersLeft;
    for (std::size_t i = 0; i < paths.size() && !answers.Aborted(); ++i) {
        const std::string& path = paths[i];
        if (!platform::IsReadableFile(path)) {
            // Folders (and anything that is not a file) are not uploaded.
            if (platform::LocalFileKind(path) == platform::LocalKind::Folder)
                foldersLeft.push_back(std::string(platform::LastComponent(path)));
            continue;
        }
        const std::string name(platform::LastComponent(path));
        if (!IsPlainRemoteName(name)) {
            refused += path + "\n";
            continue;
        }
        const std::string remote = RemoteJoin(folder, name);
        if (existing.count(name)) {
            const auto next = answers.Answer(remote, JobCode::Copy, ErrorCause::Exists,
                                             platform::SystemError::FromErrno(EEXIST));
            if (next != BatchAnswers::Next::Retry)
                continue;
        }
        std::int64_t size = i < sizes.size() ? static_cast<std::int64_t>(sizes[i]) : -1;
        if (size < 0)
            if (std::optional<std::uint64_t> known = platform::FileSize(path))
                size = static_cast<std::int64_t>(*known);
        // The partial name, never one the folder holds already.
        std::string partial = name + ".part";
        for (int n = 2; existing.count(partial) || partials.count(partial); ++n)
            partial = name + ".part" + std::to_string(n);
        partials.insert(partial);
        job->files.push_back({name, remote, path, size, RemoteJoin(folder, partial)});
    }
    FoldersLeftOut("Copy", foldersLeft);
    if (!refused.empty())
        ReportMessage("These names cannot be given to the server (they hold a line break):\n" + refused,
                      MB_OK | MB_ICONSTOP);
    if (!job->files.empty())
        RunTransfer(job);
    return 1;
}

}  // namespace moraine
