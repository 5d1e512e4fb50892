// MainView: the frame's client view. It owns the two listers, the splitter between them, the log
// view below them and the "*" button that shows or hides the log, and lays them out in the
// standard layout; in the modular layout the listers live in the frame's bands and the view stays
// empty behind them.
#pragma once

#include "lister/FlatButton.h"
#include "frame/FrameLister.h"
#include "platform/Window.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <memory>

namespace moraine {

class Profile;
class Splitter;
class TextView;

// Main thread only.
class MainView : public QWidget, public Window {
public:
    static constexpr int kShowLogButtonId = 1010;

    // Creates the log view, the two listers (each sent UM_APPLYFONTS and UM_APPLYCOLORS), the
    // splitter and the "*" button, reads "LeftListviewPercentage", then sends UM_BUILD_BARS with
    // itself to `frame`, which builds its bars around the view before this returns.
    MainView(QWidget* parent, WindowHandle frame, const ListerFactory& makeLister, const Profile& profile);
    ~MainView() override;

    FrameLister& Lister(int index) { return *m_listers[static_cast<size_t>(index & 1)]; }
    static constexpr int ListerCount() { return 2; }
    TextView& Log() { return *m_log; }
    Splitter& DividerBar() { return *m_splitter; }
    // The "*" button; the frame may give it another parent (it places it in its progress strip).
    FlatButton* ShowLogButton() { return m_showLog; }

    bool LogShown() const { return m_logShown; }
    // Shows or hides the log view in the band below the listers, keeping its last lines in sight.
    void SetLogShown(bool shown);

    // The left lister's share of the width, in percent.
    int Percentage() const { return m_percent; }
    void SetPercentage(int percent);

    // In the modular layout the view sizes nothing.
    void SetModular(bool modular) { m_modular = modular; }
    bool Modular() const { return m_modular; }
    // Lays the listers, the splitter and the log out for the current size (standard layout only).
    void Arrange();

    // Asks the jobs of both listers to stop, then waits for them (answering their notices) at
    // most `limit`; true when none runs any more. A job of one lister may work on the other, so
    // both are asked before either is waited for.
    bool EndJobs(std::chrono::milliseconds limit);

    // UM_SPLITTER from the splitter: a new left width, or -1 for the middle.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    WindowHandle m_frame;
    TextView* m_log; // children, owned by Qt
    Splitter* m_splitter;
    QPointer<FlatButton> m_showLog;
    std::array<std::unique_ptr<FrameLister>, 2> m_listers;
    bool m_logShown = false;
    bool m_modular = false;
    int m_percent = 50;
};

} // namespace moraine
