// The folder tree widget.
#include "lister/FolderTree.h"

#include "platform/IconProvider.h"

namespace moraine {

namespace {

// Adapts a QTreeWidget to the TreeControl interface, so that its caller handles references that
// are really the item pointers. Drafts come in through Append or InsertAt, Make turns each into an
// item owning the draft's record, and the other methods get back to the item through ItemOf. As a
// parent a null reference means the top level; elsewhere it means no item and gives an empty
// answer. Nothing checks a reference for staleness, so none may be used after its item is removed.
class FolderTreeItem : public QTreeWidgetItem {
public:
    explicit FolderTreeItem(std::unique_ptr<TreeRecord> record)
        : record(std::move(record))
    {
    }
    // Freed with the item, so a pointer obtained from Record is good only until the item is
    // deleted.
    std::unique_ptr<TreeRecord> record;
};

// The fallback is used when the desktop's icon theme has no icon of that name.
QIcon Themed(const char* name, const QIcon& fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), fallback);
}

} // namespace

// The provider is used only here; the icons are kept in m_icons. The slots are indexed by the
// value of TreeIcon, so a new enumerator needs both a larger array and an entry here.
FolderTree::FolderTree(QWidget* parent, platform::IconProvider& images)
    : QTreeWidget(parent)
{
    using platform::IconProvider;
    const QIcon folder = images.Icon(IconProvider::kFolderIndex);
    const QIcon volume = images.Icon(IconProvider::kVolumeIndex);
    m_icons[static_cast<int>(TreeIcon::Computer)] = Themed("computer", volume);
    m_icons[static_cast<int>(TreeIcon::Volume)] = volume;
    m_icons[static_cast<int>(TreeIcon::Removable)] = images.Icon(IconProvider::kRemovableIndex);
    m_icons[static_cast<int>(TreeIcon::Network)] = images.Icon(IconProvider::kNetworkIndex);
    m_icons[static_cast<int>(TreeIcon::Home)] = Themed("user-home", folder);
    m_icons[static_cast<int>(TreeIcon::Folder)] = folder;
    m_icons[static_cast<int>(TreeIcon::FolderLink)] = Themed("folder-remote", folder);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    // Lets the view measure one row instead of each one; it holds only while rows share the same
    // height.
    setUniformRowHeights(true);
    // A double click opens the folder in the list; the expand button expands.
    setExpandsOnDoubleClick(false);
    setAutoScroll(true);
}

QTreeWidgetItem* FolderTree::ItemOf(TreeItemRef item)
{
    // Casting const away is allowed because the items are created non-const in Make.
    return const_cast<QTreeWidgetItem*>(static_cast<const QTreeWidgetItem*>(item));
}

// Empties the draft's record into the new item. The item has no parent yet, so the caller must
// attach it for the tree to own it.
QTreeWidgetItem* FolderTree::Make(TreeItemDraft& draft) const
{
    auto* item = new FolderTreeItem(std::move(draft.record));
    item->setText(0, QString::fromUtf8(draft.text.data(), static_cast<qsizetype>(draft.text.size())));
    item->setIcon(0, m_icons[static_cast<int>(draft.icon)]);
    // ShowIndicator gives an expand button even to an item without children, so they can be added
    // later.
    item->setChildIndicatorPolicy(
        draft.hasChildren ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

// Attaches the whole batch in one call, which costs the view one insertion instead of one per
// item. The references come back in the order of the drafts.
std::vector<TreeItemRef> FolderTree::Append(TreeItemRef parent, std::vector<TreeItemDraft> items)
{
    QList<QTreeWidgetItem*> made;
    made.reserve(static_cast<qsizetype>(items.size()));
    std::vector<TreeItemRef> refs;
    refs.reserve(items.size());
    for (TreeItemDraft& draft : items) {
        QTreeWidgetItem* item = Make(draft);
        made.push_back(item);
        refs.push_back(RefOf(item));
    }
    if (QTreeWidgetItem* under = ItemOf(parent))
        under->addChildren(made);
    else
        addTopLevelItems(made);
    return refs;
}

// The index must lie between 0 and ChildCount(parent); the upper end appends.
TreeItemRef FolderTree::InsertAt(TreeItemRef parent, int index, TreeItemDraft draft)
{
    QTreeWidgetItem* item = Make(draft);
    if (QTreeWidgetItem* under = ItemOf(parent))
        under->insertChild(index, item);
    else
        insertTopLevelItem(index, item);
    return RefOf(item);
}

// Also ends the references and records of everything below the item. Null does nothing.
void FolderTree::Remove(TreeItemRef item)
{
    delete ItemOf(item); // takes itself out of its parent, its children with it
}

int FolderTree::ChildCount(TreeItemRef parent) const
{
    const QTreeWidgetItem* under = ItemOf(parent);
    return under ? under->childCount() : topLevelItemCount();
}

// An index out of range gives null.
TreeItemRef FolderTree::Child(TreeItemRef parent, int index) const
{
    const QTreeWidgetItem* under = ItemOf(parent);
    return RefOf(under ? under->child(index) : topLevelItem(index));
}

// A top-level item answers null, which can be passed back as the parent to reach its siblings.
TreeItemRef FolderTree::Parent(TreeItemRef item) const
{
    const QTreeWidgetItem* of = ItemOf(item);
    return of ? RefOf(of->parent()) : nullptr;
}

TreeRecord* FolderTree::Record(TreeItemRef item) const
{
    // The unchecked downcast relies on the tree's items all coming from Make.
    auto* of = static_cast<FolderTreeItem*>(ItemOf(item));
    return of ? of->record.get() : nullptr;
}

std::string FolderTree::Text(TreeItemRef item) const
{
    const QTreeWidgetItem* of = ItemOf(item);
    return of ? of->text(0).toStdString() : std::string();
}

// Also true for an item that merely promises children through its indicator.
bool FolderTree::HasChildren(TreeItemRef item) const
{
    const QTreeWidgetItem* of = ItemOf(item);
    return of && (of->childCount() > 0 || of->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
}

// Switching off hides the button only while the item is childless; with children present
// HasChildren stays true.
void FolderTree::SetHasChildren(TreeItemRef item, bool on)
{
    if (QTreeWidgetItem* of = ItemOf(item))
        of->setChildIndicatorPolicy(
            on ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void FolderTree::Expand(TreeItemRef item)
{
    if (QTreeWidgetItem* of = ItemOf(item))
        of->setExpanded(true);
}

bool FolderTree::IsExpanded(TreeItemRef item) const
{
    const QTreeWidgetItem* of = ItemOf(item);
    return of && of->isExpanded();
}

// Null clears the current item and leaves the scroll position alone.
void FolderTree::Select(TreeItemRef item)
{
    QTreeWidgetItem* of = ItemOf(item);
    setCurrentItem(of);
    if (of)
        scrollToItem(of, QAbstractItemView::PositionAtTop); // its sub-folders below it in sight
}

TreeItemRef FolderTree::Selected() const
{
    return RefOf(currentItem());
}

} // namespace moraine
