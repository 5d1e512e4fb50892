// Marshalling of message boxes to the main frame's thread.
#include "core/Report.h"

#include "core/Trace.h"
#include "platform/Window.h"

#include <atomic>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "Global";
std::atomic<WindowHandle> g_mainFrame{0};
std::atomic<Prompts*> g_fallback{nullptr};
}  // namespace

void SetMainFrame(WindowHandle frame)
{
    g_mainFrame = frame;
}

WindowHandle MainFrame()
{
    return g_mainFrame;
}

void SetFallbackPrompts(Prompts* prompts)
{
    g_fallback = prompts;
}

int ReportMessage(std::string text, unsigned style)
{
    WindowHandle frame = g_mainFrame;
    if (frame && IsWindow(frame))
        return static_cast<int>(Send(frame, UM_REPORT, style, reinterpret_cast<LPARAM>(&text)));
    if (Prompts* prompts = g_fallback)
        return prompts->ReportMessage(text, style);
    TRACE("ReportMessage() without a frame: " + text);
    return IDOK;
}

LRESULT AnswerReport(Prompts& prompts, WPARAM wparam, LPARAM lparam)
{
    const auto* text = reinterpret_cast<const std::string*>(lparam);
    return prompts.ReportMessage(text ? *text : std::string(), static_cast<unsigned>(wparam));
}

}  // namespace moraine
