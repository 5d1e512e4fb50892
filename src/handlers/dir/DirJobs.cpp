// The folder handler's Copy, Move and Delete of the selection as background jobs: what the
// command would do is taken now, on the lister's thread, and handed to the job queue.
#include "handlers/dir/DirHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "handlers/dir/EntryCommands.h"
#include "handlers/jobs/JobQueue.h"
#include "handlers/jobs/ListAnnouncer.h"
#include "platform/Paths.h"
#include "platform/Window.h"

namespace moraine {

namespace {
constexpr const char* kTraceSource = "DirHandler";

// Gives a claimed handler back however the function ends.
struct Claimed {
    BaseHandler* handler = nullptr;
    ~Claimed()
    {
        if (handler)
            handler->SetBusy(0);
    }
};

const char* FunctionOf(int code)
{
    switch (code) {
    case JobCode::Copy: return "Copy";
    case JobCode::Move: return "Move";
    default: return "Delete";
    }
}
}  // namespace

int DirHandler::QueueJob(int code, Lister* otherLister, JobQueue& queue, bool startPaused)
{
    if (code != JobCode::Copy && code != JobCode::Move && code != JobCode::Delete)
        return 0;
    // A container's rows and what other locations receive stay with the foreground command.
    if (!List() || containerMode || !IsFileSystem())
        return 0;
    // The selection is read with this handler held, as its own job would hold it.
    Claimed self;
    if (!TryMarkBusy())
        return 0;
    self.handler = this;
    TRACE("QueueJob()");
    const char* function = FunctionOf(code);
    ItemTable& table = List()->Table();
    if (const ItemRow* first = table.RowAt(0); first && first->Has(RowFlag::Parent) && first->selected)
        List()->SetRowSelected(0, false);
    if (NothingSelected(function))
        return -1;

    FileJobPlan plan;
    plan.operation = code;
    const std::string here = platform::WithTrailingSlash(CurrentPath());
    std::vector<WindowHandle> listers { ListerWindow() };
    if (code != JobCode::Delete) {
        BaseHandler* other = CurrentBaseHandler(otherLister);
        if (!other || !other->TryMarkBusy())
            return 0;  // the foreground command meets the busy destination and says so
        Claimed destination { other };
        const JobDestination target = DestinationAt(otherLister, other);
        if (!target.folderTarget)
            return 0;
        plan.targetFolder = platform::WithTrailingSlash(target.path);
        if (plan.targetFolder == here) {
            const std::string why = "Source and target are the same folder";
            Send(MainFrame(), UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(&why));
            return -1;
        }
        listers.push_back(otherLister->Handle());
    } else {
        DeleteConfirmations confirm;
        if (m_deleteConfirmations)
            confirm = m_deleteConfirmations();
        if (!ConfirmDelete(table.SelectedFiles(), table.SelectedFolders(), confirm))
            return -1;
    }
    for (const Picked& entry : PickSelection()) {
        plan.sources.push_back(entry.source);
        plan.names.push_back(entry.name);
        DeselectKey(entry.key);  // the job has it now
    }
    const int id = queue.Add(std::move(plan), std::make_shared<ListAnnouncer>(*List(), listers), startPaused);
    PostText(ListerWindow(), UM_LISTER_NOTICE, 0,
             std::string(function) + " runs in the background as job " + std::to_string(id) + " (Window > Jobs)");
    return 1;
}

}  // namespace moraine
