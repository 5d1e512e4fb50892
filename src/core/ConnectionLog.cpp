// Where the FTP connection log goes.
#include "core/ConnectionLog.h"

#include "platform/Window.h"

#include <atomic>

namespace moraine {

namespace {
std::atomic<WindowHandle> g_view{0};
}  // namespace

void SetConnectionLogView(WindowHandle view)
{
    g_view = view;
}

WindowHandle ConnectionLogView()
{
    return g_view;
}

void AppendToConnectionLog(std::string text)
{
    if (const WindowHandle view = g_view)
        PostTextW(view, UM_LOG_APPEND, std::move(text));
}

}  // namespace moraine
