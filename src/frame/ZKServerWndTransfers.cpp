// The main frame's side of the FTP transfer window: transfer jobs' rows arrive here as messages
// (ftp/FTPTransferRow.h) and are passed to the window, which exists while rows run.
#include "frame/ZKServerWnd.h"

#include "core/Trace.h"
#include "frame/FTPStatusPanel.h"
#include "frame/FTPStatusWindow.h"
#include "frame/MainMenu.h"
#include "ftp/FTPTransferRow.h"
#include "settings/Preferences.h"

namespace moraine {

namespace {
// The first row to arrive creates the transfer window and enables its menu item; state, progress
// and end messages then find their row by the id in wparam. When the panel reports on an ended row
// that the window can go, its placement is saved, it is deleted and the item is grayed again. A
// null m_ftpWindow means no window is open.
constexpr const char* kTraceSource = "MainFrm";
}

LRESULT ZKServerWnd::OnTransferMessage(unsigned message, WPARAM wparam, LPARAM lparam)
{
    const int id = static_cast<int>(wparam);
    if (message == UM_FTP_ADDROW) {
        auto* info = reinterpret_cast<RowInfo*>(lparam);
        // Returning 0 leaves info->id untouched, and no window is opened once m_transfersClosed is
        // set.
        if (!info || m_transfersClosed)
            return 0;
        if (!m_ftpWindow) {
            TRACE("FTP status window");
            m_ftpWindow = new FTPStatusWindow(this, m_prefs.profile());
            m_menu->SetGrayed(ID_FTP_PROGRESS, false);
            m_ftpWindow->ShowPlaced();
        }
        // The id goes back through the sender's own RowInfo, so that must stay alive until this
        // returns.
        info->id = m_ftpWindow->Panel().AddRow(*info);
        return 1;
    }
    if (!m_ftpWindow)
        return 0;
    FTPStatusPanel& panel = m_ftpWindow->Panel();
    switch (message) {
    case UM_FTP_STATE:
        panel.SetState(id, static_cast<FTPRowState>(lparam));
        return 1;
    case UM_FTP_PROGRESS:
        if (lparam)
            panel.SetProgress(id, *reinterpret_cast<const FTPRowProgress*>(lparam));
        return 1;
    case UM_FTP_DONE:
        if (panel.EndRow(id, static_cast<FTPRowEnd>(lparam)))
            CloseTransferWindow();
        return 1;
    default:
        return 0;
    }
}

void ZKServerWnd::ShowTransferWindow()
{
    if (!m_ftpWindow)
        return;
    m_ftpWindow->show();
    m_ftpWindow->raise();
    m_ftpWindow->activateWindow();
}

void ZKServerWnd::CloseTransferWindow()
{
    if (!m_ftpWindow)
        return;
    m_ftpWindow->SavePlacementTo(m_prefs.profile());
    delete m_ftpWindow;
    // Later messages and menu commands test this pointer, so it must not keep the deleted address.
    m_ftpWindow = nullptr;
    m_menu->SetGrayed(ID_FTP_PROGRESS, true);
}

} // namespace moraine
