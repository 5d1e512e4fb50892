// A Secret Service that never answers, for the tests of the keyring's time limits: it owns the
// service's name on the session bus (a private one, MORAINE_IN_BUS_SESSION) and holds every call
// to the service's methods without replying, as a keyring does that waits for an unlock prompt
// nobody answers. Runs its own main loop on a thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace moraine::test {

class HungSecretService {
public:
    // Connects, registers the service and takes its name; Ready() says whether that worked.
    HungSecretService();
    ~HungSecretService();
    HungSecretService(const HungSecretService&) = delete;
    HungSecretService& operator=(const HungSecretService&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Problem() const { return m_problem; }

    // Waits until at least `count` calls have arrived; false when `limit` passed first.
    bool WaitForCalls(int count, std::chrono::milliseconds limit);

    struct Loop;

private:
    Loop* m_loop = nullptr; // owned
    std::thread m_thread;
    bool m_ready = false;
    std::string m_problem;
};

} // namespace moraine::test
