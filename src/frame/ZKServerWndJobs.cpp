// The main frame's side of the background jobs: the queue it owns, the Jobs window, what runs in
// the background, and the quit's questions about the jobs.
#include "frame/ZKServerWnd.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "frame/JobsWindow.h"
#include "frame/ListerPane.h"
#include "frame/MainView.h"
#include "handlers/jobs/ListAnnouncer.h"
#include "lister/ZKListerWnd.h"
#include "handlers/HandlerJob.h"
#include "handlers/fileops/JobJournal.h"
#include "handlers/jobs/JobQueue.h"
#include "handlers/jobs/JournalKeeper.h"
#include "settings/Preferences.h"

#include <QGuiApplication>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "MainFrm";
}

void ZKServerWnd::MakeJobQueue()
{
    m_jobQueue = std::make_unique<JobQueue>();
    JobQueue::SetCurrent(m_jobQueue.get());
    // Each job keeps a journal where the program has a folder for them, so that a crash, or a
    // quit that keeps the jobs, can be taken up at the next start.
    const std::string state = JobJournal::StateFolder();
    if (!state.empty()) {
        m_journalKeeper = std::make_unique<JournalKeeper>(state);
        m_jobQueue->SetJournal(m_journalKeeper.get());
    }
}

void ZKServerWnd::OfferInterruptedJobs()
{
    if (!m_jobQueue || !m_journalKeeper)
        return;
    ResumeInterruptedJobs(m_prompts, JobJournal::StateFolder(), *m_jobQueue, *m_journalKeeper,
                          [this] { return AnnouncerForJobs(); });
}

void ZKServerWnd::ShowJobsWindow()
{
    if (!m_jobQueue)
        return;
    if (!m_jobsWindow) {
        TRACE("Jobs window");
        m_jobsWindow = new JobsWindow(this, *m_jobQueue, m_prefs.profile());
    }
    m_jobsWindow->ShowPlaced();
    m_jobsWindow->raise();
    m_jobsWindow->activateWindow();
}

std::shared_ptr<JobAnnouncer> ZKServerWnd::AnnouncerForJobs() const
{
    auto* pane = m_view && !MultiWindow() ? dynamic_cast<ListerPane*>(&m_view->Lister(0)) : nullptr;
    if (!pane)
        return nullptr;
    std::vector<WindowHandle> listers { pane->Lister().Handle() };
    if (auto* other = dynamic_cast<ListerPane*>(&m_view->Lister(1)))
        listers.push_back(other->Lister().Handle());
    return std::make_shared<ListAnnouncer>(pane->Lister().List(), std::move(listers));
}

bool ZKServerWnd::InBackground(int function) const
{
    if (function != JobCode::Copy && function != JobCode::Move && function != JobCode::Delete)
        return false;
    // A job tells the lists through its lister's, and a lister frame of its own may close while
    // the job runs: there the commands stay with the lister.
    if (MultiWindow())
        return false;
    return m_prefs.BackgroundFileOps || m_shiftCommand
        || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
}

bool ZKServerWnd::AskAboutJobs(bool& keep)
{
    keep = false;
    const int active = m_jobQueue ? m_jobQueue->Active() : 0;
    if (m_busyCount <= 0 && active <= 0)
        return true;
    std::string text = kBusyQuitText;
    if (active > 0)
        text += "\n\n" + std::to_string(active) + (active == 1 ? " background job has" : " background jobs have")
            + " not ended.";
    if (ReportMessage(text, MB_YESNO) != IDYES)
        return false;
    // Jobs that wait can be taken up at the next start, where a journal keeps them.
    if (m_jobQueue && m_jobQueue->Held() > 0 && m_jobQueue->Journal() && !m_quitConfirmed)
        keep = ReportMessage(kKeepJobsText, MB_YESNO | MB_ICONQUESTION) == IDYES;
    return true;
}

bool ZKServerWnd::StopJobs(bool keep, std::chrono::milliseconds limit)
{
    if (!m_jobQueue)
        return true;
    if (m_jobsWindow) {
        m_jobsWindow->SavePlacementTo(m_prefs.profile());
        delete m_jobsWindow;
        m_jobsWindow = nullptr;
    }
    if (m_jobQueue->Active() > 0)
        TRACE(keep ? "Quit: keeping the jobs" : "Quit: cancelling the jobs");
    return m_jobQueue->StopAll(keep, limit);
}

}  // namespace moraine
