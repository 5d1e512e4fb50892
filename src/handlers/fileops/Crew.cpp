// The helpers that work ahead on a folder walk's entries.
#include "handlers/fileops/Crew.h"

#include <algorithm>
#include <limits>
#include <string>

namespace moraine {

namespace {
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
}  // namespace

struct Crew::Lane {
    Lane(std::size_t count, const Work& work) : count(count), work(work), turns(count), over(count, 0) {}

    const std::size_t count;
    const Work& work;
    std::vector<Turn> turns;
    std::vector<char> over;     // the entry's work has ended
    std::size_t next = 0;       // the first entry not started
    std::size_t taken = 0;      // the entries before it were taken by the walk's thread
    std::size_t open = 0;       // the first entry whose work is not over
    std::size_t held = kNone;   // the first Held entry not taken yet: nothing behind it starts
    int running = 0;            // entries under way
    bool waiting = false;       // the walk's thread waits for an entry
    bool closing = false;       // nothing more starts
};

Crew::Crew(int helpers, std::size_t window) : m_helpers(std::max(helpers, 0)), m_window(std::max<std::size_t>(window, 1))
{
}

Crew::~Crew()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_threads.clear();  // each joins
}

bool Crew::Claimable(const Lane& lane) const
{
    // Never more entries under way than there are threads, counted from the first one not over:
    // when that one turns out Held, what was started behind it is that few.
    return !lane.closing && lane.held == kNone && lane.next < lane.count && lane.next < lane.taken + m_window
        && lane.next < lane.open + static_cast<std::size_t>(m_helpers) + 1;
}

void Crew::Run(Lane& lane, std::size_t i, std::unique_lock<std::mutex>& lock)
{
    ++lane.running;
    lock.unlock();
    const Turn turn = lane.work(i);
    lock.lock();
    --lane.running;
    lane.turns[i] = turn;
    lane.over[i] = 1;
    if (turn == Turn::Held && i < lane.held)
        lane.held = i;
    const std::size_t was = lane.open;
    while (lane.open < lane.next && lane.over[lane.open])
        ++lane.open;
    if (lane.waiting || lane.closing)
        m_over.notify_all();
    // Helpers that stopped at the bound of entries under way go on; the others are woken by the
    // walk's thread, once a stretch of the window is free (a wake for every entry costs more than
    // the entry).
    if (m_idle > 0 && lane.next >= was + static_cast<std::size_t>(m_helpers) + 1 && Claimable(lane))
        m_wake.notify_all();
}

void Crew::Walk(std::size_t count, const Work& work, const Take& take, const std::function<void(std::size_t)>& waiting)
{
    Lane lane(count, work);
    const bool helped = m_helpers > 0 && count > 1;
    std::unique_lock lock(m_mutex);
    if (helped) {
        while (static_cast<int>(m_threads.size()) < m_helpers) {
            m_threads.push_back(std::make_unique<Thread>());
            m_threads.back()->Start([this] { Help(); }, "Walk helper " + std::to_string(m_threads.size()));
        }
        m_lanes.push_back(&lane);
        m_wake.notify_all();
    }
    for (std::size_t i = 0; i < count; ++i) {
        // While a helper is at this entry, this thread works on the next ones rather than wait.
        while (lane.next > i && !lane.over[i]) {
            if (Claimable(lane)) {
                Run(lane, lane.next++, lock);
                continue;
            }
            if (waiting) {
                lock.unlock();
                waiting(i);
                lock.lock();
            }
            lane.waiting = true;
            m_over.wait(lock, [&] { return lane.over[i] != 0 || Claimable(lane); });
            lane.waiting = false;
        }
        if (lane.next == i)
            Run(lane, lane.next++, lock);  // no helper has got to it yet: done here, not waited for
        if (lane.turns[i] == Turn::Held) {
            // Asked about only once what was begun behind it has ended.
            lane.waiting = true;
            m_over.wait(lock, [&] { return lane.running == 0; });
            lane.waiting = false;
        }
        lock.unlock();
        const bool go = take(i, lane.turns[i]);
        lock.lock();
        lane.taken = i + 1;
        if (lane.held == i) {
            lane.held = kNone;
            for (std::size_t j = i + 1; j < lane.next; ++j) {
                if (lane.over[j] && lane.turns[j] == Turn::Held) {
                    lane.held = j;
                    break;
                }
            }
        }
        if (!go)
            break;
        // The helpers are woken once half the window is free again, not for every entry taken.
        if (helped && m_idle > 0 && Claimable(lane) && lane.next - lane.taken <= m_window / 2)
            m_wake.notify_all();
    }
    lane.closing = true;
    m_over.wait(lock, [&] { return lane.running == 0; });
    if (helped)
        m_lanes.erase(std::find(m_lanes.begin(), m_lanes.end(), &lane));
    // An outer walk's helpers go back to it.
    if (!m_lanes.empty() && m_idle > 0)
        m_wake.notify_all();
}

void Crew::Help()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_ending || (!m_lanes.empty() && Claimable(*m_lanes.back())); });
        --m_idle;
        if (m_ending)
            return;
        // Entries one after the other while there is room, without sleeping in between; a walk
        // begun inside this one meanwhile comes first.
        Lane& lane = *m_lanes.back();
        while (Claimable(lane) && m_lanes.back() == &lane)
            Run(lane, lane.next++, lock);
    }
}

}  // namespace moraine
