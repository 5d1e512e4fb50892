// The folder handler: its fields and mode answers, the paths it takes, single entries, the
// lister-thread window that reads the bookmark tree for its jobs, and Group Rename.
#include "handlers/dir/DirHandler.h"

#include "handlers/HandlerJob.h"

#include "core/IconCache.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/dir/DirLocation.h"
#include "handlers/Folded.h"
#include "handlers/GroupRename.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "settings/BookmarkNode.h"

#include <cstdlib>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "DirHandler";

// Group Rename's announcements: broadcasts through the list (for the list's own folder when no
// folder is named), and the container's own rows through the handler.
class ListAnnouncer : public GroupRenameHost {
public:
    ListAnnouncer(BaseHandler& handler, ListControl& list)
        : m_handler(handler)
        , m_list(list)
    {
    }

    void AnnounceRemoval(const std::string& name, const std::string& folder) override
    {
        folder.empty() ? m_list.BroadcastDelete(name) : m_list.BroadcastDelete(name, folder);
    }
    void AnnounceAddition(const std::string& name, const std::string& folder) override
    {
        folder.empty() ? m_list.BroadcastAdd(name) : m_list.BroadcastAdd(name, folder);
    }
    void RemoveOwnRow(const std::string& path) override { m_handler.RemoveEntry(path); }
    void AddOwnRow(const std::string& path) override { m_handler.addSourceEntry(path, -1, 1); }

private:
    BaseHandler& m_handler;
    ListControl& m_list;
};

} // namespace

// Runs a job's request on the thread that made the handler (the lister's), which owns the
// bookmark tree; the job waits for it, and the lister's thread answers it even while it waits.
class DirHandler::UiThread : public Window {
public:
    void Run(const std::function<void()>& call)
    {
        Send(this, UM_THREAD_CALL, 0, reinterpret_cast<LPARAM>(&call));
    }

    LRESULT OnMessage(unsigned message, WPARAM, LPARAM lparam) override
    {
        if (message == UM_THREAD_CALL && lparam)
            (*reinterpret_cast<const std::function<void()>*>(lparam))();
        return 0;
    }
};

DirHandler::DirHandler(Lister* lister, ListControl* list)
    : BaseHandler(lister, list)
    , m_mountTable(platform::ReadMountTable)
    , m_uiThread(std::make_unique<UiThread>())
{
}

DirHandler::~DirHandler()
{
    ReleaseWatch();
}

void DirHandler::SetBookmarkRoot(std::function<BookmarkNode*()> root)
{
    m_bookmarkRoot = std::move(root);
}

void DirHandler::SetMountTable(std::function<std::vector<platform::MountEntry>()> table)
{
    m_mountTable = table ? std::move(table) : platform::ReadMountTable;
}

void DirHandler::Activate()
{
    StorePath({});
}

void DirHandler::Deactivate() { }

int DirHandler::CanHandle(const std::string& path)
{
    const HandleAnswer answer = DirCanHandle(path);
    fileSystem = answer.taken && answer.fileSystem ? 1 : 0;
    return answer.taken ? 1 : 0;
}

void DirHandler::Abort()
{
    abort = 1;
}

void DirHandler::SelectPattern()
{
    if (fileSystem)
        BaseHandler::SelectPattern();
}

void DirHandler::GroupRename()
{
    const std::string path = CurrentPath();
    const bool container = IsContainerPath(path);
    if (!List() || (!container && !platform::IsAbsolutePath(path)))
        return;
    TRACE("GroupRename()");
    if (NothingSelected("Group Rename"))
        return;
    std::string from;
    std::string to;
    if (!AskPatternRename(from, to)) {
        Post(ListerWindow(), UM_RECOUNT);
        return;
    }
    ListAnnouncer announcer(*this, *List());
    List()->BeginLoading();
    GroupRenameRows(List()->Table(), container ? GroupRenameMode::Container : GroupRenameMode::Folder, path,
        from, to, announcer);
    List()->EndLoading();
    Post(ListerWindow(), UM_RECOUNT);
}

void DirHandler::OpenInOther(Lister* otherLister)
{
    if (!otherLister)
        return;
    // Posted: the other lister is this job's destination and busy until the job ends.
    RequestGotoPath(otherLister->Handle(), CurrentPath(), 0);
}

std::uint8_t DirHandler::GetViewKind() const
{
    if (containerMode)
        return 4;
    if (sharesMode)
        return 3;
    if (deviceMode)
        return 1;
    if (networkMode)
        return 5;
    return 2;
}

int DirHandler::AddReference(const std::string& path, std::uint64_t size)
{
    if (!containerMode)
        return 0;
    return addSourceEntry(path, -1, 1) >= 0 ? 1 : 0;
}

// A server's share list is no place to put files into: its path is not a folder of this system.
int DirHandler::IsFileSystem() const
{
    return fileSystem && platform::IsAbsolutePath(CurrentPath()) ? 1 : 0;
}

int DirHandler::ShowsCounts() const
{
    return containerMode;
}

int DirHandler::IsBrowseList() const
{
    return browseList;
}

int DirHandler::AcceptsDrop() const
{
    return IsFileSystem();
}

int DirHandler::GetReceiveKind() const
{
    return containerMode ? 1 : 0;
}

// --- Single entries ---------------------------------------------------------------------------------

int DirHandler::addSourceEntry(const std::string& path, int ignored, int show)
{
    TRACE("addSourceEntry");
    if (!List())
        return -1;
    std::optional<int> row;
    if (containerMode) {
        const std::size_t slash = path.rfind(platform::kSeparator);
        if (slash != std::string::npos)
            row = AddEntry(List()->Table(), path.substr(0, slash + 1), path.substr(slash + 1), true);
    } else if (fileSystem && !sharesMode) {
        row = AddEntry(List()->Table(), platform::WithTrailingSlash(CurrentPath()), path, false);
    }
    if (!row || *row == ItemTable::kHiddenRow)
        return lastAddedRow = -1;
    if (show)
        List()->ShowAddedRow(*row);
    // AddRow answers minus the index of a row it replaced.
    return lastAddedRow = std::abs(*row);
}

int DirHandler::AddEntryToTable(ItemTable& table, const std::string& folder, const std::string& name)
{
    TRACE("addSourceEntry");
    if (ClassifyLocation(folder) != LocationKind::Folder)
        return -1;
    const std::optional<int> row = AddEntry(table, platform::WithTrailingSlash(folder), name, false);
    return row ? std::abs(*row) : -1;
}

std::optional<int> DirHandler::AddEntry(
    ItemTable& table, const std::string& folder, const std::string& name, bool container)
{
    platform::FolderEntry entry;
    // An entry that is there but cannot be examined is listed by its name, as a folder read lists it.
    if (platform::ReadEntry(folder, name, platform::ReadExtras::All, entry) && entry.complete)
        return std::nullopt;
    const std::string fullPath = folder + name;
    const ItemSlot icon = IconFor(fullPath, entry.IsFolderLike());
    if (container)
        return AddContainerRow(table, fullPath, entry, icon);
    return AddFolderRow(table, entry, icon, false, 0);
}

void DirHandler::RemoveEntry(const std::string& name)
{
    if (List())
        List()->RemoveRowByName(name);
}

void DirHandler::RemoveRow(int row)
{
    if (List())
        List()->RemoveRowAt(row);
}

ItemSlot DirHandler::IconFor(const std::string& path, bool isFolder)
{
    if (!List())
        return 0;
    return reinterpret_cast<ItemSlot>(List()->Icons().IconForFile(List()->ImageList(), isFolder, path));
}

ItemSlot DirHandler::KindIcon(int imageIndex)
{
    if (!List())
        return 0;
    return reinterpret_cast<ItemSlot>(List()->Icons().IconForKind(imageIndex));
}

std::vector<platform::NetworkShare> DirHandler::Shares() const
{
    return platform::NetworkShares(m_mountTable());
}

DirCache* DirHandler::Cache() const
{
    return List() ? &List()->Cache() : nullptr;
}

// --- The bookmark tree ------------------------------------------------------------------------------

namespace {

bool Holds(const BookmarkNode* tree, const void* node)
{
    if (tree == node)
        return true;
    for (int i = 0; tree && i < tree->ChildCount(); ++i) {
        if (Holds(tree->Child(i), node))
            return true;
    }
    return false;
}

} // namespace

bool DirHandler::InTree(const void* node) const
{
    return node && m_bookmarkRoot && Holds(m_bookmarkRoot(), node);
}

void DirHandler::OnListerThread(const std::function<void()>& call)
{
    m_uiThread->Run(call);
}

BookmarkLevel DirHandler::CopyLevel(const std::function<const BookmarkNode*()>& pick)
{
    BookmarkLevel level;
    OnListerThread([&] {
        const BookmarkNode* node = pick();
        if (!InTree(node))
            return;
        level.node = node;
        level.hasParent = node->parent != nullptr;
        for (int i = 0; i < node->ChildCount(); ++i) {
            const BookmarkNode* child = node->Child(i);
            level.entries.push_back({ child, child->name, child->isFolder != 0, child->isFTP != 0 });
        }
    });
    return level;
}

} // namespace moraine
