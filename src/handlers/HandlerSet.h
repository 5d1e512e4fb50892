// HandlerSet: a lister's handlers in their fixed order and the one that is current, and the choice
// of the handler for a path.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace moraine {

class BaseHandler;
class ListControl;

class HandlerSet {
public:
    // `list` is told which handler feeds it; not owned, outlives the set, may be null.
    explicit HandlerSet(ListControl* list);
    ~HandlerSet();
    HandlerSet(const HandlerSet&) = delete;
    HandlerSet& operator=(const HandlerSet&) = delete;

    // Appends a handler; the order of Add is the order in which handlers are asked, except that
    // those added `askedFirst` are asked before all others (in their own order of Add) while they
    // keep their place for At. Owned.
    BaseHandler* Add(std::unique_ptr<BaseHandler> handler, bool askedFirst = false);

    // Asks the handlers in order whether they take `path` (CanHandle); the first that does wins:
    // the current handler is deactivated when it is another one, the winner made current and
    // activated (also when it was current already), and the list told. Answers the winner, or null (nothing
    // changed) when no handler takes the path. Lister's thread.
    BaseHandler* Choose(const std::string& path);

    // Makes `handler` (one of the set, or null) current without asking, with the same Deactivate,
    // Activate and list steps as Choose (tree mode, a site opened from a bookmark). Lister's thread.
    void MakeCurrent(BaseHandler* handler);

    // Any thread: job workers ask which handler their lister shows while the lister's thread
    // chooses another.
    BaseHandler* Current() const { return m_current.load(); }
    int Count() const { return static_cast<int>(m_handlers.size()); }
    BaseHandler* At(int index) const;

private:
    ListControl* const m_list;  // not owned
    std::vector<std::unique_ptr<BaseHandler>> m_handlers;
    std::vector<BaseHandler*> m_asking;  // the order Choose asks in
    std::vector<BaseHandler*> m_first;   // those added askedFirst
    std::atomic<BaseHandler*> m_current { nullptr }; // written on the lister's thread only
};

}  // namespace moraine
