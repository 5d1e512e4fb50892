// A user function asked of the lister: what its placeholders stand for is read from both listers
// now, on the lister's thread, and the run goes to a job worker like any command.
#include "lister/ZKListerWnd.h"
#include "lister/ZKListView.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/UserRun.h"
#include "platform/Paths.h"
#include "settings/Preferences.h"

namespace moraine {

namespace {

constexpr const char* kTraceSource = "ZKListerWnd";

// The folder a handler shows, ending with "/"; empty when it shows none (a site, an archive, the
// device list).
std::string FolderOf(const BaseHandler* handler)
{
    if (!handler || !handler->IsFileSystem())
        return {};
    const std::string path = handler->CurrentPath();
    return platform::IsAbsolutePath(path) ? platform::WithTrailingSlash(path) : std::string();
}

} // namespace

std::vector<std::string> ZKListerWnd::SelectedPaths() const
{
    std::vector<std::string> paths;
    BaseHandler* handler = Handler();
    if (!handler || m_treeMode)
        return paths;
    handler->FillDropFiles(paths);
    if (!paths.empty())
        return paths;
    // Nothing selected: the cursor row, unless it is "..".
    const std::string folder = FolderOf(handler);
    const ItemTable& table = m_list->Table();
    auto hold = table.Hold();
    const int row = m_list->CursorRow();
    if (folder.empty() || row < 0 || row >= table.RowCount() || (row == 0 && table.HasParentRow()))
        return paths;
    const char* name = table.GetText(row, "Name");
    if (name && *name)
        paths.push_back(platform::JoinPath(folder, name));
    return paths;
}

bool ZKListerWnd::OffersUserFunctions() const
{
    return !m_treeMode && !FolderOf(Handler()).empty();
}

LRESULT ZKListerWnd::RunUserFunction(int id, Lister* destination)
{
    TRACE("RunUserFunction");
    const UserFunction* function = m_prefs.userFunctions.Find(id);
    if (!function)
        return 0;
    UserRun run;
    run.function = *function;
    run.terminal = m_prefs.userFunctions.terminal;
    run.context.selected = SelectedPaths();
    run.context.sourceFolder = FolderOf(Handler());
    if (BaseHandler* other = CurrentBaseHandler(destination)) {
        run.context.destinationFolder = FolderOf(other);
        if (!run.context.destinationFolder.empty())
            other->FillDropFiles(run.context.destinationSelected);
        run.context.destinationLister = destination->Handle();
    }
    WaitForFolderCheck();
    const LRESULT started = StartJob(id, reinterpret_cast<std::intptr_t>(&run));
    if (!started && Handler() && Handler()->Busy())
        ShowNotice(function->name + " " + kNotRunWhileBusy);
    return started;
}

} // namespace moraine
