// FolderTree: the lister's folder tree widget, the tree control of the tree handler. Each item
// owns its TreeRecord. Lister's thread, like every widget.
#pragma once

#include "handlers/tree/TreeControl.h"

#include <QIcon>
#include <QTreeWidget>

#include <array>

namespace moraine {

namespace platform {
class IconProvider;
}

class FolderTree : public QTreeWidget, public TreeControl {
    Q_OBJECT
public:
    // `images` (not owned) outlives the tree.
    FolderTree(QWidget* parent, platform::IconProvider& images);

    std::vector<TreeItemRef> Append(TreeItemRef parent, std::vector<TreeItemDraft> items) override;
    TreeItemRef InsertAt(TreeItemRef parent, int index, TreeItemDraft item) override;
    void Remove(TreeItemRef item) override;
    int ChildCount(TreeItemRef parent) const override;
    TreeItemRef Child(TreeItemRef parent, int index) const override;
    TreeItemRef Parent(TreeItemRef item) const override;
    TreeRecord* Record(TreeItemRef item) const override;
    std::string Text(TreeItemRef item) const override;
    bool HasChildren(TreeItemRef item) const override;
    void SetHasChildren(TreeItemRef item, bool on) override;
    void Expand(TreeItemRef item) override;
    bool IsExpanded(TreeItemRef item) const override;
    void Select(TreeItemRef item) override;
    TreeItemRef Selected() const override;

    // The widget's item of a reference, and back.
    static QTreeWidgetItem* ItemOf(TreeItemRef item);
    static TreeItemRef RefOf(const QTreeWidgetItem* item) { return item; }

private:
    QTreeWidgetItem* Make(TreeItemDraft& draft) const;

    std::array<QIcon, 7> m_icons; // by TreeIcon
};

} // namespace moraine
