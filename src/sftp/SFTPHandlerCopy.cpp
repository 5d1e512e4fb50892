// The SFTP handler's transfers: downloads of the selection (files, whole folders, links as links)
// into the other lister's folder and uploads of what is copied or dropped onto the site. Each
// command is a transfer job on a connection of its own, in the lister's background workers; every
// file is a row of the transfer window.
#include "sftp/SFTPHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPAddress.h"
#include "ftp/RemoteListing.h"
#include "handlers/HandlerJob.h"
#include "handlers/JobWorkers.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/TransferFile.h"
#include "sftp/SFTPTransferJob.h"

#include <cerrno>
#include <list>
#include <map>
#include <set>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "SFTPHandler";

}  // namespace

// The handler's transfer jobs that run in the background workers.
struct SFTPHandler::TransferJobs {
    std::mutex mutex;
    std::list<std::shared_ptr<SFTPTransferJob>> running;  // guarded by mutex

    void Add(const std::shared_ptr<SFTPTransferJob>& job)
    {
        std::lock_guard lock(mutex);
        running.push_back(job);
    }
    void Remove(const std::shared_ptr<SFTPTransferJob>& job)
    {
        std::lock_guard lock(mutex);
        running.remove(job);
    }
    void StopAll()
    {
        std::lock_guard lock(mutex);
        for (auto& job : running)
            job->Stop();
    }
};

// The batch answers of one command (Overwrite All, None, Abort), first for what is selected, then on
// the job's thread for what the folders hold; never both at once.
struct SFTPHandler::CommandAnswers {
    std::atomic<int> abort{0};
    BatchAnswers answers{abort};

    // Whether `target`, which is there already, is replaced: 1 yes, 0 no, -1 the command stops.
    int Replace(const std::string& target)
    {
        if (answers.Aborted())
            return -1;
        const BatchAnswers::Next next =
            answers.Answer(target, JobCode::Copy, ErrorCause::Exists, platform::SystemError::FromErrno(EEXIST));
        return answers.Aborted() ? -1 : next == BatchAnswers::Next::Retry ? 1 : 0;
    }
};

bool SFTPHandler::OffersTransfers()
{
    return true;
}

int SFTPHandler::AcceptsDrop() const
{
    return CurrentPath().empty() ? 0 : 1;
}

void SFTPHandler::StopBackgroundJobs()
{
    if (m_transfers)
        m_transfers->StopAll();
}

void SFTPHandler::RunTransfer(SFTPTransferJob::Direction direction, std::vector<SFTPTransferJob::Item> items,
                              const std::string& localFolder, std::shared_ptr<CommandAnswers> answers)
{
    SFTPTransferJob::Options options;
    options.login = Login();
    options.callbacks = Callbacks();
    options.settings = m_settings;
    options.askReplace = [answers](const std::string& target) { return answers->Replace(target); };
    auto job = std::make_shared<SFTPTransferJob>(direction, std::move(items), std::move(options));
    const std::string listerPath = CurrentPath();
    ListControl* list = List();
    auto run = [this, job, listerPath, localFolder, list] {
        TRACE("Transfer job");
        const std::string failures = job->Run();
        const bool download = job->GetDirection() == SFTPTransferJob::Direction::Download;
        if (!failures.empty())
            ReportMessage(std::string("These files were not ") + (download ? "downloaded" : "uploaded") + ":\n"
                              + failures,
                          MB_OK | MB_ICONSTOP);
        if (download && list) {
            // The listers that show the destination get what arrived at its top.
            std::set<std::string> names;
            for (const std::string& path : job->Arrived())
                if (path.starts_with(localFolder)) {
                    const std::string below = path.substr(localFolder.size());
                    names.insert(below.substr(0, below.find('/')));
                }
            for (const std::string& name : names)
                list->BroadcastAdd(name, localFolder);
        }
        // The site's lister shows what an upload added, when it still shows that folder.
        if (!download && CurrentPath() == listerPath)
            RequestGotoPath(ListerWindow(), listerPath, 1);
        TRACE("Transfer job done");
    };
    JobWorkers* workers = Owner() ? Owner()->BackgroundJobs() : nullptr;
    if (!workers) {
        run();
        return;
    }
    if (!m_transfers)
        m_transfers = std::make_shared<TransferJobs>();
    // Counted as a running job until it ends, so quitting asks first and then waits for it.
    Send(MainFrame(), UM_BUSY, 1);
    m_transfers->Add(job);
    workers->Start(
        [this, job, run] {
            run();
            m_transfers->Remove(job);
            Send(MainFrame(), UM_BUSY, 0);
        },
        "SFTP transfer");
}

// --- Download -------------------------------------------------------------------------------------------

void SFTPHandler::Copy(Lister* otherLister)
{
    TRACE("SFTPHandler::Copy()");
    Download(otherLister, false);
}

void SFTPHandler::CopyAs(Lister* otherLister)
{
    TRACE("SFTPHandler::CopyAs()");
    Download(otherLister, true);
}

void SFTPHandler::Download(Lister* otherLister, bool askNames)
{
    const JobDestination target = JobOrCurrentDestination(*this, otherLister);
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
    auto answers = std::make_shared<CommandAnswers>();
    std::vector<SFTPTransferJob::Item> items;
    for (const Picked& entry : PickSelection()) {
        if (answers->answers.Aborted())
            break;
        std::string local = entry.name;
        if (askNames && !AskLocalCopyName(entry.name, local))
            continue;
        // A local file at least as long as the remote one would be replaced without the resume
        // question: the user says first whether it goes.
        if (!(entry.flags & RowFlag::Folder)) {
            std::int64_t localSize = 0;
            std::uint64_t remoteSize = 0;
            {
                const ItemTable& table = List()->Table();
                auto hold = table.Hold();
                if (entry.row < table.RowCount())
                    if (const std::uint64_t* size = table.GetInt64(entry.row, "Size"))
                        remoteSize = *size;
            }
            if (platform::LocalFileKind(destination + local, &localSize) == platform::LocalKind::File
                && localSize >= static_cast<std::int64_t>(remoteSize) && answers->Replace(destination + local) != 1)
                continue;
        }
        items.push_back({FolderOf(entry.name), destination + local});
        List()->SetRowSelected(entry.row, false);
    }
    if (!items.empty() && !answers->answers.Aborted())
        RunTransfer(SFTPTransferJob::Direction::Download, std::move(items), destination, answers);
    Post(ListerWindow(), UM_RECOUNT);
    if (target.lister)
        Post(target.lister->Handle(), UM_RECOUNT);
}

// --- Upload ---------------------------------------------------------------------------------------------

int SFTPHandler::CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t>)
{
    TRACE("SFTPHandler::CopyIn()");
    if (!List() || CurrentPath().empty() || !EnsureConnected())
        return 0;
    // The names the folder holds now, for the overwrite question, with a file's size (-1 for
    // anything else).
    std::map<std::string, std::int64_t> existing;
    {
        const ItemTable& table = List()->Table();
        auto hold = table.Hold();
        for (int i = 0; i < table.RowCount(); ++i) {
            const std::uint16_t flags = table.GetFlags(i);
            if (flags & RowFlag::Parent)
                continue;
            const std::uint64_t* size = table.GetInt64(i, "Size");
            existing[table.GetText(i, "Name")] =
                !(flags & RowFlag::Folder) && size ? static_cast<std::int64_t>(*size) : -1;
        }
    }
    auto answers = std::make_shared<CommandAnswers>();
    std::vector<SFTPTransferJob::Item> items;
    std::string refused;
    for (const std::string& path : paths) {
        if (answers->answers.Aborted())
            break;
        const std::string name(platform::LastComponent(platform::WithoutTrailingSlash(path)));
        if (!IsPlainRemoteName(name)) {
            refused += path + "\n";
            continue;
        }
        // A file the site has is asked about, unless the site's is shorter (offered for resuming
        // then); a folder takes in what is there, each file asked about.
        const auto there = existing.find(name);
        std::int64_t localSize = -1;
        const bool file = platform::LocalFileKind(path, &localSize) == platform::LocalKind::File;
        const bool shorter = there != existing.end() && there->second >= 0 && there->second < localSize;
        if (there != existing.end() && file && !shorter && answers->Replace(FolderOf(name)) != 1)
            continue;
        items.push_back({platform::WithoutTrailingSlash(path), FolderOf(name)});
    }
    if (!refused.empty())
        ReportMessage("These names cannot be given to the server (they hold a line break):\n" + refused,
                      MB_OK | MB_ICONSTOP);
    if (!items.empty() && !answers->answers.Aborted())
        RunTransfer(SFTPTransferJob::Direction::Upload, std::move(items), {}, answers);
    return 1;
}

}  // namespace moraine
