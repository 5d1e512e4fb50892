// Shared, counted folder watches, each with a watcher thread that forwards changes as messages.
#include "core/WatchList.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstring>

namespace moraine {

namespace {

// Watches folders for several holders and tells a window or a callback when one changes. Add
// shares or creates a counted watch and ReleaseNotify gives it back, while one reader thread per
// list, started by the first Add, is woken through Wake, polls the watches and delivers. m_mutex
// guards the list and its counts, m_wakeMutex the wake and quit flags. A running watch leaves in
// steps: it is told to stop, the reader closes it and marks it finished, and a later ScanFor drops
// it.
constexpr const char* kTraceSource = "WatchList";

// Starts at 1, which leaves 0 for ScanFor calls that look for no particular watch.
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
        // Cleared before the stop, so changes the reader has yet to collect are not delivered
        // during shutdown.
        watch->forwarding = false;
        watch->notification.Stop();
    }
    {
        std::lock_guard lock(m_wakeMutex);
        // Set under the mutex, or the reader could test its condition, miss the flag and sleep
        // through the notify.
        m_quit = true;
    }
    m_wakeCv.notify_all();
    // The reader may be in the middle of a send to this thread's windows: keep answering.
    bool started;
    {
        std::lock_guard lock(m_mutex);
        started = m_readerStarted;
    }
    if (started)
        PumpingWait(m_reader.Finished());
    m_reader.Join();
}

WatchId WatchList::AddNotify(const std::string& path, unsigned message, std::uint32_t filter)
{
    return Add(path, message, filter, {});
}

WatchId WatchList::AddNotify(const std::string& path, std::uint32_t filter, ChangeCallback onChange)
{
    return Add(path, 0, filter, std::move(onChange));
}

// Returns an id even when the folder cannot be opened; that watch is kept as unwatched until its
// holder releases it. A caller with a callback gets a watch of its own, as a watch holds just one
// callback.
WatchId WatchList::Add(const std::string& path, unsigned message, std::uint32_t filter, ChangeCallback onChange)
{
    std::lock_guard lock(m_mutex);
    TRACE("AddNotify()");
    // May stop an idle watch on this very path if the keep function rejects it; the search then
    // skips it and a new one is made.
    ScanFor(0);
    for (auto& existing : m_watches) {
        Watch& watch = *existing;
        // A watch already told to stop is on its way out; sharing it would leave the new holder
        // with a folder nobody watches.
        if (watch.path == path && !watch.stopping && !watch.finished && !watch.unwatched
            && !watch.onChange && !onChange) {
            TRACE("incrementing count");
            // Also revives an idle watch: its count goes from 0 to 1 under the same id.
            ++watch.useCount;
            return watch.id;
        }
    }
    TRACE("adding new");
    auto watch = std::make_shared<Watch>();
    watch->path = path;
    watch->id = g_nextId++;
    watch->message = message;
    watch->filter = filter;
    watch->onChange = std::move(onChange);
    // Set before Open, so a change right after arming can already wake the reader.
    watch->notification.SetNotice([this] { Wake(); });
    // Armed before the caller goes on to read the folder, so no change after this return is lost.
    if (!watch->notification.Open(path, filter)) {
        TRACE("AddNotify(): cannot watch " + path + ": " + std::strerror(watch->notification.OpenError()));
        watch->unwatched = true;
        watch->finished = true;
        // The reader skips finished watches, so WaitFinished depends on the event being set here.
        watch->ended.Set();
    }
    m_watches.push_back(watch);
    if (!m_readerStarted) {
        m_readerStarted = true;
        m_reader.Start([this] { RunReader(); }, "WatchReader");
    }
    return watch->id;
}

// Gives back one use; an unknown id or a count already at 0 is ignored. With two holders, the
// first release takes the count from 2 to 1 and the second makes the watch idle. It then stops if
// `stopWhenIdle` is set or the keep function rejects its path, and otherwise stays armed for the
// next AddNotify.
void WatchList::ReleaseNotify(WatchId id, bool stopWhenIdle)
{
    std::lock_guard lock(m_mutex);
    TRACE("ReleaseNotify()");
    std::shared_ptr<Watch> watch = ScanFor(id);
    if (!watch || watch->useCount == 0)
        return;
    --watch->useCount;
    if (watch->useCount == 0 && (stopWhenIdle || watch->unwatched)) {
        watch->stopping = true;
        watch->notification.Stop();
    }
    if (watch->useCount == 0 && watch->unwatched)
        std::erase(m_watches, watch);
    ScanFor(0); // an idle watch nobody needs goes now
}

void WatchList::SetKeepIdle(std::function<bool(const std::string&)> keep)
{
    std::lock_guard lock(m_mutex);
    m_keepIdle = std::move(keep);
}

std::vector<std::string> WatchList::Unwatched() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> paths;
    for (const auto& watch : m_watches) {
        if (watch->unwatched && watch->useCount > 0)
            paths.push_back(watch->path);
    }
    return paths;
}

// The caller must hold m_mutex. Besides looking up `id`, it erases finished watches and stops
// unwanted idle ones, sparing the one asked for.
std::shared_ptr<WatchList::Watch> WatchList::ScanFor(WatchId id)
{
    std::shared_ptr<Watch> found;
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        Watch& watch = **it;
        // A watch that failed to open is finished from the start, but stays while held so that
        // Unwatched can name its folder.
        if (watch.finished && !(watch.unwatched && watch.useCount > 0)) {
            it = m_watches.erase(it);
            continue;
        }
        if (watch.id == id)
            found = *it;
        else if (watch.useCount == 0 && !watch.stopping && m_keepIdle && !m_keepIdle(watch.path)) {
            watch.stopping = true;
            watch.notification.Stop();
        }
        ++it;
    }
    return found;
}

// Answers -1 for an unknown id, as 0 means an idle watch.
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
        // An id no longer listed has nothing left to wait for.
        if (it == m_watches.end())
            return true;
        // This reference keeps the event alive if the watch is erased meanwhile. The wait runs
        // without m_mutex, which the reader needs for its pass.
        watch = *it;
    }
    return PumpingWait(watch->ended, limit);
}

void WatchList::Wake()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_woken = true;
    }
    m_wakeCv.notify_all();
}

void WatchList::Deliver(Watch& watch)
{
    if (watch.onChange) {
        watch.onChange(watch.path);
        return;
    }
    // Looked up at each delivery, so a list without a target follows the current main frame.
    const WindowHandle receiver = m_target ? m_target : MainFrame();
    if (receiver)
        Send(receiver, watch.message, 0, reinterpret_cast<LPARAM>(&watch.path));
}

// The one thread of the list: woken by any watch's notice, it collects what every watch has to
// report and delivers it, holding no lock while a callback runs.
void WatchList::RunReader()
{
    for (;;) {
        bool quit;
        {
            std::unique_lock lock(m_wakeMutex);
            m_wakeCv.wait(lock, [this] { return m_woken || m_quit; });
            // Cleared before polling, so a notice that arrives during the pass causes another one.
            m_woken = false;
            quit = m_quit;
        }
        if (quit)
            return;
        std::vector<std::shared_ptr<Watch>> watches;
        {
            std::lock_guard lock(m_mutex);
            // The copy keeps the watches alive and lets a receiver add or release watches during
            // delivery without a deadlock on m_mutex.
            watches = m_watches;
        }
        for (auto& watch : watches) {
            if (watch->finished)
                continue;
            // Drained until empty, because m_woken is a single flag and several notices may have
            // merged into one wake-up.
            while (std::optional<platform::FolderWatch::Wake> wake = watch->notification.Poll()) {
                if (*wake == platform::FolderWatch::Wake::Changed) {
                    if (watch->forwarding)
                        Deliver(*watch);
                    continue;
                }
                watch->notification.Close();
                watch->finished = true;
                watch->ended.Set();
                break;
            }
        }
    }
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
    // Read once, so the pointer tested is the one used.
    ProcessWatchLists* lists = g_lists;
    return lists ? &lists->dir : nullptr;
}

WatchList* TreeWatches()
{
    ProcessWatchLists* lists = g_lists;
    return lists ? &lists->tree : nullptr;
}

}  // namespace moraine
