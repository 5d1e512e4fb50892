// TreeControl: what the tree handler needs of its lister's folder tree. The lister's tree widget
// implements it; tests use a headless one. Items are named by opaque references the control hands
// out; each item owns one TreeRecord, freed with the item.
//
// Threads: the control belongs to the lister's thread, and every call is made there. Handler
// jobs and readers on other threads never touch items; they hand paths to the lister's thread.
#pragma once

#include "core/WatchList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moraine {

using TreeItemRef = const void*;

// What the tree handler keeps for one item.
struct TreeRecord {
    // The folder's full path, ending with "/"; "" for an item outside the file system (the
    // computer, which holds the volumes).
    std::string path;
    // What the item's parent lists it by: a sub-folder's name, a volume's mount root.
    std::string name;
    WatchId watch = 0; // the tree watch on the folder, or 0
    bool filled = false; // its sub-folders are in the tree (read once)
    int reads = 0; // reads of its sub-folders on their way
};

enum class TreeIcon : std::uint8_t { Computer, Volume, Removable, Network, Home, Folder, FolderLink };

struct TreeItemDraft {
    std::string text; // UTF-8, for display
    TreeIcon icon = TreeIcon::Folder;
    bool hasChildren = false; // an expand button before the item has children
    std::unique_ptr<TreeRecord> record;
};

class TreeControl {
public:
    virtual ~TreeControl() = default;

    // Appends `items` below `parent` (null: the top level), in their order; answers the new items.
    virtual std::vector<TreeItemRef> Append(TreeItemRef parent, std::vector<TreeItemDraft> items) = 0;
    // Inserts one item below `parent` at child position `index` (0 .. ChildCount).
    virtual TreeItemRef InsertAt(TreeItemRef parent, int index, TreeItemDraft item) = 0;
    // Deletes `item` and everything below it, with their records.
    virtual void Remove(TreeItemRef item) = 0;

    // null `parent`: the top level.
    virtual int ChildCount(TreeItemRef parent) const = 0;
    virtual TreeItemRef Child(TreeItemRef parent, int index) const = 0;
    // null for a top-level item.
    virtual TreeItemRef Parent(TreeItemRef item) const = 0;
    virtual TreeRecord* Record(TreeItemRef item) const = 0;
    virtual std::string Text(TreeItemRef item) const = 0;

    // The expand button: shown while the item has children or is said to have some.
    virtual bool HasChildren(TreeItemRef item) const = 0;
    virtual void SetHasChildren(TreeItemRef item, bool on) = 0;
    // Shows the item's children. The tree tells its lister of the expansion like of the user's.
    virtual void Expand(TreeItemRef item) = 0;
    virtual bool IsExpanded(TreeItemRef item) const = 0;

    // Makes `item` the selected one and scrolls it into view; null clears the selection.
    virtual void Select(TreeItemRef item) = 0;
    virtual TreeItemRef Selected() const = 0;
};

} // namespace moraine
