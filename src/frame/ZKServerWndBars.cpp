// The main frame's bars: building them around MainView, the band layouts and their store, the
// modular layout's sizing, and the frame's placement.
#include "frame/ZKServerWnd.h"

#include "core/Trace.h"
#include "frame/BandRows.h"
#include "frame/ButtonBar.h"
#include "frame/FlatButton.h"
#include "frame/Fonts.h"
#include "frame/FrameLayout.h"
#include "frame/LabelWnd.h"
#include "frame/MainMenu.h"
#include "frame/MainView.h"
#include "frame/ProgressStrip.h"
#include "frame/SetupButtons.h"
#include "settings/BandSettings.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"
#include "settings/WindowPlacement.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "MainFrm";
constexpr int kMinBandWidth = 100;
constexpr int kListerBandHeight = 350;
constexpr int kShowMaximized = 3;

int BandCountOf(bool modular)
{
    return modular ? kModularBandCount : kStandardBandCount;
}

} // namespace

void ZKServerWnd::BuildBars(MainView* view)
{
    TRACE("MainView created");
    m_view = view;
    m_listerCount += MainView::ListerCount();
    // The top bar holds the menu bar: the frame has no menu of its own.
    m_topBar = new BandRows(m_client);
    CreateMenuBar();
    CreateStatusBar();
    m_progress = new ProgressStrip(m_client);
    TRACE("Menu and statbars created");
    CreateButtonPanel();
    TRACE("Toolbar created");
    if (FlatButton* showLog = m_view->ShowLogButton()) {
        // The strip leaves room at its right end for the button.
        showLog->setParent(m_progress);
        showLog->show();
        connect(showLog, &FlatButton::Clicked, this, [this](int id) { OnCommand(id); });
    }
    SetMenuMarks();
    RestoreFramePlacement();
    InitViews();
    RecalcLayout();
    for (int i = 0; i < MainView::ListerCount(); ++i)
        m_view->Lister(i).RecomputePage();
    m_source = &m_view->Lister(0);
    m_destination = &m_view->Lister(1);
    m_source->Activate();
    UpdateTreeState();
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
    m_statusBar->resize(m_statusBar->width(), kStatusBarHeight);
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

void ZKServerWnd::SetupButtons()
{
    moraine::SetupButtons(*m_panel, m_prefs.buttonPanel);
    UpdateTreeState();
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

void ZKServerWnd::RestoreFramePlacement()
{
    WindowPlacement placement;
    RestorePlacement(m_prefs.profile(), placement, "Main", kMainDefaultRect);
    const PlacementRect& r = placement.normal;
    setGeometry(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
    m_startMaximized = placement.showCmd == kShowMaximized;
}

void ZKServerWnd::SaveFramePlacement()
{
    WindowPlacement placement;
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    placement.showCmd = isMaximized() ? kShowMaximized : kShowNormal;
    placement.normal
        = { normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height() };
    SavePlacement(m_prefs.profile(), placement, "Main");
}

void ZKServerWnd::ShowPlaced()
{
    if (m_startMaximized)
        showMaximized();
    else
        show();
}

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
    default:
        break;
    }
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

void ZKServerWnd::InitViews()
{
    TRACE("InitViews()");
    const bool modular = m_prefs.ModularView != 0;
    // A piece no band names stays out of sight.
    for (QWidget* piece : { static_cast<QWidget*>(m_menuBar), static_cast<QWidget*>(m_statusBar),
             static_cast<QWidget*>(m_panel), static_cast<QWidget*>(m_progress) })
        piece->hide();
    for (int i = 0; i < BandCountOf(modular); ++i) {
        const BandSetting stored = ReadBand(m_prefs.profile(), modular, i);
        BandInfo band;
        band.id = stored.id;
        band.child = PieceOfBand(stored.id, band.minHeight, band.childHeight);
        // A store that names one piece twice gets the piece in its first band only.
        if (band.child && m_topBar->IdToIndex(stored.id) >= 0)
            band.child = nullptr;
        band.style = (stored.brk ? RBBS_BREAK : 0u) | RBBS_GRIPPERALWAYS;
        if (!m_prefs.ShowGrippers)
            band.style |= RBBS_NOGRIPPER;
        band.width = stored.width;
        band.minWidth = kMinBandWidth;
        m_topBar->InsertBand(i, band);
    }
    if (!modular) {
        TRACE("Init non-modular views");
        m_bottomBar = new BandRows(m_client);
        InsertBottomBands();
        m_bottomBar->Widget()->show();
    }
    m_view->SetModular(modular);
    for (int i = 0; i < MainView::ListerCount(); ++i)
        m_view->Lister(i).SetInBand(modular);
    TRACE("InitViews() done");
}

void ZKServerWnd::InsertBottomBands()
{
    BandInfo panel;
    panel.id = kPanelId;
    panel.child = m_panel;
    panel.style = RBBS_BREAK | RBBS_NOGRIPPER;
    panel.minWidth = kMinBandWidth;
    panel.minHeight = panel.childHeight = m_panel->Height();
    m_bottomBar->InsertBand(0, panel);
    BandInfo progress;
    progress.id = kProgressId;
    progress.child = m_progress;
    progress.style = RBBS_BREAK | RBBS_NOGRIPPER;
    progress.minWidth = kMinBandWidth;
    progress.minHeight = progress.childHeight = kBottomProgressHeight;
    m_bottomBar->InsertBand(1, progress);
}

void ZKServerWnd::SaveViewLayout()
{
    TRACE("SaveViewLayout()");
    const bool modular = m_prefs.ModularView != 0;
    const int count = std::min(BandCountOf(modular), m_topBar->BandCount());
    for (int i = 0; i < count; ++i) {
        const std::optional<BandInfo> band = m_topBar->Band(i);
        if (!band)
            continue;
        WriteBand(m_prefs.profile(), modular, i,
            BandSetting { band->id, (band->style & RBBS_BREAK) ? 1 : 0, band->width });
    }
    SetLeftModListPercentage(m_prefs.profile(), m_modListPercent);
}

void ZKServerWnd::ReleasePieces()
{
    // The pieces go back to the frame before their bands go.
    for (QWidget* piece : { static_cast<QWidget*>(m_menuBar), static_cast<QWidget*>(m_statusBar),
             static_cast<QWidget*>(m_panel), static_cast<QWidget*>(m_progress) })
        piece->setParent(m_client);
    while (m_topBar->BandCount() > 0)
        m_topBar->DeleteBand(m_topBar->BandCount() - 1);
    if (m_bottomBar) {
        while (m_bottomBar->BandCount() > 0)
            m_bottomBar->DeleteBand(0);
        delete m_bottomBar->Widget();
        m_bottomBar = nullptr;
    }
    for (int i = 0; i < MainView::ListerCount(); ++i) {
        QWidget* lister = m_view->Lister(i).Widget();
        lister->setParent(m_view);
        lister->show();
    }
}

void ZKServerWnd::OnModularView()
{
    TRACE("OnModularView()");
    m_prefs.ModularView = m_prefs.ModularView ? 0 : 1;
    SetMenuMarks();
    ReleasePieces();
    InitViews();
    RecalcLayout();
    m_view->Arrange();
}

void ZKServerWnd::OnGrippers()
{
    m_prefs.ShowGrippers = m_prefs.ShowGrippers ? 0 : 1;
    m_menu->SetChecked(ID_GRIPPERS, m_prefs.ShowGrippers != 0);
    SaveViewLayout();
    // The toggle flips the layout back and rebuilds the bands with the new gripper style.
    m_prefs.ModularView = m_prefs.ModularView ? 0 : 1;
    OnModularView();
}

void ZKServerWnd::SizeModularBands()
{
    if (!m_prefs.ModularView || !m_topBar || isMinimized())
        return;
    std::vector<BandMeasure> bands;
    for (int i = 0; i < m_topBar->BandCount(); ++i) {
        const std::optional<BandInfo> band = m_topBar->Band(i);
        if (!band)
            return;
        bands.push_back({ band->id, (band->style & RBBS_BREAK) != 0, band->width, band->minHeight });
    }
    const std::optional<ModularSizing> sizing = moraine::SizeModularBands(
        bands, m_client->width(), m_client->height(), m_modListPercent, m_bandDragging);
    if (!sizing)
        return;
    m_modListPercent = sizing->percent;
    for (int i = 0; i < m_topBar->BandCount(); ++i) {
        BandInfo band = *m_topBar->Band(i);
        if (band.id == kFirstListerId || band.id == kSecondListerId) {
            band.childHeight = sizing->listerHeight;
            if (band.id == kFirstListerId)
                band.minHeight = sizing->listerHeight;
            const std::optional<int>& width
                = band.id == kFirstListerId ? sizing->firstListerWidth : sizing->secondListerWidth;
            if (width)
                band.width = *width;
        } else if (band.id == kPanelId) {
            band.childHeight = sizing->panelBesideLister ? sizing->listerHeight : m_panel->Height();
        } else {
            continue;
        }
        m_topBar->SetBand(i, band);
    }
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

void ZKServerWnd::BandChildSized()
{
    if (m_prefs.ModularView && m_bandDragging) {
        SizeModularBands();
        RecalcLayout();
    }
}

void ZKServerWnd::RecalcLayout()
{
    if (!m_client || !m_topBar)
        return;
    const int width = m_client->width();
    const int height = m_client->height();
    QWidget* top = m_topBar->Widget();
    if (m_prefs.ModularView) {
        m_view->setGeometry(0, 0, width, height);
        top->setGeometry(0, 0, width, std::max(m_topBar->BarHeight(), height));
        top->raise();
        top->show();
        return;
    }
    top->setGeometry(0, 0, width, m_topBar->BarHeight());
    top->show();
    int bottomHeight = 0;
    if (m_bottomBar) {
        bottomHeight = m_bottomBar->BarHeight();
        m_bottomBar->Widget()->setGeometry(0, height - bottomHeight, width, bottomHeight);
    }
    const int viewTop = m_topBar->BarHeight();
    m_view->setGeometry(0, viewTop, width, std::max(0, height - viewTop - bottomHeight));
}

} // namespace moraine
