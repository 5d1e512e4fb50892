// The folder tree's item menu and the commands it starts on a tree folder: Create shortcut,
// Delete and Rename as the lister's jobs, Properties, and the tree's items following the change.
#include "handlers/tree/TreeHandler.h"

#include "core/ItemCompare.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/dir/EntryCommands.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/SubFolders.h"
#include "platform/Window.h"

#include <utility>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "TreeHandler";

// The item menu's ids; those the folder list's item menu has too are the same there.
enum MenuId : int {
    kMenuOpen = 1,
    kMenuOpenInOther = 2,
    kMenuRefresh = 3,
    kMenuShortcut = 17,
    kMenuDelete = 18,
    kMenuProperties = 19,
    kMenuRename = 20,
};

MenuEntry Entry(std::string text, int id, bool enabled)
{
    MenuEntry entry;
    entry.text = std::move(text);
    entry.id = id;
    entry.disabled = !enabled;
    return entry;
}

void SendText(WindowHandle window, unsigned message, WPARAM wparam, const std::string& text)
{
    Send(window, message, wparam, reinterpret_cast<LPARAM>(&text));
}

} // namespace

void TreeHandler::SetDeleteConfirmations(std::function<DeleteConfirmations()> confirmations)
{
    m_deleteConfirmations = std::move(confirmations);
}

// --- The menu (lister's thread) ---------------------------------------------------------------------

TreeHandler::CommandTarget TreeHandler::TargetOf(TreeItemRef item) const
{
    const TreeRecord* record = m_tree && item ? m_tree->Record(item) : nullptr;
    if (!record)
        return {};
    // "Computer" and "Home" stand at the top and the volumes below "Computer": their folders are
    // not the tree's to rename, delete or link to beside themselves.
    const TreeItemRef parent = m_tree->Parent(item);
    return { record->path, !record->path.empty() && parent && parent != Computer(), true };
}

void TreeHandler::TreeContextMenu(TreeItemRef item, ScreenPoint point)
{
    const TreeRecord* record = m_tree && item ? m_tree->Record(item) : nullptr;
    if (!record || Busy())
        return;
    const CommandTarget target = TargetOf(item);
    const bool folder = !target.path.empty();
    std::vector<MenuEntry> menu;
    menu.push_back(Entry("&Open", kMenuOpen, true));
    menu.push_back(Entry("Open in the other &lister", kMenuOpenInOther, folder));
    menu.push_back(MenuEntry::Separator());
    menu.push_back(Entry("Create &shortcut", kMenuShortcut, target.changeable));
    menu.push_back(Entry("&Delete", kMenuDelete, target.changeable));
    menu.push_back(Entry("Rena&me", kMenuRename, target.changeable));
    menu.push_back(MenuEntry::Separator());
    menu.push_back(Entry("Re&fresh", kMenuRefresh, folder));
    menu.push_back(Entry("P&roperties", kMenuProperties, folder));
    // The menu runs an event loop of its own: afterwards only the path is used, and the item only
    // when it is still in the tree.
    switch (AskPopupMenu(menu, point.x, point.y)) {
    case kMenuOpen:
        if (!Busy())
            PostText(ListerWindow(), UM_GOTOPATH, 0, target.path);
        break;
    case kMenuOpenInOther:
        ShowInOther(target.path);
        break;
    case kMenuShortcut:
        StartCommand(JobCode::CreateShortcut, target);
        break;
    case kMenuDelete:
        StartCommand(JobCode::Delete, target);
        break;
    case kMenuRename:
        StartCommand(JobCode::Rename, target);
        break;
    case kMenuRefresh:
        for (TreeItemRef same : ItemsOf(target.path)) {
            if (same == item)
                RebuildItem(item);
        }
        break;
    case kMenuProperties:
        AskProperties(target.path);
        break;
    default:
        break;
    }
}

void TreeHandler::StartCommand(int code, const CommandTarget& target)
{
    Lister* lister = Owner();
    if (!lister || !target.changeable)
        return;
    {
        std::lock_guard lock(m_dropMutex);
        m_commandTarget = target;
    }
    if (!lister->StartJob(code)) {
        std::lock_guard lock(m_dropMutex);
        m_commandTarget = {};
    }
}

// --- The commands (job workers) ---------------------------------------------------------------------

TreeHandler::CommandTarget TreeHandler::TakeCommandTarget()
{
    {
        std::lock_guard lock(m_dropMutex);
        if (!m_commandTarget.path.empty())
            return std::exchange(m_commandTarget, CommandTarget {});
    }
    // Started from the button panel or a key: the selected item.
    CommandTarget target;
    OnUi([&] { target = TargetOf(m_tree ? m_tree->Selected() : nullptr); });
    return target;
}

bool TreeHandler::Changeable(const CommandTarget& target, const char* function, const char* refusal) const
{
    if (target.changeable)
        return true;
    StatusNotice(target.item ? std::string(refusal) : std::string(function) + ": nothing is selected");
    return false;
}

void TreeHandler::Rename()
{
    TRACE("Rename()");
    const CommandTarget target = TakeCommandTarget();
    if (!Changeable(target, "Rename", "A volume or the top of the tree cannot be renamed"))
        return;
    const std::string source = platform::WithoutTrailingSlash(target.path);
    const std::string name(platform::LastComponent(source));
    std::string text = name;
    if (AskAndRename(source, false, text) != IDOK)
        return;
    const std::string folder = platform::ParentPath(source);
    if (ListControl* list = Owner() ? &Owner()->List() : nullptr) {
        list->BroadcastRemoveSlot(target.path);
        list->BroadcastDelete(name, folder);
        list->BroadcastAdd(text, folder);
    }
    Child renamed;
    renamed.name = text;
    const std::string path = platform::JoinPath(folder, text) + "/";
    renamed.hasSubFolders = platform::HasSubFolders(path);
    renamed.link = platform::Folder::Open(folder).Info(text).kind == platform::EntryType::Link;
    if (!renamed.hasSubFolders)
        renamed.watch = Watch(path);
    OnUi([&] { ItemRenamed(target.path, renamed); });
    Release(std::exchange(renamed.watch, 0)); // no item took it
}

void TreeHandler::Delete()
{
    TRACE("Delete()");
    const CommandTarget target = TakeCommandTarget();
    if (!Changeable(target, "Delete", "A volume or the top of the tree cannot be deleted"))
        return;
    DeleteConfirmations confirm;
    if (m_deleteConfirmations)
        OnUi([&] { confirm = m_deleteConfirmations(); });
    if (!ConfirmDelete(0, 1, confirm))
        return;
    abort = 0;
    const std::string source = platform::WithoutTrailingSlash(target.path);
    SendText(ListerWindow(), UM_PROGRESS_BEGIN, 1, "Deleting: ");
    SendText(ListerWindow(), UM_PROGRESS_STEP, 1, source);
    FileOps ops(JobCode::Delete, abort, ListerWindow());
    const FileOps::Result r = ops.Delete(source);
    if (r.sourceGone) {
        if (ListControl* list = Owner() ? &Owner()->List() : nullptr) {
            list->BroadcastRemoveSlot(target.path);
            list->BroadcastDelete(std::string(platform::LastComponent(source)), platform::ParentPath(source));
        }
        OnUi([&] { ItemDeleted(target.path); });
    }
    Send(ListerWindow(), UM_PROGRESS_END);
    AnnounceDriveChanged(source);
}

void TreeHandler::CreateShortcut()
{
    TRACE("CreateShortcut()");
    const CommandTarget target = TakeCommandTarget();
    if (!Changeable(target, "Create shortcut", "No shortcut is made beside a volume or the top of the tree"))
        return;
    const std::string source = platform::WithoutTrailingSlash(target.path);
    const std::string folder = platform::ParentPath(source);
    std::string name;
    if (!AskPlainName("Create shortcut", "Enter shortcut name:", name) || !MakeShortcutIn(folder, name, source))
        return;
    if (ListControl* list = Owner() ? &Owner()->List() : nullptr)
        list->BroadcastAdd(name, folder);
    FoldersChanged({ folder }); // the shortcut leads to a folder: the tree shows it beside the item
}

// --- The items following (lister's thread) ----------------------------------------------------------

bool TreeHandler::SelectionWithin(TreeItemRef item) const
{
    for (TreeItemRef at = m_tree->Selected(); at; at = m_tree->Parent(at)) {
        if (at == item)
            return true;
    }
    return false;
}

// Each item of the old folder gives way to one of the new name at its sorted place among its
// siblings, selected and open when the old one was (its sub-folders are read again).
void TreeHandler::ItemRenamed(const std::string& oldPath, Child& renamed)
{
    for (TreeItemRef item : ItemsOf(oldPath)) {
        const TreeItemRef parent = m_tree->Parent(item);
        const bool selected = SelectionWithin(item);
        const bool expanded = m_tree->IsExpanded(item);
        RemoveItem(item);
        const TreeRecord* folder = parent ? m_tree->Record(parent) : nullptr;
        if (!folder || !folder->filled)
            continue;
        int index = 0;
        TreeItemRef made = nullptr;
        for (; index < m_tree->ChildCount(parent); ++index) {
            const TreeItemRef sibling = m_tree->Child(parent, index);
            const int order = CompareNames(m_tree->Record(sibling)->name, renamed.name.c_str());
            if (order == 0 && m_tree->Record(sibling)->name == renamed.name)
                made = sibling; // a watch's update put it in already
            if (order >= 0)
                break;
        }
        if (!made) {
            Child child = renamed;
            child.watch = std::exchange(renamed.watch, 0);
            made = m_tree->InsertAt(parent, index, ChildDraft(folder->path, child));
            Indexed(made);
        }
        if (expanded)
            m_tree->Expand(made);
        if (selected) {
            m_tree->Select(made);
            SetPathFromItem(made);
        }
    }
}

// The items of the folder go; a selection in them moves to their parent.
void TreeHandler::ItemDeleted(const std::string& path)
{
    for (TreeItemRef item : ItemsOf(path)) {
        const TreeItemRef parent = m_tree->Parent(item);
        const bool selected = SelectionWithin(item);
        RemoveItem(item);
        if (!parent)
            continue;
        m_tree->SetHasChildren(parent, m_tree->ChildCount(parent) > 0);
        if (selected) {
            m_tree->Select(parent);
            SetPathFromItem(parent);
        }
    }
}

} // namespace moraine
