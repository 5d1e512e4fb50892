// Shared, counted folder watches, each with a watcher thread that forwards changes as messages.
#include "core/WatchList.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "platform/Window.h"

#include <algorithm>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "WatchList";

std::atomic<WatchId> g_nextId{1};
std::atomic<ProcessWatchLists*> g_lists{nullptr};

}  // namespace

WatchList::WatchList(WindowHandle target) : m_target(target) {}

WatchList::~WatchList()
{
    std::vector<std::shared_ptr<Watch>> watches;
    {
        std::lock_guard lock(m_mutex);
        watches.swap(m_watches);
    }
    for (auto& watch : watches) {
        watch->forwarding = false;
        watch->notification.Stop();
    }
    // A watcher may be in the middle of a send to this thread's windows: keep answering.
    for (auto& watch : watches)
        PumpingWait(watch->thread.Finished());
}

WatchId WatchList::AddNotify(const std::string& path, unsigned message, std::uint32_t filter)
{
    std::lock_guard lock(m_mutex);
    TRACE("AddNotify()");
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        Watch& watch = **it;
        if (watch.finished) {
            it = m_watches.erase(it);
            continue;
        }
        // A watch already told to stop is on its way out; sharing it would leave the new holder
        // with a folder nobody watches.
        if (watch.path == path && !watch.stopping) {
            TRACE("incrementing count");
            ++watch.useCount;
            return watch.id;
        }
        ++it;
    }
    TRACE("adding new");
    auto watch = std::make_shared<Watch>();
    watch->path = path;
    watch->id = g_nextId++;
    watch->message = message;
    watch->filter = filter;
    m_watches.push_back(watch);
    // Armed before the caller goes on to read the folder, so no change after this return is lost.
    const bool armed = watch->notification.Open(path, filter);
    const WindowHandle target = m_target;
    Watch* raw = watch.get();
    watch->thread.Start([raw, target, armed] { RunWatch(*raw, target, armed); }, "WatchThread");
    return watch->id;
}

void WatchList::ReleaseNotify(WatchId id, bool stopWhenIdle)
{
    std::lock_guard lock(m_mutex);
    TRACE("ReleaseNotify()");
    std::shared_ptr<Watch> watch = ScanFor(id);
    if (!watch || watch->useCount == 0)
        return;
    --watch->useCount;
    if (watch->useCount == 0 && stopWhenIdle) {
        watch->stopping = true;
        watch->notification.Stop();
    }
}

std::shared_ptr<WatchList::Watch> WatchList::ScanFor(WatchId id)
{
    std::shared_ptr<Watch> found;
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if ((*it)->finished) {
            it = m_watches.erase(it);
            continue;
        }
        if ((*it)->id == id)
            found = *it;
        ++it;
    }
    return found;
}

int WatchList::UseCount(WatchId id) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& watch : m_watches)
        if (watch->id == id)
            return watch->useCount;
    return -1;
}

std::size_t WatchList::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_watches.size();
}

bool WatchList::WaitFinished(WatchId id, std::chrono::milliseconds limit)
{
    std::shared_ptr<Watch> watch;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_watches.begin(), m_watches.end(), [id](auto& w) { return w->id == id; });
        if (it == m_watches.end())
            return true;
        watch = *it;
    }
    return PumpingWait(watch->thread.Finished(), limit);
}

void WatchList::RunWatch(Watch& watch, WindowHandle target, bool armed)
{
    if (armed) {
        while (watch.notification.WaitForChange() == platform::FolderWatch::Wake::Changed) {
            if (!watch.forwarding)
                continue;
            const WindowHandle receiver = target ? target : MainFrame();
            if (receiver)
                Send(receiver, watch.message, 0, reinterpret_cast<LPARAM>(&watch.path));
        }
        watch.notification.Close();
    }
    // Last: from here on the record may be deleted by any scan.
    watch.finished = true;
}

ProcessWatchLists::ProcessWatchLists()
{
    g_lists = this;
}

ProcessWatchLists::~ProcessWatchLists()
{
    g_lists = nullptr;
}

WatchList* DirWatches()
{
    ProcessWatchLists* lists = g_lists;
    return lists ? &lists->dir : nullptr;
}

WatchList* TreeWatches()
{
    ProcessWatchLists* lists = g_lists;
    return lists ? &lists->tree : nullptr;
}

}  // namespace moraine
