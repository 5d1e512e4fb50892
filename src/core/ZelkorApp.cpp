// Start-up and exit of the process.
#include "core/ZelkorApp.h"

#include "core/ItemHeap.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "platform/TemporaryFiles.h"

#include <cstdio>
#include <cstdlib>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "Zelkor";
ZelkorApp* g_app = nullptr;
}  // namespace

ZelkorApp::ZelkorApp(Prompts& prompts, Hooks hooks, std::string stateFolder)
    : m_prompts(prompts)
    , m_hooks(std::move(hooks))
    , m_stateFolder(std::move(stateFolder))
{
    g_app = this;
}

ZelkorApp* ZelkorApp::Instance()
{
    return g_app;
}

void ZelkorApp::Run(const std::function<void()>& step)
{
    if (step)
        step();
}

bool ZelkorApp::InitInstance()
{
    // Questions before the main frame exists (the bug report's own errors among them) go here.
    SetFallbackPrompts(&m_prompts);
    // Three-dimensional dialog controls are what Qt draws anyway. The trace log comes first: a crash
    // report must be offered before any other window.
    m_traceLog = std::make_unique<TraceLog>(m_prompts, m_stateFolder);
    // The copy engine's temporaries are listed from now on; what killed runs left goes.
    platform::TemporaryFiles::Instance().Open(m_stateFolder);
    m_started = true;
    Run(m_hooks.setStoreRoot);
    // Nothing stands in for OLE and the socket start: Qt's drag and drop and its network classes
    // need no set-up of their own.
    m_systemImageList = std::make_unique<platform::IconProvider>();
    Run(m_hooks.createPreferences);
    m_productInfo = std::make_unique<ProductInfo>(ProductInfo::Moraine());
    ItemHeap::Create();
    TRACE("Prefs load");
    Run(m_hooks.loadPreferences);
    Run(m_hooks.createDirCache);
    Run(m_hooks.createMainFrame);
    return true;
}

void ZelkorApp::EndProcessNow(int code)
{
    TRACE("Ending the process now");
    if (g_app)
        g_app->m_traceLog.reset();
    std::fflush(nullptr);
    std::_Exit(code);
}

void ZelkorApp::DestroyDirCache()
{
    auto step = std::move(m_hooks.destroyDirCache);
    m_hooks.destroyDirCache = nullptr;
    Run(step);
}

ZelkorApp::~ZelkorApp()
{
    if (m_started) {
        TRACE("App destruction");
        Run(m_hooks.destroyMainWindow);
        m_productInfo.reset();
        Run(m_hooks.destroyPreferences);
        ItemHeap::Destroy();
        // Deleting the log is the last act of a clean exit.
        m_traceLog.reset();
        SetFallbackPrompts(nullptr);
    }
    g_app = nullptr;
}

}  // namespace moraine
