// Folder watches on inotify. One inotify instance serves every watch of the process: the
// per-user limit on instances is small (128 by default) while a session may watch hundreds of
// folders, and two watches of one folder (the folder list's and the tree's) must share the
// system's watch, which inotify gives per instance and inode.
#include "platform/FolderWatch.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace moraine::platform {

namespace {

constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

std::uint32_t maskFor(std::uint32_t filter)
{
    std::uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
    if (filter & (CHANGE_FILE_NAME | CHANGE_DIR_NAME))
        mask |= kNameEvents;
    if (filter & CHANGE_ATTRIBUTES)
        mask |= IN_ATTRIB;
    if (filter & (CHANGE_SIZE | CHANGE_LAST_WRITE))
        mask |= IN_MODIFY;
    return mask;
}

// Whether an event about an entry of the folder is one the filter asks for. The system's watch
// carries the union of every sharing watch's events, so each watch picks its own here.
bool wanted(std::uint32_t filter, const inotify_event& event)
{
    if (event.mask & kNameEvents)
        return filter & ((event.mask & IN_ISDIR) ? CHANGE_DIR_NAME : CHANGE_FILE_NAME);
    if (event.mask & IN_ATTRIB)
        return event.len > 0 && (filter & CHANGE_ATTRIBUTES);  // not the folder's own attributes
    if (event.mask & IN_MODIFY)
        return filter & (CHANGE_SIZE | CHANGE_LAST_WRITE);
    return false;
}

}  // namespace

// The process's inotify instance and its reader thread, alive while at least one watch is open.
// Lock order: m_lifecycle, then m_mutex, then a watch's own mutex. The reader takes m_mutex only.
class ChangeHub {
public:
    static ChangeHub& Instance()
    {
        static ChangeHub hub;
        return hub;
    }

    ~ChangeHub()
    {
        std::lock_guard lifecycle(m_lifecycle);
        stopReader();
    }

    bool Attach(FolderWatch& watch, const std::string& path, std::uint32_t filter)
    {
        std::lock_guard lifecycle(m_lifecycle);
        if (m_fd < 0 && !startReader()) {
            watch.m_openError = errno;
            return false;
        }
        int wd;
        {
            std::lock_guard lock(m_mutex);
            wd = inotify_add_watch(m_fd, path.c_str(), maskFor(filter) | IN_MASK_ADD | IN_ONLYDIR);
            watch.m_openError = wd < 0 ? errno : 0;
            if (wd >= 0) {
                watch.m_wd = wd;
                watch.m_filter = filter;
                watch.m_open = true;
                m_byWd[wd].push_back(&watch);
                ++m_open;
            }
        }
        if (wd < 0 && m_open == 0)
            stopReader();
        return wd >= 0;
    }

    void Detach(FolderWatch& watch)
    {
        std::lock_guard lifecycle(m_lifecycle);
        {
            std::lock_guard lock(m_mutex);
            if (!watch.m_open)
                return;
            if (watch.m_wd >= 0)
                forget(watch.m_wd, &watch);
            watch.m_open = false;
            watch.m_wd = -1;
            --m_open;
        }
        if (m_open == 0)
            stopReader();
    }

private:
    // With m_mutex held: drop one watch of a system watch, and the system watch with its last one.
    void forget(int wd, FolderWatch* watch)
    {
        auto it = m_byWd.find(wd);
        if (it == m_byWd.end())
            return;
        std::erase(it->second, watch);
        if (it->second.empty()) {
            inotify_rm_watch(m_fd, wd);
            m_byWd.erase(it);
        }
    }

    // With m_lifecycle held.
    bool startReader()
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            return false;
        m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wake < 0) {
            close(m_fd);
            m_fd = -1;
            return false;
        }
        m_reader = std::thread([this] { run(); });
        return true;
    }

    // With m_lifecycle held.
    void stopReader()
    {
        if (m_fd < 0)
            return;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(m_wake, &one, sizeof one);
        m_reader.join();
        close(m_wake);
        close(m_fd);
        m_wake = m_fd = -1;
        m_byWd.clear();
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "ChangeHub");
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents || (fds[0].revents & (POLLERR | POLLNVAL)))
                return;
            if (fds[0].revents & POLLIN)
                drain();
        }
    }

    void drain()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return;  // EAGAIN: nothing more queued now
            std::lock_guard lock(m_mutex);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                dispatch(*event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    // With m_mutex held.
    void dispatch(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            // Events were lost: every watch may have missed its change.
            for (auto& [wd, watches] : m_byWd)
                for (FolderWatch* watch : watches)
                    mark(*watch, false);
            return;
        }
        auto it = m_byWd.find(event.wd);
        if (it == m_byWd.end())
            return;
        if (event.mask & kSelfEvents) {
            // The folder is gone from its path; a moved folder would go on reporting under a path
            // that no longer names it, so its system watch is dropped too.
            for (FolderWatch* watch : it->second) {
                watch->m_wd = -1;
                mark(*watch, true);
            }
            if (!(event.mask & IN_IGNORED))
                inotify_rm_watch(m_fd, event.wd);
            m_byWd.erase(it);
            return;
        }
        for (FolderWatch* watch : it->second)
            if (wanted(watch->m_filter, event))
                mark(*watch, false);
    }

    static void mark(FolderWatch& watch, bool gone)
    {
        {
            std::lock_guard lock(watch.m_mutex);
            watch.m_changed = true;
            watch.m_gone = watch.m_gone || gone;
        }
        watch.m_cv.notify_all();
        if (watch.m_notice)
            watch.m_notice();
    }

    std::mutex m_lifecycle;  // serialises Attach, Detach and the reader's start and stop
    std::mutex m_mutex;      // guards m_byWd and the watches' system-watch fields
    std::unordered_map<int, std::vector<FolderWatch*>> m_byWd;  // not owned
    std::size_t m_open = 0;
    int m_fd = -1;
    int m_wake = -1;
    std::thread m_reader;
};

FolderWatch::~FolderWatch()
{
    Close();
}

bool FolderWatch::Open(const std::string& path, std::uint32_t filter)
{
    Close();
    {
        std::lock_guard lock(m_mutex);
        m_changed = false;
        m_gone = false;
    }
    if (ChangeHub::Instance().Attach(*this, path, filter))
        return true;
    std::lock_guard lock(m_mutex);
    m_gone = true;
    return false;
}

void FolderWatch::Close()
{
    ChangeHub::Instance().Detach(*this);
    std::lock_guard lock(m_mutex);
    m_gone = true;
}

FolderWatch::Wake FolderWatch::WaitForChange()
{
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_changed || m_stopped || m_gone; });
    return *TakeWake();
}

void FolderWatch::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_cv.notify_all();
    if (m_notice)
        m_notice();
}

void FolderWatch::SetNotice(std::function<void()> notice)
{
    m_notice = std::move(notice);
}

std::optional<FolderWatch::Wake> FolderWatch::Poll()
{
    std::lock_guard lock(m_mutex);
    return TakeWake();
}

std::optional<FolderWatch::Wake> FolderWatch::TakeWake()
{
    if (m_changed) {
        m_changed = false;
        return Wake::Changed;
    }
    if (m_stopped) {
        m_stopped = false;
        return Wake::Stopped;
    }
    if (m_gone)
        return Wake::Gone;
    return std::nullopt;
}

bool FolderWatch::ChangePending() const
{
    std::lock_guard lock(m_mutex);
    return m_changed;
}

}  // namespace moraine::platform
