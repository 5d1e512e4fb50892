// The lister's messages: paths, actions and jobs, labels, history, progress, widths, start folder.
#include "lister/ZKListerWnd.h"

#include "handlers/fileops/OverallProgress.h"

#include "lister/ZKListView.h"

#include "core/ItemTable.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/AddToCached.h"
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/HandlerSet.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/jobs/JobQueue.h"
#include "handlers/tree/TreeHandler.h"
#include "lister/ColumnWidths.h"
#include "lister/FlatButton.h"
#include "lister/LabelWnd.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "settings/InternalFunctions.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"
#include "sftp/SFTPAddress.h"

#include <QLineEdit>
#include <QMenu>

#include <memory>
#include <utility>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "ZKListerWnd";

// The lister that drives the main frame's item bar now; listers live on one thread in the layout
// that has the bar, so a plain variable of that thread is enough.
const ZKListerWnd* g_progressOwner = nullptr;

const std::string& TextArg(WPARAM pointer)
{
    static const std::string empty;
    const auto* text = reinterpret_cast<const std::string*>(pointer);
    return text ? *text : empty;
}
const std::string& TextArg(LPARAM pointer)
{
    return TextArg(static_cast<WPARAM>(pointer));
}

// The two bars of the frame's progress strip.
constexpr WPARAM kBytesBar = 0;
constexpr WPARAM kItemsBar = 1;

// Posted to itself by UM_GOBACK, so that the job that asked is no longer waiting for the answer.
constexpr WPARAM kGoBackNow = 1;

// The functions that take the cursor row when nothing is selected.
bool ActsOnCursorRow(int code)
{
    switch (code) {
    case JobCode::Copy:
    case JobCode::CopyAs:
    case JobCode::Move:
    case JobCode::MoveAs:
    case JobCode::Rename:
    case JobCode::SetAttributes:
    case JobCode::Delete:
    case JobCode::GroupAttributes:
    case JobCode::Unarchive:
    case JobCode::CalculateSizes:
    case JobCode::TimeStamp:
    case JobCode::View:
    case JobCode::Edit:
    case JobCode::SplitFile:
    case JobCode::CombineFiles:
        return true;
    default:
        return false;
    }
}
} // namespace

LRESULT ZKListerWnd::OnMessage(unsigned message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case UM_RECOUNT:
        Recount();
        return 0;
    case UM_PROGRESS_BEGIN:
        ProgressBegin(static_cast<int>(wparam), TextArg(lparam));
        return 0;
    case UM_PROGRESS_STEP:
        ProgressStep(wparam != 0, TextArg(lparam));
        return 0;
    case UM_PROGRESS_END:
        ProgressEnd();
        return 0;
    case UM_LISTER_NOTICE:
        ShowNotice(TextArg(lparam));
        return 0;
    case UM_PROGRESS_OVERALL:
        if (lparam)
            ProgressOverall(*reinterpret_cast<const ProgressFigures*>(lparam));
        return 0;
    case UM_SETPATHTEXT:
        SetPathText(TextArg(lparam));
        return 0;
    case UM_SETLABELS:
        SetLabels(TextArg(wparam), TextArg(lparam));
        return 0;
    case UM_FOCUSPATH:
        FocusPath();
        return 0;
    case UM_GOTOPATH:
        return GotoPath(TextArg(lparam), wparam);
    case UM_JOB_START:
        JobStarted(wparam);
        return 0;
    case UM_JOB_END:
        JobEnded(wparam);
        return 0;
    case UM_BYTES_BEGIN:
    case UM_BYTES_POS:
    case UM_BYTES_END:
        BytesMessage(message, static_cast<LPARAM>(wparam));
        return 0;
    case UM_DRIVE_UPDATE:
        DriveUpdate(TextArg(wparam));
        return 0;
    case UM_BEGINDRAG:
        BeginDrag(static_cast<unsigned>(wparam));
        return 0;
    case UM_ACTION:
        return Action(static_cast<int>(wparam), reinterpret_cast<Lister*>(lparam));
    case UM_OPENSITE: {
        std::unique_ptr<SiteRecord> site(reinterpret_cast<SiteRecord*>(wparam));
        if (!site)
            return 0;
        // A job's site (the other lister's "open in the other lister") waits for the job, as
        // its paths do.
        if ((static_cast<std::uintptr_t>(lparam) & kGotoFromJob) && IsBusy()) {
            m_deferredSite = std::move(site);
            return 0;
        }
        return OpenSite(*site);
    }
    case UM_ADD_TO_CACHED:
        // The folder handler adds the entry as it would to its own list, into the cached table.
        if (CacheClient* folders = HandlerAt(1))
            return AddToCached(m_cache, *folders, TextArg(wparam), TextArg(lparam));
        return 0;
    case UM_ADDHISTORY:
        // The path comes in wparam; a sender that put it in lparam is understood too.
        m_history.Add(wparam ? TextArg(wparam) : TextArg(lparam));
        return 0;
    case UM_GOBACK:
        if (wparam != kGoBackNow) {
            GoBackFrom(TextArg(lparam));
            return 0;
        }
        // The job that asked may not have ended yet: as a job's request, the path waits for it.
        return GotoPath(std::string(m_history.Newest()), kGotoFromJob);
    case UM_APPLYCOLORS:
        ApplyColors();
        return 0;
    case UM_APPLYFONTS:
        ApplyFonts();
        return 0;
    case UM_APPLYLAYOUT:
        ApplyListLayout();
        return 0;
    case UM_UPDATETREE:
        UpdateTree(TextArg(lparam));
        return 0;
    case UM_SAVESTARTDIR:
        SaveStartDir();
        return 0;
    case UM_SAVEWIDTHS:
        return SaveWidths();
    case UM_LOADWIDTHS:
        LoadWidths(static_cast<int>(wparam));
        return 0;
    case UM_ROWDBLCLK:
        if (m_list->Table().HasParentRow() && wparam == 0)
            CursorOnThisFolder();
        return StartJob(JobCode::OpenItem, static_cast<std::intptr_t>(wparam));
    default:
        return 0;
    }
}

// --- Paths and jobs -------------------------------------------------------------------------------------

// Copy, Move or Delete as a background job: 1 queued, -1 nothing to do (said why), 0 to run as ever.
LRESULT ZKListerWnd::QueueInBackground(int code, Lister* destination)
{
    JobQueue* queue = JobQueue::Current();
    auto* folders = dynamic_cast<DirHandler*>(Handler());
    if (!queue || !folders)
        return 0;
    const bool cursorRow = ActsOnCursorRow(code) && SelectCursorRow();
    const int queued = folders->QueueJob(code, destination, *queue);
    if (cursorRow && queued == 0)
        DeselectAll();
    return queued;
}

int ZKListerWnd::StartJob(int code, std::intptr_t argument, std::intptr_t extra)
{
    BaseHandler* handler = Handler();
    if (!handler)
        return 0;
    if (!handler->Busy() && m_workers.Running() > 0)
        m_workers.WaitAll();
    const int started = moraine::StartJob(m_workers, MakeJob(*this, code, argument, extra));
    if (started)
        m_jobCode = code;
    return started;
}

bool ZKListerWnd::Claim(BaseHandler* handler)
{
    if (!handler || handler->Busy())
        return false;
    if (m_workers.Running() > 0)
        m_workers.WaitAll();
    return handler->TryMarkBusy();
}

void ZKListerWnd::StartRefresh(BaseHandler* handler, const std::string& path, int reread)
{
    HandlerJob job = MakeJob(*this, JobCode::Refresh, reinterpret_cast<std::intptr_t>(&path), reread);
    job.handler = handler;
    m_jobCode = JobCode::Refresh;
    StartClaimedJob(m_workers, std::move(job));
}

// Activating the program starts a short check of the folder shown (UpdateDir): the click that
// activated it, on a panel button or the lister's own, waits for that check instead of meeting a
// busy lister.
void ZKListerWnd::WaitForFolderCheck()
{
    BaseHandler* handler = Handler();
    if (handler && handler->Busy() && (m_jobCode == JobCode::UpdateDir || m_jobCode == JobCode::UpdateDirFromCache))
        m_workers.WaitAll();
}

LRESULT ZKListerWnd::GotoPath(const std::string& requested, std::uintptr_t flags, bool* unknown)
{
    const int reread = (flags & kGotoReread) ? 1 : 0;
    BaseHandler* current = Handler();
    if (!(flags & kGotoFromJob))
        WaitForFolderCheck();
    if (current && current->Busy()) {
        // A job's request (to the destination it is working on, or to its own lister) waits for
        // the job; the user's own requests meet a busy lister and are dropped, which they say.
        if (flags & kGotoFromJob)
            m_deferredPath.emplace(requested, flags);
        else
            ShowNotice("Going to " + (requested.empty() ? std::string("the device list") : requested) + " "
                + kNotRunWhileBusy);
        return 0;
    }
    const std::string path = requested; // the sender's text may live in a handler that changes
    // A path to show ends tree mode: the list shows it.
    if (m_treeMode)
        LeaveTreeMode();
    BaseHandler* chosen = m_handlers->Choose(path);
    if (unknown)
        *unknown = chosen == nullptr;
    if (!chosen || !Claim(chosen))
        return 0;
    StartRefresh(chosen, path, reread);
    return 1;
}

LRESULT ZKListerWnd::Action(int code, Lister* destination)
{
    TRACE("Action");
    const bool background = (code & kInBackground) != 0;
    code &= ~static_cast<int>(kInBackground);
    switch (code) {
    case JobCode::Copy:
    case JobCode::Move:
    case JobCode::Unarchive:
    case JobCode::OpenInOther:
        if (destination && destination->List().IsLoading())
            return 0;
        break;
    default:
        break;
    }
    if (IsUserFunctionId(code))
        return RunUserFunction(code, destination);
    if (code == JobCode::GoParent)
        CursorOnThisFolder();
    if (const std::string* path = JobGotoPath(code)) {
        Post(this, UM_GOTOPATH, 1, reinterpret_cast<LPARAM>(path));
        return 1;
    }
    WaitForFolderCheck();
    if (background)
        if (const LRESULT queued = QueueInBackground(code, destination))
            return queued > 0;
    const bool cursorRow = ActsOnCursorRow(code) && SelectCursorRow();
    const LRESULT started = StartJob(code, reinterpret_cast<std::intptr_t>(destination));
    if (cursorRow) {
        if (started)
            m_cursorRowJob = true;
        else
            DeselectAll();
    }
    if (!started && Handler() && Handler()->Busy()) {
        // Dropped, not queued: the user hears why, or the click would seem lost.
        const std::string_view name = InternalFunctionName(code);
        ShowNotice((name.empty() ? std::string("The command") : std::string(name)) + " " + kNotRunWhileBusy);
    }
    return started;
}

LRESULT ZKListerWnd::OpenSite(const SiteRecord& site)
{
    BaseHandler* current = Handler();
    // An SFTP site's record names it by its address; every other one is an FTP site.
    BaseHandler* ftp = HandlerAt(IsSFTPAddress(site.address) ? 6 : 2);
    if ((current && current->Busy()) || !ftp)
        return 0;
    if (m_treeMode)
        LeaveTreeMode();
    m_handlers->MakeCurrent(ftp);
    if (!Claim(ftp))
        return 0;
    HandlerJob job = MakeJob(*this, JobCode::OpenSite, reinterpret_cast<std::intptr_t>(&site), 0);
    job.handler = ftp;
    m_jobCode = JobCode::OpenSite;
    StartClaimedJob(m_workers, std::move(job));
    return 1;
}

// The place the handler could not show leaves the history first, so that going back never
// returns to it: each failure shortens the history by one, and the device list (which always
// shows) ends the walk.
void ZKListerWnd::GoBackFrom(const std::string& notice)
{
    if (BaseHandler* handler = Handler())
        m_history.Remove(handler->CurrentPath());
    if (!notice.empty())
        ShowNotice(notice);
    Post(this, UM_GOBACK, kGoBackNow);
}

// With nothing selected, a function acts on the cursor row, as if it were selected for the job
// alone (not the ".." row, a separator, or anything of a busy lister or the tree).
bool ZKListerWnd::SelectCursorRow()
{
    BaseHandler* handler = Handler();
    if (m_treeMode || !handler || handler->Busy())
        return false;
    ItemTable& table = m_list->Table();
    const int cursor = m_list->CursorRow();
    {
        auto hold = table.Hold();
        if (cursor < 0 || cursor >= table.RowCount())
            return false;
        for (int i = 0; i < table.RowCount(); ++i)
            if (table.IsSelected(i) && !(table.GetFlags(i) & RowFlag::Parent))
                return false;
        if (table.GetFlags(cursor) & (RowFlag::Parent | RowFlag::NoOp | RowFlag::Separator))
            return false;
    }
    m_list->SetRowSelected(cursor, true, true);
    return true;
}

void ZKListerWnd::DeselectAll()
{
    const int rows = m_list->Table().RowCount();
    if (rows > 0)
        m_list->SelectRange(false, 0, rows - 1);
    Recount();
}

void ZKListerWnd::ShowNotice(const std::string& notice)
{
    TRACE("Notice");
    m_notice = notice;
    if (m_active)
        PostStatus(1, m_notice);
}

// Going up, the parent's list opens with the cursor on the folder (or the archive) it was entered
// from.
void ZKListerWnd::CursorOnThisFolder()
{
    BaseHandler* handler = Handler();
    // The archive handlers (zip, 0, and libarchive's, 5) show folders inside their archives.
    if (!handler || handler->Busy() || !(handler->IsFileSystem() || handler == HandlerAt(0) || handler == HandlerAt(5)))
        return;
    const std::string path = handler->CurrentPath();
    if (platform::IsAbsolutePath(path) && !platform::IsRootPath(path))
        m_list->SetCursorAfterLoad(std::string(platform::LastComponent(path)));
}

void ZKListerWnd::JobStarted(WPARAM kind)
{
    if (kind == kAsDestination)
        ++m_destinationMarks;
    else
        m_busyMark = true;
    m_list->SetBusy(true); // the list takes no input meanwhile
    setCursor(Qt::WaitCursor);
}

void ZKListerWnd::JobEnded(WPARAM kind)
{
    if (kind == kAsDestination) {
        m_destinationMarks = std::max(0, m_destinationMarks - 1);
    } else {
        m_busyMark = false;
        // The cursor row was selected for the job only: what it left selected (a row it skipped,
        // a renamed entry) goes back to unselected.
        if (std::exchange(m_cursorRowJob, false))
            DeselectAll();
    }
    EndProgressText(); // a job that ended without its progress end
    if (IsBusy())
        return;
    m_list->SetBusy(false);
    if (cursor().shape() == Qt::WaitCursor)
        unsetCursor();
    // Posted to ourselves: the worker that sent this notice is still waiting for the answer, and
    // starting the kept request may wait for that worker.
    if (m_deferredPath) {
        auto [path, flags] = std::move(*m_deferredPath);
        m_deferredPath.reset();
        PostText(Handle(), UM_GOTOPATH, flags, std::move(path));
    }
    if (m_deferredSite && Post(this, UM_OPENSITE, reinterpret_cast<WPARAM>(m_deferredSite.get()), kGotoFromJob))
        m_deferredSite.release();
}

void ZKListerWnd::DriveUpdate(const std::string& mountRoot)
{
    BaseHandler* handler = Handler();
    if (!handler || !handler->IsFileSystem())
        return;
    const std::string path = handler->CurrentPath();
    if (path.empty() || mountRoot.empty() || !platform::SameDevice(path, mountRoot))
        return;
    handler->UpdateStatus();
    // Files came or went on this volume (a drop into the other lister, too, whose progress texts
    // took the status line): the counts and the status line show the lists again.
    Recount();
}

// --- Labels ---------------------------------------------------------------------------------------------

void ZKListerWnd::SetLabels(const std::string& path, const std::string& free)
{
    if (m_pathLabel) {
        m_pathLabel->SetText(path);
        m_freeLabel->SetText(free);
        return;
    }
    // Multi-window mode: the lister's own frame carries both in its title.
    const std::string title = free.empty() ? path : path + "   (" + free + " free)";
    if (QWidget* frame = window(); frame && frame != this)
        frame->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    else
        setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

// --- History ----------------------------------------------------------------------------------------------

std::vector<std::pair<int, std::string>> ZKListerWnd::HistoryMenuEntries() const
{
    std::vector<std::pair<int, std::string>> entries;
    for (int i = 0; i < ListerHistory::kSize; ++i) {
        if (!m_history.At(i).empty())
            entries.emplace_back(kHistoryCommandBase + i, m_history.At(i));
    }
    return entries;
}

void ZKListerWnd::ShowHistoryMenu()
{
    const auto entries = HistoryMenuEntries();
    if (entries.empty())
        return;
    QMenu menu(this);
    for (const auto& [id, path] : entries)
        menu.addAction(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())))->setData(id);
    FlatButton* button = Button(kHistoryButtonId);
    const QPoint corner = button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
    QAction* chosen = menu.exec(corner);
    if (!chosen)
        return;
    const int position = chosen->data().toInt() - kHistoryCommandBase;
    if (position >= 0 && position < ListerHistory::kSize)
        GotoPath(std::string(m_history.At(position)), 0);
}

// --- Progress ---------------------------------------------------------------------------------------------

void ZKListerWnd::ProgressBegin(int count, const std::string& title)
{
    if (m_options.multiWindow)
        return;
    m_progressTitle = title;
    m_progressOwner = false;
    if (g_progressOwner && g_progressOwner != this)
        return; // another lister drives the bar: this run shows its text only
    g_progressOwner = this;
    m_progressOwner = true;
    m_firstStep = true;
    m_overall = false;
    const WindowHandle frame = MainFrame();
    Send(frame, UM_PROGRESSBAR_RANGE, kItemsBar, count < 0 ? 0 : count);
    Send(frame, UM_PROGRESSBAR_SETSTEP, kItemsBar, 1);
    Send(frame, UM_PROGRESSBAR_POS, kItemsBar, 0);
    Send(frame, UM_PROGRESSBAR_SHOW, kItemsBar, 1);
}

void ZKListerWnd::ProgressStep(bool advance, const std::string& item)
{
    if (m_options.multiWindow)
        return;
    PostStatus(0, m_progressTitle + item);
    m_progressShown = true;
    if (!advance || !m_progressOwner || m_overall)
        return;
    if (m_firstStep) {
        m_firstStep = false; // the first step names the first item; the bar moves once it is done
        return;
    }
    Send(MainFrame(), UM_PROGRESSBAR_STEPIT, kItemsBar);
}

void ZKListerWnd::EndProgressText()
{
    if (std::exchange(m_progressShown, false))
        Send(MainFrame(), UM_STATUS_RESTORE);
}

// The items bar measures the whole command: by bytes where there are bytes to move, else by
// files, with the figures written on it.
void ZKListerWnd::ProgressOverall(const ProgressFigures& figures)
{
    if (m_options.multiWindow || !m_progressOwner)
        return;
    constexpr LPARAM kScale = 1000;
    const double done = figures.bytesTotal ? static_cast<double>(figures.bytes) / static_cast<double>(figures.bytesTotal)
        : figures.filesTotal                ? static_cast<double>(figures.files) / static_cast<double>(figures.filesTotal)
                                            : 0.0;
    const WindowHandle frame = MainFrame();
    if (!m_overall)
        Send(frame, UM_PROGRESSBAR_RANGE, kItemsBar, kScale);
    m_overall = true;
    Send(frame, UM_PROGRESSBAR_POS, kItemsBar, static_cast<LPARAM>(done * kScale));
    const std::string text = ProgressText(figures);
    Send(frame, UM_PROGRESSBAR_TEXT, kItemsBar, reinterpret_cast<LPARAM>(&text));
}

void ZKListerWnd::ProgressEnd()
{
    EndProgressText();
    if (m_options.multiWindow || !m_progressOwner)
        return;
    const WindowHandle frame = MainFrame();
    if (std::exchange(m_overall, false)) {
        const std::string none;
        Send(frame, UM_PROGRESSBAR_TEXT, kItemsBar, reinterpret_cast<LPARAM>(&none));
    }
    Send(frame, UM_PROGRESSBAR_STEPIT, kItemsBar);
    Send(frame, UM_PROGRESSBAR_POS, kItemsBar, 0);
    Send(frame, UM_PROGRESSBAR_SHOW, kItemsBar, 0);
    m_progressOwner = false;
    if (g_progressOwner == this)
        g_progressOwner = nullptr;
}

void ZKListerWnd::BytesMessage(unsigned message, LPARAM value)
{
    if (m_options.multiWindow)
        return;
    const WindowHandle frame = MainFrame();
    switch (message) {
    case UM_BYTES_BEGIN:
        Send(frame, UM_PROGRESSBAR_RANGE, kBytesBar, value);
        Send(frame, UM_PROGRESSBAR_POS, kBytesBar, 0);
        Send(frame, UM_PROGRESSBAR_SHOW, kBytesBar, 1);
        break;
    case UM_BYTES_POS:
        Send(frame, UM_PROGRESSBAR_POS, kBytesBar, value);
        break;
    default:
        Send(frame, UM_PROGRESSBAR_POS, kBytesBar, 0);
        Send(frame, UM_PROGRESSBAR_SHOW, kBytesBar, 0);
        break;
    }
}

// --- Widths and the start folder ------------------------------------------------------------------------

LRESULT ZKListerWnd::SaveWidths()
{
    BaseHandler* handler = Handler();
    if (!handler)
        return 0;
    return SaveColumnWidths(m_prefs.profile(), m_options.number, handler->GetViewKind(), m_list->Table()) ? 1
                                                                                                          : 0;
}

void ZKListerWnd::LoadWidths(int viewKind)
{
    if (viewKind <= 0 || viewKind > 0xFF)
        return;
    if (LoadColumnWidths(
            m_prefs.profile(), m_options.number, static_cast<std::uint8_t>(viewKind), m_list->Table()))
        m_list->RebuildHeader();
}

void ZKListerWnd::SaveStartDir()
{
    SetStartupDir(m_prefs.profile(), m_options.number, CurrentPath());
}

} // namespace moraine
