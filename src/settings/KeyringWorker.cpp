// One thread for the keyring calls of the bookmarks, started at the first call.
#include "settings/KeyringWorker.h"

#include "platform/Secrets.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace moraine {

// Shared by a KeyringWorker and its detached thread, each holding a shared_ptr, so it lasts until
// the later of the two lets go. The public methods append closures to the queue, Run takes them
// out one at a time, and passwords found wait in the map until TakeFound. The first mutex guards
// all but foundHandler, which has its own; the handler runs with the first one free, so it may
// call TakeFound.
struct KeyringWorker::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void(State&)>> queue;
    bool started = false;
    bool running = false; // a call is being made
    bool stopping = false;
    bool unavailable = false;
    std::map<Site, std::string> found;
    // Held while the handler runs, so the destructor never returns during a call of it.
    std::mutex handlerMutex;
    std::function<void()> foundHandler;
};

namespace {

void Run(const std::shared_ptr<KeyringWorker::State>& state)
{
    std::unique_lock lock(state->mutex);
    while (true) {
        // The predicate also covers a call queued before the wait began, and spurious wake-ups.
        state->changed.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->stopping)
            return;
        auto call = std::move(state->queue.front());
        state->queue.pop_front();
        // Set in the same hold of the lock as the pop; otherwise WaitIdle could see an empty queue
        // while this call is still to be made.
        state->running = true;
        const bool answeredBefore = !state->unavailable;
        // The call may wait long and locks this non-recursive mutex itself, so it must run
        // unlocked.
        lock.unlock();
        call(*state);
        lock.lock();
        state->running = false;
        // Only the call that first turns unavailable on drops the waiting ones; calls queued after
        // that still run.
        if (answeredBefore && state->unavailable)
            state->queue.clear();
        state->changed.notify_all();
    }
}

void MarkUnavailable(KeyringWorker::State& state)
{
    std::lock_guard lock(state.mutex);
    state.unavailable = true;
}

} // namespace

KeyringWorker::KeyringWorker()
    : m_state(std::make_shared<State>())
{
}

KeyringWorker::~KeyringWorker()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        m_state->queue.clear();
    }
    m_state->changed.notify_all();
    // Waits out a handler that is already running, then removes it. The first mutex is free again
    // by now, because that handler may need it to finish.
    std::lock_guard handlerLock(m_state->handlerMutex);
    m_state->foundHandler = nullptr;
}

void KeyringWorker::Queue(std::function<void(State&)> call)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopping)
        return;
    m_state->queue.push_back(std::move(call));
    if (!m_state->started) {
        try {
            std::thread([state = m_state] { Run(state); }).detach();
            m_state->started = true;
        } catch (const std::system_error&) {
            // started stays false when no thread could be made, so the next queued call tries
            // again.
            m_state->queue.clear();
            m_state->unavailable = true;
        }
    }
    m_state->changed.notify_all();
}

void KeyringWorker::LookUp(std::vector<Site> sites)
{
    if (sites.empty())
        return;
    Queue([sites = std::move(sites)](State& state) {
        for (const Site& site : sites) {
            std::string password;
            platform::SecretStatus status = platform::LookupFtpPassword(site.first, site.second, password);
            std::lock_guard lock(state.mutex);
            if (state.stopping)
                return;
            if (status == platform::SecretStatus::Unavailable) {
                state.unavailable = true;
                // Leaves the loop but still reaches the handler, so passwords found before the
                // failure are announced.
                break;
            }
            if (status == platform::SecretStatus::Ok)
                state.found[site] = std::move(password);
        }
        std::lock_guard handlerLock(state.handlerMutex);
        if (state.foundHandler)
            state.foundHandler();
    });
}

void KeyringWorker::Store(Site site, std::string password)
{
    Queue([site = std::move(site), password = std::move(password)](State& state) {
        if (platform::StoreFtpPassword(site.first, site.second, password) != platform::SecretStatus::Ok)
            MarkUnavailable(state);
    });
}

void KeyringWorker::Clear(Site site)
{
    Queue([site = std::move(site)](State& state) {
        if (platform::ClearFtpPassword(site.first, site.second) == platform::SecretStatus::Unavailable)
            MarkUnavailable(state);
    });
}

std::map<KeyringWorker::Site, std::string> KeyringWorker::TakeFound()
{
    std::lock_guard lock(m_state->mutex);
    // Swapped under the lock: a password arriving meanwhile lands in this result or the next one.
    return std::exchange(m_state->found, {});
}

bool KeyringWorker::Unavailable() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->unavailable;
}

void KeyringWorker::SetFoundHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_state->handlerMutex);
    m_state->foundHandler = std::move(handler);
}

bool KeyringWorker::WaitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, limit, [&] { return m_state->queue.empty() && !m_state->running; });
}

} // namespace moraine
