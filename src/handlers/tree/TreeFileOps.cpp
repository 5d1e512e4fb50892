// The folder tree's Copy, Copy As, Move and Move As of its folder, the files dropped onto its
// items and the folder dragged out of it: each around the file-operation engine.
#include "handlers/tree/TreeHandler.h"

#include "core/Trace.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Paths.h"
#include "platform/Window.h"

#include <algorithm>
#include <utility>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "TreeHandler";

void SendText(WindowHandle window, unsigned message, WPARAM wparam, const std::string& text)
{
    Send(window, message, wparam, reinterpret_cast<LPARAM>(&text));
}

// The other lister's folder for this job ("" when it shows no folder): what the job's worker read
// when it started, else (an operation called directly) what that lister shows now.
std::string TargetFolder(const BaseHandler& self, Lister* other)
{
    const JobDestination& destination = self.Destination();
    if (destination.handler && destination.lister == other)
        return destination.folderTarget ? platform::WithTrailingSlash(destination.path) : std::string();
    BaseHandler* handler = CurrentBaseHandler(other);
    const std::string path = handler ? handler->CurrentPath() : std::string();
    return IsFolderTarget(handler, path) ? platform::WithTrailingSlash(path) : std::string();
}

} // namespace

void TreeHandler::Copy(Lister* otherLister)
{
    askName = 0;
    CopyMove(otherLister, JobCode::Copy);
}

void TreeHandler::CopyAs(Lister* otherLister)
{
    askName = 1;
    CopyMove(otherLister, JobCode::CopyAs);
    askName = 0;
}

void TreeHandler::Move(Lister* otherLister)
{
    askName = 0;
    CopyMove(otherLister, JobCode::Move);
}

void TreeHandler::MoveAs(Lister* otherLister)
{
    askName = 1;
    CopyMove(otherLister, JobCode::MoveAs);
    askName = 0;
}

void TreeHandler::CopyMove(Lister* otherLister, int code)
{
    const bool move = code == JobCode::Move || code == JobCode::MoveAs;
    abort = 0;
    TRACE("TreeHandler::copymove()");
    // The tree's folder as the job starts: selecting another item meanwhile changes nothing here.
    const std::string source = platform::WithoutTrailingSlash(CurrentPath());
    if (IsTopOrVolume(source)) {
        // Computer, Home and the volumes are the tree's frame: moved, a volume would be emptied.
        StatusNotice(move ? "A volume or the top of the tree cannot be moved"
                          : "A volume or the top of the tree cannot be copied");
        return;
    }
    const std::string folder = TargetFolder(*this, otherLister);
    if (!platform::IsAbsolutePath(source) || folder.empty())
        return;
    if (platform::WithTrailingSlash(source) == folder && !askName)
        return;
    std::string name(platform::LastComponent(source));
    SendText(ListerWindow(), UM_PROGRESS_BEGIN, 1, move ? "Moving: " : "Copying: ");
    if (!askName || AskTargetName(move ? "Move" : "Copy", name)) {
        TRACE("TreeHandler::copymove() dowhile");
        SendText(ListerWindow(), UM_PROGRESS_STEP, 1, source);
        FileOps ops(code, abort, ListerWindow());
        ListControl* list = Owner() ? &Owner()->List() : nullptr;
        if (list)
            AnnounceThrough(ops, *list);
        const std::string target = platform::JoinPath(folder, name);
        // The engine renames on one volume and copies across volumes; it refuses a folder into
        // itself or below itself.
        const FileOps::Result r = move ? ops.Move(source, target) : ops.Copy(source, target);
        if (list && r.targetExists)
            list->BroadcastAdd(name, folder);
        if (list && r.sourceGone) {
            list->BroadcastRemoveSlot(platform::WithTrailingSlash(source));
            list->BroadcastDelete(std::string(platform::LastComponent(source)), platform::ParentPath(source));
        }
        FoldersChanged({ folder, move ? platform::ParentPath(source) : std::string() });
    }
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    if (otherLister)
        Post(otherLister->Handle(), UM_RECOUNT);
    AnnounceDriveChanged(folder);
    if (move)
        AnnounceDriveChanged(source);
}

// --- Drops and drags --------------------------------------------------------------------------------

bool TreeHandler::IsDropTarget(TreeItemRef item) const
{
    const TreeRecord* record = m_tree && item ? m_tree->Record(item) : nullptr;
    return record && !record->path.empty();
}

bool TreeHandler::SetDropTarget(TreeItemRef item)
{
    if (!IsDropTarget(item))
        return false;
    std::lock_guard lock(m_dropMutex);
    m_dropTarget = m_tree->Record(item)->path;
    return true;
}

std::string TreeHandler::TakeDropTarget()
{
    std::lock_guard lock(m_dropMutex);
    return std::exchange(m_dropTarget, std::string());
}

int TreeHandler::CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t>)
{
    TRACE("CopyIn()");
    const std::string target = TakeDropTarget();
    if (target.empty())
        return 0;
    SetPath(target);
    ReceiveDropped(paths, target, JobCode::CopyIn);
    return 1;
}

int TreeHandler::MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t>)
{
    TRACE("MoveIn()");
    const std::string target = TakeDropTarget();
    if (target.empty())
        return 0;
    SetPath(target);
    ReceiveDropped(paths, target, JobCode::MoveIn);
    return 1;
}

void TreeHandler::ReceiveDropped(const std::vector<std::string>& paths, const std::string& target, int code)
{
    const bool move = code == JobCode::MoveIn;
    abort = 0;
    SendText(ListerWindow(), UM_PROGRESS_BEGIN, paths.size(), move ? "Moving: " : "Copying: ");
    FileOps ops(code, abort, ListerWindow());
    ListControl* list = Owner() ? &Owner()->List() : nullptr;
    if (list)
        AnnounceThrough(ops, *list);
    std::vector<std::string> changed { target };
    for (const std::string& dropped : paths) {
        if (abort)
            break;
        const std::string source = platform::WithoutTrailingSlash(dropped);
        // Dropped onto itself or onto the folder that holds it: nothing to do.
        if (platform::WithTrailingSlash(source) == target || platform::ParentPath(source) == target)
            continue;
        SendText(ListerWindow(), UM_PROGRESS_STEP, 1, dropped);
        const std::string name(platform::LastComponent(source));
        const platform::EntryInfo before = platform::Folder::Open(platform::ParentPath(source)).Info(name);
        const std::string to = platform::JoinPath(target, name);
        const FileOps::Result r = move ? ops.Move(source, to) : ops.Copy(source, to);
        if (list && r.sourceGone) {
            if (before.kind == platform::EntryType::Folder)
                list->BroadcastRemoveSlot(platform::WithTrailingSlash(source));
            list->BroadcastDelete(name, platform::ParentPath(source));
            changed.push_back(platform::ParentPath(source));
        }
        if (list && r.targetExists)
            list->BroadcastAdd(name, target);
    }
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    FoldersChanged(changed);
    AnnounceDriveChanged(target);
    if (move && !paths.empty())
        AnnounceDriveChanged(paths.front());
}

int TreeHandler::FillDropFiles(std::vector<std::string>& paths)
{
    const TreeItemRef item = m_tree ? m_tree->Selected() : nullptr;
    if (item && !TargetOf(item).changeable) {
        StatusNotice("A volume or the top of the tree cannot be moved or copied");
        return 0;
    }
    if (!IsDropTarget(item))
        return 0;
    paths.push_back(platform::WithoutTrailingSlash(m_tree->Record(item)->path));
    return 1;
}

bool TreeHandler::IsTopOrVolume(const std::string& path) const
{
    if (path.empty())
        return true;
    const std::string folder = platform::WithTrailingSlash(path);
    if (!m_home.empty() && folder == platform::WithTrailingSlash(m_home))
        return true;
    const std::vector<platform::Volume> volumes = m_volumes ? m_volumes() : platform::ListVolumes();
    return std::any_of(volumes.begin(), volumes.end(),
                       [&](const platform::Volume& volume) { return platform::WithTrailingSlash(volume.root) == folder; });
}

void TreeHandler::FoldersChanged(const std::vector<std::string>& folders)
{
    // Where the folders are watched the watches say so too; this also covers those that are not.
    OnUi([&] {
        for (const std::string& folder : folders) {
            if (!folder.empty())
                UpdateTree(folder);
        }
    });
}

void TreeHandler::OpenInOther(Lister* otherLister)
{
    const std::string path = CurrentPath();
    if (!otherLister || path.empty())
        return;
    // Posted: the other lister is this job's destination and busy until the job ends.
    RequestGotoPath(otherLister->Handle(), path, 0);
}

} // namespace moraine
