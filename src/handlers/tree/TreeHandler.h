// TreeHandler: the lister's folder tree, shown in place of the list in tree mode. It never takes
// a path of its own (a lister makes it current only by entering tree mode). The top level holds
// "Computer", whose children are the mounted volumes as the device list has them, and "Home";
// each folder's sub-folders are read the first time it is expanded. The tree's folder (its path)
// is the folder of the item last selected or dropped onto; Copy, Copy As, Move and Move As take
// that folder itself into the other lister's folder, and files dropped on an item go into its
// folder.
//
// Threads. Every item change runs on the lister's thread, through the tree control. Refresh, the
// copies, moves and drops run on the lister's job workers, and folders are read on reader threads
// of the handler's own; neither ever holds an item: they hand folder paths and what they read to
// the lister's thread, which finds the items again (or drops the result when the item went
// meanwhile). So a folder on a slow network mount never holds up the window.
//
// Watches. An expanded folder and each folder without sub-folders get a tree watch (folder names
// only; UM_TREE_CHANGED to the main frame, which has the listers pass it back as UM_UPDATETREE);
// a change reads that folder again and brings its items up to date. A handler holds at most
// WatchCap() watches, so a folder with thousands of sub-folders does not use up the user's
// watches; each watch is released (stop-when-idle) with its item.
#pragma once

#include "handlers/BaseHandler.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/JobWorkers.h"
#include "handlers/tree/TreeControl.h"
#include "platform/Volumes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace moraine {

class WatchList;

class TreeHandler : public BaseHandler {
public:
    static constexpr const char* kComputerText = "Computer";
    static constexpr const char* kHomeText = "Home";
    static constexpr int kDefaultWatchCap = 2000;

    // Built on no list control: the tree is its own (SetTree). Lister's thread.
    explicit TreeHandler(Lister* lister);
    // Waits for its readers and releases every watch its items hold. The tree control must still
    // exist. Lister's thread.
    ~TreeHandler() override;

    // --- Wiring (lister's thread, before the first job) ---------------------------------------------
    // The tree control (not owned; it outlives the handler).
    void SetTree(TreeControl* tree);
    TreeControl* Tree() const { return m_tree; }
    // Where the volumes come from; the device list's (platform::ListVolumes) by default.
    void SetVolumes(std::function<std::vector<platform::Volume>()> volumes);
    // The folder of the "Home" item, ending with "/"; the user's home by default, "" for none.
    void SetHomeFolder(std::string home);
    // The watch list; the process's tree watches (TreeWatches()) by default, null for none.
    void SetWatchList(WatchList* watches);
    void SetWatchCap(int cap);
    int WatchCap() const { return m_watchCap.load(); }
    // The watches the items hold now (reserved by reads on their way included). Any thread.
    int HeldWatches() const { return m_heldWatches.load(); }

    // --- Operations -----------------------------------------------------------------------------------
    // Sets the abort flag: a running copy or move stops at its next entry, Refresh at its next level.
    void Abort() override;
    // Fills the top level on first use (and brings the volumes up to date each time), then finds
    // the item of `path` expanding the folders on the way, selects it, shows its sub-folders and
    // makes it the tree's folder. A path outside the volumes (the device list, a site) selects
    // nothing. Labels: "Tree view".
    void Refresh(const std::string& path, int reread) override;
    // Sends the tree's folder to the other lister (posted; that lister is this job's destination).
    void OpenInOther(Lister* otherLister) override;
    // The tree's folder itself into the other lister's folder (named as it is, or as asked for in
    // the "As" variants). Nothing for an empty path, a destination that is no folder, or the
    // folder onto itself without a new name; a folder into itself or below itself is refused by
    // the file operations with a message.
    void Copy(Lister* otherLister) override;
    void CopyAs(Lister* otherLister) override;
    void Move(Lister* otherLister) override;
    void MoveAs(Lister* otherLister) override;
    // Files dropped on the tree: copied / moved into the drop target's folder (SetDropTarget);
    // without one they answer 0 and do nothing.
    int CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override;
    int MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override;
    // The selected item's folder, for a drag. Lister's thread.
    int FillDropFiles(std::vector<std::string>& paths) override;
    // The folder of the item the menu named (else the selected item's), when that is a sub-folder
    // of a volume (on any other item, or none, the status line says why nothing is done): Rename asks for a plain name and renames it, never onto another entry; Delete
    // asks the list's Delete question and moves it to the Trash; CreateShortcut asks for a name and
    // makes a shortcut to it beside it. Every list is told; the tree's items follow (a renamed item
    // keeps its selection and its open state; a deleted one's parent takes its selection).
    void Rename() override;
    void Delete() override;
    void CreateShortcut() override;
    // Where Delete reads its confirmation switches, on the lister's thread; the defaults without.
    void SetDeleteConfirmations(std::function<DeleteConfirmations()> confirmations);
    // Folder items take drops (DropTarget says which).
    int AcceptsDrop() const override { return 1; }

    // --- The tree's events (lister's thread) ----------------------------------------------------------
    // An item is being expanded: the first time, its sub-folders are read on a reader and
    // inserted when they arrive.
    void TreeItemExpanding(TreeItemRef item);
    // The selection moved to `item`: its folder becomes the tree's folder ("" for an item outside
    // the file system).
    void TreeSelectionChanged(TreeItemRef item);
    // A double click: the list shows the item's folder (the device list for "Computer"). Ignored
    // while a job of this handler runs.
    void TreeOpenItem(TreeItemRef item);
    // A right click on `item`: Open, Open in the other lister, Create shortcut, Delete, Rename,
    // Refresh, Properties. Create shortcut, Delete and Rename run as jobs of the lister on the
    // item's folder, and only for a sub-folder's item (not "Computer", "Home" or a volume);
    // Properties needs a folder. Ignored while a job of this handler runs.
    void TreeContextMenu(TreeItemRef item, ScreenPoint point);
    // The folder `path` changed on disk (UM_UPDATETREE): every item of that folder is brought up
    // to date (read on a reader): sub-folders that came appear, those that went disappear, open
    // branches stay open; an item not read yet only gets its expand button right.
    void UpdateTree(const std::string& path);
    // Deletes the sub-folders of `item` from the tree and reads them again.
    void RebuildItem(TreeItemRef item);

    // Whether files may be dropped on `item` (it names a folder).
    bool IsDropTarget(TreeItemRef item) const;
    // A drop on `item` is about to start CopyIn or MoveIn: its folder is taken now, as the drop
    // happens, for that job. False (nothing taken) when the item names no folder.
    bool SetDropTarget(TreeItemRef item);

    // The items whose folder is exactly `path` (ending with "/"), in no particular order. Lister's
    // thread.
    std::vector<TreeItemRef> ItemsOf(const std::string& path) const;
    // Where the path lookup ends: the item of `path` (ending with "/"), found below the volume of
    // "Computer" that holds it (the longest mount root that starts it) one component at a time,
    // names compared exactly; null when a component is missing or not read yet. Lister's thread.
    TreeItemRef FindItem(const std::string& path) const;
    // Reads of sub-folders started and not yet put into the tree. Lister's thread.
    int ReadsPending() const { return static_cast<int>(m_pending.size()); }
    // Readers whose folder is still being read (a read dropped meanwhile included). Each read's
    // end is posted to the lister's thread as it leaves this count. Any thread.
    int ReadersRunning() const { return m_readsRunning.load(); }

    // --- Fields -----------------------------------------------------------------------------------------
    std::atomic<int> askName { 0 }; // 1 while a Copy As or Move As runs
    std::atomic<int> abort { 0 }; // set by Abort, read by the copy and move loops

private:
    class UiWindow;
    // One sub-folder as a reader found it.
    struct Child {
        std::string name;
        bool hasSubFolders = false;
        bool link = false;
        WatchId watch = 0; // its leaf watch, reserved by the reader
    };
    struct Batch;
    struct TopLevel;
    // What the item commands act on, as the lister's thread saw the item.
    struct CommandTarget {
        std::string path; // the folder, ending with "/"; "" for none
        bool changeable = false; // a sub-folder's item: it may be renamed, deleted, linked to
        bool item = false; // an item was named or selected
    };
    struct WalkResult {
        TreeItemRef item = nullptr; // the path's item, when the walk got there
        TreeItemRef unread = nullptr; // the item whose sub-folders the walk needs next
    };

    // Runs `call` on the lister's thread and waits for it.
    void OnUi(const std::function<void()>& call);

    // Reading (any thread).
    Batch ReadBatch(const std::string& path, bool watchOwn);
    TopLevel ReadTopLevel();
    WatchList* Watches() const;
    WatchId Watch(const std::string& path);
    void Release(WatchId id);
    void ReleaseBatch(Batch& batch);

    // The lister's thread.
    void InstallTopLevel(TopLevel& top);
    // Reads the item's sub-folders on a reader: to fill it, or (`update`) to bring it up to date.
    std::uint64_t StartRead(TreeItemRef item, bool update);
    void TakeArrived();
    void ApplyFill(TreeItemRef item, Batch& batch);
    void ApplyUpdate(TreeItemRef item, Batch& batch);
    TreeItemDraft ChildDraft(const std::string& folder, Child& child);
    void Indexed(TreeItemRef item);
    void RemoveItem(TreeItemRef item);
    void RemoveChildren(TreeItemRef item);
    void Forget(TreeItemRef item);
    WalkResult Walk(const std::string& path) const;
    TreeItemRef Computer() const;
    void SetPathFromItem(TreeItemRef item);
    void ShowInOther(const std::string& path);

    // Refresh's path lookup with expanding, on the job's worker; answers whether it got there.
    bool ExpandTo(const std::string& path);

    // Copy, move and drops (TreeFileOps.cpp), on the job's worker.
    void CopyMove(Lister* otherLister, int code);
    void ReceiveDropped(const std::vector<std::string>& paths, const std::string& target, int code);
    std::string TakeDropTarget();
    // After the file operations: the tree's items of these folders are brought up to date.
    void FoldersChanged(const std::vector<std::string>& folders);

    // The item menu's commands (TreeCommands.cpp).
    CommandTarget TargetOf(TreeItemRef item) const;
    void StartCommand(int code, const CommandTarget& target);
    CommandTarget TakeCommandTarget();
    // Whether `target` may be changed; if not, the status line says why: `function` with nothing
    // selected, else `refusal`.
    bool Changeable(const CommandTarget& target, const char* function, const char* refusal) const;
    // Whether `path` is empty (Computer), the home folder or a volume's mount root. Any thread.
    bool IsTopOrVolume(const std::string& path) const;
    void ItemRenamed(const std::string& oldPath, Child& renamed);
    void ItemDeleted(const std::string& path);
    bool SelectionWithin(TreeItemRef item) const;

    TreeControl* m_tree = nullptr; // not owned
    std::function<std::vector<platform::Volume>()> m_volumes;
    std::string m_home;
    std::atomic<WatchList*> m_watches { nullptr };
    std::atomic<bool> m_ownWatchList { false }; // SetWatchList was called
    std::atomic<int> m_watchCap { kDefaultWatchCap };
    std::atomic<int> m_heldWatches { 0 };
    std::atomic<bool> m_capTraced { false };
    std::atomic<int> m_readsRunning { 0 }; // readers that have not handed their batch over yet

    // The lister's thread only.
    std::unordered_multimap<std::string, TreeItemRef> m_byPath;
    std::unordered_map<std::uint64_t, TreeItemRef> m_pending; // reads on their way, by ticket
    std::uint64_t m_nextTicket = 1;

    // Reads that arrived, waiting for the lister's thread.
    std::mutex m_arrivedMutex;
    std::vector<std::pair<std::uint64_t, std::unique_ptr<Batch>>> m_arrived; // guarded

    std::mutex m_dropMutex;
    std::string m_dropTarget; // guarded by m_dropMutex
    CommandTarget m_commandTarget; // guarded by m_dropMutex
    std::function<DeleteConfirmations()> m_deleteConfirmations; // called on the lister's thread

    std::unique_ptr<UiWindow> m_ui;
    JobWorkers m_readers; // last: destroyed first
};

} // namespace moraine
