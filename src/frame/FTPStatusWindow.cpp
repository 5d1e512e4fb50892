// The transfer window's frame: its title, placement and close box around the panel.
#include "frame/FTPStatusWindow.h"

#include "frame/FTPStatusPanel.h"
#include "frame/WindowPlacing.h"
#include "settings/Profile.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include <algorithm>

namespace moraine {

namespace {
// Gives the transfer panel a window of its own whose placement comes from the profile and can be
// saved back. Closing only hides it: closeEvent passes the kHide command to the panel, which calls
// the onHide set in the constructor, so the window and its rows live on.
constexpr int kNothingStored = -0x7FFFFFFF;
}

FTPStatusWindow::FTPStatusWindow(QWidget* owner, const Profile& profile)
    : QWidget(owner,
          Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
              | Qt::WindowCloseButtonHint)
    , m_panel(new FTPStatusPanel(this))
{
    setObjectName(QStringLiteral("FTPStatusWindow"));
    setWindowTitle(QStringLiteral("Moraine FTP status"));
    m_panel->onHide = [this] { hide(); };
    WindowPlacement placement;
    RestorePlacement(profile, placement, kPlacementSection, kFtpWindowDefaultRect);
    // The check below passes kNothingStored as the default, so getting it back means that no width
    // was saved; a saved width is kept even if it is too narrow for the columns.
    QRect normal = NormalGeometry(placement.normal);
    // The first time, wide enough for every column.
    if (profile.ReadInt(kPlacementSection, "PosNorCX", kNothingStored) == kNothingStored)
        normal.setWidth(std::max(normal.width(), m_panel->WidthForColumns()));
    // Sets the normal size even for a maximised window, so that restoring it has a size to return
    // to.
    setGeometry(normal);
    m_maximized = placement.showCmd == kShowMaximized;
}

FTPStatusWindow::~FTPStatusWindow() = default;

void FTPStatusWindow::ShowPlaced()
{
    if (m_maximized)
        showMaximized();
    else
        show();
}

void FTPStatusWindow::SavePlacementTo(Profile& profile) const
{
    SavePlacement(profile, CurrentPlacement(*this), kPlacementSection);
}

void FTPStatusWindow::closeEvent(QCloseEvent* event)
{
    // Without this Qt would carry on with the close itself.
    event->ignore();
    m_panel->OnCommand(FTPStatusPanel::kHide);
}

void FTPStatusWindow::resizeEvent(QResizeEvent* event)
{
    // The panel is in no layout, so it has to be sized by hand.
    m_panel->setGeometry(0, 0, event->size().width(), event->size().height());
}

} // namespace moraine
