// The main frame's command routing: internal functions to the source lister, the menu's own
// commands, the bookmarks, the hotkeys.
#include "frame/ZKServerWnd.h"

#include "frame/UserGuide.h"

#include "core/Trace.h"
#include "dialogs/AboutDialog.h"
#include "widgets/BookmarksBar.h"
#include "widgets/ButtonBar.h"
#include "frame/FrameLayout.h"
#include "frame/MainMenu.h"
#include "frame/MainView.h"
#include "handlers/HandlerJob.h"
#include "handlers/SiteRecord.h"
#include "platform/Paths.h"
#include "platform/VirtualKeys.h"
#include "settings/ListerSettings.h"
#include "settings/InternalFunctions.h"
#include "settings/Preferences.h"
#include "settings/UserFunctions.h"
#include "viewer/ViewerWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "MainFrm";

// The lister's own command for its tree toggle ("T"), which it also reports to the frame.
constexpr int kListerTreeCommand = 1003;
// A lister's report that it shows another location.
constexpr int kListerLocationCommand = 1004;

// The functions that are posted to the source lister as UM_ACTION. 113 and 116 are left out
// because OnFunctionCommand carries them out in the frame.
bool IsActionCommand(int id)
{
    return (id >= 101 && id <= 112) || id == 114 || id == 115 || (id >= 117 && id <= 128) || id == 153
        || id == 155;
}

bool IsTreeSensitive(int action)
{
    return action >= 103 && action <= 106; // Copy, Copy As, Move, Move As
}

} // namespace

// Routes commands from the menu bar, the panel, the log button and the listers. Functions are
// tried first; what OnFunctionCommand does not claim goes to OnMenuCommand, which calls back in
// here for a hotkey's function.
void ZKServerWnd::OnCommand(int id)
{
    if (id == ID_OK) {
        // OK becomes a Return key press for the focused widget. This has to come before the
        // setFocus below, which would hand the key to the source lister instead.
        if (QWidget* focus = QApplication::focusWidget()) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QApplication::sendEvent(focus, &enter);
        }
        return;
    }
    if (id == ID_CANCEL) {
        OnKeyDown(platform::VK_ESCAPE);
        return;
    }
    if (!MultiWindow() && m_source)
        m_source->Widget()->setFocus();
    if (OnFunctionCommand(id))
        return;
    OnMenuCommand(id);
}

// Returns true once the id is known to be a function, even if nothing ran, so that a refused
// function is not tried again as a menu command.
bool ZKServerWnd::OnFunctionCommand(int id)
{
    if (IsUserFunctionId(id)) {
        const UserFunction* function = m_prefs.userFunctions.Find(id);
        if (!function || !m_source || !m_destination)
            return true;
        if (!SourceOffers(id)) {
            SayNotAvailable(id);
            return true;
        }
        // Its output goes there: the log shows while it runs.
        if (function->output == RunOutput::Log && m_view && !m_view->LogShown())
            OnShowLog();
        Post(m_source->Handle(), UM_ACTION, static_cast<WPARAM>(id), m_destination->SelfParam());
        return true;
    }
    if (IsActionCommand(id)) {
        // A key of a function shown disabled runs nothing, and says so: its button is grayed,
        // but a key gives no such sign.
        if (m_source && m_destination && SourceOffers(id))
            Post(m_source->Handle(), UM_ACTION, static_cast<WPARAM>(id) | (InBackground(id) ? kInBackground : 0),
                m_destination->SelfParam());
        else if (m_source && m_destination)
            SayNotAvailable(id);
        return true;
    }
    if (id == 113) {
        close(); // the close path with its busy question
        return true;
    }
    if (id == 116) {
        // Refresh reads the source's folder again, as F5 and View > Refresh do.
        OnRefresh();
        return true;
    }
    return false;
}

// The viewer is created without a parent, so m_viewers keeps track of it for CloseViewers to
// delete. A QPointer turns null when its window is destroyed, and each new viewer first clears out
// such entries.
void ZKServerWnd::OpenViewer(const std::string& path)
{
    TRACE("OpenViewer()");
    auto* window = new viewer::ViewerWindow(path);
    m_viewers.erase(std::remove(m_viewers.begin(), m_viewers.end(), nullptr), m_viewers.end());
    m_viewers.emplace_back(window);
    window->show();
    window->raise();
    window->activateWindow();
}

// A window that is already destroyed reads as null here, and deleting null does nothing.
void ZKServerWnd::CloseViewers()
{
    for (const QPointer<QWidget>& window : m_viewers)
        delete window.data();
    m_viewers.clear();
}

// Entries of destroyed windows stay until the next OpenViewer, so the list's size could be too
// high.
int ZKServerWnd::ViewerCount() const
{
    return static_cast<int>(std::count_if(m_viewers.begin(), m_viewers.end(), [](const QPointer<QWidget>& w) { return !w.isNull(); }));
}

// Returns false only for ids without an entry. A hotkey or bookmark id within its range counts as
// handled even when nothing comes of it.
bool ZKServerWnd::OnMenuCommand(int id)
{
    // The lower bound is exclusive, unlike that of the bookmark range below. The function goes
    // back through OnCommand, so a hotkey meets the same checks as a button; numbers above the
    // internal functions are dropped.
    if (id > kFirstHotkeyCommand && id <= kLastHotkeyCommand) {
        if (const int function = FunctionOfHotkeyCommand(id); function <= 100 + InternalFunctionCount)
            OnCommand(function);
        return true;
    }
    if (id >= kFirstBookmarkCommand && id <= kLastBookmarkCommand) {
        DoMenuBookmark(id);
        return true;
    }
    switch (id) {
    case ID_SHOWLOG:
        OnShowLog();
        return true;
    case ID_LISTER_CLOSED:
        // BuildBars added the listers to this count. From 2, the first report leaves 1 and the
        // second 0, which closes the frame through CloseNow instead of close().
        if (--m_listerCount <= 0)
            CloseNow();
        return true;
    case ID_CLOSE:
        close(); // as Quit and the close box: asks while a job runs
        return true;
    case ID_TREE_VIEW:
        OnTreeView();
        return true;
    case ID_DETAILS:
        OnDetails();
        return true;
    case ID_NORMAL:
        // Normal and Explorer exclude each other, so both marks are set, and then the tree is made
        // to match: off for Normal, on for Explorer.
        m_prefs.listLayout.ExplorerMode = 0;
        m_menu->SetChecked(ID_NORMAL, true);
        m_menu->SetChecked(ID_EXPLORER, false);
        OnDetails();
        return true;
    case ID_EXPLORER:
        m_prefs.listLayout.ExplorerMode = 1;
        m_menu->SetChecked(ID_EXPLORER, true);
        m_menu->SetChecked(ID_NORMAL, false);
        OnTreeView();
        return true;
    case ID_REFRESH:
        OnRefresh();
        return true;
    case ID_GRIPPERS:
        OnGrippers();
        return true;
    case ID_MODULAR:
        OnModularView();
        return true;
    case ID_ADD_BOOKMARK:
        OnAddBookmark();
        return true;
    case ID_PREFERENCES:
        OnPrefs();
        return true;
    case ID_FTP_PROGRESS:
        ShowTransferWindow();
        return true;
    case ID_JOBS:
        ShowJobsWindow();
        return true;
    case ID_SAVE_PLACEMENT:
        SaveFramePlacement();
        return true;
    case ID_SAVE_DIVIDER:
        OnSaveDivider();
        return true;
    case ID_SET_STARTUP:
        if (!MultiWindow() && m_source)
            Send(m_source->Handle(), UM_SAVESTARTDIR);
        return true;
    case ID_SAVE_COLUMNS:
        if (!MultiWindow() && m_source)
            Send(m_source->Handle(), UM_SAVEWIDTHS);
        return true;
    case ID_ABOUT:
        ShowAboutBox();
        return true;
    case ID_HELP_TOPICS:
        ShowUserGuide(this);
        return true;
    default:
        // Grayed items, "Refresh" (116) and anything unknown: no entry.
        return false;
    }
}

// Tree and location reports end here, and only the source's have an effect, since the marks and
// buttons describe the source alone. Other ids are routed as if chosen in the frame.
void ZKServerWnd::OnListerCommand(int id, LPARAM lister)
{
    if (id == kListerTreeCommand || id == kListerLocationCommand) {
        // The lister switched its tree itself, or shows another place: the marks and the buttons
        // follow.
        if (ListerOf(lister) == m_source)
            UpdateTreeState();
        return;
    }
    OnCommand(id);
}

void ZKServerWnd::SayNotAvailable(int function)
{
    const std::string label = FunctionLabel(function, m_prefs.userFunctions);
    if (label.empty())
        return;
    const std::string text = label + ": not available here";
    StatusText(false, &text);
}

// Decides both whether a function runs and whether it is grayed, so a button and its key agree.
// With the tree showing, 104 is refused before the lister is asked, while 107, if it has an
// operation, is left to the lister's own Offers.
bool ZKServerWnd::SourceOffers(int function) const
{
    if (!m_source)
        return false;
    if (IsUserFunctionId(function))
        return m_prefs.userFunctions.Find(function) && m_source->OffersUserFunctions();
    if (function > 100 && function <= 100 + InternalFunctionCount && !FunctionHasOperation(function))
        return false;
    if (IsTreeSensitive(function) && m_source->ShowsTree())
        return false;
    return m_source->Offers(function);
}

// Has to run again whenever the source's location, its tree or the set of functions changes. It
// gathers the ids SourceOffers refuses and applies that one list to both the menu and the panel,
// so the two cannot disagree.
void ZKServerWnd::UpdateTreeState()
{
    if (!m_source)
        return;
    const bool tree = m_source->ShowsTree();
    std::vector<int> commands;
    for (int id = 101; id <= 100 + InternalFunctionCount; ++id)
        commands.push_back(id);
    for (const UserFunction& f : m_prefs.userFunctions.functions)
        commands.push_back(f.id);
    std::vector<int> unavailable;
    for (const int id : commands)
        if (!SourceOffers(id))
            unavailable.push_back(id);
    const auto offered = [&unavailable](int id) {
        return std::find(unavailable.begin(), unavailable.end(), id) == unavailable.end();
    };
    if (m_menu) {
        m_menu->SetChecked(ID_TREE_VIEW, tree);
        m_menu->SetChecked(ID_DETAILS, !tree);
        for (const int id : commands)
            m_menu->SetGrayed(id, !offered(id));
    }
    if (!m_panel)
        return;
    for (int i = 0; i < m_panel->Count(); ++i) {
        const int id = m_panel->ButtonId(i);
        // A button with id 0 has no command to look up and keeps its state.
        if (id != 0)
            m_panel->SetEnabled(i, offered(id));
    }
    m_panel->SetGrayedCommands(unavailable);
}

// ToggleTree flips the present state, so without the ShowsTree test choosing the tree twice would
// turn it off again. OnDetails is the mirror image.
void ZKServerWnd::OnTreeView()
{
    if (MultiWindow() || !m_source || m_source->ShowsTree())
        return;
    m_source->ToggleTree();
    UpdateTreeState();
}

void ZKServerWnd::OnDetails()
{
    if (MultiWindow() || !m_source || !m_source->ShowsTree())
        return;
    m_source->ToggleTree();
    UpdateTreeState();
}

void ZKServerWnd::OnRefresh()
{
    if (MultiWindow() || !m_source || m_source->ShowsTree())
        return;
    const std::string path = m_source->CurrentPath();
    // The lister gets the address of a local string, so it must be done with it before this
    // function returns: hence Send and not Post.
    Send(m_source->Handle(), UM_GOTOPATH, 1, reinterpret_cast<LPARAM>(&path));
}

void ZKServerWnd::OnSaveDivider()
{
    if (m_prefs.ModularView)
        return;
    SetLeftListviewPercentage(m_prefs.profile(), m_view->Percentage());
}

// m_logGrowth remembers how far the window really grew, which can be less than kLogHeight. With 60
// pixels free below the frame and a taller log, change is 60, and hiding the log later gives -60.
// If the log was opened while maximized, the growth is 0 and hiding it leaves the size alone.
void ZKServerWnd::OnShowLog()
{
    const bool shown = !m_view->LogShown();
    const QRect frame = geometry();
    // The listers keep their height: the window grows by the log's band, but never past the
    // screen's available area (the listers give up what is missing), and shrinks by what it grew.
    int change = -m_logGrowth;
    if (shown) {
        change = kLogHeight;
        const QScreen* shownOn = screen();
        if (isMaximized() || isFullScreen())
            change = 0;
        else if (shownOn)
            change = std::clamp(shownOn->availableGeometry().bottom() - frameGeometry().bottom(), 0, kLogHeight);
        m_logGrowth = change;
    } else {
        m_logGrowth = 0;
    }
    m_view->SetLogShown(shown);
    if (change != 0)
        resize(frame.width(), frame.height() + change);
    // With change at 0 there is no resize to set off a new layout, yet the log has still taken or
    // freed its band, so both are called directly.
    RecalcLayout();
    SizeModularBands();
}

void ZKServerWnd::ShowAboutBox()
{
    AboutDialog about(m_product, this);
    about.exec();
}

// Hotkey texts and grays belong to the menu's items, so both are applied after the items are
// updated.
void ZKServerWnd::UpdateToolsMenu()
{
    if (std::shared_ptr<Menu> tools = PopupAt(*m_menu, kToolsPopup))
        moraine::UpdateToolsMenu(*tools, m_prefs.toolsMenu, m_prefs.userFunctions);
    ShowKeys();
    UpdateTreeState(); // the new items gray as the source's location asks
}

void ZKServerWnd::UpdateBookmarksMenu()
{
    std::shared_ptr<Menu> bookmarks = PopupAt(*m_menu, kBookmarksPopup);
    if (bookmarks && m_prefs.bookmarks)
        moraine::UpdateBookmarksMenu(*bookmarks, *m_prefs.bookmarks);
    if (m_bookmarksBar && m_prefs.bookmarks)
        m_bookmarksBar->SetBookmarks(*m_prefs.bookmarks);
}

void ZKServerWnd::DoMenuBookmark(int id)
{
    TRACE("DoMenuBookmark()");
    OpenBookmark(id, false);
}

// The menu opens bookmarks in the source; the Bookmarks Bar may also ask for the destination. An
// id that is not in the tree is ignored.
void ZKServerWnd::OpenBookmark(int id, bool inDestination)
{
    FrameLister* target = inDestination ? m_destination : m_source;
    if (MultiWindow() || !m_prefs.bookmarks || !target)
        return;
    BookmarkNode* node = m_prefs.bookmarks->FindById(id);
    if (!node)
        return;
    if (node->isFTP) {
        // The lister's job gets a copy of the site: no worker reads the bookmark tree. The lister
        // owns the record from here.
        auto site = std::make_unique<SiteRecord>(SiteRecord::FromBookmark(*node));
        // The record is released only once the window is known to exist. Otherwise the unique_ptr
        // still owns it and frees it at the end of the block.
        if (IsWindow(target->Handle()))
            Send(target->Handle(), UM_OPENSITE, reinterpret_cast<WPARAM>(site.release()), 0);
    } else {
        const std::string path = node->path;
        Send(target->Handle(), UM_GOTOPATH, 0, reinterpret_cast<LPARAM>(&path));
    }
}

void ZKServerWnd::AddFolderBookmark(const std::string& path)
{
    TRACE("AddFolderBookmark()");
    if (!m_prefs.bookmarks || path.empty())
        return;
    const std::string folder = platform::WithoutTrailingSlash(path);
    const std::string name(platform::LastComponent(folder));
    AppendBookmark(name.empty() ? folder : name, folder); // the root is named by its path
    const std::string said = "Bookmark added: " + folder;
    StatusText(false, &said);
}

void ZKServerWnd::OnAddBookmark()
{
    TRACE("OnAddBookmark()");
    if (!m_prefs.bookmarks)
        return;
    // The root keeps its "/": without it the bookmark would name the device list.
    const std::string path
        = m_source ? platform::WithoutTrailingSlash(m_source->CurrentPath()) : std::string();
    // The path's last part is offered as the name. When InputBox returns false, nothing is added.
    std::string name(platform::LastComponent(path));
    if (!m_prompts.InputBox("Add bookmark", "Enter name of new bookmark", name))
        return;
    TRACE("Creating new node");
    AppendBookmark(name, MultiWindow() ? std::string() : path);
}

// Callers must have checked m_prefs.bookmarks, which is dereferenced here. The menu and the bar
// are refreshed last, when the new node is in the tree.
void ZKServerWnd::AppendBookmark(const std::string& name, const std::string& path)
{
    auto node = std::make_unique<BookmarkNode>();
    node->name = name;
    node->path = path;
    BookmarkNode& root = *m_prefs.bookmarks;
    // The root's own id serves as the counter: at 1205 the node gets 1205 and the root moves on to
    // 1206. A node's id is also its menu command, as DoMenuBookmark passes the command on to be
    // looked up by id.
    node->id = root.id++;
    root.AppendChild(std::move(node));
    m_prefs.SavePreferences();
    UpdateBookmarksMenu();
}

} // namespace moraine
