// What the tree handler's tests drive: a headless folder tree, a lister on the test's thread that
// owns it with a real tree handler (its jobs on real job workers, its reads on real readers), a
// folder lister beside it as the other lister, one directory cache and a main frame that relays
// the broadcasts; and a watch list whose changes come back to the tree as UM_UPDATETREE would.
#pragma once

#include "DirFixture.h"
#include "HandlerFixtures.h"

#include "core/WatchList.h"
#include "handlers/tree/TreeControl.h"
#include "handlers/tree/TreeHandler.h"
#include "platform/MessageQueue.h"

#include <functional>

namespace moraine::test {

// The tree control without widgets: nodes with their records, the expand button, the expanded
// and selected states. Expanding tells `onExpand`, as the widget tells its lister.
class HeadlessTree : public TreeControl {
public:
    std::function<void(TreeItemRef)> onExpand;

    std::vector<TreeItemRef> Append(TreeItemRef parent, std::vector<TreeItemDraft> items) override
    {
        std::vector<TreeItemRef> made;
        for (TreeItemDraft& draft : items)
            made.push_back(InsertAt(parent, ChildCount(parent), std::move(draft)));
        return made;
    }
    TreeItemRef InsertAt(TreeItemRef parent, int index, TreeItemDraft draft) override
    {
        auto node = std::make_unique<Node>();
        node->text = std::move(draft.text);
        node->icon = draft.icon;
        node->hasChildren = draft.hasChildren;
        node->record = std::move(draft.record);
        node->parent = NodeOf(parent);
        Node* made = node.get();
        auto& children = node->parent->children;
        children.insert(children.begin() + index, std::move(node));
        return made;
    }
    void Remove(TreeItemRef item) override
    {
        Node* node = NodeOf(item);
        for (const Node* at = m_selected; at; at = at->parent) {
            if (at == node)
                m_selected = nullptr;
        }
        removed += Count(*node);
        std::erase_if(node->parent->children, [node](const auto& child) { return child.get() == node; });
    }
    int ChildCount(TreeItemRef parent) const override
    {
        return static_cast<int>(NodeOf(parent)->children.size());
    }
    TreeItemRef Child(TreeItemRef parent, int index) const override
    {
        return NodeOf(parent)->children.at(static_cast<std::size_t>(index)).get();
    }
    TreeItemRef Parent(TreeItemRef item) const override
    {
        const Node* parent = NodeOf(item)->parent;
        return parent == &m_root ? nullptr : parent;
    }
    TreeRecord* Record(TreeItemRef item) const override { return NodeOf(item)->record.get(); }
    std::string Text(TreeItemRef item) const override { return NodeOf(item)->text; }
    bool HasChildren(TreeItemRef item) const override
    {
        return NodeOf(item)->hasChildren || !NodeOf(item)->children.empty();
    }
    void SetHasChildren(TreeItemRef item, bool on) override { NodeOf(item)->hasChildren = on; }
    void Expand(TreeItemRef item) override
    {
        NodeOf(item)->expanded = true;
        if (onExpand)
            onExpand(item);
    }
    bool IsExpanded(TreeItemRef item) const override { return NodeOf(item)->expanded; }
    void Select(TreeItemRef item) override { m_selected = item ? NodeOf(item) : nullptr; }
    TreeItemRef Selected() const override { return m_selected; }

    TreeIcon Icon(TreeItemRef item) const { return NodeOf(item)->icon; }
    // The texts of the item's children, in order.
    std::vector<std::string> Texts(TreeItemRef parent) const
    {
        std::vector<std::string> texts;
        for (const auto& child : NodeOf(parent)->children)
            texts.push_back(child->text);
        return texts;
    }
    // The records' paths from the top-level item down to `item`.
    std::vector<std::string> Chain(TreeItemRef item) const
    {
        std::vector<std::string> chain;
        for (const Node* at = NodeOf(item); at && at != &m_root; at = at->parent)
            chain.insert(chain.begin(), at->record->path);
        return chain;
    }
    // The watches every item holds now.
    std::vector<WatchId> Watches() const
    {
        std::vector<WatchId> ids;
        Collect(m_root, ids);
        return ids;
    }

    int removed = 0; // items deleted so far, those below a deleted item included

private:
    struct Node {
        std::string text;
        TreeIcon icon = TreeIcon::Folder;
        bool hasChildren = false;
        bool expanded = false;
        std::unique_ptr<TreeRecord> record;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };
    Node* NodeOf(TreeItemRef item) const
    {
        return item ? const_cast<Node*>(static_cast<const Node*>(item)) : const_cast<Node*>(&m_root);
    }
    static int Count(const Node& node)
    {
        int count = 1;
        for (const auto& child : node.children)
            count += Count(*child);
        return count;
    }
    static void Collect(const Node& node, std::vector<WatchId>& ids)
    {
        if (node.record && node.record->watch)
            ids.push_back(node.record->watch);
        for (const auto& child : node.children)
            Collect(*child, ids);
    }

    Node m_root;
    const Node* m_selected = nullptr;
};

// Waits, answering this thread's messages, until `done` holds or the limit passed.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kDirLimit)
{
    const auto queue = MessageQueue::Current();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::uint64_t seen = queue->WakeCount();
        ProcessMessages();
        if (done())
            return true;
        if (!queue->WaitForWake(seen, deadline))
            return done();
    }
}

// What both listers of the tree's tests have: a list control on the fixture's cache, the paths the
// handler asked them to go to and show, and job workers. Each waits for its jobs (Settle) before
// its handler goes.
class SideLister : public Window, public Lister {
public:
    SideLister(DirCache& cache, platform::IconProvider& images, IconCache& icons)
        : list(cache, images, icons)
    {
        list.SetLister(this);
    }
    WindowHandle Handle() const override { return Window::Handle(); }
    ListControl& List() override { return list; }
    int StartJob(int code, std::intptr_t argument = 0, std::intptr_t extra = 0) override
    {
        return moraine::StartJob(m_workers, MakeJob(*this, code, argument, extra));
    }
    LRESULT OnMessage(unsigned message, WPARAM, LPARAM lparam) override
    {
        if (message == UM_GOTOPATH)
            gotoPaths.push_back(*reinterpret_cast<const std::string*>(lparam));
        if (message == UM_SETPATHTEXT)
            pathText = *reinterpret_cast<const std::string*>(lparam);
        return 0;
    }

    ListControl list;
    std::vector<std::string> gotoPaths;
    std::string pathText;

protected:
    void WaitForJobs() { m_workers.WaitAll(); }
    void Settle()
    {
        m_workers.WaitAll();
        list.WaitForIdle();
    }

private:
    JobWorkers m_workers;
};

// A lister showing a folder with a folder handler: the other lister of the tree's jobs.
class FolderSide : public SideLister {
public:
    FolderSide(DirCache& cache, platform::IconProvider& images, IconCache& icons)
        : SideLister(cache, images, icons)
        , folders(this, &list)
    {
        list.SetHandler(&folders);
        list.SetViewport(20, 400);
    }
    ~FolderSide() override
    {
        Settle();
        list.SetHandler(nullptr);
    }
    CacheClient* CurrentHandler() const override { return const_cast<DirHandler*>(&folders); }
    void Show(const std::string& path)
    {
        ASSERT_EQ(StartJob(JobCode::Refresh, reinterpret_cast<std::intptr_t>(&path)), 1);
        WaitForJobs();
        ASSERT_TRUE(list.WaitForIdle(kDirLimit));
        ProcessMessages();
    }
    bool Shows(const std::string& name) const { return list.Table().DisplayIndexOf(name) >= 0; }

    DirHandler folders;
};

// The lister in tree mode: the headless tree, the tree handler on it (watched through `watches`
// when given), a list control for the broadcasts, and its job workers.
class TreeSide : public SideLister {
public:
    TreeSide(DirCache& cache, platform::IconProvider& images, IconCache& icons)
        : SideLister(cache, images, icons)
        , handler(this)
    {
        handler.SetTree(&tree);
        handler.SetHomeFolder({});
        handler.SetWatchList(nullptr);
        tree.onExpand = [this](TreeItemRef item) { handler.TreeItemExpanding(item); };
    }
    ~TreeSide() override { Settle(); }
    CacheClient* CurrentHandler() const override { return const_cast<TreeHandler*>(&handler); }

    // Runs job `code` to its end (and the reads it started).
    void Run(int code, std::intptr_t argument = 0)
    {
        ASSERT_EQ(StartJob(code, argument), 1);
        WaitForJobs();
        ASSERT_TRUE(ReadsDone());
    }
    void Show(const std::string& path) { Run(JobCode::Refresh, reinterpret_cast<std::intptr_t>(&path)); }
    void RunWith(int code, Lister& other) { Run(code, reinterpret_cast<std::intptr_t>(&other)); }
    bool ReadsDone()
    {
        return WaitUntil([this] { return handler.ReadsPending() == 0 && handler.ReadersRunning() == 0; });
    }

    // The item of `path` (ending with "/"), found the way the handler finds it.
    TreeItemRef Item(const std::string& path) const { return handler.FindItem(path); }
    // Selects the item of `path` as a click does.
    void Click(const std::string& path)
    {
        const TreeItemRef item = Item(path);
        ASSERT_NE(item, nullptr) << path;
        tree.Select(item);
        handler.TreeSelectionChanged(item);
    }

    HeadlessTree tree;
    TreeHandler handler;
};

// The main frame's part for tree watches: a change of a watched folder is handed to the tree as
// the frame and the lister hand it on (UM_TREE_CHANGED, then UM_UPDATETREE).
class TreeWatchTarget : public Window {
public:
    LRESULT OnMessage(unsigned message, WPARAM, LPARAM lparam) override
    {
        if (message == UM_TREE_CHANGED && lparam && handler)
            handler->UpdateTree(*reinterpret_cast<const std::string*>(lparam));
        return 0;
    }
    TreeHandler* handler = nullptr; // not owned
};

} // namespace moraine::test
