// Choosing the handler for a path.
#include "handlers/HandlerSet.h"

#include <algorithm>

#include "handlers/BaseHandler.h"
#include "handlers/ListControl.h"

namespace moraine {

// Owns the handlers and decides which one feeds the list. Choose walks m_asking front to back and
// passes the first taker to MakeCurrent, which swaps m_current and tells the list. Add builds both
// orders: m_handlers for ownership and At, m_asking for the choice.
HandlerSet::HandlerSet(ListControl* list) : m_list(list) {}

HandlerSet::~HandlerSet()
{
    // The list outlives the set, so it must drop its handler pointer before the handlers are
    // freed.
    if (m_list && m_current.load())
        m_list->SetHandler(nullptr);
}

BaseHandler* HandlerSet::Add(std::unique_ptr<BaseHandler> handler, bool askedFirst)
{
    BaseHandler* added = handler.get();
    m_handlers.push_back(std::move(handler));
    // Finds the end of the askedFirst block: with A and B asked first and C not, a new askedFirst
    // handler goes between B and C.
    const auto firstLater = std::find_if(m_asking.begin(), m_asking.end(), [this](BaseHandler* h) {
        return std::find(m_first.begin(), m_first.end(), h) == m_first.end();
    });
    if (askedFirst) {
        m_asking.insert(firstLater, added);
        m_first.push_back(added);
    } else {
        m_asking.push_back(added);
    }
    return added;
}

BaseHandler* HandlerSet::At(int index) const
{
    return index >= 0 && index < Count() ? m_handlers[static_cast<std::size_t>(index)].get() : nullptr;
}

BaseHandler* HandlerSet::Choose(const std::string& path)
{
    for (BaseHandler* handler : m_asking) {
        if (handler->CanHandle(path)) {
            MakeCurrent(handler);
            return handler;
        }
    }
    return nullptr;
}

void HandlerSet::MakeCurrent(BaseHandler* handler)
{
    // The winner is activated again even when it stays current: each new path starts with it.
    BaseHandler* previous = m_current.load();
    if (previous && previous != handler)
        previous->Deactivate();
    m_current.store(handler);
    if (handler)
        handler->Activate();
    if (m_list)
        m_list->SetHandler(handler);
}

}  // namespace moraine
