// CloseSignals: SIGTERM, SIGINT and SIGHUP (a logout, `kill`, a terminal closing) become a call on
// the main thread, so the program closes the way it does when the user closes it.
#pragma once

#include <functional>

class QSocketNotifier;

namespace moraine::platform {

// One per process, made on the main thread once its event loop can run; the signals keep their
// default action before it exists and after it is gone. SIGKILL cannot be caught.
class CloseSignals {
public:
    // `onSignal` runs on the main thread, from its event loop, with the signal's number.
    explicit CloseSignals(std::function<void(int signal)> onSignal);
    ~CloseSignals();
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

    // Whether the handlers are in place (false when the pipe they write to could not be made).
    bool Installed() const { return m_notifier != nullptr; }

private:
    void Drain();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr; // owned
};

} // namespace moraine::platform
