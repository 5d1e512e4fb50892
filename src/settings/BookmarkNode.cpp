// The bookmark tree's structure.
#include "settings/BookmarkNode.h"

namespace moraine {

BookmarkNode* BookmarkNode::Child(int index) const
{
    if (index < 0 || index >= ChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

BookmarkNode* BookmarkNode::AppendChild(std::unique_ptr<BookmarkNode> child)
{
    child->parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

bool BookmarkNode::RemoveChild(int index)
{
    if (index < 0 || index >= ChildCount())
        return false;
    m_children.erase(m_children.begin() + index);
    return true;
}

BookmarkNode* BookmarkNode::FindById(int wanted)
{
    for (const auto& child : m_children) {
        if (!child->isFolder && child->id == wanted)
            return child.get();
        if (BookmarkNode* found = child->FindById(wanted))
            return found;
    }
    return nullptr;
}

} // namespace moraine
