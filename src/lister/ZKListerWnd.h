// ZKListerWnd: one lister, the window in which the user sees one location and acts on it. It owns
// the list, the folder tree, the path box, the two labels and the small buttons, the five
// handlers and the history of visited paths; it chooses the handler for every path it is sent to,
// turns commands into handler jobs, shows the status figures of its table, and is a drop target
// for file lists from this and other programs.
//
// Threads: a lister and its children live on the thread that creates them (the main thread in
// the single-window layout) and handle their messages there. Handler jobs run on workers, which
// reach the lister only through the messages of OnMessage.
//
// Messages to the main frame: UM_LISTER_ACTIVATED (lparam the Lister*), UM_STATUS_TEXT (wparam 1
// for the status line, 0 for a progress text; lparam const std::string*, sent), UM_STATUS_RESTORE
// (sent when a job's progress text is over), UM_PROGRESSBAR_*
// (the frame's progress strip). Commands of the child controls (153 from the other-side button)
// come out as the Command signal, queued like a posted command.
#pragma once

#include "handlers/JobWorkers.h"
#include "handlers/Lister.h"
#include "handlers/SiteRecord.h"
#include "lister/ListerHistory.h"
#include "lister/ListerLayout.h"
#include "platform/Window.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace moraine {

struct ProgressFigures;

class BaseHandler;
class DirCache;
class FlatButton;
class FolderTree;
class HandlerSet;
class LabelWnd;
class Preferences;
class TreeHandler;
class ZKListView;

namespace platform {
class IconProvider;
}

class ZKListerWnd;

// Makes the handler at `index` (0 zip, 1 folder, 2 FTP, 3 cache) for a lister and its list;
// null gives the standard one. The tree handler (4) is always the standard one.
using HandlerMaker
    = std::function<std::unique_ptr<BaseHandler>(int index, ZKListerWnd& lister, ListControl& list)>;

// How a lister is placed; chosen by whoever creates it.
struct ListerOptions {
    int number = 0; // 0 or 1; names its settings; child id 50 + number
    bool multiWindow = false; // lives in a frame of its own: no labels, buttons or progress
    OtherSideButton otherSide = OtherSideButton::None;
    HandlerMaker makeHandler; // empty: the five standard handlers
    // A folder given on the command line: opened instead of the stored start folder ("" is the
    // device list).
    std::optional<std::string> startFolder;
    // The entry of startFolder the cursor starts on (a file given on the command line); "" for
    // the first row.
    std::string startEntry;
};

// The lister's child controls' ids.
// The status line's notice for a command that met a busy lister, after the command's name.
inline constexpr const char* kNotRunWhileBusy = "was not run: this lister is still busy with its last command (Escape stops it)";

// A widget with this property set takes Tab itself (the path box completes folder names).
inline constexpr const char* kCompletesOnTab = "moraineCompletesOnTab";

inline constexpr int kHistoryButtonId = 1001;
inline constexpr int kDevicesButtonId = 1002;
inline constexpr int kTreeButtonId = 1003;
// The mark beside the path label while a filter hides rows; a click clears the filter.
inline constexpr int kFilterMarkId = 1005;
// The command by which the frame hears that the lister shows another location (its functions'
// buttons follow what the new location offers).
inline constexpr int kLocationShownCommand = 1004;
inline constexpr int kPathBoxId = 11;
inline constexpr int kTreeId = 15;
inline constexpr int kHistoryCommandBase = 5000;
// The command the other-side button gives the main frame.
inline constexpr int kOpenInOtherCommand = 153;

// Drop effects as a drag offers them; 0 allows all three (a right-button drag, which asks at
// the drop).
namespace DropEffect {
inline constexpr unsigned Copy = 1;
inline constexpr unsigned Move = 2;
inline constexpr unsigned Link = 4;
} // namespace DropEffect

// The menu at the drop of a right-button drag: its entries' ids.
namespace DropMenu {
inline constexpr int CopyHere = 1;
inline constexpr int MoveHere = 2;
inline constexpr int LinkHere = 3;
inline constexpr int Cancel = 4;
} // namespace DropMenu

// What the drop menu offers: an entry the place cannot take is grayed.
struct DropChoices {
    bool copy = false;
    bool move = false;
    bool link = false;
};

class ZKListerWnd : public QWidget, public Window, public Lister {
    Q_OBJECT
public:
    // Creates the children, the six handlers (ZipHandler, DirHandler, FTPHandler, CacheHandler,
    // TreeHandler, ArchiveHandler) and starts showing the start folder. `prefs`, `cache` and `images` are not
    // owned and outlive the lister. Lister's thread.
    ZKListerWnd(QWidget* parent, Preferences& prefs, DirCache& cache, platform::IconProvider& images,
        const ListerOptions& options);
    // Stores the exit folder (RememberFolders), asks a running job to stop and waits for it.
    ~ZKListerWnd() override;

    // --- Lister -----------------------------------------------------------------------------------
    WindowHandle Handle() const override { return Window::Handle(); }
    CacheClient* CurrentHandler() const override;
    ListControl& List() override;
    // Runs the current handler's job `code` (HandlerJob.h's MakeJob reads the arguments). Answers
    // 0 when the handler is busy ("Busy!").
    int StartJob(int code, std::intptr_t argument = 0, std::intptr_t extra = 0) override;

    // Every UM_ message of a lister. Text arguments are const std::string*; UM_ACTION's lparam
    // and UM_LISTER_ACTIVATED's are Lister*; UM_OPENSITE's wparam is a SiteRecord* whose
    // ownership passes to the lister; UM_DRIVE_UPDATE's wparam is the volume's mount root.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

    // --- For the main frame ----------------------------------------------------------------------
    int Number() const { return m_options.number; }
    int Id() const { return 50 + m_options.number; }
    BaseHandler* Handler() const;
    // The handlers in their order (0 zip, 1 folder, 2 FTP, 3 cache, 4 tree).
    BaseHandler* HandlerAt(int index) const;
    // The current handler's path; "" before a handler took one.
    std::string CurrentPath() const;
    bool ShowsTree() const { return m_treeMode; }
    // The "T" button: switches between the list and the tree.
    void ToggleTree();
    bool IsActive() const { return m_active; }
    // Makes this lister the active one (the status line, the "Hi" label colours,
    // UM_LISTER_ACTIVATED); nothing when it is already.
    void Activate();
    // Another lister became active: the path label takes its normal colours.
    void Deactivate();
    // Between UM_JOB_START and UM_JOB_END: of its own job, or of a job of the other lister
    // that has this one as its destination.
    bool IsBusy() const { return m_busyMark || m_destinationMarks > 0; }
    // Asks the current handler's running operation to stop.
    void AbortJob();
    // The full paths of the selected entries, or of the cursor row when none is selected (not
    // ".."); empty outside a folder or while the tree shows.
    std::vector<std::string> SelectedPaths() const;
    // Whether a user function can run here: the list shows a folder.
    bool OffersUserFunctions() const;
    // As AbortJob, and every handler's work that goes on after its jobs (FTP transfers).
    void AbortAllJobs();
    JobWorkers* BackgroundJobs() override { return &m_background; }
    // The child controls' commands: 1001 "H", 1002 "D", 1003 "T", 153 the other-side button.
    void OnCommand(int id);

    const ListerHistory& History() const { return m_history; }
    // The last status line built ("" when the location shows no counts), or the notice shown in
    // its place (a place that could not be shown).
    const std::string& StatusText() const { return m_statusText; }
    // The history menu's entries: (5000 + position, path) of the non-empty entries.
    std::vector<std::pair<int, std::string>> HistoryMenuEntries() const;

    // The width at which the list shows every default column of the device list and of a folder
    // in the lister's fonts, with its scroll bar and frame.
    int WidthForColumns() const;

    ZKListView* ListWidget() const { return m_list; }
    FolderTree* Tree() const { return m_tree; }
    QLineEdit* PathBox() const { return m_pathBox; }
    LabelWnd* PathLabel() const { return m_pathLabel; }
    LabelWnd* FreeLabel() const { return m_freeLabel; }
    FlatButton* Button(int id) const;
    FlatButton* OtherSideButtonWidget() const { return m_otherSide; }
    // The filter mark: shown while a filter is on ("Filter: <pattern> (<n> hidden)").
    FlatButton* FilterMark() const { return m_filterMark; }
    JobWorkers& Workers() { return m_workers; }
    // The lister's jobs and the handlers' work that runs on after them (FTP transfers), waited
    // for as one; true when all have ended within `limit`.
    bool WaitForAllJobs(std::chrono::milliseconds limit);

Q_SIGNALS:
    // A command for the main frame (posted: emitted from the event loop).
    void Command(int id);
    // The lister entered (true) or left tree mode.
    void TreeModeChanged(bool treeMode);
    // A handler showed a location (its path went into the path box).
    void LocationShown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Creation steps.
    void CreateLabelsAndButtons();
    void CreateList();
    void CreateTree();
    void CreatePathBox();
    void CreateHandlers();
    void OpenStartFolder();
    std::string StartPath() const;

    // Paths and jobs.
    // `flags` is UM_GOTOPATH's wparam (kGotoReread, kGotoFromJob); `unknown` (when given)
    // tells whether no handler takes the path.
    LRESULT GotoPath(const std::string& path, std::uintptr_t flags, bool* unknown = nullptr);
    LRESULT Action(int code, Lister* destination);
    LRESULT QueueInBackground(int code, Lister* destination);
    // UM_ACTION with a user function's id (ZKListerWndUser.cpp).
    LRESULT RunUserFunction(int id, Lister* destination);
    LRESULT OpenSite(const SiteRecord& site);
    // Claims `handler` for a new job: false when it is busy. A job of this lister that has
    // already cleared its handler (an operation that handed back a follow-up request) is waited
    // for first, so that its ending cannot clear the new job's claim.
    bool Claim(BaseHandler* handler);
    void StartRefresh(BaseHandler* handler, const std::string& path, int reread);
    void WaitForFolderCheck();
    void JobStarted(WPARAM kind);
    void JobEnded(WPARAM kind);
    // UM_GOBACK from a handler that could not show its location.
    void GoBackFrom(const std::string& notice);
    void CursorOnThisFolder();
    // Selects the cursor row for a function that acts on it (nothing else selected); false when
    // it did not.
    bool SelectCursorRow();
    void DeselectAll();
    // A message for the status line in place of the figures, until the user next acts here.
    void ShowNotice(const std::string& notice);

    // Status, labels, progress.
    void Recount();
    void PostStatus(int flag, const std::string& text);
    void SetLabels(const std::string& path, const std::string& free);
    void SetPathText(const std::string& path);
    void OnPathEnter();
    // What the box holds as a path: the shown location's own bytes while the text is unchanged.
    std::string PathBoxText() const;
    // The box shows the lister's location again.
    void ShowPathInBox();
    // Tab in the path box: the folder name typed is completed (a beep when nothing matches).
    void CompletePathBox();
    void ClearNotice();
    void FocusPath();
    void ProgressBegin(int count, const std::string& title);
    void ProgressStep(bool advance, const std::string& item);
    void ProgressEnd();
    void ProgressOverall(const ProgressFigures& figures);
    // The job's progress text leaves the status line: the frame shows the active lister's text
    // again (this lister may not be the active one: a drop onto it runs its own job).
    void EndProgressText();
    void BytesMessage(unsigned message, LPARAM value);
    void DriveUpdate(const std::string& mountRoot);

    // Settings.
    void ApplyColors();
    void ApplyFonts();
    // UM_APPLYLAYOUT: the list takes the "Listview Layout" settings again (formats, what a refresh
    // and the cache keep), recounts its status line and redraws.
    void ApplyListLayout();
    void ApplyLabelColors();
    LRESULT SaveWidths();
    void LoadWidths(int viewKind);
    void SaveStartDir();

    // History.
    void ShowHistoryMenu();

    // Activation and the context menu.
    void ContextMenuAt(const QPoint& listPoint, const QPoint& globalPoint);

    // Tree.
    void EnterTreeMode();
    void LeaveTreeMode();
    // After tree mode: the folder the list shows takes the changes the tree mode kept from it.
    void CatchUpList();
    void TreeMouse(QEvent* event);
    void UpdateTree(const std::string& path);

    // Drag and drop.
    void BeginDrag(unsigned effects);
    Qt::DropAction DropActionFor(const QDropEvent* event);
public:
    // The menu at the drop of a right-button drag (Copy here, Move here, Link here, Cancel), then
    // the chosen job with `paths`. Answers the job code started (CopyIn, MoveIn, LinkIn), 0 for
    // Cancel or a dismissed menu.
    int AskDropAction(const std::vector<std::string>& paths, DropChoices choices, const QPoint& at);

private:
    // The tree item under a drag at `at` (the lister's coordinates), or null.
    QTreeWidgetItem* TreeItemAt(const QPointF& at) const;
    void Layout();

    Preferences& m_prefs;
    DirCache& m_cache;
    platform::IconProvider& m_images;
    const ListerOptions m_options;

    // Children, owned by the widget.
    LabelWnd* m_pathLabel = nullptr;
    LabelWnd* m_freeLabel = nullptr;
    std::array<FlatButton*, 3> m_buttons {}; // "T", "H", "D"
    FlatButton* m_otherSide = nullptr;
    FlatButton* m_filterMark = nullptr;
    int m_filterMarkWidth = 0;
    void UpdateFilterMark();
    ZKListView* m_list = nullptr;
    FolderTree* m_tree = nullptr;
    QLineEdit* m_pathBox = nullptr;
    int m_pathBoxHeight = 0;

    std::unique_ptr<HandlerSet> m_handlers;
    TreeHandler* m_treeHandler = nullptr; // in m_handlers
    BaseHandler* m_replaced = nullptr; // the handler tree mode stands in for

    ListerHistory m_history;
    std::string m_statusText;
    std::string m_notice; // shown instead of the figures; "" when none
    std::string m_progressTitle;
    std::string m_pathBoxBytes; // the path last shown in the box, as bytes
    bool m_treeMode = false;
    bool m_busyMark = false;
    int m_destinationMarks = 0;
    // A job's path request that met a busy handler; taken up when the job marks are gone.
    std::optional<std::pair<std::string, std::uintptr_t>> m_deferredPath;
    int m_jobCode = 0; // the code of the job started last on a worker
    bool m_cursorRowJob = false; // the running job acts on the cursor row, selected for it
    std::unique_ptr<SiteRecord> m_deferredSite; // a job's UM_OPENSITE, kept while busy
    bool m_active = false;
    bool m_progressOwner = false;
    bool m_firstStep = false;
    bool m_overall = false; // the job gives the whole command's figures: the bar shows those
    bool m_progressShown = false; // a progress text of this lister's job is in the status line
    QPoint m_treePress;
    Qt::MouseButton m_treeButton = Qt::NoButton;
    bool m_treeDragging = false;

    // The handlers' work that goes on after their jobs (FTP transfers): apart from m_workers, so
    // that starting a job never waits for a transfer.
    JobWorkers m_background;
    JobWorkers m_workers; // last: destroyed first, waiting for the jobs while all they use lives
};

} // namespace moraine
