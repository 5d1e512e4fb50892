// The main frame's bars: building them around MainView, the band layouts and their store, the
// modular layout's sizing, and the frame's placement.
#include "frame/ZKServerWnd.h"

#include "core/CacheRelay.h"
#include "core/Trace.h"
#include "frame/BandLayout.h"
#include "widgets/BookmarksBar.h"
#include "widgets/ButtonBar.h"
#include "frame/CReBar.h"
#include "frame/FrameLayout.h"
#include "frame/MainMenu.h"
#include "frame/MainView.h"
#include "frame/ProgressStrip.h"
#include "widgets/SetupButtons.h"
#include "lister/FlatButton.h"
#include "lister/Fonts.h"
#include "lister/LabelWnd.h"
#include "settings/BandSettings.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"
#include "frame/WindowPlacing.h"

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "MainFrm";
// Height a lister is resized to when PieceOfBand hands it to a band; SizeModularBands later sets
// the band's child height to the computed one.
constexpr int kListerBandHeight = 350;

int BandCountOf(bool modular)
{
    return modular ? kModularBandCount : kStandardBandCount;
}

} // namespace

// Needs m_client and m_menu in place: the bars are created on the one, and SetMenuMarks
// dereferences the other. The view is stored first because the bar signals, the first-start size
// and the band setup all reach it through m_view.
void ZKServerWnd::BuildBars(MainView* view)
{
    TRACE("MainView created");
    m_view = view;
    // ID_LISTER_CLOSED counts this down, and the frame closes at zero.
    m_listerCount += MainView::ListerCount();
    // The top bar holds the menu bar: the frame has no menu of its own.
    m_topBar = CreateRebar(true);
    CreateMenuBar();
    CreateStatusBar();
    m_progress = new ProgressStrip(m_client);
    TRACE("Menu and statbars created");
    CreateButtonPanel();
    CreateBookmarksBar();
    TRACE("Toolbar created");
    if (FlatButton* showLog = m_view->ShowLogButton()) {
        // The strip leaves room at its right end for the button.
        showLog->setParent(m_progress);
        // Qt hides a widget when setParent moves it, so it has to be shown again.
        showLog->show();
        connect(showLog, &FlatButton::Clicked, this, [this](int id) { OnCommand(id); });
    }
    SetMenuMarks();
    // Comes after the panel has its buttons, since a first start measures the button labels as
    // well as the listers' columns.
    RestoreFramePlacement();
    InitViews();
    RecalcLayout();
    for (int i = 0; i < MainView::ListerCount(); ++i)
        m_view->Lister(i).RecomputePage();
    if (m_cache) {
        m_relay = std::make_unique<CacheRelay>(*m_cache);
        m_relay->SetListViews({ m_view->Lister(0).ListHandle(), m_view->Lister(1).ListHandle() });
    }
    m_source = &m_view->Lister(0);
    m_destination = &m_view->Lister(1);
    m_source->Activate();
    // SetupButtons already called UpdateTreeState, but before m_source was assigned here. The
    // marks and grays are worked out again now that there is a source to ask.
    UpdateTreeState();
}

// Makes either bar. Both lay the frame out again when their height changes; the top one also
// listens for drags, because the modular layout's lister bands sit there.
CReBar* ZKServerWnd::CreateRebar(bool top)
{
    const int style = top ? CControlBarEx::kAlignTop | CControlBarEx::kBorderBottom
                          : CControlBarEx::kAlignBottom | CControlBarEx::kBorderTop;
    auto* bar = new CReBar(m_client, RBS_BANDBORDERS, style, kFrameRebarId);
    connect(bar, &CReBar::HeightChange, this, [this] { RecalcLayout(); });
    if (top) {
        connect(bar, &CReBar::BeginDrag, this, [this] { BandDragBegun(); });
        connect(bar, &CReBar::EndDrag, this, [this] {
            BandDragEnded();
            RecalcLayout();
        });
        connect(bar, &CReBar::ChildSize, this, [this] { BandChildSized(); });
    }
    bar->show();
    return bar;
}

void ZKServerWnd::CreateMenuBar()
{
    m_menuBar = new ButtonBar(m_client, ButtonBar::kMenuMode, kMenuBarId);
    m_menuBar->LoadMenu(m_menu);
    m_menuBar->resize(m_menuBar->width(), m_menuBar->Height());
    connect(m_menuBar, &ButtonBar::Command, this, [this](int id) { OnCommand(id); });
}

void ZKServerWnd::CreateStatusBar()
{
    m_statusFont = FontFromDescription(m_prefs.appearance.StatusFont);
    m_statusBar = new LabelWnd(m_client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    m_statusBar->setObjectName("Statusbar");
    m_statusBar->SetFont(m_statusFont, false);
    m_statusBar->SetColors(m_prefs.appearance.StatusForeground, m_prefs.appearance.StatusBackground);
    // PieceOfBand later takes the status band's height from the size set here.
    m_statusBar->resize(m_statusBar->width(), StatusBarHeight());
}

void ZKServerWnd::CreateButtonPanel()
{
    m_panelFont = FontFromDescription(m_prefs.appearance.ButtonPanelFont);
    m_panel = new ButtonBar(m_client, ButtonBar::kShowIcons, kPanelId);
    m_panel->SetFont(m_panelFont, false);
    SetupButtons();
    m_panel->resize(m_panel->width(), m_panel->Height());
    connect(m_panel, &ButtonBar::Command, this, [this](int id) { OnCommand(id); });
}

void ZKServerWnd::CreateBookmarksBar()
{
    m_bookmarksBar = new BookmarksBar(m_client);
    m_bookmarksBar->SetButtonStyle(m_prefs.bookmarksBar.Style);
    if (m_prefs.bookmarks)
        m_bookmarksBar->SetBookmarks(*m_prefs.bookmarks);
    m_bookmarksBar->resize(m_bookmarksBar->width(), m_bookmarksBar->Height());
    connect(m_bookmarksBar, &BookmarksBar::Open, this, [this](int id, bool destination) { OpenBookmark(id, destination); });
    connect(m_bookmarksBar, &BookmarksBar::FolderDropped, this, [this](const std::string& path) { AddFolderBookmark(path); });
}

// Brings the bar's button style and its band's visibility in line with the preferences. Hiding
// sets RBBS_HIDDEN and leaves the band in the bar, so it keeps its index. Without the bars or a
// bookmarks band nothing is shown or hidden.
void ZKServerWnd::ApplyBookmarksBar()
{
    if (!m_bookmarksBar || !m_topBar)
        return;
    m_bookmarksBar->SetButtonStyle(m_prefs.bookmarksBar.Style);
    const int index = m_topBar->IdToIndex(kBookmarksBarId);
    BandInfo band;
    if (index < 0 || !m_topBar->GetBandInfo(index, band))
        return;
    const bool hidden = m_prefs.bookmarksBar.Show == 0;
    if (((band.style & RBBS_HIDDEN) != 0) == hidden)
        return;
    band.style = hidden ? (band.style | RBBS_HIDDEN) : (band.style & ~RBBS_HIDDEN);
    m_topBar->SetBandInfo(index, band);
    if (hidden)
        m_bookmarksBar->hide();
}

void ZKServerWnd::SetupButtons()
{
    moraine::SetupButtons(*m_panel, m_prefs.buttonPanel);
    ShowKeys();
    UpdateTreeState();
}

// The hotkeys as the menus and the panel's tooltips show them.
void ZKServerWnd::ShowKeys()
{
    if (m_menu)
        ShowHotkeys(*m_menu, m_prefs.hotkeys, m_prefs.userFunctions);
    if (m_panel) {
        for (int i = 0; i < m_panel->Count(); ++i)
            m_panel->SetToolTip(i, FunctionToolTip(m_panel->ButtonId(i), m_prefs.hotkeys, m_prefs.userFunctions));
    }
}

void ZKServerWnd::SetMenuMarks()
{
    m_menu->SetChecked(ID_MODULAR, m_prefs.ModularView != 0);
    m_menu->SetChecked(ID_GRIPPERS, m_prefs.ShowGrippers != 0);
    m_menu->SetChecked(ID_NORMAL, true);
    m_menu->SetChecked(ID_DETAILS, true);
    if (MenuItem* divider = m_menu->Find(ID_SAVE_DIVIDER))
        divider->disabled = m_prefs.ModularView != 0;
}

// Applies the normal rectangle at once, but leaves the maximized state in m_startMaximized for
// ShowPlaced, so the frame has its normal geometry before it is maximized.
void ZKServerWnd::RestoreFramePlacement()
{
    WindowPlacement placement;
    RestorePlacement(m_prefs.profile(), placement, "Main", kMainDefaultRect);
    // RestorePlacement is handed a default rectangle, so its result alone does not tell whether
    // anything was stored. Reading one key with kNothingStored as the default does.
    const bool stored = m_prefs.profile().ReadInt("Main", "PosNorCX", kNothingStored) != kNothingStored;
    setGeometry(stored ? NormalGeometry(placement.normal) : FirstStartRect());
    m_startMaximized = placement.showCmd == kShowMaximized;
}

// Without a stored placement the window opens wide enough for every default column of both
// listers and every whole button label, and kFirstStartHeight tall, within the
// screen's available area (less room for the window's frame), centred there.
QRect ZKServerWnd::FirstStartRect() const
{
    const int listers = m_view->Lister(0).WidthForColumns() + kSplitterWidth + m_view->Lister(1).WidthForColumns();
    int width = std::max({ kMainDefaultRect.right - kMainDefaultRect.left, listers, m_panel->WidthForWholeLabels() });
    int height = kFirstStartHeight;
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return QRect(kMainDefaultRect.left, kMainDefaultRect.top, width, height);
    const QRect area = shown->availableGeometry();
    width = std::min(width, area.width() - kFrameAllowance);
    height = std::min(height, area.height() - kFrameAllowance);
    // Centres the window: 1100 wide in an area that starts at 0 and is 1920 wide, it gets x =
    // (1920 - 1100) / 2 = 410. The floor of 1 keeps the size positive when the area is smaller
    // than kFrameAllowance.
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2,
        std::max(1, width), std::max(1, height));
}

void ZKServerWnd::SaveFramePlacement()
{
    SavePlacement(m_prefs.profile(), CurrentPlacement(*this), "Main");
}

void ZKServerWnd::ShowPlaced()
{
    if (m_startMaximized)
        showMaximized();
    else
        show();
}

// Maps a stored band id to the widget that fills the band, and gives the heights the band starts
// with. An id that matches nothing returns null with heights 0 and kListerBandHeight, and
// InitViews still inserts a band for it.
QWidget* ZKServerWnd::PieceOfBand(int id, int& minHeight, int& childHeight)
{
    switch (id) {
    case kMenuBarId:
        minHeight = childHeight = m_menuBar->Height();
        return m_menuBar;
    case kStatusBarId:
        minHeight = childHeight = m_statusBar->height();
        return m_statusBar;
    case kPanelId:
        minHeight = childHeight = m_panel->Height() + 2;
        return m_panel;
    case kProgressId:
        minHeight = childHeight = kProgressBandHeight;
        return m_progress;
    case kBookmarksBarId:
        minHeight = childHeight = m_bookmarksBar->Height();
        return m_bookmarksBar;
    default:
        break;
    }
    // Listers start with no minimum height; SizeModularBands sets one for the first lister.
    minHeight = 0;
    childHeight = kListerBandHeight;
    for (int i = 0; i < MainView::ListerCount(); ++i) {
        if (kFirstListerId + i == id) {
            QWidget* lister = m_view->Lister(i).Widget();
            lister->resize(100, kListerBandHeight);
            return lister;
        }
    }
    return nullptr;
}

// Builds the current layout's bands from the store. Expects an empty top bar and no bottom bar, as
// ReleasePieces leaves them: leftover bands would upset both the insert positions and the test for
// pieces named twice.
void ZKServerWnd::InitViews()
{
    TRACE("InitViews()");
    const bool modular = m_prefs.ModularView != 0;
    // A piece no band names stays out of sight.
    for (QWidget* piece : { static_cast<QWidget*>(m_menuBar), static_cast<QWidget*>(m_statusBar),
             static_cast<QWidget*>(m_panel), static_cast<QWidget*>(m_progress),
             static_cast<QWidget*>(m_bookmarksBar) })
        piece->hide();
    for (int i = 0; i < BandCountOf(modular); ++i) {
        const BandSetting stored = ReadBand(m_prefs.profile(), modular, i);
        int minHeight = 0;
        int childHeight = 0;
        QWidget* child = PieceOfBand(stored.id, minHeight, childHeight);
        // A store that names one piece twice gets the piece in its first band only.
        if (child && m_topBar->IdToIndex(stored.id) >= 0)
            child = nullptr;
        BandInfo band = BandFromSetting(stored, child, minHeight, childHeight, m_prefs.ShowGrippers != 0);
        if (stored.id == kBookmarksBarId && m_prefs.bookmarksBar.Show == 0)
            band.style |= RBBS_HIDDEN; // kept in its place for when it shows
        m_topBar->InsertBand(i, band);
    }
    if (!modular) {
        TRACE("Init non-modular views");
        m_bottomBar = CreateRebar(false);
        InsertBottomBands();
    }
    m_view->SetModular(modular);
    for (int i = 0; i < MainView::ListerCount(); ++i)
        m_view->Lister(i).SetInBand(modular);
    TRACE("InitViews() done");
}

// The standard layout keeps the panel and the progress strip in a bar of their own below the view.
// RBBS_NOGRIPPER leaves no gripper to drag and RBBS_BREAK starts each on a new row. SaveViewLayout
// stores the top bar's bands, not these.
void ZKServerWnd::InsertBottomBands()
{
    BandInfo panel;
    panel.id = kPanelId;
    panel.child = m_panel;
    panel.style = RBBS_BREAK | RBBS_NOGRIPPER;
    panel.cxMinChild = kBandMinChildWidth;
    panel.cyMinChild = panel.cyChild = m_panel->Height();
    m_bottomBar->InsertBand(0, panel);
    BandInfo progress;
    progress.id = kProgressId;
    progress.child = m_progress;
    progress.style = RBBS_BREAK | RBBS_NOGRIPPER;
    progress.cxMinChild = kBandMinChildWidth;
    progress.cyMinChild = progress.cyChild = kBottomProgressHeight;
    m_bottomBar->InsertBand(1, progress);
}

void ZKServerWnd::SaveViewLayout()
{
    TRACE("SaveViewLayout()");
    const bool modular = m_prefs.ModularView != 0;
    // The bar may hold fewer bands than the layout names: with 6 named and 4 present, only 0 to 3
    // are written.
    const int count = std::min(BandCountOf(modular), m_topBar->BandCount());
    for (int i = 0; i < count; ++i)
        WriteBand(m_prefs.profile(), modular, i, SettingOfBand(*m_topBar, i));
    SetLeftModListPercentage(m_prefs.profile(), m_modListPercent);
}

// Empties the bars so that InitViews can start afresh. The top bar itself stays and is refilled;
// the bottom bar is destroyed.
void ZKServerWnd::ReleasePieces()
{
    // The pieces go back to the frame before their bands go.
    for (QWidget* piece : { static_cast<QWidget*>(m_menuBar), static_cast<QWidget*>(m_statusBar),
             static_cast<QWidget*>(m_panel), static_cast<QWidget*>(m_progress),
             static_cast<QWidget*>(m_bookmarksBar) })
        piece->setParent(m_client);
    while (m_topBar->BandCount() > 0)
        m_topBar->DeleteBand(m_topBar->BandCount() - 1);
    if (m_bottomBar) {
        while (m_bottomBar->BandCount() > 0)
            m_bottomBar->DeleteBand(0);
        // Qt deletes a widget's children along with it, so the panel and the strip must have left
        // this bar by now. The pointer is cleared because RecalcLayout tests it.
        delete m_bottomBar;
        m_bottomBar = nullptr;
    }
    // The listers return to the view, where the standard layout shows them. setParent hides them,
    // hence the show().
    for (int i = 0; i < MainView::ListerCount(); ++i) {
        QWidget* lister = m_view->Lister(i).Widget();
        lister->setParent(m_view);
        lister->show();
    }
}

// The preference flips first, because the marks, InitViews and the layout all read it. The old
// bands must be gone before InitViews builds the new set.
void ZKServerWnd::OnModularView()
{
    TRACE("OnModularView()");
    m_prefs.ModularView = m_prefs.ModularView ? 0 : 1;
    SetMenuMarks();
    ReleasePieces();
    InitViews();
    RecalcLayout();
    // The client keeps its size, so no resize will size the new bands: size them now.
    SizeModularBands();
    m_view->Arrange();
}

void ZKServerWnd::OnGrippers()
{
    m_prefs.ShowGrippers = m_prefs.ShowGrippers ? 0 : 1;
    m_menu->SetChecked(ID_GRIPPERS, m_prefs.ShowGrippers != 0);
    // InitViews reads the bands back from the store, so the present arrangement is written first,
    // while ModularView still names the layout it belongs to.
    SaveViewLayout();
    // The toggle flips the layout back and rebuilds the bands with the new gripper style.
    m_prefs.ModularView = m_prefs.ModularView ? 0 : 1;
    OnModularView();
}

// Measures the visible bands, lets the free function of the same name work out the sizes, then
// writes them into the lister and panel bands. m_sizingBands is set during the writing, because a
// signal raised by SetBandInfo could otherwise lead back here or into RecalcLayout halfway through
// the loop.
void ZKServerWnd::SizeModularBands()
{
    if (!m_prefs.ModularView || !m_topBar || isMinimized() || m_sizingBands)
        return;
    std::vector<BandMeasure> bands;
    for (int i = 0; i < m_topBar->BandCount(); ++i) {
        BandInfo band;
        if (!m_topBar->GetBandInfo(i, band))
            return;
        if (band.style & RBBS_HIDDEN)
            continue; // takes no row (the Bookmarks Bar while it is not shown)
        bands.push_back(
            { band.id, (band.style & RBBS_BREAK) != 0, m_topBar->GetRect(i).width(), band.cyMinChild });
    }
    const std::optional<ModularSizing> sizing = moraine::SizeModularBands(
        bands, m_client->width(), BandsHeight(), m_modListPercent, m_bandDragging);
    if (!sizing)
        return;
    // The percentage goes into the next sizing and is what SaveViewLayout stores, so the split
    // carries over.
    m_modListPercent = sizing->percent;
    m_sizingBands = true;
    for (int i = 0; i < m_topBar->BandCount(); ++i) {
        BandInfo band;
        m_topBar->GetBandInfo(i, band);
        if (band.id == kFirstListerId || band.id == kSecondListerId) {
            band.cyChild = sizing->listerHeight;
            if (band.id == kFirstListerId)
                band.cyMinChild = sizing->listerHeight;
            // An empty width means no change: band.cx keeps what GetBandInfo just read.
            const std::optional<int>& width
                = band.id == kFirstListerId ? sizing->firstListerWidth : sizing->secondListerWidth;
            if (width)
                band.cx = *width;
        } else if (band.id == kPanelId) {
            band.cyChild = sizing->panelBesideLister ? sizing->listerHeight : m_panel->Height();
        } else {
            continue;
        }
        m_topBar->SetBandInfo(i, band);
    }
    m_sizingBands = false;
}

void ZKServerWnd::BandDragBegun()
{
    if (m_prefs.ModularView)
        m_bandDragging = true;
}

void ZKServerWnd::BandDragEnded()
{
    if (m_prefs.ModularView)
        m_bandDragging = false;
}

// During a modular drag each size change works out the split and the frame again at once. Outside
// a drag the signal is ignored.
void ZKServerWnd::BandChildSized()
{
    if (m_prefs.ModularView && m_bandDragging) {
        SizeModularBands();
        RecalcLayout();
    }
}

int ZKServerWnd::BandsHeight() const
{
    const int height = m_client->height();
    return m_view && m_view->LogShown() ? std::max(0, height - kLogHeight) : height;
}

// Places the bars and the view in the client. HeightChange can lead here while the bars are still
// being built, hence the null checks, and while SizeModularBands is halfway through its bands,
// hence the flag.
void ZKServerWnd::RecalcLayout()
{
    if (!m_client || !m_topBar || m_sizingBands)
        return;
    const int width = m_client->width();
    const int height = m_client->height();
    if (m_prefs.ModularView) {
        // The bands cover the client but the log's band at the bottom while it shows; the view
        // stays behind them, holding only the log.
        m_view->setGeometry(0, 0, width, height);
        m_topBar->setGeometry(0, 0, width, BandsHeight());
        m_topBar->raise();
        return;
    }
    const int topHeight = m_topBar->CalcFixedLayout(false, true).height();
    m_topBar->setGeometry(0, 0, width, topHeight);
    int bottomHeight = 0;
    if (m_bottomBar) {
        bottomHeight = m_bottomBar->CalcFixedLayout(false, true).height();
        m_bottomBar->setGeometry(0, height - bottomHeight, width, bottomHeight);
    }
    // With a client 600 high, a top bar of 50 and a bottom bar of 80, the bottom bar sits at y =
    // 520 and the view at y = 50 with a height of 470. When the bars need more than the client
    // has, the view gets 0.
    m_view->setGeometry(0, topHeight, width, std::max(0, height - topHeight - bottomHeight));
}

} // namespace moraine
