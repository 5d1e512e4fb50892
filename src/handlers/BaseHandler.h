// BaseHandler: the one interface through which a lister drives whatever location it shows (a
// folder and the lists around it, an FTP site, an archive, the cached folders, its folder tree).
// Every command ends as a call of one of these operations on the lister's current handler. The
// base supplies working selection, path, status and abort operations and does nothing (or answers
// 0) for everything else, so a handler overrides only what its kind of location supports.
//
// Threads: operations started as jobs (the number after an operation is its job code) run on a job
// worker while the lister's thread goes on; the rest run on the lister's thread. A handler reads
// rows only under the table's lock and changes the list only through the list control.
//
// Notifications go to the lister window with Send (they complete before the handler goes on) or,
// where marked, Post. Text arguments are `const std::string*`, valid for the duration of the send.
#pragma once

#include "handlers/CacheClient.h"
#include "handlers/SiteRecord.h"
#include "platform/Event.h"
#include "platform/MessageQueue.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace moraine {

class BaseHandler;
class Lister;
class ListControl;

// The other lister as the destination of the running job (codes 103..106, 117, 119, 122, 153).
// The job's worker marks that lister busy for the operation's whole duration (it takes no other
// job and changes no path meanwhile) and reads its location once, before the operation starts;
// the operation reads it from here instead of asking the other lister again.
struct JobDestination {
    Lister* lister = nullptr;        // the destination lister; null outside such a job
    BaseHandler* handler = nullptr;  // its current handler, claimed (busy) for the job
    std::string path;                // its location when the job started
    // Whether files can be copied, moved or dropped into `path`: only a real folder, given by
    // an absolute path (a server's share list, the device list or the network are no target).
    bool folderTarget = false;
};

// What Copy, Move, Unzip and Synchronize say when the other lister shows no folder.
inline constexpr const char* kTargetNotAFolder = "Target lister must be a directory";

// Whether `handler`, showing `path`, is a folder that files can be put into.
bool IsFolderTarget(const BaseHandler* handler, const std::string& path);

// A point in screen coordinates (context menus).
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

class BaseHandler : public CacheClient {
public:
    // `lister` gets the notifications; `list` is the control whose table this handler fills (the
    // tree handler passes none and keeps its tree control itself). Neither is owned; both outlive
    // the handler. Starts idle, on the device list (""), with the abort event unset.
    BaseHandler(Lister* lister, ListControl* list);
    BaseHandler(const BaseHandler&) = delete;
    BaseHandler& operator=(const BaseHandler&) = delete;

    // --- The operations, in slot order ------------------------------------------------------------
    ~BaseHandler() override;  // 0

    // 1, 2: the lister has made this handler current / is leaving it. Lister's thread.
    virtual void Activate();
    virtual void Deactivate();
    // 3: 1 when this handler takes `path`, else 0. Lister's thread. Not const: a handler may note
    // what kind of location the path is while it decides.
    virtual int CanHandle(const std::string& path);
    // 4: asks the running operation to stop: sets the abort event. Lister's thread, while a job runs.
    virtual void Abort();

    // 5 [101], 6 [102]: select / deselect every row (ignored by single-select lists), then post
    // UM_RECOUNT.
    virtual void SelectAll();
    virtual void SelectNone();
    // 7 [108]: asks for a wildcard pattern ("Select Pattern") and adds the rows whose Name matches
    // it to the selection; rows that do not match keep their state. Does nothing without a "Name"
    // column, changes nothing on Cancel.
    virtual void SelectPattern();
    // 8 [120]: renames the selected files by an extension pattern.
    virtual void GroupRename();

    // 9 [153]: shows this location in the other lister.
    virtual void OpenInOther(Lister* otherLister);
    // 10 [154]: activates one row (enter a folder, open a file, follow a bookmark).
    virtual void OpenItem(int row);
    // 11, 12: right-click on a row / on the empty part of the list. Lister's thread.
    virtual void ItemContextmenu(int row, ScreenPoint point);
    virtual void ListerContextmenu(ScreenPoint point);
    virtual void NewFolder();        // 13 [111]
    virtual void Rename();           // 14 [107]
    virtual void Delete();           // 15 [112]
    virtual void SetAttributes();    // 16 [110]
    virtual void GroupAttributes();  // 17 [114]
    virtual void TimeStamp();        // 18 [121]

    // 19..24: operations on the selection with the destination lister's location as the target.
    // `otherLister` is the lister that is not the source (null when there is none).
    virtual void Copy(Lister* otherLister);       // 19 [103]
    virtual void CopyAs(Lister* otherLister);     // 20 [104]
    virtual void MoveAs(Lister* otherLister);     // 21 [106]
    virtual void Move(Lister* otherLister);       // 22 [105]
    virtual void Unarchive(Lister* otherLister);  // 23 [117]
    virtual void Find(Lister* otherLister);       // 24 [119]

    virtual void GoParent();  // 25 [155]
    // 26 [116]: loads `path` into the list; `reread` is 1 when the same location is shown again.
    virtual void Refresh(const std::string& path, int reread);
    // 27 [156]: opens an FTP site from a connection record.
    virtual void OpenSite(const SiteRecord& site);
    // 28 [157], 29 [158]: a cached folder changed on disk: re-read it / take its rows from the cache.
    virtual void UpdateDir(int slot);
    virtual void UpdateDirFromCache(int slot);
    virtual void CalculateSizes();  // 30 [118]
    // 31 [122]: selects the entries that differ from the other lister (whose selection it changes).
    virtual void Synchronize(Lister* otherLister);
    // 32, 33: never called; they keep the slots behind them in place.
    virtual void Spare32();
    virtual void Spare33();

    // 34: the column layout under which the lister stores column widths; 0 = none.
    virtual std::uint8_t GetViewKind() const;
    // 35: writes the location summary (free space, connection) to the lister's labels.
    virtual void UpdateStatus();
    // 36 [151], 37 [152]: receives files into this location by copying / moving. `paths` are full
    // paths; `sizes` is empty or holds one size per path. Answers non-zero when it took them.
    virtual int CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes);
    virtual int MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes);
    // [161]: makes a link to each of `paths` in this location (a drag's "Link here"). Answers
    // non-zero when it could; the default cannot.
    virtual int LinkIn(const std::vector<std::string>& paths);
    // Whether LinkIn can make links here now.
    virtual bool AcceptsLinks() const { return false; }
    // 38: offers one source file to a container location; 1 = taken (listed, not copied).
    virtual int AddReference(const std::string& path, std::uint64_t size);
    // 39: appends the full paths of the selected entries to `paths` for a drag; non-zero when there
    // is something to drag. Lister's thread.
    virtual int FillDropFiles(std::vector<std::string>& paths);
    // 40: removes selected rows whose file can no longer be read; answers the row count.
    virtual int PruneMissing();

    // 41..46: what kind of location this is (lister's thread and other handlers' operations).
    virtual int IsFileSystem() const;    // a real folder that can receive files directly
    virtual int ShowsCounts() const;     // shows file counts in the status line regardless
    virtual int IsBrowseList() const;    // the device list or the network: receives nothing
    virtual int AcceptsDrop() const;     // the list may be a drop target
    virtual int GetReceiveKind() const;  // 0 not at all, 1 as references (AddReference), 2 as a batch
    virtual int GetReceiveKind2() const;

    // 47: makes `path` current and shows it in the path box (UM_SETPATHTEXT). Any thread.
    virtual void SetPath(const std::string& path);
    // 48: shows two texts in the lister's label boxes (UM_SETLABELS); nothing is sent once the
    // lister window is gone. Any thread.
    virtual void SetStatusText(const std::string& text, const std::string& text2);
    // 49: adds one entry to the list; answers its row or -1 (the base always answers -1).
    int addSourceEntry(const std::string& path, int ignored, int show) override;
    // 50: removes the row with this name.
    void RemoveEntry(const std::string& name) override;
    // 51: removes a row by index.
    virtual void RemoveRow(int row);

    // Not a slot of its own [159]: a new file from the "Ne&w" menu's template `index`. The base
    // does nothing.
    virtual void NewFromTemplate(int index);
    // Not a slot of its own [160]: a shortcut to the entry the handler's item menu named (the
    // folder tree's). The base does nothing.
    virtual void CreateShortcut();
    // Not a slot of its own [162]: the menu of the list's empty area, shown and acted on by a job
    // (where the handler reads the disk to build it). The base does nothing.
    virtual void ListerMenu();
    // Not slots of their own [127, 128]: the selected files (or the cursor row's) in the viewer
    // window, and the first of them in the user's editor. The base does nothing.
    virtual void View();
    virtual void Edit();

    // Not slots of their own [123], [124]: Split file and Combine files on the selection, into the
    // destination's folder (handlers/fileops/Pieces.h). The base does nothing.
    virtual void SplitFile(Lister* otherLister);
    virtual void CombineFiles(Lister* otherLister);
    // Not a slot of its own [125]: asks for a "File filter" and has the list show only the rows it
    // lets through (ListControl::SetFilter); an empty pattern clears the filter. Does nothing
    // without a "Name" column.
    virtual void FilterRows();

    // Not a slot of its own: whether internal function `code` (101..128) does something where
    // this handler is now, so that buttons, menu items and keys can be disabled where it would do
    // nothing. The base offers every function but the bulk ones it leaves undone (Unzip 117,
    // FolderSize 118, Find 119, Synchronize 122, Split file 123, Combine files 124) and View and
    // Edit. Lister's thread.
    virtual bool Offers(int code) const;

    // Not a slot of its own: asks the work this handler left running after its jobs (FTP
    // transfers) to stop; quitting then waits for it. Lister's thread. The base has none.
    virtual void StopBackgroundJobs();

    // Not a slot of its own: addSourceEntry into a cached copy of a folder the lister does not show
    // (the cache's answer to UM_ADD_TO_CACHED). The base adds nothing and answers -1.
    int AddEntryToTable(ItemTable& table, const std::string& folder, const std::string& name) override;

    // --- Fields -------------------------------------------------------------------------------------
    Lister* Owner() const { return m_lister; }
    ListControl* List() const { return m_list; }
    // The lister's window, kept apart from the lister so that a notice to a lister that is gone
    // reaches nobody instead of a freed object.
    WindowHandle ListerWindow() const { return m_listerWindow; }

    // The location shown (the path field); "" is the device list. Any thread (a copy).
    std::string CurrentPath() const override;

    // 1 while a job of this handler runs: set by the lister before the worker starts, cleared by
    // the worker (or earlier by an operation that hands the lister a follow-up job). Any thread.
    int Busy() const { return m_busy.load(); }
    void SetBusy(int busy) { m_busy.store(busy); }
    // Sets busy when it is clear; false (nothing changed) when it was set already. The one way to
    // claim the handler for a job, so two threads can never both start one.
    bool TryMarkBusy();

    // Set by Abort; auto-reset, so a running operation consumes it once.
    Event& AbortEvent() { return m_abortEvent; }

    // The destination of the job that runs now (see JobDestination); empty outside one. Read on
    // the job's worker only; the worker sets it before the operation and clears it after.
    const JobDestination& Destination() const { return m_destination; }
    void SetDestination(JobDestination destination) { m_destination = std::move(destination); }

protected:
    // Stores the location without showing it (SetPath also fills the path box).
    void StorePath(const std::string& path);

    // Puts `text` on the main frame's status line: what a command that ends without doing
    // anything says instead of nothing at all. Any thread.
    static void StatusNotice(const std::string& text);
    // True when no row of the list is selected, after saying "<function>: nothing is selected" on
    // the status line. Any thread (the table's lock).
    bool NothingSelected(const char* function) const;
    // The "Name" text and the flags of row `row`, read under the table's lock; false when there
    // is no list or no such row. Any thread.
    bool NameAndFlags(int row, std::string& name, std::uint16_t& flags) const;

private:
    Lister* const m_lister;    // not owned
    ListControl* const m_list; // not owned
    const WindowHandle m_listerWindow;
    std::atomic<int> m_busy{0};
    mutable std::mutex m_pathMutex;
    std::string m_path;        // guarded by m_pathMutex
    Event m_abortEvent{Event::Reset::Auto, false};
    JobDestination m_destination;  // the job worker's only
};

}  // namespace moraine
