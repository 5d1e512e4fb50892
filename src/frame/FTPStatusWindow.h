// FTPStatusWindow: the top-level window "Moraine FTP status" that shows the transfer rows
// (FTPStatusPanel fills it). The main frame owns it: it creates it on the first row of a batch,
// passes the transfer messages on, and destroys it, saving its placement under "FTPWindow", when
// the last running row has ended or when the frame itself goes. Main thread only.
#pragma once

#include <QWidget>

namespace moraine {

class FTPStatusPanel;
class Profile;

class FTPStatusWindow : public QWidget {
public:
    static constexpr const char* kPlacementSection = "FTPWindow";

    // A window owned by `owner` (kept above it), placed as "FTPWindow" in `profile` says; the
    // first time at the default rectangle made wide enough for every column. Not shown yet:
    // ShowPlaced shows it.
    FTPStatusWindow(QWidget* owner, const Profile& profile);
    ~FTPStatusWindow() override;

    FTPStatusPanel& Panel() const { return *m_panel; }

    // Shows the window as its placement said (maximised or normal).
    void ShowPlaced();
    // The window's placement into "FTPWindow".
    void SavePlacementTo(Profile& profile) const;

protected:
    // The close box hides the window, as Hide does; it goes when its rows have ended.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FTPStatusPanel* m_panel; // a child
    bool m_maximized = false;
};

} // namespace moraine
