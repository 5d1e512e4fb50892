// TreeHandler: the lister's folder tree, shown in place of the list in tree mode. It never takes
// a path of its own (a lister makes it current only by entering tree mode). Filling the tree and
// acting on its items come with the tree handler itself; until then every operation, and each of
// the tree's notices below, does nothing.
//
// Tree items are named by opaque references the lister's tree control hands out (its item
// objects); a handler that fills the tree knows what they point to. Lister's thread.
#pragma once

#include "handlers/BaseHandler.h"

#include <string>

namespace moraine {

using TreeItemRef = const void*;

class TreeHandler : public BaseHandler {
public:
    // Built on no list control: the tree is its own.
    explicit TreeHandler(Lister* lister)
        : BaseHandler(lister, nullptr)
    {
    }

    // An item is being expanded.
    virtual void TreeItemExpanding(TreeItemRef item) { }
    // The selection moved to `item` (a click, a double click or a right click).
    virtual void TreeSelectionChanged(TreeItemRef item) { }
    // A double click on `item`.
    virtual void TreeOpenItem(TreeItemRef item) { }
    // A right click on `item`, at `point` on the screen.
    virtual void TreeContextMenu(TreeItemRef item, ScreenPoint point) { }
    // The folder `path` changed on disk (UM_UPDATETREE).
    virtual void UpdateTree(const std::string& path) { }
};

} // namespace moraine
