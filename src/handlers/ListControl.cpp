// The headless list control: selection, loading state and broadcasts.
#include "handlers/ListControl.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/CacheClient.h"

#include <algorithm>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "ListView";

WPARAM Text(const std::string& text)
{
    return reinterpret_cast<WPARAM>(&text);
}
}  // namespace

ListControl::ListControl(DirCache& cache, platform::IconProvider& imageList, IconCache& icons)
    : m_cache(cache), m_imageList(imageList), m_icons(icons)
{
}

ListControl::~ListControl() = default;

int ListControl::SetRowSelected(int row, bool on, bool now)
{
    auto hold = m_table.Hold();
    if (row < 0 || row >= m_table.RowCount())
        return -1;
    m_table.SetSelected(row, on);
    return 1;
}

void ListControl::SelectRange(bool on, int from, int to)
{
    if (m_singleSelect)
        return;
    auto hold = m_table.Hold();
    from = std::max(from, 0);
    to = std::min(to, m_table.RowCount() - 1);
    for (int row = from; row <= to; ++row)
        m_table.SetSelected(row, on);
}

std::string ListControl::OwnFolder() const
{
    CacheClient* handler = m_handler;
    return handler ? handler->CurrentPath() : std::string();
}

LRESULT ListControl::BroadcastAdd(const std::string& name)
{
    return BroadcastAdd(name, OwnFolder());
}

LRESULT ListControl::BroadcastAdd(const std::string& name, const std::string& folder)
{
    TRACE("Broadcast add");
    return Send(MainFrame(), UM_BCAST_ADD, Text(folder), Text(name));
}

LRESULT ListControl::BroadcastDelete(const std::string& name)
{
    return BroadcastDelete(name, OwnFolder());
}

LRESULT ListControl::BroadcastDelete(const std::string& name, const std::string& folder)
{
    TRACE("Broadcast del");
    return Send(MainFrame(), UM_BCAST_DEL, Text(folder), Text(name));
}

LRESULT ListControl::OnMessage(unsigned message, WPARAM wparam, LPARAM lparam)
{
    const auto* folder = reinterpret_cast<const std::string*>(wparam);
    const auto* name = reinterpret_cast<const std::string*>(lparam);
    CacheClient* handler = m_handler;
    switch (message) {
    case UM_CACHE_ADD:
        TRACE("on cache add");
        if (!handler || !folder || !name || *folder != handler->CurrentPath())
            return -1;
        return handler->addSourceEntry(*name, 0, 1);
    case UM_CACHE_REMOVE:
        TRACE("on cache remove");
        if (handler && folder && name && *folder == handler->CurrentPath())
            handler->RemoveEntry(*name);
        return 1;
    default:
        return 0;
    }
}

}  // namespace moraine
