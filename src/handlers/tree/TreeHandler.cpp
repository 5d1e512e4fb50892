// The folder tree's handler: filling the tree, its watches, finding the item of a path and the
// tree's own events. Copying, moving and drops are in TreeFileOps.cpp, the item menu and its
// commands in TreeCommands.cpp.
#include "handlers/tree/TreeHandler.h"

#include "core/ItemCompare.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "core/WatchList.h"
#include "handlers/HandlerJob.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SubFolders.h"
#include "platform/Window.h"

#include <algorithm>
#include <utility>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "TreeHandler";

// A volume as "Computer" lists it: its mount root, with its label in front when it has one of
// its own.
std::string VolumeText(const platform::Volume& volume)
{
    const std::string root = platform::WithoutTrailingSlash(volume.root);
    if (volume.label.empty() || volume.label == platform::LastComponent(root))
        return root;
    return volume.label + " (" + root + ")";
}

TreeIcon VolumeIcon(const platform::Volume& volume)
{
    if (volume.network)
        return TreeIcon::Network;
    return volume.removable ? TreeIcon::Removable : TreeIcon::Volume;
}

} // namespace

// What a reader brings back for one folder.
struct TreeHandler::Batch {
    std::string path;
    bool ok = false; // the folder could be read
    bool update = false; // brings existing items up to date (else fills an item read first)
    bool probe = false; // only whether it has sub-folders (`any`) was asked
    bool any = false;
    std::vector<Child> children; // sorted by name
    WatchId own = 0; // the watch on the folder itself
};

// What Refresh reads for the top level.
struct TreeHandler::TopLevel {
    bool first = false; // the tree is empty: "Computer" and "Home" are made
    std::vector<platform::Volume> volumes;
    std::vector<Child> roots; // per volume: its sub-folders and leaf watch (name unused)
    std::string home;
    Child homeFolder;
};

class TreeHandler::UiWindow : public Window {
public:
    explicit UiWindow(TreeHandler& handler)
        : m_handler(handler)
    {
    }
    void Run(const std::function<void()>& call)
    {
        Send(this, UM_THREAD_CALL, 0, reinterpret_cast<LPARAM>(&call));
    }
    LRESULT OnMessage(unsigned message, WPARAM, LPARAM lparam) override
    {
        if (message == UM_THREAD_CALL && lparam)
            (*reinterpret_cast<const std::function<void()>*>(lparam))();
        else if (message == UM_TREE_FILLED)
            m_handler.TakeArrived();
        return 0;
    }

private:
    TreeHandler& m_handler;
};

TreeHandler::TreeHandler(Lister* lister)
    : BaseHandler(lister, nullptr)
    , m_home(platform::HomeFolder())
    , m_ui(std::make_unique<UiWindow>(*this))
{
}

TreeHandler::~TreeHandler()
{
    m_readers.WaitAll();
    {
        std::lock_guard lock(m_arrivedMutex);
        for (auto& [ticket, batch] : m_arrived)
            ReleaseBatch(*batch);
        m_arrived.clear();
    }
    if (m_tree) {
        for (int i = 0; i < m_tree->ChildCount(nullptr); ++i)
            Forget(m_tree->Child(nullptr, i));
    }
}

// --- Wiring -----------------------------------------------------------------------------------------

void TreeHandler::SetTree(TreeControl* tree)
{
    m_tree = tree;
}

void TreeHandler::SetVolumes(std::function<std::vector<platform::Volume>()> volumes)
{
    m_volumes = std::move(volumes);
}

void TreeHandler::SetHomeFolder(std::string home)
{
    m_home = home.empty() ? home : platform::WithTrailingSlash(home);
}

void TreeHandler::SetWatchList(WatchList* watches)
{
    m_watches = watches;
    m_ownWatchList = true;
}

void TreeHandler::SetWatchCap(int cap)
{
    m_watchCap = std::max(0, cap);
}

void TreeHandler::Abort()
{
    abort = 1;
}

void TreeHandler::OnUi(const std::function<void()>& call)
{
    m_ui->Run(call);
}

// --- Watches (any thread) ---------------------------------------------------------------------------

WatchList* TreeHandler::Watches() const
{
    return m_ownWatchList ? m_watches.load() : TreeWatches();
}

WatchId TreeHandler::Watch(const std::string& path)
{
    WatchList* watches = Watches();
    if (!watches)
        return 0;
    int held = m_heldWatches.load();
    do {
        if (held >= m_watchCap.load()) {
            if (!m_capTraced.exchange(true))
                TRACE("Tree watch limit reached: " + std::to_string(held) + " folders watched");
            return 0;
        }
    } while (!m_heldWatches.compare_exchange_weak(held, held + 1));
    const WatchId id = watches->AddNotify(path, UM_TREE_CHANGED, kTreeWatchFilter);
    if (id == 0)
        --m_heldWatches;
    return id;
}

void TreeHandler::Release(WatchId id)
{
    WatchList* watches = Watches();
    if (id == 0 || !watches)
        return;
    watches->ReleaseNotify(id, true);
    if (--m_heldWatches < m_watchCap.load())
        m_capTraced = false;
}

void TreeHandler::ReleaseBatch(Batch& batch)
{
    Release(std::exchange(batch.own, 0));
    for (Child& child : batch.children)
        Release(std::exchange(child.watch, 0));
}

// --- Reading (any thread) ---------------------------------------------------------------------------

TreeHandler::Batch TreeHandler::ReadBatch(const std::string& path, bool watchOwn)
{
    TRACE("TreeHandler::Fill()");
    Batch batch;
    batch.path = path;
    std::vector<platform::SubFolder> found;
    if (const platform::SystemError error = platform::ReadSubFolders(path, found)) {
        TRACE("TreeHandler::Fill(): cannot read " + path + ": " + error.text);
        return batch;
    }
    batch.ok = true;
    std::sort(found.begin(), found.end(), [](const platform::SubFolder& a, const platform::SubFolder& b) {
        return CompareNames(a.name, b.name.c_str()) < 0;
    });
    // The folder's own watch first: when the cap is near, an open folder matters more than a leaf.
    if (watchOwn)
        batch.own = Watch(path);
    batch.children.reserve(found.size());
    for (platform::SubFolder& sub : found) {
        Child child;
        child.name = std::move(sub.name);
        child.hasSubFolders = sub.hasSubFolders;
        child.link = sub.link;
        // A folder without sub-folders is watched so that its expand button comes when one is made.
        if (!child.hasSubFolders)
            child.watch = Watch(platform::JoinPath(path, child.name) + "/");
        batch.children.push_back(std::move(child));
    }
    TRACE("TreeHandler::Fill() done");
    return batch;
}

TreeHandler::TopLevel TreeHandler::ReadTopLevel()
{
    TopLevel top;
    top.volumes = m_volumes ? m_volumes() : platform::ListVolumes();
    for (const platform::Volume& volume : top.volumes) {
        Child root;
        // Removable media are not woken up, and network volumes not asked, for an expand button.
        root.hasSubFolders = volume.removable || volume.network || platform::HasSubFolders(volume.root);
        top.roots.push_back(root);
    }
    top.home = m_home;
    if (!top.home.empty())
        top.homeFolder.hasSubFolders = platform::HasSubFolders(top.home);
    return top;
}

// --- Refresh (job worker) ---------------------------------------------------------------------------

void TreeHandler::Refresh(const std::string& path, int reread)
{
    TRACE("TreeHandler::Refresh()");
    abort = 0;
    if (!m_tree)
        return;
    TopLevel top = ReadTopLevel();
    OnUi([&] {
        top.first = m_tree->ChildCount(nullptr) == 0;
        InstallTopLevel(top);
    });
    ExpandTo(path);
    SetStatusText("Tree view", {});
}

bool TreeHandler::ExpandTo(const std::string& path)
{
    if (!platform::IsAbsolutePath(path))
        return false; // the device list, the network, sites and archives are not in the tree
    const std::string target = platform::WithTrailingSlash(path);
    // One level a round: the lister's thread says which folder the walk needs next, this worker
    // reads it, and the lister's thread puts it in (unless a reader of its own was quicker).
    while (!abort) {
        std::string folder;
        std::uint64_t ticket = 0;
        OnUi([&] {
            const WalkResult walk = Walk(target);
            if (!walk.unread)
                return;
            folder = m_tree->Record(walk.unread)->path;
            ticket = m_nextTicket++;
            m_pending.emplace(ticket, walk.unread);
            ++m_tree->Record(walk.unread)->reads;
        });
        if (!ticket)
            break;
        auto batch = std::make_unique<Batch>(ReadBatch(folder, true));
        const bool read = batch->ok;
        OnUi([&] {
            {
                std::lock_guard lock(m_arrivedMutex);
                m_arrived.emplace_back(ticket, std::move(batch));
            }
            TakeArrived();
        });
        if (!read)
            break;
    }
    bool found = false;
    OnUi([&] {
        const TreeItemRef item = Walk(target).item;
        if (!item)
            return;
        found = true;
        m_tree->Expand(item);
        m_tree->Select(item);
        SetPathFromItem(item);
    });
    return found;
}

// --- The lister's thread ----------------------------------------------------------------------------

TreeItemRef TreeHandler::Computer() const
{
    return m_tree && m_tree->ChildCount(nullptr) > 0 ? m_tree->Child(nullptr, 0) : nullptr;
}

void TreeHandler::InstallTopLevel(TopLevel& top)
{
    if (top.first) {
        std::vector<TreeItemDraft> drafts;
        TreeItemDraft computer;
        computer.text = kComputerText;
        computer.icon = TreeIcon::Computer;
        computer.hasChildren = true;
        computer.record = std::make_unique<TreeRecord>();
        computer.record->filled = true;
        drafts.push_back(std::move(computer));
        if (!top.home.empty()) {
            TreeItemDraft home;
            home.text = kHomeText;
            home.icon = TreeIcon::Home;
            home.hasChildren = top.homeFolder.hasSubFolders;
            home.record = std::make_unique<TreeRecord>();
            home.record->path = top.home;
            home.record->name = top.home;
            if (!home.hasChildren)
                home.record->watch = Watch(top.home);
            drafts.push_back(std::move(home));
        }
        for (TreeItemRef item : m_tree->Append(nullptr, std::move(drafts)))
            Indexed(item);
    }
    const TreeItemRef computer = Computer();
    // The volumes as they are mounted now: those gone leave, new ones come at the end.
    for (int i = m_tree->ChildCount(computer) - 1; i >= 0; --i) {
        const TreeItemRef item = m_tree->Child(computer, i);
        const std::string& root = m_tree->Record(item)->path;
        if (std::none_of(top.volumes.begin(), top.volumes.end(), [&](auto& v) { return v.root == root; }))
            RemoveItem(item);
    }
    std::vector<TreeItemDraft> added;
    for (std::size_t i = 0; i < top.volumes.size(); ++i) {
        const platform::Volume& volume = top.volumes[i];
        const std::vector<TreeItemRef> shown = ItemsOf(volume.root);
        if (std::any_of(shown.begin(), shown.end(),
                [&](TreeItemRef item) { return m_tree->Parent(item) == computer; }))
            continue;
        TreeItemDraft draft;
        draft.text = VolumeText(volume);
        draft.icon = VolumeIcon(volume);
        draft.hasChildren = top.roots[i].hasSubFolders;
        draft.record = std::make_unique<TreeRecord>();
        draft.record->path = volume.root;
        draft.record->name = volume.root;
        if (!draft.hasChildren)
            draft.record->watch = Watch(volume.root);
        added.push_back(std::move(draft));
    }
    for (TreeItemRef item : m_tree->Append(computer, std::move(added)))
        Indexed(item);
    m_tree->Expand(computer);
}

void TreeHandler::Indexed(TreeItemRef item)
{
    if (const TreeRecord* record = m_tree->Record(item); record && !record->path.empty())
        m_byPath.emplace(record->path, item);
}

std::uint64_t TreeHandler::StartRead(TreeItemRef item, bool update)
{
    TreeRecord* record = m_tree->Record(item);
    if (!record || record->path.empty())
        return 0;
    const std::uint64_t ticket = m_nextTicket++;
    m_pending.emplace(ticket, item);
    ++record->reads;
    const std::string path = record->path;
    const bool probe = update && !record->filled;
    const bool watchOwn = !update || record->watch == 0;
    const WindowHandle ui = m_ui->Handle();
    ++m_readsRunning;
    m_readers.Start(
        [this, ticket, path, update, probe, watchOwn, ui] {
            auto batch = std::make_unique<Batch>();
            if (probe) {
                batch->path = path;
                batch->ok = true;
                batch->probe = true;
                batch->any = platform::HasSubFolders(path);
            } else {
                *batch = ReadBatch(path, watchOwn);
            }
            batch->update = update;
            {
                std::lock_guard lock(m_arrivedMutex);
                m_arrived.emplace_back(ticket, std::move(batch));
            }
            // Counted out before the post, so whoever the post wakes sees this read ended; the
            // thread's own end comes later and wakes no one.
            --m_readsRunning;
            Post(ui, UM_TREE_FILLED);
        },
        "TreeReader");
    return ticket;
}

void TreeHandler::TakeArrived()
{
    std::vector<std::pair<std::uint64_t, std::unique_ptr<Batch>>> arrived;
    {
        std::lock_guard lock(m_arrivedMutex);
        arrived.swap(m_arrived);
    }
    for (auto& [ticket, batch] : arrived) {
        const auto pending = m_pending.find(ticket);
        if (pending == m_pending.end()) {
            ReleaseBatch(*batch); // its item went meanwhile
            continue;
        }
        const TreeItemRef item = pending->second;
        m_pending.erase(pending);
        --m_tree->Record(item)->reads;
        if (batch->update) {
            ApplyUpdate(item, *batch);
        } else {
            ApplyFill(item, *batch);
            TRACE("TreeHandler::expand() done");
        }
    }
}

TreeItemDraft TreeHandler::ChildDraft(const std::string& folder, Child& child)
{
    TreeItemDraft draft;
    draft.text = child.name;
    draft.icon = child.link ? TreeIcon::FolderLink : TreeIcon::Folder;
    draft.hasChildren = child.hasSubFolders;
    draft.record = std::make_unique<TreeRecord>();
    draft.record->path = platform::JoinPath(folder, child.name) + "/";
    draft.record->name = std::move(child.name);
    draft.record->watch = std::exchange(child.watch, 0);
    return draft;
}

void TreeHandler::ApplyFill(TreeItemRef item, Batch& batch)
{
    TreeRecord* record = m_tree->Record(item);
    if (!batch.ok || record->filled) {
        // A folder that cannot be read is not expanded.
        if (!batch.ok && !record->filled)
            m_tree->SetHasChildren(item, false);
        ReleaseBatch(batch);
        return;
    }
    std::vector<TreeItemDraft> drafts;
    drafts.reserve(batch.children.size());
    for (Child& child : batch.children)
        drafts.push_back(ChildDraft(record->path, child));
    const std::vector<TreeItemRef> items = m_tree->Append(item, std::move(drafts));
    m_byPath.reserve(m_byPath.size() + items.size());
    for (TreeItemRef child : items)
        Indexed(child);
    // A leaf watch of the folder, from before it had sub-folders, serves as its own.
    if (record->watch == 0)
        record->watch = std::exchange(batch.own, 0);
    ReleaseBatch(batch);
    record->filled = true;
    m_tree->SetHasChildren(item, !items.empty());
}

// The items below `item` follow the folder as it is now, merged by name in their sorted order, so
// branches the user opened stay open.
void TreeHandler::ApplyUpdate(TreeItemRef item, Batch& batch)
{
    TreeRecord* record = m_tree->Record(item);
    if (!batch.ok) {
        ReleaseBatch(batch);
        return;
    }
    if (!record->filled) {
        m_tree->SetHasChildren(item, batch.probe ? batch.any : !batch.children.empty());
        ReleaseBatch(batch);
        return;
    }
    if (record->watch == 0)
        record->watch = std::exchange(batch.own, 0);
    int index = 0;
    for (Child& child : batch.children) {
        TreeItemRef existing = nullptr;
        while (index < m_tree->ChildCount(item)) {
            existing = m_tree->Child(item, index);
            if (CompareNames(m_tree->Record(existing)->name, child.name.c_str()) >= 0)
                break;
            RemoveItem(existing); // not in the folder any more
            existing = nullptr;
        }
        if (existing && m_tree->Record(existing)->name == child.name) {
            TreeRecord* kept = m_tree->Record(existing);
            if (!kept->filled)
                m_tree->SetHasChildren(existing, child.hasSubFolders);
            if (kept->watch == 0)
                kept->watch = std::exchange(child.watch, 0);
        } else {
            Indexed(m_tree->InsertAt(item, index, ChildDraft(record->path, child)));
        }
        ++index;
    }
    while (index < m_tree->ChildCount(item))
        RemoveItem(m_tree->Child(item, index));
    ReleaseBatch(batch);
    m_tree->SetHasChildren(item, m_tree->ChildCount(item) > 0);
}

// Releases what the items of a branch hold (watches, index entries, reads on their way); the
// records themselves go with the items.
void TreeHandler::Forget(TreeItemRef item)
{
    for (int i = 0; i < m_tree->ChildCount(item); ++i)
        Forget(m_tree->Child(item, i));
    TreeRecord* record = m_tree->Record(item);
    if (!record)
        return;
    Release(std::exchange(record->watch, 0));
    if (!record->path.empty()) {
        auto [from, to] = m_byPath.equal_range(record->path);
        for (auto it = from; it != to; ++it) {
            if (it->second == item) {
                m_byPath.erase(it);
                break;
            }
        }
    }
    if (record->reads > 0)
        std::erase_if(m_pending, [item](const auto& pending) { return pending.second == item; });
    record->reads = 0;
}

void TreeHandler::RemoveItem(TreeItemRef item)
{
    Forget(item);
    m_tree->Remove(item);
}

void TreeHandler::RemoveChildren(TreeItemRef item)
{
    TRACE("TreeHandler::recursiveDelete()");
    const int count = m_tree->ChildCount(item);
    for (int i = count - 1; i >= 0; --i)
        RemoveItem(m_tree->Child(item, i));
    TRACE("TreeHandler::ItemDeleted() done: " + std::to_string(count) + " items");
}

TreeHandler::WalkResult TreeHandler::Walk(const std::string& path) const
{
    const TreeItemRef computer = Computer();
    if (!computer || !platform::IsAbsolutePath(path))
        return {};
    // The volume that holds the path: the longest mount root it starts with (roots end with "/").
    TreeItemRef current = nullptr;
    std::size_t rootLength = 0;
    for (int i = 0; i < m_tree->ChildCount(computer); ++i) {
        const TreeItemRef volume = m_tree->Child(computer, i);
        const std::string& root = m_tree->Record(volume)->path;
        if (root.size() > rootLength && path.compare(0, root.size(), root) == 0) {
            current = volume;
            rootLength = root.size();
        }
    }
    if (!current)
        return {};
    std::string_view rest = std::string_view(path).substr(rootLength);
    while (!rest.empty()) {
        const std::size_t slash = rest.find(platform::kSeparator);
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty())
            continue;
        if (!m_tree->Record(current)->filled)
            return { nullptr, current };
        TreeItemRef next = nullptr;
        for (int i = 0; i < m_tree->ChildCount(current) && !next; ++i) {
            const TreeItemRef child = m_tree->Child(current, i);
            if (m_tree->Record(child)->name == component)
                next = child;
        }
        if (!next)
            return {};
        current = next;
    }
    return { current, m_tree->Record(current)->filled ? nullptr : current };
}

TreeItemRef TreeHandler::FindItem(const std::string& path) const
{
    return Walk(platform::WithTrailingSlash(path)).item;
}

std::vector<TreeItemRef> TreeHandler::ItemsOf(const std::string& path) const
{
    std::vector<TreeItemRef> items;
    auto [from, to] = m_byPath.equal_range(path);
    for (auto it = from; it != to; ++it)
        items.push_back(it->second);
    return items;
}

void TreeHandler::SetPathFromItem(TreeItemRef item)
{
    const TreeRecord* record = item ? m_tree->Record(item) : nullptr;
    SetPath(record ? record->path : std::string());
}

void TreeHandler::ShowInOther(const std::string& path)
{
    if (MainFrame())
        PostText(MainFrame(), UM_OPEN_IN_OTHER, static_cast<WPARAM>(ListerWindow()), path);
}

// --- The tree's events ------------------------------------------------------------------------------

void TreeHandler::TreeItemExpanding(TreeItemRef item)
{
    TreeRecord* record = m_tree && item ? m_tree->Record(item) : nullptr;
    if (!record || record->filled || record->reads > 0 || record->path.empty())
        return;
    TRACE("TreeHandler::expand()");
    StartRead(item, false);
}

void TreeHandler::TreeSelectionChanged(TreeItemRef item)
{
    if (m_tree && item)
        SetPathFromItem(item);
}

void TreeHandler::TreeOpenItem(TreeItemRef item)
{
    const TreeRecord* record = m_tree && item ? m_tree->Record(item) : nullptr;
    // As in the list: a double click while a job of the lister runs opens nothing, and the job's
    // busy mark is its own to clear.
    if (!record || Busy())
        return;
    PostText(ListerWindow(), UM_GOTOPATH, 0, record->path);
}

void TreeHandler::UpdateTree(const std::string& path)
{
    if (!m_tree)
        return;
    for (TreeItemRef item : ItemsOf(path))
        StartRead(item, true);
}

void TreeHandler::RebuildItem(TreeItemRef item)
{
    TreeRecord* record = m_tree && item ? m_tree->Record(item) : nullptr;
    if (!record || record->path.empty())
        return;
    RemoveChildren(item);
    record->filled = false;
    m_tree->SetHasChildren(item, true);
    if (m_tree->IsExpanded(item)) {
        TRACE("TreeHandler::expand()");
        StartRead(item, false);
    }
}

} // namespace moraine
