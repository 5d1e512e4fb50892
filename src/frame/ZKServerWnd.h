// ZKServerWnd: the main frame. It holds the menu bar, the status bar, the progress strip and the
// button panel as bands around MainView and its two listers, keeps which lister is the source and
// which the destination, turns menu commands, buttons, hotkeys and keys into work for the source
// lister, relays the broadcasts to every lister, and receives the cross-thread requests of the
// whole program (message boxes, job counting). It owns the scratch folder and asks before
// quitting while jobs run.
#pragma once

#include "core/ProductInfo.h"
#include "frame/Accelerators.h"
#include "frame/FrameLister.h"
#include "widgets/Menu.h"
#include "prefs/PrefsPickers.h"
#include "platform/Prompts.h"
#include "platform/Window.h"

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;

namespace moraine {

class BookmarksBar;
class ButtonBar;
class CacheRelay;
class CReBar;
class DirCache;
class FTPStatusWindow;
class JobAnnouncer;
class JobQueue;
class JournalKeeper;
class JobsWindow;
class LabelWnd;
class MainView;
class Preferences;
class PrefsDialog;
class ProgressStrip;
class TitleBar;

class ZKServerWnd : public QMainWindow, public Window {
    Q_OBJECT
public:
    // Main thread. Becomes the main frame that ReportMessage and UM_BUSY reach, makes TempFolder,
    // then builds MainView (whose listers `makeLister` makes), the bars, the hotkeys and the Tools
    // and Bookmarks menus. Not owned, all outlive the frame: `prompts` shows every message box
    // and input box sent here; `preferences` holds every setting; `cache` (may be null) is the
    // directory cache the broadcasts and folder changes concern.
    ZKServerWnd(Prompts& prompts, const ProductInfo& product, Preferences& preferences,
        ListerFactory makeLister, DirCache* cache = nullptr, QWidget* parent = nullptr);
    // Stores the band layout, "ModularView" and "ShowGrippers"; destroys the panels and the
    // listers, empties TempFolder (plain files go, a folder that still holds subfolders stays) and
    // hands the directory cache back to the application.
    ~ZKServerWnd() override;

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

    // Shows the frame as the stored placement says (maximised or normal).
    void ShowPlaced();

    // The viewer windows open now.
    int ViewerCount() const;

    // Handler jobs running in workers, as counted by UM_BUSY.
    int BusyCount() const { return m_busyCount; }
    int ListerCount() const { return m_listerCount; }
    // The scratch folder, ending with "/".
    const std::string& TempFolder() const { return m_tempFolder; }

    // --- Layout ----------------------------------------------------------------------------------
    // Builds the bands of the current layout from "ModBars" or "StdBars" (and, in the standard
    // layout, the bottom bar with the panel and the progress strip).
    void InitViews();
    // Writes the top bar's bands of the current layout and "LeftModListPercentage".
    void SaveViewLayout();
    // Switches between the standard and the modular layout and rebuilds the bands.
    void OnModularView();
    // The modular layout's band sizes for the current client size (nothing in the standard
    // layout or while minimised).
    void SizeModularBands();
    // A drag of a band of the top bar begins / ends / changes a child's size meanwhile.
    void BandDragBegun();
    void BandDragEnded();
    void BandChildSized();

    // --- Commands and keys -----------------------------------------------------------------------
    // The frame's command routing: buttons, menu items, hotkeys and the listers' commands.
    void OnCommand(int id);
    // The frame's key-down table for a virtual key; whether the key was used.
    bool OnKeyDown(std::uint16_t virtualKey);
    // A typed character: to the source list's type-ahead.
    void OnChar(char32_t character);
    // The release of Alt or F10 alone, and Alt with a character: to the menu bar.
    void OnSysKeyUp();
    void OnSysChar(char32_t character);

    // Fills the button panel from the stored button layout.
    void SetupButtons();
    void UpdateToolsMenu();
    // The Bookmarks menu and the Bookmarks Bar from the bookmark tree as it is now.
    void UpdateBookmarksMenu();
    void DoMenuBookmark(int id);
    // Opens bookmark `id` in the source lister, or the destination's (a Bookmarks Bar Ctrl+click):
    // a folder's path as a path, an FTP site as its site.
    void OpenBookmark(int id, bool inDestination);
    void OnAddBookmark();
    // A folder dropped on the Bookmarks Bar: a bookmark at the end of the tree, named after the
    // folder, saved at once.
    void AddFolderBookmark(const std::string& path);
    // A folder bookmark at the end of the tree under the next free id, saved; the menu and the
    // bar follow.
    void AppendBookmark(const std::string& name, const std::string& path);

    // --- Preferences (ZKServerWndPrefs.cpp) --------------------------------------------------------
    // Command 40042: the preferences dialog on the live settings. OK applies them all
    // (ApplyPreferences); Cancel keeps the hotkey, label and bookmark edits the dialog made at once,
    // so the hotkeys and the Bookmarks menu are rebuilt from them.
    void OnPrefs();
    // Saves the settings and brings every window in line with them: hotkeys, the Bookmarks menu,
    // the FTP connect defaults, the status bar's and the panel's fonts and colours with the band
    // heights in either layout, the caption, the listers' fonts, colours and list layout.
    void ApplyPreferences();
    // What the dialog opens its colour, font and folder choices with (the real dialogs unless
    // replaced), and how it is run (exec unless replaced); both for tests.
    void SetPrefsPickers(PrefsPickers pickers) { m_pickers = std::move(pickers); }
    using PrefsRunner = std::function<bool(PrefsDialog&)>;
    void SetPrefsRunner(PrefsRunner run) { m_runPrefs = std::move(run); }

    // --- Caption (ZKServerWndCaption.cpp) -----------------------------------------------------------
    // "TitleAuto98" 1 leaves the title bar to the desktop; 0 makes the window frameless with the
    // caption and sizing frame painted here. Switching keeps the geometry and the maximised state.
    void ApplyTitleMode();
    bool PaintsCaption() const { return m_paintedCaption; }
    TitleBar* Caption() const { return m_titleBar; } // null until the caption was first painted
    // The window edges a point of the sizing frame lies on (none outside it, or while maximised).
    Qt::Edges SizingEdgesAt(QPoint point) const;
    static constexpr int kSizingFrame = 4;
    static constexpr int kSizingCorner = 16;

    // --- What the pieces are ---------------------------------------------------------------------
    FrameLister* SourceLister() const { return m_source; }
    FrameLister* DestinationLister() const { return m_destination; }
    MainView* View() const { return m_view; }
    ButtonBar* MenuBar() const { return m_menuBar; }
    LabelWnd* StatusBar() const { return m_statusBar; }
    ProgressStrip* ProgressBars() const { return m_progress; }
    ButtonBar* ButtonPanel() const { return m_panel; }
    BookmarksBar* BookmarkButtons() const { return m_bookmarksBar; }
    CReBar* TopBar() const { return m_topBar; }
    CReBar* BottomBar() const { return m_bottomBar; } // null in the modular layout
    Menu& MainMenu() const { return *m_menu; }
    const AcceleratorTable& Accelerators() const { return m_accelerators; }
    int ModularListPercentage() const { return m_modListPercent; }
    // The FTP transfer window while transfer rows run; null otherwise.
    FTPStatusWindow* TransferWindow() const { return m_ftpWindow; }

    static constexpr const char* kBusyQuitText
        = "Moraine is busy, do you want to force a quit (this will kill all file operations)?";
    // How long a confirmed quit waits for the jobs it asked to stop before it ends the process.
    static constexpr std::chrono::milliseconds kQuitWait { 3000 };

    // A request to close that needs no confirmation (a logout, kill, a terminal closing): the
    // quit goes ahead as if confirmed, with the same bounded wait for running jobs.
    void QuitRequested();

    static constexpr int kStatusBarHeight = 16;
    static constexpr int kProgressBandHeight = 16;
    static constexpr int kBottomProgressHeight = 14;
    // The first start's window: this tall at most, and this much of the screen left to the window's
    // frame and title.
    static constexpr int kFirstStartHeight = 600;
    static constexpr int kFrameAllowance = 40;
    static constexpr int kNothingStored = -0x7FFFFFFF;
    static constexpr int kChangeCheckMs = 100;
    static constexpr int kNoticeHoldMs = 4000; // a job's status text stays at least this long

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EraseTempFolder();
    void DestroyPanels();

    // Building (ZKServerWndBars.cpp).
    void BuildBars(MainView* view);
    void CreateMenuBar();
    void CreateStatusBar();
    void CreateButtonPanel();
    void CreateBookmarksBar();
    // Shows or hides the bar's band and gives its buttons their style, as the settings say.
    void ApplyBookmarksBar();
    void SetMenuMarks();
    void ShowKeys();
    void RestoreFramePlacement();
    QRect FirstStartRect() const;
    void SaveFramePlacement();
    QWidget* PieceOfBand(int id, int& minHeight, int& childHeight);
    CReBar* CreateRebar(bool top);
    void InsertBottomBands();
    void RecalcLayout();
    // The height the modular layout's bands cover: the client less the log's band while it shows.
    int BandsHeight() const;
    void ReleasePieces();

    // Commands (ZKServerWndCommands.cpp).
    bool OnFunctionCommand(int id);
    bool OnMenuCommand(int id);
    void OnTreeView();
    void OnDetails();
    void OnRefresh();
    void OnGrippers();
    void OnSaveDivider();
    void OnShowLog();
    void OnListerCommand(int id, LPARAM lister);
    void ShowAboutBox();
    void CloseNow();
    // Asks every job to stop and waits for them at most kQuitWait; when one does not stop, the
    // process ends (ZelkorApp::EndProcessNow) without freeing what it uses.
    void EndJobsForQuit();
    // The tree marks, and every button and menu item of a function enabled exactly when the
    // source offers it (not Copy or Move while its tree shows; the location-bound ones where its
    // handler does them).
    void UpdateTreeState();
    bool SourceOffers(int function) const;

    // Listers and their messages.
    LRESULT OnListerActivated(LPARAM lister);
    void SwapListers();
    void MakeSource(FrameLister* lister);
    FrameLister* ListerOf(LPARAM lister) const;
    void StatusText(bool centred, const std::string* text);
    // "<function>: not available here" on the status line, for a key of a grayed function.
    void SayNotAvailable(int function);
    LRESULT Progress(unsigned message, int bar, LPARAM value);
    void SendToListers(unsigned message, WPARAM wparam, LPARAM lparam);
    void ApplicationActivated();
    void ShowChangedFolders();

    // The viewer windows View opens, one per file; closed with the frame (ZKServerWndCommands.cpp).
    void OpenViewer(const std::string& path);
    void CloseViewers();
    std::vector<QPointer<QWidget>> m_viewers;

    // Background jobs and the Jobs window (ZKServerWndJobs.cpp).
    void MakeJobQueue();
    void ShowJobsWindow();
    // Whether Copy, Move or Delete (`function`) is to run in the background: the preference says
    // so, or Shift is held with its button, menu item or key.
    bool InBackground(int function) const;
    // The quit's questions about background jobs: false when the user keeps the program running.
    // `keep` tells whether the jobs not ended are to be kept for the next start.
    bool AskAboutJobs(bool& keep);
    // Ends the background jobs (kept for the next start or not), waiting at most `limit`.
    bool StopJobs(bool keep, std::chrono::milliseconds limit);
    std::unique_ptr<JournalKeeper> m_journalKeeper;  // before the queue: outlives its jobs
    std::unique_ptr<JobQueue> m_jobQueue;
    JobsWindow* m_jobsWindow = nullptr;  // owned; a top-level window kept above the frame
    bool m_shiftCommand = false;         // the command running now came with Shift on its key
    bool m_keepJobs = false;             // the quit keeps the jobs not ended

public:
    JobQueue* Jobs() const { return m_jobQueue.get(); }
    // What a job queued by the frame itself (one resumed from the journal) tells the lists
    // through: the first lister's list; null where listers have frames of their own.
    std::shared_ptr<JobAnnouncer> AnnouncerForJobs() const;
    // The start's question about the jobs an earlier run did not finish (or kept when it quit);
    // those resumed are queued as background jobs.
    void OfferInterruptedJobs();
    JobsWindow* JobsView() const { return m_jobsWindow; }
    static constexpr const char* kKeepJobsText = "Keep the paused and queued jobs for the next start?";

private:
    // The FTP transfer window (ZKServerWndTransfers.cpp).
    LRESULT OnTransferMessage(unsigned message, WPARAM wparam, LPARAM lparam);
    void ShowTransferWindow();
    void CloseTransferWindow();

    // Preferences (ZKServerWndPrefs.cpp).
    void ApplyFrameFonts();
    void ApplyBandHeights();
    void SetBandHeight(CReBar& bar, int id, int height);
    int StatusBarHeight() const;

    // Caption (ZKServerWndCaption.cpp).
    void PlaceCaption();
    void ResizeBy(QPoint global);

    // Keys (ZKServerWndKeys.cpp).
    bool FilterKey(QKeyEvent& event);
    bool ListKey(const QKeyEvent& event);
    bool Navigate(std::uint16_t virtualKey);
    bool MultiWindow() const;

    Prompts& m_prompts;
    ProductInfo m_product;
    Preferences& m_prefs;
    ListerFactory m_makeLister;
    DirCache* m_cache; // not owned; may be null
    std::unique_ptr<CacheRelay> m_relay; // with the cache: the broadcasts to every list view
    int m_busyCount = 0; // main thread only
    int m_listerCount = 0;
    std::string m_tempFolder;

    QWidget* m_client = nullptr; // the central widget: the bars and MainView; owned by Qt
    MainView* m_view = nullptr; // a child of m_client
    ButtonBar* m_menuBar = nullptr; // the pieces: children of a bar or of m_client
    LabelWnd* m_statusBar = nullptr;
    std::string m_statusLine; // the latest centred status text, shown again by UM_STATUS_RESTORE
    ProgressStrip* m_progress = nullptr;
    ButtonBar* m_panel = nullptr;
    BookmarksBar* m_bookmarksBar = nullptr;
    CReBar* m_topBar = nullptr; // children of m_client
    CReBar* m_bottomBar = nullptr;
    QFont m_statusFont;
    QFont m_panelFont;
    std::shared_ptr<Menu> m_menu;
    AcceleratorTable m_accelerators;
    PrefsPickers m_pickers; // empty until the dialog first opens: then the real ones
    PrefsRunner m_runPrefs;
    TitleBar* m_titleBar = nullptr; // a child of the frame, shown while the caption is painted
    bool m_paintedCaption = false;
    Qt::Edges m_resizing; // our own resize where the window manager does none
    QPoint m_resizeFrom;
    QRect m_resizeStart;

    FrameLister* m_source = nullptr; // the listers belong to MainView
    FrameLister* m_destination = nullptr;
    int m_modListPercent = 50;
    bool m_bandDragging = false;
    bool m_sizingBands = false; // the modular sizing runs (its band changes resize children)
    bool m_startMaximized = false;
    bool m_closeNow = false; // the last lister frame closed: no busy question
    bool m_quitConfirmed = false; // from then on nobody is asked, and the jobs are being ended
    bool m_altAlone = false; // Alt is down and no other key went down since
    bool m_f10Hotkey = false; // the F10 that is down ran a hotkey
    int m_logGrowth = 0; // what showing the log added to the window's height
    QTimer m_changeTimer; // runs while folders changed by other programs wait to be shown
    QTimer m_noticeHold; // runs while a job's text holds the status line against the figures
    FTPStatusWindow* m_ftpWindow = nullptr; // owned; a top-level window kept above the frame
    bool m_transfersClosed = false; // the frame is going: no new transfer window
};

} // namespace moraine
