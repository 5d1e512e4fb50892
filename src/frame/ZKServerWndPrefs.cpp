// The main frame and the preferences: opening the dialog, and applying what it changed to every
// window at once.
#include "frame/ZKServerWnd.h"

#include "core/Trace.h"
#include "widgets/ButtonBar.h"
#include "frame/CReBar.h"
#include "frame/FrameLayout.h"
#include "frame/MainView.h"
#include "prefs/PrefsDialog.h"
#include "lister/Fonts.h"
#include "lister/LabelWnd.h"
#include "settings/Preferences.h"

#include <QFontMetrics>

#include <algorithm>
#include <string>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "MainFrm";

// The FTP connect dialog opens with the FTP page's values; what the user typed into the dialog
// itself this session (host, user) stays.
void FollowFtpSettings(Preferences& prefs)
{
    ConnectDefaults& d = prefs.connectDefaults;
    d.useProxy = prefs.ftp.UseProxy();
    d.encryption = prefs.ftp.Encryption();
    d.retryCount = std::to_string(prefs.ftp.RetryCount());
    d.retryDelay = std::to_string(prefs.ftp.RetryDelay());
    if (d.anonymous)
        d.password = prefs.ftp.Email();
}

} // namespace

void ZKServerWnd::OnPrefs()
{
    TRACE("OnPrefs()");
    if (!m_pickers.color)
        m_pickers = DefaultPrefsPickers(m_prefs.profile());
    PrefsDialog dialog(m_prefs, m_prompts, m_pickers, this);
    const bool ok = m_runPrefs ? m_runPrefs(dialog) : dialog.exec() == QDialog::Accepted;
    if (ok) {
        ApplyPreferences();
        return;
    }
    // What the dialog changed at once and Cancel keeps is what runs.
    Send(this, UM_RELOAD_HOTKEYS);
    UpdateBookmarksMenu();
}

int ZKServerWnd::StatusBarHeight() const
{
    // A larger status font makes the bar taller (its characters and 2 pixels above and below); it
    // never shrinks below its usual height.
    const int pixels
        = m_statusFont.pixelSize() > 0 ? m_statusFont.pixelSize() : QFontMetrics(m_statusFont).height();
    return std::max(kStatusBarHeight, pixels + 4);
}

void ZKServerWnd::ApplyPreferences()
{
    m_prefs.SavePreferences();
    Send(this, UM_RELOAD_HOTKEYS);
    UpdateBookmarksMenu();
    FollowFtpSettings(m_prefs);
    if (MultiWindow())
        return;
    TRACE("Updating");
    setUpdatesEnabled(false);
    ApplyFrameFonts();
    ApplyBookmarksBar();
    ApplyBandHeights();
    RecalcLayout();
    SizeModularBands();
    SendToListers(UM_APPLYFONTS, 0, 0);
    SendToListers(UM_APPLYCOLORS, 0, 0);
    m_view->Arrange();
    SendToListers(UM_APPLYLAYOUT, 0, 0);
    ApplyTitleMode();
    UpdateToolsMenu(); // the user functions' entries, named and grayed as they are now
    setUpdatesEnabled(true);
    update();
    TRACE("Update done");
}

void ZKServerWnd::ApplyFrameFonts()
{
    const Appearance& a = m_prefs.appearance;
    m_statusFont = FontFromDescription(a.StatusFont);
    m_statusBar->SetFont(m_statusFont, false);
    m_statusBar->SetColors(a.StatusForeground, a.StatusBackground);
    m_statusBar->resize(m_statusBar->width(), StatusBarHeight());
    m_panelFont = FontFromDescription(a.ButtonPanelFont);
    m_panel->SetFont(m_panelFont, true);
    SetupButtons();
    m_panel->resize(m_panel->width(), m_panel->Height());
}

void ZKServerWnd::SetBandHeight(CReBar& bar, int id, int height)
{
    const int index = bar.IdToIndex(id);
    BandInfo band;
    if (index < 0 || !bar.GetBandInfo(index, band))
        return;
    band.cyMinChild = band.cyChild = height;
    bar.SetBandInfo(index, band);
}

void ZKServerWnd::ApplyBandHeights()
{
    if (!m_topBar)
        return;
    SetBandHeight(*m_topBar, kStatusBarId, m_statusBar->height());
    if (m_bottomBar)
        SetBandHeight(*m_bottomBar, kPanelId, m_panel->Height());
    else
        SetBandHeight(*m_topBar, kPanelId, m_panel->Height() + 2); // beside a lister: the sizing's
}

} // namespace moraine
