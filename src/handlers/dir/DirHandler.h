// DirHandler: local folders and the lists around them: the device list (""), the network
// neighbourhood (two backslashes), a server's shares (two backslashes and the server), folders
// (absolute paths, shown ending with "/") and the search-results container ("container:").
//
// Threads. The handler is made on its lister's thread. Refresh, UpdateDir, UpdateDirFromCache,
// OpenItem and GoParent run on the lister's job workers; UpdateStatus, addSourceEntry,
// AddEntryToTable, RemoveEntry and the mode answers may also run on the lister's thread. Rows are
// changed only through the list control's and the table's operations, which take the table's lock.
// The mode fields are atomics written by the job that loads a location and read by anyone.
//
// The bookmark tree belongs to the user-interface thread: a job never reads it itself but asks the
// handler's own window (made on the lister's thread) to copy what it needs, and rows keep nodes
// only as identities, checked against the tree before any use.
//
// Notifications: UM_ADDHISTORY carries the path as wparam, UM_SETPATHTEXT as lparam (const
// std::string*); UM_GOTOPATH the reread flag as wparam and the path as lparam; UM_LOADWIDTHS the
// view kind as wparam; UM_OPENSITE is posted with a SiteRecord* (the lister's once posted) as
// wparam.
#pragma once

#include "core/DirCache.h"
#include "handlers/BaseHandler.h"
#include "handlers/dir/DirColumns.h"
#include "handlers/dir/DirRows.h"
#include "platform/FolderReader.h"
#include "platform/MountTable.h"
#include "platform/NetworkMounts.h"
#include "platform/Prompts.h"
#include "platform/Templates.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace moraine {

class JobQueue;

class BookmarkNode;
class DirCache;
class IconCache;
class ItemTable;

namespace platform {
class IconProvider;
}

// The four switches of the "Delete Confirmations" settings: which selections Delete asks about.
struct DeleteConfirmations {
    bool singleFile = false;
    bool singleFolder = true;
    bool multiFile = true;
    bool multiFolder = true;
};

// Delete's question for `files` and `folders` selected: "You are about to delete", " multiple
// files" / " a file", " and", " multiple folders" / " a folder" as the switches allow, and
// "! Are you sure?"; empty when the switches ask nothing for this selection.
std::string DeleteQuestion(int files, int folders, const DeleteConfirmations& confirm);

class DirHandler : public BaseHandler {
public:
    // The names the labels show for the device list and the network.
    static constexpr const char* kComputerName = "Computer";
    static constexpr const char* kNetworkName = "Network neighborhood";

    // Made on the lister's thread; `list` (not owned) is the control whose table it fills.
    DirHandler(Lister* lister, ListControl* list);
    ~DirHandler() override;

    // --- Wiring (lister's thread, before the first job) --------------------------------------------
    // Where the bookmark tree's root is found each time the device list is loaded (it is replaced
    // when the bookmarks are saved); nothing gives a device list without bookmarks.
    void SetBookmarkRoot(std::function<BookmarkNode*()> root);
    // The mount table the network and the shares are read from; the system's by default.
    void SetMountTable(std::function<std::vector<platform::MountEntry>()> table);
    // Where Delete reads its confirmation switches, on the lister's thread; the defaults without.
    void SetDeleteConfirmations(std::function<DeleteConfirmations()> confirmations);
    // The program Edit starts (empty: $VISUAL or $EDITOR in a terminal, else the desktop's
    // program for the file), asked on the lister's thread each time.
    void SetEditorProgram(std::function<std::string()> program);

    // --- Operations --------------------------------------------------------------------------------
    // Empties the path: a location is shown again only through Refresh.
    void Activate() override;
    void Deactivate() override;
    // Takes the device list, the network and paths below it, absolute paths and "container:" in
    // any letter case; sets fileSystem for the path it takes (0 when refused).
    int CanHandle(const std::string& path) override;
    // Sets the abort flag that the copy and delete loops read.
    void Abort() override;
    // The base's pattern selection, in a file-system location only.
    void SelectPattern() override;
    // In a folder or the search-results container (elsewhere nothing): asks for the From and To
    // extensions (Cancel only recounts), renames the matching selected files with the list in its
    // loading state, announcing each rename to every list, then posts UM_RECOUNT.
    void GroupRename() override;
    // In a folder or the container: unpacks each selected file with unzip into the other lister's
    // folder, never replacing what is there, then has that lister read its folder again. unzip's
    // errors are shown; a destination that is not a folder gets "Target lister must be a
    // directory" into the status line.
    void Unarchive(Lister* otherLister) override;
    bool UnpackThroughLibarchive(const std::string& archive, const JobDestination& target, std::string& report);
    // Sends UM_GOTOPATH (reread 0, this location) to the other lister.
    void OpenInOther(Lister* otherLister) override;
    // By the row's kind: nothing for a separator; a bookmark (FTP sites are posted to the lister,
    // folders of the tree are shown inside the device list, folder bookmarks are gone to); the
    // parent row goes up; a link is followed (a dangling one opens nothing); a folder is entered; a
    // file is opened with the desktop's default program.
    void OpenItem(int row) override;
    // Up one level: a folder's parent, the device list from "/", a share's server from the folder
    // the share is mounted on, the network from a server, the device list from the network. From
    // the container: back to the previous location.
    void GoParent() override;
    // Loads `path`; `reread` keeps the user's view of the same location. A folder or server that
    // cannot be read resets busy and sends UM_GOBACK with the reason, nothing else.
    void Refresh(const std::string& path, int reread) override;
    // A cached folder changed on disk: re-read it into the list (keeping exactly the entries that
    // are there now) / take the slot's rows, while the slot's dirty count is not 0.
    void UpdateDir(int slot) override;
    void UpdateDirFromCache(int slot) override;
    // --- The commands on the whole selection (DirBulk.cpp) -------------------------------------------
    // In a folder, with another folder in `otherLister`: asks for the conditions ("Synchronize
    // folders"), then selects exactly the entries whose namesake there the conditions pick. A
    // destination that is not a folder only gets "Target lister must be a directory" into the
    // status line.
    void Synchronize(Lister* otherLister) override;
    // In a folder: each selected folder gets the total size of the files below it (links not
    // followed, virtual file systems not entered) in "Size", shown, and is deselected; other
    // selected rows are only deselected. Abort leaves the rest as it was.
    void CalculateSizes() override;
    // In a folder or the device list: asks for the criteria ("Find"), searches the selected files
    // and folders, shows the hits (see DirBulk.cpp for where they go) and "Found %d files" in the
    // status line.
    void Find(Lister* otherLister) override;
    // The bulk functions where they work: Unzip in a folder or the container, FolderSize,
    // Synchronize, Split file and Combine files in a folder, Find in a folder or the device list,
    // Filter in a folder or the container.
    bool Offers(int code) const override;

    // --- Split file and Combine files (DirPieces.cpp) -------------------------------------------------
    // In a folder, into the other lister's folder: each selected file is cut into pieces of the
    // size the "Split file" dialog asks for ("name.001", ... and "name.sha256"); the selected
    // pieces (any piece of a numbered set, or unnumbered files in name order) are joined into one
    // file, checked against its checksum file when there is one. See handlers/fileops/Pieces.h.
    void SplitFile(Lister* otherLister) override;
    void CombineFiles(Lister* otherLister) override;

    // --- Copy, move and delete (job workers) --------------------------------------------------------
    // In a folder or the container, on a snapshot of the selection taken at the start. Copy puts
    // the selected entries into the destination's folder (nothing when that is this folder;
    // Copy As asks a new plain name for each, "Copy <name>" / "As:"), hands files to a location
    // that takes a batch (one CopyIn with their sizes, receive kind 2) or lists them in a
    // container (AddReference, kind 1), and does nothing for the device list or the network.
    // Move (Move As: "Move <name>") only into another folder. Each entry done leaves the
    // selection; every lister showing a changed folder is told (broadcasts), both listers
    // recount, and each volume touched gets UM_DRIVECHANGED with its mount root.
    void Copy(Lister* otherLister) override;
    void CopyAs(Lister* otherLister) override;
    void Move(Lister* otherLister) override;
    void MoveAs(Lister* otherLister) override;
    // Asks the "Delete Confirmations" question when the switches say so, then moves the selected
    // entries into the Trash (FileOps::Delete).
    void Delete() override;
    // Copy, Move or Delete of the selection as a job of `queue`, on the lister's thread: the
    // selection is taken (its rows leave it) and the delete question asked now, the job runs
    // with neither lister busy. 1: queued; -1: nothing to do (said why, or the question was
    // answered No); 0: not a command for the background here (another code, a target that is
    // not a folder, a busy lister): run it as ever.
    int QueueJob(int code, Lister* otherLister, JobQueue& queue, bool startPaused = false);
    // Files dropped onto this folder: copied / moved into it. Folder mode only (0 elsewhere);
    // MoveIn does nothing for files dropped from this folder itself. Paths must be absolute.
    int CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override;
    int MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override;
    // A link (symbolic link) to each path, named as the entry it leads to; folder mode only. A
    // name that is taken is asked about as Create shortcut asks.
    int LinkIn(const std::vector<std::string>& paths) override;
    bool AcceptsLinks() const override;
    // The full paths of the selected entries (the ".." row left out). Lister's thread.
    int FillDropFiles(std::vector<std::string>& paths) override;

    // --- Folder commands and the right-click menus (DirCommands.cpp) ---------------------------------
    // Right-click on a row (not the ".." row, a bookmark or an inert row): Open, Open in the other
    // lister, Create shortcut, Rename, Delete, Properties. Rename, Delete and Open run as jobs of
    // the lister. Lister's thread.
    void ItemContextmenu(int row, ScreenPoint point) override;
    // Right-click on the empty part of the list (not in the container): starts ListerMenu as a
    // job of the lister. Lister's thread.
    void ListerContextmenu(ScreenPoint point) override;
    // The empty area's menu, on the job worker: "&Devices", "&History", "Re&fresh", "Ne&w" (folder,
    // shortcut, one entry per template, read again each time) and "P&roperties", and the choice.
    void ListerMenu() override;
    // Create shortcut of the item menu, on the job worker: a link to each selected entry.
    void CreateShortcut() override;
    // In a folder: asks for a name and makes the folder (mode 0777 less the umask).
    void NewFolder() override;
    // In a folder or the container (DirView.cpp): the selected files, or the cursor row's file
    // when nothing is selected, each in a viewer window (at most kMostViewed at once); folders are
    // left out. Edit starts the user's editor on the first of them.
    void View() override;
    void Edit() override;
    static constexpr int kMostViewed = 16;
    // In a folder or the container: asks for each selected entry's new name and renames it,
    // never replacing another entry.
    void Rename() override;
    // In a folder: asks for the name of a new file with the bytes of template `index` (of the list
    // the latest "Ne&w" menu showed) and writes it through the file operations.
    void NewFromTemplate(int index) override;
    // The templates the latest "Ne&w" menu showed. Any thread.
    std::vector<platform::TemplateFile> Templates() const;
    // Where the templates are read from; the user's Templates folder by default.
    void SetTemplatesFolder(std::function<std::string()> folder);

    // --- Attributes and times (DirAttributes.cpp) ------------------------------------------------------
    // In a folder or the container (elsewhere nothing), on a snapshot of the selection: "Set
    // Attributes" for each entry in turn (Cancel goes on, Abort stops), "Compressed" enabled where
    // the entry's volume can compress. Only the boxes the user changed are written, and of those
    // only what the entry does not have already; a changed entry is announced again, so every list
    // showing it rebuilds its row. Failures change nothing more and are not reported.
    void SetAttributes() override;
    // One "Set Attributes" in group mode for all the selected entries: a box is on when every entry
    // has the attribute, off when none has, mixed otherwise (and "Compressed" speaks for the
    // entries on volumes that can compress). OK changes the boxes the user changed to on or off on
    // every entry (folders too); a box left mixed leaves each entry as it is. Cancel or Abort
    // changes nothing.
    void GroupAttributes() override;
    // "TimeStamp" for each entry in turn: only the ticked times are set (the others stay exactly
    // as they are, to the nanosecond); "Do All" gives the remaining entries the same times without
    // asking. A date or time that does not read is refused with a message and asked again. An
    // entry whose times cannot be read ends the command.
    void TimeStamp() override;

    // 4 container, 3 shares, 1 device list, 5 network, 2 folder.
    std::uint8_t GetViewKind() const override;
    // The labels: "Container", the computer's or the network's name, or the volume's label (FAT
    // labels in mixed case) and its free space ("%.2fMB").
    void UpdateStatus() override;
    // In the container: lists the file (answers 1 when it was listed). Elsewhere 0.
    int AddReference(const std::string& path, std::uint64_t size) override;
    int IsFileSystem() const override;
    // The container's rows are files: the status line counts them.
    int ShowsCounts() const override;
    int IsBrowseList() const override;
    int AcceptsDrop() const override;
    int GetReceiveKind() const override;
    // Adds the entry `path` (a name in the current folder; a full path in the container), built
    // with its icon; `show` lets the list show it. Answers its row, or -1 (no such entry, or a
    // location without entries).
    int addSourceEntry(const std::string& path, int ignored, int show) override;
    int AddEntryToTable(ItemTable& table, const std::string& folder, const std::string& name) override;
    void RemoveEntry(const std::string& name) override;
    void RemoveRow(int row) override;

    // The volume query: for the volume that holds `path`, its free bytes (nothing on failure), its
    // label ("" on failure; the mount root for a volume without one) and its file-system type; each output optional. Also records whether
    // the volume can compress single files. Any thread; may block on a hung network mount.
    void QueryVolume(const std::string& path, std::optional<std::uint64_t>* freeBytes, std::string* label,
        std::string* fsName);

    // --- Fields ------------------------------------------------------------------------------------
    std::atomic<int> askName { 0 }; // 1 while a Copy As or Move As runs
    std::atomic<int> abort { 0 }; // set by Abort, read by the copy and delete loops
    std::atomic<int> browseList { 0 };
    std::atomic<int> compressible { 0 };
    std::atomic<int> fileSystem { 0 };
    std::atomic<int> sharesMode { 0 };
    std::atomic<int> containerMode { 0 };
    std::atomic<int> deviceMode { 0 };
    std::atomic<int> networkMode { 0 };
    std::atomic<std::uint64_t> watchId { 0 };
    const std::string computerName = kComputerName;
    const std::string networkName = kNetworkName;
    std::atomic<int> lastAddedRow { -1 };

    // The bookmark folder the device list shows (an identity; see the thread note above).
    const BookmarkNode* BookmarkLevelShown() const { return m_bookmarkNode.load(); }

private:
    class UiThread;
    enum class Outcome { Shown, Stopped };

    // Refresh's branches and its common end.
    void LoadDeviceList(const std::string& path, int reread);
    void LoadNetwork(const std::string& path, int reread);
    void LoadContainer(const std::string& path, int reread);
    Outcome LoadFolder(std::string path, int reread);
    Outcome LoadShares(const std::string& path, int reread);
    void FinishLoad(const std::string& path, int reread);
    // A cached location's shared steps: the path into the history, then the cache-build thread;
    // true when the cache restored the rows (path, labels and count are then shown too).
    bool ShownFromCache(const std::string& path, int reread);
    void ReleaseWatch();
    // Resets busy and sends UM_GOBACK with "Cannot read <path>: <why>" for the status line.
    void CannotRead(const std::string& why);
    void DefineView(DirView view);
    // The first steps of both cache updates: the slot of a real folder, locked through `lock`, when it
    // is marked dirty; null (and nothing held) otherwise.
    CacheSlot* OpenDirtySlot(int slot, SlotLockRef& lock);
    // Their last steps: one lister fewer to update, the slot unlocked, the status and the count shown.
    void CloseUpdatedSlot(CacheSlot& cached, SlotLockRef& lock);
    void SendWidths(int reread, int viewKind);
    void FillFolder(const std::string& path);

    // Copy, move and delete (DirFileOps.cpp).
    // One selected row, as a walk over the selection found it when it started.
    struct Picked {
        std::string key; // the row's key (Name, or Path in the container)
        std::string name; // the entry's own name
        std::string source; // its full path
        bool folder = false;
        std::uint64_t size = 0;
    };
    std::vector<Picked> PickSelection() const;
    void DeselectKey(const std::string& key);
    void CopySelection(Lister* otherLister, int code);
    void MoveSelection(Lister* otherLister, int code);
    void AnnounceGone(const Picked& entry, bool folder);
    void ReceiveDropped(const std::vector<std::string>& paths, int code);
    void DriveChanged(const std::string& path);
    bool InFolderOrContainer() const;

    // Split file and Combine files (DirPieces.cpp): the destination, when both listers are where
    // the commands work (else nothing, after saying why); the new entries announced.
    std::optional<JobDestination> PieceTarget(Lister* otherLister, const char* function);
    void AnnounceMade(const std::string& folder, const std::vector<std::string>& names);
    void EndPieces(const JobDestination& target); // progress closed, both lists recounted

    // Attributes and times (DirAttributes.cpp).
    bool InEntryLocation() const;
    void AnnounceAgain(const Picked& entry, bool hiddenList);
    void VolumesChanged(const std::set<std::string>& roots);
    int EntryIcon(const std::string& path, bool folder);

    // View and Edit (DirView.cpp): the files to show, the selected ones or the cursor row's; says
    // on the status line why there are none.
    std::vector<std::string> FilesToShow(const char* function);

    // Folder commands (DirCommands.cpp).
    std::vector<MenuEntry> ItemMenu(int row) const;
    std::vector<MenuEntry> EmptyAreaMenu();
    void CreateShortcuts();
    void NewShortcut();
    bool MakeShortcut(const std::string& folder, const std::string& name, const std::string& target);
    void ShowInOther(const std::string& path);

    // OpenItem's kinds.
    void OpenBookmark(std::uint16_t flags, const void* node);
    void ShowBookmarkFolder(const BookmarkLevel& level);
    void OpenFile(const std::string& path);
    std::string ChildPath(const std::string& name) const;

    // A copy of the bookmark folder that `pick` chooses, made on the lister's thread (where `pick`
    // runs too); an empty level when the node is not in the tree any more.
    BookmarkLevel CopyLevel(const std::function<const BookmarkNode*()>& pick);
    // Whether `node` is part of the current tree; the lister's thread only.
    bool InTree(const void* node) const;
    // Runs `call` on the lister's thread and waits for it.
    void OnListerThread(const std::function<void()>& call);

    // The row of one entry, as AddRow answers it; nothing when there is no such entry.
    std::optional<int> AddEntry(
        ItemTable& table, const std::string& folder, const std::string& name, bool container);
    ItemSlot IconFor(const std::string& path, bool isFolder);
    ItemSlot KindIcon(int imageIndex); // a device list or network row's icon
    std::vector<platform::NetworkShare> Shares() const;
    DirCache* Cache() const;

    std::atomic<const BookmarkNode*> m_bookmarkNode { nullptr };
    std::function<BookmarkNode*()> m_bookmarkRoot;
    std::function<std::vector<platform::MountEntry>()> m_mountTable;
    std::function<DeleteConfirmations()> m_deleteConfirmations;
    std::function<std::string()> m_editorProgram;
    std::unique_ptr<UiThread> m_uiThread;
    std::function<std::string()> m_templatesFolder;
    mutable std::mutex m_templatesMutex;
    std::vector<platform::TemplateFile> m_templates;  // guarded by m_templatesMutex
    ScreenPoint m_menuPoint {};                        // guarded by m_templatesMutex
};

} // namespace moraine
