// The keyring calls of the bookmark passwords, made on a thread of their own so that the
// user-interface thread never waits for the keyring: a start does not wait for the look-ups of
// the sites' passwords, and a save does not wait for their stores and removals. Calls run one at
// a time in the order they were queued; each has the keyring's time limit, and once the keyring
// has not answered, the rest of the queue is dropped (it would only wait as long again).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace moraine {

class KeyringWorker {
public:
    using Site = std::pair<std::string, std::string>; // (host, user)

    KeyringWorker();
    // Never waits for the keyring: queued calls are dropped, a call under way ends on its own
    // (within the keyring's time limit) and reaches nothing of this object.
    ~KeyringWorker();
    KeyringWorker(const KeyringWorker&) = delete;
    KeyringWorker& operator=(const KeyringWorker&) = delete;

    // Queue the calls; each answers at once. Any thread.
    void LookUp(std::vector<Site> sites);
    void Store(Site site, std::string password);
    void Clear(Site site);

    // The passwords found since the last call, handed over once. Any thread.
    std::map<Site, std::string> TakeFound();
    // True once a call found no keyring.
    bool Unavailable() const;

    // Called on the worker's thread after a look-up batch ended; it must not block. Never called
    // once the destructor has begun.
    void SetFoundHandler(std::function<void()> handler);

    // Waits until every queued call has ended; false when `limit` passed first. For tests and
    // for workers that need a password now; never on the user-interface thread.
    bool WaitIdle(std::chrono::milliseconds limit);

    struct State;

private:
    void Queue(std::function<void(State&)> call);

    std::shared_ptr<State> m_state; // shared with the thread, which may outlive this object
};

} // namespace moraine
