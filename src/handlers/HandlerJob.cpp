// Starting handler jobs and the job worker.
#include "handlers/HandlerJob.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/BaseHandler.h"
#include "handlers/JobWorkers.h"
#include "handlers/Lister.h"
#include "handlers/UserRun.h"
#include "platform/Window.h"

namespace moraine {

namespace {
// Turns a request code into a job and runs one handler operation on a worker. MakeJob copies the
// arguments, StartJob claims the handler (StartClaimedJob takes one that is claimed already), and
// Launch hands the job to SpawnHandler. SpawnHandler puts start and end notices around the
// operation and, for codes aimed at another lister, claims that lister's handler too. The busy
// flag ties this together: it must be set before the launch, and the worker clears it after the
// operation. Go-to codes and Quit take effect only as messages posted at the very end.
constexpr const char* kTraceSource = "HandlerJob";

WindowHandle windowOf(const Lister* lister)
{
    return lister ? lister->Handle() : 0;
}

// The operations aimed at the other lister run with that lister claimed: its handler busy, its
// list marked, its path read once. A destination that runs a job of its own is left alone:
// clearing its flag afterwards would end its busy state under its running job, and its table may
// be half refilled.
bool ClaimDestination(BaseHandler& handler, Lister* other)
{
    BaseHandler* otherHandler = CurrentBaseHandler(other);
    if (!otherHandler)
        return false;
    // Also refuses a job aimed at its own lister: that handler was marked busy before the worker
    // started, so the second claim fails.
    if (!otherHandler->TryMarkBusy()) {
        TRACE("Busy!");
        return false;
    }
    // Sent, not posted: the other lister has handled the start notice before its path is read and
    // the operation begins.
    Send(other->Handle(), UM_JOB_START, kAsDestination);
    handler.SetDestination(DestinationAt(other, otherHandler));
    return true;
}

void ReleaseDestination(BaseHandler& handler)
{
    // A copy, because Destination() answers a reference to the field that the next statement
    // empties, and the lister and handler are still needed below.
    JobDestination destination = handler.Destination();
    handler.SetDestination({});
    if (!destination.handler)
        return;
    // The flag first: the end notice may start a request the destination kept meanwhile.
    destination.handler->SetBusy(0);
    Send(destination.lister->Handle(), UM_JOB_END, kAsDestination);
}

void RunOperation(HandlerJob& job)
{
    BaseHandler& h = *job.handler;
    switch (job.code) {
    case JobCode::SelectAll: h.SelectAll(); break;
    case JobCode::SelectNone: h.SelectNone(); break;
    case JobCode::Copy: h.Copy(job.otherLister); break;
    case JobCode::CopyAs: h.CopyAs(job.otherLister); break;
    case JobCode::Move: h.Move(job.otherLister); break;
    case JobCode::MoveAs: h.MoveAs(job.otherLister); break;
    case JobCode::Rename: h.Rename(); break;
    case JobCode::SelectPattern: h.SelectPattern(); break;
    case JobCode::SetAttributes: h.SetAttributes(); break;
    case JobCode::NewFolder: h.NewFolder(); break;
    case JobCode::Delete: h.Delete(); break;
    case JobCode::GroupAttributes: h.GroupAttributes(); break;
    case JobCode::Refresh: h.Refresh(job.path, job.reread); break;
    case JobCode::Unarchive: h.Unarchive(job.otherLister); break;
    case JobCode::CalculateSizes: h.CalculateSizes(); break;
    case JobCode::Find: h.Find(job.otherLister); break;
    case JobCode::GroupRename: h.GroupRename(); break;
    case JobCode::TimeStamp: h.TimeStamp(); break;
    case JobCode::Synchronize: h.Synchronize(job.otherLister); break;
    case JobCode::SplitFile: h.SplitFile(job.otherLister); break;
    case JobCode::CombineFiles: h.CombineFiles(job.otherLister); break;
    case JobCode::Filter: h.FilterRows(); break;
    // A job carries no sizes, so the span is empty, which CopyIn and MoveIn accept in place of one
    // size per path. Their answers are dropped: nobody waits for a job's result.
    case JobCode::CopyIn: h.CopyIn(job.paths, {}); break;
    case JobCode::MoveIn: h.MoveIn(job.paths, {}); break;
    case JobCode::LinkIn: h.LinkIn(job.paths); break;
    case JobCode::OpenInOther:
        TRACE("Arror");
        h.OpenInOther(job.otherLister);
        break;
    case JobCode::OpenItem: h.OpenItem(job.index); break;
    case JobCode::GoParent: h.GoParent(); break;
    case JobCode::OpenSite: h.OpenSite(job.site); break;
    case JobCode::UpdateDir: h.UpdateDir(job.index); break;
    case JobCode::UpdateDirFromCache: h.UpdateDirFromCache(job.index); break;
    case JobCode::NewFromTemplate: h.NewFromTemplate(job.index); break;
    case JobCode::CreateShortcut: h.CreateShortcut(); break;
    case JobCode::ListerMenu: h.ListerMenu(); break;
    case JobCode::View: h.View(); break;
    case JobCode::Edit: h.Edit(); break;
    default:
        // The go-to codes, Quit, and the functions without an operation run nothing.
        if (job.userRun)
            RunUserFunction(h, *job.userRun);
        break;
    }
}

// The follow-up of the codes that are requests to the lister or the frame rather than operations.
void PostFollowUp(int code, WindowHandle lister)
{
    // Runs after the handler's busy flag is cleared, so a job that the lister starts in answer to
    // the message can claim the handler.
    if (const std::string* path = JobGotoPath(code))
        PostText(lister, UM_GOTOPATH, kGotoReread, *path);
    else if (code == JobCode::Quit)
        Post(MainFrame(), WM_CLOSE);
}

void Launch(JobWorkers& workers, HandlerJob job)
{
    auto owned = std::make_unique<HandlerJob>(std::move(job));
    // std::function needs a copyable body; the worker takes the job out of the shared holder.
    auto holder = std::make_shared<std::unique_ptr<HandlerJob>>(std::move(owned));
    // The body can run only once: moving the job out leaves the holder with a null pointer, and
    // SpawnHandler uses its job without testing it.
    workers.Start([holder] { SpawnHandler(std::move(*holder)); }, "SpawnHandler");
}

template <class T>
const T* Pointed(std::intptr_t argument)
{
    // Nothing checks the type: T must be what the sender of this job code passed. An argument of 0
    // becomes null, which MakeJob tests before it copies.
    return reinterpret_cast<const T*>(argument);
}
}  // namespace

bool RequestGotoPath(WindowHandle lister, const std::string& path, int reread)
{
    // Any non-zero `reread` sets the same flag. kGotoFromJob is added in either case, which tells
    // this request from the one PostFollowUp posts.
    return PostText(lister, UM_GOTOPATH, (reread ? kGotoReread : 0) | kGotoFromJob, path);
}

// Used at both ends of a job: MakeJob reads the argument of these codes as a Lister pointer, and
// SpawnHandler claims that lister before the operation. An operation that takes another lister
// needs its code here, or MakeJob never fills in `otherLister`.
bool TakesDestination(int code)
{
    switch (code) {
    case JobCode::Copy:
    case JobCode::CopyAs:
    case JobCode::Move:
    case JobCode::MoveAs:
    case JobCode::Unarchive:
    case JobCode::Find:
    case JobCode::Synchronize:
    case JobCode::SplitFile:
    case JobCode::CombineFiles:
    case JobCode::OpenInOther:
        return true;
    default:
        return false;
    }
}

const std::string* JobGotoPath(int code)
{
    // Static, so the pointers answered stay valid after the return; null is kept for codes that go
    // to no path.
    static const std::string deviceList;
    static const std::string ftp = "ftp://";
    static const std::string container = "Container:";
    switch (code) {
    case JobCode::MyComputer: return &deviceList;
    case JobCode::FTPConnect: return &ftp;
    case JobCode::Container: return &container;
    default: return nullptr;
    }
}

BaseHandler* CurrentBaseHandler(const Lister* lister)
{
    // Null in two cases: there is no lister, or its current handler is not a BaseHandler.
    return lister ? dynamic_cast<BaseHandler*>(lister->CurrentHandler()) : nullptr;
}

JobDestination DestinationAt(Lister* lister, BaseHandler* handler)
{
    JobDestination destination;
    destination.lister = lister;
    destination.handler = handler;
    destination.path = handler ? handler->CurrentPath() : std::string();
    // Judged from the copy just stored, not from a second read, so the flag and the path describe
    // the same location.
    destination.folderTarget = IsFolderTarget(handler, destination.path);
    return destination;
}

JobDestination JobOrCurrentDestination(const BaseHandler& handler, Lister* other)
{
    // A destination claimed for the running job wins over `other`. With neither, the answer is the
    // handler's empty destination.
    if (handler.Destination().handler || !other)
        return handler.Destination();
    // Nothing is claimed on this way, so the path is only a snapshot and the other lister may move
    // on.
    return DestinationAt(other, CurrentBaseHandler(other));
}

HandlerJob MakeJob(Lister& lister, int code, std::intptr_t argument, std::intptr_t extra)
{
    HandlerJob job;
    job.lister = &lister;
    job.code = code;
    if (TakesDestination(code)) {
        job.otherLister = reinterpret_cast<Lister*>(argument);
        return job;
    }
    switch (code) {
    case JobCode::Refresh:
        // Copied, because the sender's string need only live as long as the send, while the job is
        // read later on a worker. The paths, the site and the user run below are copied for the
        // same reason.
        if (const auto* path = Pointed<std::string>(argument))
            job.path = *path;
        job.reread = static_cast<int>(extra);
        break;
    case JobCode::OpenItem:
    case JobCode::UpdateDir:
    case JobCode::UpdateDirFromCache:
    case JobCode::NewFromTemplate:
        job.index = static_cast<int>(argument);
        break;
    case JobCode::CopyIn:
    case JobCode::MoveIn:
    case JobCode::LinkIn:
        if (const auto* paths = Pointed<std::vector<std::string>>(argument))
            job.paths = *paths;
        break;
    case JobCode::OpenSite:
        if (const auto* site = Pointed<SiteRecord>(argument))
            job.site = *site;
        break;
    default:
        if (IsUserFunctionId(code))
            if (const auto* run = Pointed<UserRun>(argument))
                job.userRun = std::make_shared<const UserRun>(*run);
        break;
    }
    return job;
}

int StartJob(JobWorkers& workers, HandlerJob job)
{
    if (!job.handler)
        job.handler = CurrentBaseHandler(job.lister);
    if (!job.handler || !job.lister)
        return 0;
    // Test and set are one step, so of two callers only one starts a job. The loser gets 0 and
    // leaves the running job's flag alone.
    if (!job.handler->TryMarkBusy()) {
        TRACE("Busy!");
        return 0;
    }
    TRACE("Spawning handler code");
    Launch(workers, std::move(job));
    return 1;
}

// For a caller that has marked the handler busy itself. TryMarkBusy is not called here, as it
// would fail on the caller's own claim.
void StartClaimedJob(JobWorkers& workers, HandlerJob job)
{
    if (!job.handler)
        job.handler = CurrentBaseHandler(job.lister);
    if (!job.handler)
        return;
    if (!job.lister) {
        job.handler->SetBusy(0);  // nobody to run it for: give the claim back
        return;
    }
    Launch(workers, std::move(job));
}

void SpawnHandler(std::unique_ptr<HandlerJob> job)
{
    // Handle and code are copied out now because the follow-up needs them after the job has been
    // destroyed.
    WindowHandle lister = windowOf(job->lister);
    int code = job->code;
    Send(MainFrame(), UM_BUSY, 1);
    Send(lister, UM_JOB_START);
    TRACE("SpawnHandler()");
    if (!TakesDestination(code)) {
        RunOperation(*job);
    } else if (ClaimDestination(*job->handler, job->otherLister)) {
        RunOperation(*job);
        ReleaseDestination(*job->handler);
    }
    job->path = {};
    job->paths = {};
    // Cleared before the end notice, because Send lets the lister act on it at once and a job
    // started there must find the flag clear. From here on another job may own the handler, so
    // this one no longer touches it.
    job->handler->SetBusy(0);
    Send(lister, UM_JOB_END);
    Send(MainFrame(), UM_BUSY, 0);
    TRACE("Spawnhandler exiting");
    job.reset();
    PostFollowUp(code, lister);
}

}  // namespace moraine
