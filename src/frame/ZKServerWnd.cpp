// The main frame: its life, the messages it receives and relays, the quit question.
#include "frame/ZKServerWnd.h"

#include "handlers/HandlerJob.h"
#include "handlers/jobs/JobQueue.h"
#include "handlers/jobs/JournalKeeper.h"

#include "core/CacheRelay.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "core/ZelkorApp.h"
#include "widgets/BookmarksBar.h"
#include "widgets/ButtonBar.h"
#include "frame/CReBar.h"
#include "frame/MainMenu.h"
#include "frame/MainView.h"
#include "widgets/ProgramIcon.h"
#include "frame/ProgressStrip.h"
#include "lister/LabelWnd.h"
#include "platform/Files.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "Zelkor";
}

ZKServerWnd::ZKServerWnd(Prompts& prompts, const ProductInfo& product, Preferences& preferences,
    ListerFactory makeLister, DirCache* cache, QWidget* parent)
    : QMainWindow(parent)
    , m_prompts(prompts)
    , m_product(product)
    , m_prefs(preferences)
    , m_makeLister(std::move(makeLister))
    , m_cache(cache)
{
    TRACE("ServerWnd creation");
    m_busyCount = 0;
    m_listerCount = 0;
    SetMainFrame(Handle());
    setWindowTitle(QString::fromStdString(product.Caption()));
    // Every window of the program (dialogs too) carries the program's icon.
    QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(QApplication::windowIcon());
    // Not checked: a missing scratch folder only shows when an archive member is opened.
    m_tempFolder = platform::TempFolderPath();
    platform::MakePrivateFolder(m_tempFolder);
    TRACE("Tempdir ok");

    m_menu = BuildMainMenu();
    m_menu->SetGrayed(ID_FTP_PROGRESS, true); // until there are transfers to show
    MakeJobQueue();
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    // The view announces itself with UM_BUILD_BARS, which builds the bars around it.
    new MainView(m_client, Handle(), m_makeLister, m_prefs.profile());
    Send(this, UM_RELOAD_HOTKEYS);
    m_modListPercent = LeftModListPercentage(m_prefs.profile());
    if (!MultiWindow()) {
        UpdateBookmarksMenu();
        UpdateToolsMenu();
    }
    ApplyTitleMode();
    qApp->installEventFilter(this);
    m_noticeHold.setSingleShot(true);
    m_noticeHold.setInterval(kNoticeHoldMs);
    connect(&m_noticeHold, &QTimer::timeout, this, [this] {
        const std::string line = m_statusLine;
        StatusText(true, &line);
    });
    m_changeTimer.setInterval(kChangeCheckMs);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] { ShowChangedFolders(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ApplicationActivated();
    });
}

ZKServerWnd::~ZKServerWnd()
{
    TRACE("ServerWnd destruction");
    qApp->removeEventFilter(this);
    TRACE("Axx destroyed");
    if (m_topBar) {
        SaveViewLayout();
        m_prefs.profile().WriteInt("Main", "ModularView", m_prefs.ModularView);
        m_prefs.profile().WriteInt("Main", "ShowGrippers", m_prefs.ShowGrippers);
    }
    CloseViewers();
    EraseTempFolder();
    DestroyPanels();
    if (JobQueue::Current() == m_jobQueue.get())
        JobQueue::SetCurrent(nullptr);
    if (MainFrame() == Handle())
        SetMainFrame(0);
}

void ZKServerWnd::DestroyPanels()
{
    m_source = m_destination = nullptr;
    delete m_panel;
    m_panel = nullptr;
    TRACE("1");
    delete m_statusBar;
    m_statusBar = nullptr;
    delete m_progress;
    m_progress = nullptr;
    delete m_bookmarksBar;
    m_bookmarksBar = nullptr;
    TRACE("2");
    // Background jobs tell the listers' lists of their changes: they end first.
    StopJobs(false, std::chrono::milliseconds::max());
    // The listers hold cache slots and their jobs reach the cache: they go before it.
    delete m_view;
    m_view = nullptr;
    TRACE("3");
    delete m_menuBar;
    m_menuBar = nullptr;
    TRACE("6");
    if (ZelkorApp* app = ZelkorApp::Instance())
        app->DestroyDirCache();
    m_relay.reset();
    m_cache = nullptr;
    TRACE("7");
    delete m_client;
    m_client = nullptr;
    m_topBar = m_bottomBar = nullptr;
    TRACE("8");
    TRACE("9");
    // After the listers: their transfer jobs have ended and reported their rows by now.
    CloseTransferWindow();
    m_transfersClosed = true;
    TRACE("10");
}

void ZKServerWnd::EraseTempFolder()
{
    TRACE("Erasing contents of temp dir");
    // Plain files go; a folder that still holds subfolders stays, as does anything we cannot open.
    platform::EraseFilesAndFolder(m_tempFolder);
    TRACE("temp dir gone");
    TRACE("temp dir gone 2");
}

bool ZKServerWnd::MultiWindow() const
{
    return m_prefs.MultiWindowMode != 0;
}

LRESULT ZKServerWnd::OnMessage(unsigned message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case UM_BUILD_BARS:
        BuildBars(reinterpret_cast<MainView*>(lparam));
        return 1;
    case UM_LISTER_ACTIVATED:
        return OnListerActivated(lparam);
    case UM_STATUS_TEXT:
        StatusText(wparam != 0, reinterpret_cast<const std::string*>(lparam));
        return 1;
    case UM_STATUS_RESTORE: {
        m_noticeHold.stop();
        const std::string line = m_statusLine;
        StatusText(true, &line);
        return 1;
    }
    case UM_PROGRESSBAR_SHOW:
    case UM_PROGRESSBAR_RANGE:
    case UM_PROGRESSBAR_SETSTEP:
    case UM_PROGRESSBAR_STEPIT:
    case UM_PROGRESSBAR_POS:
        return Progress(message, static_cast<int>(wparam), lparam);
    case UM_PROGRESSBAR_TEXT:
        if (m_progress && wparam <= 1) {
            const auto* text = reinterpret_cast<const std::string*>(lparam);
            m_progress->Bar(static_cast<int>(wparam)).SetText(text ? *text : std::string());
        }
        return 1;
    case UM_BUSY:
        m_busyCount += wparam ? 1 : -1;
        return m_busyCount;
    case UM_RELOAD_HOTKEYS:
        m_accelerators.Build(m_prefs.hotkeys, m_prefs.userFunctions);
        ShowKeys();
        return 1;
    case UM_REPORT:
        return AnswerReport(m_prompts, wparam, lparam);
    case UM_ASK:
        return AnswerAsk(m_prompts, wparam, lparam);
    case UM_BCAST_ADD:
    case UM_BCAST_DEL:
    case UM_BCAST_REMSLOT: {
        LRESULT answer = 0;
        if (m_relay)
            m_relay->Forward(message, wparam, lparam, answer);
        return answer;
    }
    case UM_VIEW_FILE:
        if (lparam)
            OpenViewer(*reinterpret_cast<const std::string*>(lparam));
        return 1;
    case UM_OPEN_IN_OTHER:
        // A lister's item menu: the other lister of the pair shows the path.
        if (lparam && m_source && m_destination) {
            const WindowHandle asking = static_cast<WindowHandle>(wparam);
            FrameLister* other = asking == m_source->Handle() ? m_destination
                : asking == m_destination->Handle()          ? m_source
                                                             : nullptr;
            if (other)
                RequestGotoPath(other->Handle(), *reinterpret_cast<const std::string*>(lparam), 0);
        }
        return 1;
    case UM_DRIVECHANGED:
        SendToListers(UM_DRIVE_UPDATE, wparam, lparam);
        return 1;
    case UM_TREE_CHANGED:
        if (!MultiWindow())
            SendToListers(UM_UPDATETREE, wparam, lparam);
        return 1;
    case UM_FOLDER_CHANGED:
        // Changes seen while the program is active are shown after a short gathering time.
        if (m_relay && lparam
            && m_relay->FolderChanged(*reinterpret_cast<const std::string*>(lparam),
                QGuiApplication::applicationState() == Qt::ApplicationActive)
            && !m_changeTimer.isActive())
            m_changeTimer.start();
        return 1;
    case UM_FTP_ADDROW:
    case UM_FTP_STATE:
    case UM_FTP_PROGRESS:
    case UM_FTP_DONE:
        return OnTransferMessage(message, wparam, lparam);
    case WM_COMMAND:
        if (lparam != 0)
            OnListerCommand(static_cast<int>(wparam), lparam);
        else
            OnCommand(static_cast<int>(wparam));
        return 1;
    case WM_CLOSE:
        close(); // through closeEvent, with its busy question
        return 0;
    default:
        return 0;
    }
}

void ZKServerWnd::StatusText(bool centred, const std::string* text)
{
    if (!m_statusBar)
        return;
    // The centred text is the active lister's own (its figures or notice); a left-aligned one is a
    // job's progress or result, shown over it until a progress ends, and at least a few seconds:
    // the recount that ends a command must not wipe out what the command said.
    if (centred) {
        m_statusLine = text ? *text : std::string();
        if (m_noticeHold.isActive())
            return;
    } else {
        m_noticeHold.start();
    }
    m_statusBar->SetFormat((centred ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE);
    m_statusBar->SetText(text ? *text : std::string());
}

LRESULT ZKServerWnd::Progress(unsigned message, int bar, LPARAM value)
{
    if (!m_progress || bar < 0 || bar > 1)
        return 0;
    ProgressBar& progress = m_progress->Bar(bar);
    switch (message) {
    case UM_PROGRESSBAR_SHOW:
        m_progress->ShowBar(bar, value != 0);
        break;
    case UM_PROGRESSBAR_RANGE:
        progress.SetRange(0, value);
        break;
    case UM_PROGRESSBAR_SETSTEP:
        progress.SetStep(value);
        break;
    case UM_PROGRESSBAR_STEPIT:
        progress.StepIt();
        break;
    default:
        progress.SetPos(value);
        break;
    }
    return 1;
}

void ZKServerWnd::SendToListers(unsigned message, WPARAM wparam, LPARAM lparam)
{
    if (!m_view)
        return;
    for (int i = 0; i < MainView::ListerCount(); ++i)
        Send(m_view->Lister(i).Handle(), message, wparam, lparam);
}

// Folders changed by other programs while this one is active: each due one is read again by the
// listers showing it (UpdateDir), while the program's own jobs wait their turn.
void ZKServerWnd::ShowChangedFolders()
{
    if (!m_relay) {
        m_changeTimer.stop();
        return;
    }
    for (const std::string& path : m_relay->DueChanges(m_busyCount > 0))
        m_relay->ShowChanged(path);
    if (!m_relay->ChangesPending())
        m_changeTimer.stop();
}

void ZKServerWnd::ApplicationActivated()
{
    if (!MultiWindow() && m_relay)
        m_relay->Activated();
}

FrameLister* ZKServerWnd::ListerOf(LPARAM lister) const
{
    if (!m_view)
        return nullptr;
    for (int i = 0; i < MainView::ListerCount(); ++i) {
        FrameLister& candidate = m_view->Lister(i);
        if (candidate.SelfParam() == lister)
            return &candidate;
    }
    return nullptr;
}

LRESULT ZKServerWnd::OnListerActivated(LPARAM lister)
{
    FrameLister* activated = ListerOf(lister);
    if (!activated || activated == m_source)
        return 0;
    MakeSource(activated);
    return 1;
}

void ZKServerWnd::MakeSource(FrameLister* lister)
{
    FrameLister* old = m_source;
    if (old && old != lister)
        old->Deactivate();
    m_destination = old;
    m_source = lister;
    UpdateTreeState();
}

void ZKServerWnd::SwapListers()
{
    if (!m_destination)
        return;
    FrameLister* next = m_destination;
    MakeSource(next);
    next->Activate();
    // The keys go where the source now is.
    next->FocusList();
}

void ZKServerWnd::closeEvent(QCloseEvent* event)
{
    if (!m_quitConfirmed && !m_closeNow) {
        bool keep = false;
        const bool yes = AskAboutJobs(keep);
        // A request that came while the question was open (a logout) has decided already.
        if (!yes && !m_quitConfirmed) {
            event->ignore();
            return;
        }
        m_keepJobs = m_keepJobs || keep;
    }
    m_closeNow = false;
    EndJobsForQuit();
    event->accept();
}

void ZKServerWnd::EndJobsForQuit()
{
    if (!m_quitConfirmed) {
        m_quitConfirmed = true;
        SetQuitting(true); // no dialog opens from here on; a job asking anything hears Cancel
    }
    if (!StopJobs(m_keepJobs, kQuitWait)) {
        TRACE("Quit: a background job did not stop");
        ZelkorApp::EndProcessNow(0);
    }
    if (!m_view || m_busyCount <= 0)
        return;
    TRACE("Quit: stopping the jobs");
    // The jobs are asked to stop and get a few seconds; one that never looks at its abort flag
    // (a read on a hung mount) must not keep the program, nor be freed under its feet.
    if (m_view->EndJobs(kQuitWait))
        return;
    TRACE("Quit: a job did not stop");
    ZelkorApp::EndProcessNow(0);
}

void ZKServerWnd::CloseNow()
{
    m_closeNow = true;
    close();
}

void ZKServerWnd::QuitRequested()
{
    TRACE("Quit requested");
    // Nobody is asked: what waits in the queue is kept where it can be.
    m_keepJobs = m_jobQueue && m_jobQueue->Journal();
    m_quitConfirmed = true;
    SetQuitting(true);
    // A question open now (the busy question itself) is answered No; the close below, or the
    // one that asked it, goes ahead as confirmed.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
    close();
}

} // namespace moraine
