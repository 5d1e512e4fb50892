// The lister window: creation, destruction, layout, fonts and colours, activation, the status
// line and the child controls.
#include "lister/ZKListerWnd.h"

#include "archive/libarchive/ArchiveHandler.h"
#include "archive/zip/ZipHandler.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPHandler.h"
#include "sftp/SFTPHandler.h"
#include "handlers/BaseHandler.h"
#include "handlers/cache/CacheHandler.h"
#include "handlers/dir/DirColumns.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/HandlerSet.h"
#include "handlers/tree/TreeHandler.h"
#include "lister/FlatButton.h"
#include "lister/FolderTree.h"
#include "lister/Fonts.h"
#include "lister/LabelWnd.h"
#include "lister/ListColors.h"
#include "lister/ListFormat.h"
#include "lister/PathCompletion.h"
#include "lister/StatusLine.h"
#include "lister/ZKListView.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "ZKListerWnd";

// The three buttons right of the labels, left to right.
struct ButtonLook {
    const char* text;
    int id;
    const char* tip; // a one-letter button says in its tooltip what it does
};
// The order counts: entry i becomes m_buttons[i] and Layout puts it at g.buttons[i], so "T" always
// gets the first rectangle. The ids have to be those OnCommand switches on, since a click carries
// nothing else.
constexpr ButtonLook kButtons[3] = { { "T", kTreeButtonId, "Folder tree: show the folders as a tree, or the list again" },
    { "H", kHistoryButtonId, "History: go back to one of the last places shown" },
    { "D", kDevicesButtonId, "Devices: the drives, the network and the bookmarks" } };
} // namespace

// The order of the steps is binding. CreateHandlers hands the list and the tree to the handlers,
// and ApplyFonts ends in Layout, which places list, tree and path box without null checks. The
// event filters come last because findChildren returns only the widgets that exist by then; it
// goes down through all levels, so viewports are included. A child created later would need its
// own installEventFilter.
ZKListerWnd::ZKListerWnd(QWidget* parent, Preferences& prefs, DirCache& cache, platform::IconProvider& images,
    const ListerOptions& options)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_cache(cache)
    , m_images(images)
    , m_options(options)
{
    setObjectName(QStringLiteral("Lister%1").arg(options.number));
    TRACE("ZKListerWnd initialized");
    if (!m_options.multiWindow)
        CreateLabelsAndButtons();
    CreateList();
    CreateTree();
    TRACE("Listview opened");
    CreatePathBox();
    TRACE("Pathbox opened");
    CreateHandlers();
    ApplyFonts();
    ApplyColors();
    OpenStartFolder();
    // The free label takes its colours here once; ApplyLabelColors touches the path label alone,
    // so activation never changes this one.
    if (!m_options.multiWindow)
        m_freeLabel->SetColors(m_prefs.appearance.LabelForeground,
            platform::SystemColorValue(platform::SystemColor::ButtonFace));
    TRACE("FreeBox colors");
    setAcceptDrops(true);
    TRACE("Droptarget registered");
    // A press on any part of the lister activates it.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

ZKListerWnd::~ZKListerWnd()
{
    if (m_prefs.cache.RememberFolders) {
        // In tree mode the current handler is the tree's, so the path comes from m_replaced, the
        // handler tree mode stands in for. It is read before the handlers are destroyed, as they
        // hold the path.
        BaseHandler* shown = m_treeMode && m_replaced ? m_replaced : Handler();
        SetExitFolder(m_prefs.profile(), m_options.number, shown ? shown->CurrentPath() : std::string());
    }
    // Stop requests go out first, so the waits below last only until the jobs notice them. Both
    // waits must end before the handlers are destroyed, because the jobs still work with those
    // objects. The background work is waited for second, so that anything a finishing job leaves
    // running there is covered too.
    AbortAllJobs();
    m_workers.WaitAll();
    m_background.WaitAll();
    // The handlers go first (telling the list), then the list, which ends its cache build.
    m_handlers.reset();
    // Deleting a child widget also removes it from its parent's children, so the QWidget
    // destructor does not delete the list a second time.
    delete m_list;
    m_list = nullptr;
}

// --- Creation ---------------------------------------------------------------------------------------

void ZKListerWnd::CreateLabelsAndButtons()
{
    m_pathLabel = new LabelWnd(this, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
    m_freeLabel = new LabelWnd(this, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i] = new FlatButton(kButtons[i].text, kButtons[i].id, this);
        m_buttons[i]->setToolTip(QString::fromUtf8(kButtons[i].tip));
        connect(m_buttons[i], &FlatButton::Clicked, this, &ZKListerWnd::OnCommand);
    }
    m_filterMark = new FlatButton("Filter", kFilterMarkId, this);
    m_filterMark->setToolTip(QStringLiteral("A filter hides entries of this list: click to show them all again"));
    // Hidden until UpdateFilterMark finds a filter pattern set. In a multi-window lister the mark
    // is never created and m_filterMark stays null.
    m_filterMark->hide();
    connect(m_filterMark, &FlatButton::Clicked, this, &ZKListerWnd::OnCommand);
    if (m_options.otherSide != OtherSideButton::None) {
        const bool right = m_options.otherSide == OtherSideButton::Right;
        // OnCommand has no case for this id, so a click leaves the lister through its default
        // branch as the Command signal.
        m_otherSide = new FlatButton(right ? ">" : "<", kOpenInOtherCommand, this);
        m_otherSide->SetIcons(style()->standardIcon(right ? QStyle::SP_ArrowRight : QStyle::SP_ArrowLeft));
        m_otherSide->setToolTip(QStringLiteral("Show this location in the other lister"));
        connect(m_otherSide, &FlatButton::Clicked, this, &ZKListerWnd::OnCommand);
    }
}

void ZKListerWnd::CreateList()
{
    m_list = new ZKListView(this, m_cache, m_images, Handle());
    m_list->setObjectName(QStringLiteral("ListView"));
    m_list->SetLister(this);
    // This runs before CreateHandlers, so the Recount inside finds no handler and leaves the
    // status text empty.
    ApplyListLayout();
}

void ZKListerWnd::ApplyListLayout()
{
    m_list->SetLayoutSettings(m_prefs.listLayout);
    m_list->SetFormats(ListFormatsFrom(m_prefs.listLayout));
    m_list->Table().SetCopySelection(m_prefs.listLayout.CacheRememberSel != 0);
    Recount();
    m_list->update();
}

void ZKListerWnd::CreateTree()
{
    m_tree = new FolderTree(this, m_images);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->hide();
    // The tree exists before its handler does, so both connections test m_treeHandler before they
    // use it.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (m_treeHandler)
            m_treeHandler->TreeItemExpanding(item);
    });
    // Keys and clicks alike: the selected item's folder is the tree's folder. While the list shows,
    // a selection moved by items going (a folder removed meanwhile) leaves the path box alone.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_treeHandler && item && m_treeMode)
            m_treeHandler->TreeSelectionChanged(item);
    });
}

void ZKListerWnd::CreatePathBox()
{
    m_pathBox = new QLineEdit(this);
    m_pathBox->setObjectName(QStringLiteral("PathBox"));
    // Tab completes a folder name here; the main frame leaves it to the box.
    m_pathBox->setProperty(kCompletesOnTab, true);
    m_pathBox->setFrame(true);
    connect(m_pathBox, &QLineEdit::returnPressed, this, &ZKListerWnd::OnPathEnter);
}

void ZKListerWnd::CreateHandlers()
{
    m_handlers = std::make_unique<HandlerSet>(m_list);
    ListControl& list = *m_list;
    // Delete's questions, as the "Delete Confirmations" settings are when it asks.
    const auto deleteSwitches = [this] {
        const HotkeySettings& keys = m_prefs.hotkeys;
        return DeleteConfirmations { keys.SingleFile != 0, keys.SingleFolder != 0, keys.MultiFile != 0,
            keys.MultiFolder != 0 };
    };
    // Builds the handler for one index: the maker from the options is asked first, and a null
    // answer falls back to `standard`. A handler from the maker gets none of the setup inside
    // `standard`; a replaced folder handler, for example, receives no bookmark root, delete
    // switches or editor from here.
    auto make = [&](int index, auto standard) -> std::unique_ptr<BaseHandler> {
        if (m_options.makeHandler) {
            if (std::unique_ptr<BaseHandler> made = m_options.makeHandler(index, *this, list))
                return made;
        }
        return standard();
    };
    // The index given to make is also the position of the Add call, counting the tree handler as
    // 4. Keep the two in step when adding a handler, because HandlerAt and the option's maker are
    // addressed by these numbers.
    m_handlers->Add(make(0, [&] { return std::make_unique<ZipHandler>(this, &list); }));
    m_handlers->Add(make(1, [&] {
        auto folders = std::make_unique<DirHandler>(this, &list);
        // The bookmark root and the editor are passed as functions, so each call reads the
        // preference as it is then and not as it was at creation.
        folders->SetBookmarkRoot([this] { return m_prefs.bookmarks.get(); });
        folders->SetDeleteConfirmations(deleteSwitches);
        folders->SetEditorProgram([this] { return m_prefs.hotkeys.Editor; });
        return folders;
    }));
    m_handlers->Add(make(2, [&] {
        // A remote deletion is always asked about: the local confirmations do not apply.
        return std::make_unique<FTPHandler>(this, &list, &m_prefs.ftp, &m_prefs.connectDefaults);
    }));
    m_handlers->Add(make(3, [&] { return std::make_unique<CacheHandler>(this, &list); }));
    auto tree = std::make_unique<TreeHandler>(this);
    tree->SetTree(m_tree);
    tree->SetDeleteConfirmations(deleteSwitches);
    // The plain pointer is taken before the move empties `tree`. The handler set owns the object
    // from then on, so m_treeHandler is valid only as long as m_handlers holds it.
    m_treeHandler = tree.get();
    m_handlers->Add(std::move(tree));
    // Paths into tarballs, 7z, ISO and rar archives are absolute paths too: asked before the
    // folder handler takes them.
    m_handlers->Add(make(5, [&] { return std::make_unique<ArchiveHandler>(this, &list); }), true);
    m_handlers->Add(make(6, [&] { return std::make_unique<SFTPHandler>(this, &list, &m_prefs.ftp, &m_prefs.connectDefaults); }));
}

std::string ZKListerWnd::StartPath() const
{
    // The optional tells "no folder given" from the empty path: a given "" is returned as it is
    // and means the device list, without a look at the stored folders.
    if (m_options.startFolder)
        return *m_options.startFolder;
    const Profile& profile = m_prefs.profile();
    // Nothing stored (a first start): the left lister shows the home folder, the right one the
    // device list.
    const std::string missing = m_options.number == 0 ? platform::WithTrailingSlash(platform::HomeFolder()) : std::string();
    // With RememberFolders on, this reads the exit folder that the destructor stored under the
    // same lister number; otherwise the configured startup folder. `missing` is the answer when
    // nothing is stored.
    return m_prefs.cache.RememberFolders ? ExitFolder(profile, m_options.number, missing)
                                         : StartupDir(profile, m_options.number, missing);
}

void ZKListerWnd::OpenStartFolder()
{
    // A start folder no handler takes any more shows the device list instead.
    std::string path = StartPath();
    BaseHandler* handler = m_handlers->Choose(path);
    if (!handler) {
        path.clear();
        handler = m_handlers->Choose(path);
    }
    // The handler is claimed before the refresh starts; if the claim fails, nothing is opened. The
    // path comparison below fails once the fallback above has cleared a non-empty path, so the
    // device list is not given the name of a file to put its cursor on.
    if (handler && handler->TryMarkBusy()) {
        // A file given on the command line: its folder opens with the cursor on it.
        if (m_options.startFolder && !m_options.startEntry.empty() && path == *m_options.startFolder)
            m_list->SetCursorAfterLoad(m_options.startEntry);
        StartRefresh(handler, path, 0);
    }
}

// --- Accessors ----------------------------------------------------------------------------------------

ListControl& ZKListerWnd::List()
{
    return *m_list;
}

CacheClient* ZKListerWnd::CurrentHandler() const
{
    return Handler();
}

// Null before CreateHandlers has run and again while the destructor tears the handlers down,
// because unique_ptr::reset clears the pointer before it deletes the object. Callers therefore
// test the result.
BaseHandler* ZKListerWnd::Handler() const
{
    return m_handlers ? m_handlers->Current() : nullptr;
}

BaseHandler* ZKListerWnd::HandlerAt(int index) const
{
    return m_handlers ? m_handlers->At(index) : nullptr;
}

std::string ZKListerWnd::CurrentPath() const
{
    BaseHandler* handler = Handler();
    return handler ? handler->CurrentPath() : std::string();
}

// Finds one of the three label buttons or the other-side button by id, and gives null for any
// other id. In a multi-window lister the array holds null pointers, hence the test of each entry.
// The filter mark is not looked up here.
FlatButton* ZKListerWnd::Button(int id) const
{
    for (FlatButton* button : m_buttons) {
        if (button && button->Id() == id)
            return button;
    }
    return m_otherSide && m_otherSide->Id() == id ? m_otherSide : nullptr;
}

void ZKListerWnd::AbortJob()
{
    if (BaseHandler* handler = Handler(); handler && handler->Busy())
        handler->Abort();
}

bool ZKListerWnd::WaitForAllJobs(std::chrono::milliseconds limit)
{
    // The largest value means "no limit" and needs its own path: added to the clock's current
    // time, it would overflow the deadline.
    if (limit == std::chrono::milliseconds::max()) {
        m_workers.WaitAll();
        m_background.WaitAll();
        return true;
    }
    // Both waits share one deadline. With a limit of 500 ms and jobs that take 300 ms, the
    // background work gets the remaining 200 ms and not another 500.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (!m_workers.WaitAll(limit))
        return false;
    // Rounded up, so that a remainder of 0.4 ms counts as 1 ms and is not lost. If the deadline
    // has already passed, the difference is negative and the max below makes it 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return m_background.WaitAll(std::max(std::chrono::milliseconds(0), left));
}

void ZKListerWnd::AbortAllJobs()
{
    AbortJob();
    for (int i = 0; m_handlers && i < m_handlers->Count(); ++i)
        m_handlers->At(i)->StopBackgroundJobs();
}

// --- Layout, fonts, colours -------------------------------------------------------------------------

void ZKListerWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void ZKListerWnd::Layout()
{
    const ListerGeometry g = m_options.multiWindow
        ? MultiWindowLayout(width(), height())
        : SingleWindowLayout(width(), height(), m_pathBoxHeight, m_options.otherSide);
    // The path label stands for the whole group: CreateLabelsAndButtons makes both labels, the
    // buttons and the filter mark together, or none of them.
    if (m_pathLabel) {
        QRect pathLabel = g.pathLabel;
        if (m_filterMark->isVisible()) {
            // The mark takes the right end of the path label, but at most half of it. For a label
            // at x 0, 400 wide, and a mark of 120, `wide` is 120; QRect::right() is 399, so the
            // mark starts at 399 - 120 + 1 = 280 and the label shrinks to 280, ending at 279. A
            // mark of 500 would be held to 200.
            const int wide = std::min(m_filterMarkWidth, pathLabel.width() / 2);
            m_filterMark->setGeometry(pathLabel.right() - wide + 1, pathLabel.top(), wide, pathLabel.height());
            pathLabel.setWidth(pathLabel.width() - wide);
        }
        m_pathLabel->setGeometry(pathLabel);
        m_freeLabel->setGeometry(g.freeLabel);
        for (std::size_t i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setGeometry(g.buttons[i]);
    }
    if (m_otherSide)
        m_otherSide->setGeometry(g.otherSide);
    m_list->setGeometry(g.list);
    m_tree->setGeometry(g.tree);
    m_pathBox->setGeometry(g.pathBox);
}

int ZKListerWnd::WidthForColumns() const
{
    int widest = 0;
    // Each view is measured in a table of its own, so the columns of the shown list are not
    // disturbed. The character and time widths are copied from the real table, which makes the
    // result follow the current list font.
    for (DirView view : { DirView::DeviceList, DirView::Folder }) {
        ItemTable table;
        table.SetCharWidth(m_list->Table().CharWidth());
        table.SetMinimumTimeWidth(m_list->Table().MinimumTimeWidth());
        table.DefineColumns(DirColumns(view));
        widest = std::max(widest, table.TotalWidth());
    }
    const int bar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // For example, a widest table of 600 pixels and a scroll bar of 16 give 600 + 16 + 4 + 2 =
    // 622.
    return widest + bar + 4 + 2;
}

void ZKListerWnd::ApplyFonts()
{
    const Appearance& a = m_prefs.appearance;
    const QFont listFont = FontFromDescription(a.ListerFont);
    m_list->SetListFont(listFont, m_prefs.listLayout.EntrySpacing);
    m_tree->setFont(listFont);
    const QFont boxFont = FontFromDescription(a.PathboxFont);
    m_pathBox->setFont(boxFont);
    // Has to be set before the Layout call at the end, which passes this height to
    // SingleWindowLayout.
    m_pathBoxHeight = PathBoxHeight(a.PathboxFont, QFontMetrics(boxFont).height());
    if (m_pathLabel) {
        const QFont labelFont = FontFromDescription(a.LabelFont);
        m_pathLabel->SetFont(labelFont);
        m_freeLabel->SetFont(labelFont);
        for (FlatButton* button : m_buttons)
            button->setFont(labelFont);
    }
    Layout();
}

void ZKListerWnd::ApplyColors()
{
    m_list->SetColors(ListColorsFrom(m_prefs.appearance));
    // The palette is read, changed in one role and set again, so the box keeps all its other
    // colours.
    QPalette box = m_pathBox->palette();
    box.setColor(QPalette::Text, ToQColor(m_prefs.appearance.Pathbox));
    m_pathBox->setPalette(box);
    if (!m_pathLabel)
        return;
    m_pathLabel->SetGradientStyle(m_prefs.appearance.LabelGradientStyle);
    // Only the active lister wears the highlighted background, so only its label shows the gradient.
    m_pathLabel->SetGradientColor(m_prefs.appearance.LabelBackgroundHi);
    ApplyLabelColors();
}

void ZKListerWnd::ApplyLabelColors()
{
    if (!m_pathLabel)
        return;
    const Appearance& a = m_prefs.appearance;
    if (m_active)
        m_pathLabel->SetColors(a.LabelForegroundHi, a.LabelBackgroundHi);
    else
        m_pathLabel->SetColors(a.LabelForeground, a.LabelBackground);
}

// --- Activation ---------------------------------------------------------------------------------------

void ZKListerWnd::Activate()
{
    if (m_active)
        return;
    // Set before Recount, which posts the status text only for an active lister; in the other
    // order the status bar would keep the figures of the lister that was active before.
    m_active = true;
    m_list->SetActive(true);
    Recount();
    ApplyLabelColors();
    // The inner cast to Lister* is needed: with several base classes the Lister part can lie at
    // another address than `this`, and the receiver turns the number straight back into a Lister*.
    Send(MainFrame(), UM_LISTER_ACTIVATED, 0, reinterpret_cast<LPARAM>(static_cast<Lister*>(this)));
}

void ZKListerWnd::Deactivate()
{
    if (!m_active)
        return;
    // Nothing is posted to the status line here, as the lister that becomes active posts its own
    // text.
    m_active = false;
    m_list->SetActive(false);
    ApplyLabelColors();
}

bool ZKListerWnd::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Sees the events of all children before they do. An old notice goes first, so one raised by
    // the same key press, such as Enter on an unknown path, stays visible. Except for the keys
    // handled completely below, which return true, events go on to the child.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress)
        ClearNotice();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        Activate();
    if (watched == m_pathBox && type == QEvent::KeyPress) {
        // The box's Enter is taken here: the line edit would pass the key on (it leaves Enter to
        // a dialog's default button), and the window would give it to the list, which opens its
        // cursor row.
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnPathEnter();
            return true;
        }
        // Tab with Ctrl or Alt is let through, so window and program shortcuts built on it keep
        // working while the box has the focus.
        if (key == Qt::Key_Tab && !(press->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            CompletePathBox();
            return true;
        }
    }
    if (watched == m_pathBox && type == QEvent::FocusOut) {
        // Left without Enter: the box shows where the lister is again (not when the window or a
        // popup only took the focus for a while).
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ShowPathInBox();
    }
    if (watched == m_tree && type == QEvent::KeyPress) {
        // Enter on a tree item shows it in the list, as a double click does.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (QTreeWidgetItem* item = m_tree->currentItem()) {
                // The handler is given the item's folder first, then told to open it, so the open
                // acts on this item even if no selection change came before it.
                m_treeHandler->TreeSelectionChanged(item);
                m_treeHandler->TreeOpenItem(item);
            }
            // The key is consumed even when no item is current; otherwise it would go on to the
            // tree's own handling.
            return true;
        }
    }
    // The mouse events of a scroll area arrive at its viewport, not at the tree widget itself.
    // TreeMouse only watches them: the event still reaches the tree afterwards.
    if (watched == m_tree->viewport())
        TreeMouse(event);
    return QWidget::eventFilter(watched, event);
}

void ZKListerWnd::mousePressEvent(QMouseEvent* event)
{
    // The event filter is installed on the children only, so a press on the lister's own surface
    // is caught here. For a press handed up by a child this is a second call, which Activate
    // ignores.
    Activate();
    QWidget::mousePressEvent(event);
}

void ZKListerWnd::mouseReleaseEvent(QMouseEvent* event)
{
    // The labels hand a right-button release on to us; over the list it is the list's menu.
    if (event->button() == Qt::RightButton) {
        // The point has to be in the list's own coordinates, both for the test against rect() and
        // for the row lookup in ContextMenuAt.
        const QPoint inList = m_list->mapFrom(this, event->position().toPoint());
        if (m_list->isVisible() && m_list->rect().contains(inList))
            ContextMenuAt(inList, event->globalPosition().toPoint());
    }
    QWidget::mouseReleaseEvent(event);
}

void ZKListerWnd::ContextMenuAt(const QPoint& listPoint, const QPoint& globalPoint)
{
    BaseHandler* handler = Handler();
    // No menu while a job runs or the tree shows, since its commands act on rows of the list.
    if (!handler || handler->Busy() || m_busyMark || m_treeMode)
        return;
    const ScreenPoint point { globalPoint.x(), globalPoint.y() };
    // A negative row means that the point is below or beside the entries; the menu is then the one
    // for the location as a whole.
    const int row = m_list->RowAtPoint(listPoint);
    if (row >= 0)
        handler->ItemContextmenu(row, point);
    else
        handler->ListerContextmenu(point);
}

// --- Status line --------------------------------------------------------------------------------------

void ZKListerWnd::Recount()
{
    // Chooses the status text in this order: a notice, then the figures of the table, then
    // nothing. Figures need a handler that has them and a list that is not loading, as a
    // half-filled table would give wrong counts.
    BaseHandler* handler = Handler();
    const bool counts
        = handler && !m_list->IsLoading() && (handler->IsFileSystem() || handler->ShowsCounts());
    if (!m_notice.empty())
        m_statusText = m_notice;
    else
        m_statusText = counts
            ? BuildStatusText(FiguresOf(m_list->Table()), m_prefs.StatusNumberAsKB != 0, QLocale::system())
            : std::string();
    // The status bar shows the active lister's figures; the other keeps its text for when it is.
    if (m_active)
        PostStatus(1, m_statusText);
    UpdateFilterMark();
}

void ZKListerWnd::UpdateFilterMark()
{
    if (!m_filterMark)
        return;
    const FilterForm filter = m_list->Filter();
    const bool on = !filter.pattern.empty();
    if (on) {
        const int hidden = m_list->Table().HiddenCount();
        // The pattern "*.txt" with 12 rows hidden gives "Filter: *.txt (12 hidden) x", or "Filter:
        // not *.txt ..." when the filter hides the matching rows. At most the first 40 bytes of
        // the pattern are shown.
        const std::string text = (filter.hideMatching ? "Filter: not " : "Filter: ") + filter.pattern.substr(0, 40)
            + " (" + std::to_string(hidden) + " hidden) x";
        m_filterMark->SetText(text);
        m_filterMarkWidth = m_filterMark->fontMetrics().horizontalAdvance(QString::fromUtf8(text.c_str())) + 12;
    }
    if (on != m_filterMark->isVisible()) {
        m_filterMark->setVisible(on);
        Layout();
    } else if (on) {
        // The mark was visible already, but its text and width may have changed, so the path label
        // beside it has to be fitted again.
        Layout();
    }
}

void ZKListerWnd::PostStatus(int flag, const std::string& text)
{
    // Only the address of the text is passed. That works because the message is sent, not posted:
    // the string has to live until the main frame has handled it.
    Send(MainFrame(), UM_STATUS_TEXT, static_cast<WPARAM>(flag), reinterpret_cast<LPARAM>(&text));
}

// --- Child controls -----------------------------------------------------------------------------------

void ZKListerWnd::OnCommand(int id)
{
    switch (id) {
    case kDevicesButtonId:
        // The empty path is the device list.
        GotoPath(std::string(), 0);
        break;
    case kHistoryButtonId:
        ShowHistoryMenu();
        break;
    case kTreeButtonId:
        ToggleTree();
        break;
    case kFilterMarkId:
        // The Recount afterwards brings the figures up to date and, through UpdateFilterMark,
        // hides the mark that was clicked.
        m_list->ClearFilter();
        Recount();
        break;
    default:
        Q_EMIT Command(id);
        break;
    }
}

void ZKListerWnd::ClearNotice()
{
    // The event filter calls this for each key and mouse press, so the early return spares a
    // recount when there is no notice. Below, the notice is cleared before Recount, which would
    // otherwise show it again.
    if (m_notice.empty())
        return;
    m_notice.clear();
    Recount();
}

std::string ZKListerWnd::PathBoxText() const
{
    // The box holds display text; unless the user changed it, the path's own bytes.
    const QString shown = m_pathBox->text();
    // The comparison protects names that are not valid UTF-8. A single byte E9 is shown as the
    // replacement character, and converting that back gives the bytes EF BF BD, a different name.
    // While the text is unchanged, the stored bytes are returned instead.
    return shown == QString::fromUtf8(m_pathBoxBytes.data(), static_cast<qsizetype>(m_pathBoxBytes.size()))
        ? m_pathBoxBytes
        : shown.toStdString();
}

void ZKListerWnd::ShowPathInBox()
{
    m_pathBox->setText(QString::fromUtf8(m_pathBoxBytes.data(), static_cast<qsizetype>(m_pathBoxBytes.size())));
}

void ZKListerWnd::OnPathEnter()
{
    // A copy is taken first, because the box may be given another text while the path is being
    // opened.
    const std::string path = PathBoxText();
    ClearNotice();
    bool unknown = false;
    // A result of 0 is not enough for the notice; it appears only when no handler takes the path.
    if (GotoPath(path, kGotoReread, &unknown) == 0 && unknown) {
        ShowNotice("Cannot go to " + path + ": no such location");
        // The box shows where the lister is, not the place it could not go to.
        ShowPathInBox();
    }
    // Moving the focus also sends FocusOut to the box, and the event filter answers with
    // ShowPathInBox. The typed text therefore gives way to the path last shown, until SetPathText
    // brings the new one.
    if (!m_options.multiWindow)
        m_list->setFocus();
}

void ZKListerWnd::CompletePathBox()
{
    const std::optional<std::string> completed = CompleteFolderName(PathBoxText(), platform::HomeFolder());
    if (!completed) {
        QApplication::beep();
        return;
    }
    // Only the visible text changes. m_pathBoxBytes keeps the shown location, so leaving the box
    // without Enter still restores it.
    m_pathBox->setText(QString::fromUtf8(completed->data(), static_cast<qsizetype>(completed->size())));
    m_pathBox->end(false);
}

void ZKListerWnd::SetPathText(const std::string& path)
{
    // The bytes and the text are both replaced before the signal, so a receiver that reads the
    // path box already gets the new location.
    m_pathBoxBytes = path;
    m_pathBox->setText(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    Q_EMIT LocationShown();
}

void ZKListerWnd::FocusPath()
{
    m_pathBox->setFocus();
    m_pathBox->end(false);
}

} // namespace moraine
