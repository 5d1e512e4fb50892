// ZelkorApp: brings the process up and takes it down, creating and destroying the process-wide
// singletons in a fixed order. Singletons that live in higher layers (the preferences, the
// directory cache, the main frame) take their places in that order through Hooks that the
// executable wires.
#pragma once

#include "core/ProductInfo.h"
#include "core/TraceLog.h"
#include "platform/IconProvider.h"
#include "platform/Prompts.h"

#include <functional>
#include <memory>
#include <string>

namespace moraine {

class ZelkorApp {
public:
    // Each step may be left empty. They run on the main thread, in the order listed per phase.
    struct Hooks {
        // Start-up.
        std::function<void()> setStoreRoot;  // where every setting is stored
        std::function<void()> createPreferences;
        std::function<void()> loadPreferences;
        std::function<void()> createDirCache;
        std::function<void()> createMainFrame;
        // Main-frame destruction, between the frame's panels (called by the frame).
        std::function<void()> destroyDirCache;
        // Exit.
        std::function<void()> destroyMainWindow;  // when it still exists
        std::function<void()> destroyPreferences;
    };

    // `prompts` answers every question until the main frame takes over (the bug report first of
    // all); not owned, outlives the application. `stateFolder` holds the trace logs and the bug
    // report; it ends with "/".
    ZelkorApp(Prompts& prompts, Hooks hooks, std::string stateFolder = platform::StateFolder());
    // Exit, when InitInstance ran: ends with the trace log deleted, the mark of a clean exit.
    ~ZelkorApp();
    ZelkorApp(const ZelkorApp&) = delete;
    ZelkorApp& operator=(const ZelkorApp&) = delete;

    // Start-up. Checks none of its steps and always reports success.
    bool InitInstance();

    // The one application, from construction to destruction; null outside. Main thread.
    static ZelkorApp* Instance();

    // Valid between InitInstance and the exit.
    const ProductInfo& Product() const { return *m_productInfo; }
    platform::IconProvider& SystemImageList() { return *m_systemImageList; }
    const TraceLog* Log() const { return m_traceLog.get(); }

    // Main-frame destruction releases the cache here; runs the hook at most once.
    void DestroyDirCache();

    // Ends the process at once with `code`, for a quit that cannot wait for a job that does not
    // stop: no destructor runs that could free what a worker still uses. This run's trace log is
    // deleted first, as a clean exit deletes it, so the next start offers no bug report. Any
    // thread; works without an application object too.
    [[noreturn]] static void EndProcessNow(int code);

private:
    static void Run(const std::function<void()>& step);

    Prompts& m_prompts;
    Hooks m_hooks;
    std::string m_stateFolder;
    bool m_started = false;
    std::unique_ptr<TraceLog> m_traceLog;
    std::unique_ptr<platform::IconProvider> m_systemImageList;
    std::unique_ptr<ProductInfo> m_productInfo;
};

}  // namespace moraine
