// The main view: creation of the listers and the small windows between them, and the standard
// layout with its divider.
#include "frame/MainView.h"

#include "core/Trace.h"
#include "lister/FlatButton.h"
#include "frame/FrameLayout.h"
#include "frame/Splitter.h"
#include "frame/TextView.h"
#include "core/ConnectionLog.h"
#include "settings/ListerSettings.h"

#include <QFont>

#include <algorithm>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "MainView";
}

MainView::MainView(
    QWidget* parent, WindowHandle frame, const ListerFactory& makeLister, const Profile& profile)
    : QWidget(parent)
    , m_frame(frame)
{
    // The view paints nothing of its own; what its children leave uncovered shows the window's
    // background (Qt's children are not opaque windows, so skipping the erase would show garbage).
    m_log = new TextView(this);
    m_log->setObjectName("Textview");
    m_log->hide();
    SetConnectionLogView(m_log->Handle());
    for (int i = 0; i < ListerCount(); ++i) {
        m_listers[static_cast<size_t>(i)] = makeLister(this, i);
        FrameLister& lister = *m_listers[static_cast<size_t>(i)];
        lister.Widget()->update();
        Send(lister.Handle(), UM_APPLYFONTS);
        Send(lister.Handle(), UM_APPLYCOLORS);
    }
    m_percent = LeftListviewPercentage(profile);
    TRACE("Listerwindows opened");
    m_splitter = new Splitter(this, Handle());
    m_splitter->setObjectName("Splitter");
    TRACE("Label/Freespace bar opened");
    m_showLog = new FlatButton("*", kShowLogButtonId, this);
    m_showLog->setToolTip(QStringLiteral("Show or hide the FTP connection log"));
    QFont font("Arial");
    font.setPointSize(9);
    m_showLog->setFont(font);
    Send(m_frame, UM_BUILD_BARS, 0, reinterpret_cast<LPARAM>(this));
}

MainView::~MainView()
{
    // A job of either lister may act on the other one (the destination of a copy, a find, a
    // synchronize): both listers' jobs end before either lister goes. The listers then go before
    // the small windows they may still reach.
    EndJobs(std::chrono::milliseconds::max());
    for (auto& lister : m_listers)
        lister.reset();
    if (ConnectionLogView() == m_log->Handle())
        SetConnectionLogView(0);
}

bool MainView::EndJobs(std::chrono::milliseconds limit)
{
    for (auto& lister : m_listers) {
        if (lister)
            lister->AbortAllJobs();
    }
    const bool endless = limit == std::chrono::milliseconds::max();
    const auto deadline = std::chrono::steady_clock::now() + (endless ? std::chrono::milliseconds(0) : limit);
    bool ended = true;
    for (auto& lister : m_listers) {
        if (!lister)
            continue;
        std::chrono::milliseconds left = limit;
        if (!endless)
            left = std::max(std::chrono::milliseconds(0),
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        ended = lister->WaitForJobs(left) && ended;
    }
    return ended;
}

void MainView::SetLogShown(bool shown)
{
    m_logShown = shown;
    m_log->setVisible(shown);
    Arrange();
    if (shown)
        m_log->ScrollToLastLine();
}

void MainView::SetPercentage(int percent)
{
    m_percent = percent;
    Arrange();
}

void MainView::Arrange()
{
    if (m_modular) {
        // The listers are the bar's bands; the log takes the band the frame leaves below them.
        if (m_logShown)
            m_log->setGeometry(0, std::max(0, height() - kLogHeight), width(), kLogHeight);
        return;
    }
    const StandardGeometry g = StandardLayout(width(), height(), m_percent, m_logShown);
    m_listers[0]->Widget()->setGeometry(g.lister0);
    m_splitter->setGeometry(g.splitter);
    m_listers[1]->Widget()->setGeometry(g.lister1);
    if (m_logShown)
        m_log->setGeometry(g.log);
}

LRESULT MainView::OnMessage(unsigned message, WPARAM, LPARAM lparam)
{
    if (message != UM_SPLITTER)
        return 0;
    SetPercentage(SplitterPercentage(static_cast<int>(lparam), width()));
    return 1;
}

void MainView::resizeEvent(QResizeEvent*)
{
    Arrange();
}

void MainView::paintEvent(QPaintEvent*)
{
}

} // namespace moraine
