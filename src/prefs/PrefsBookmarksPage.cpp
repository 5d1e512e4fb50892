// The "Bookmarks" page: the live bookmark tree with the fields of the selected node. Changes go
// into the tree at once (a node's fields when another node is selected, and at OK) and stay after
// Cancel.
#include "prefs/NumberField.h"
#include "prefs/PrefsPages.h"
#include "platform/Prompts.h"
#include "settings/FTPSettings.h"
#include "settings/BookmarkNode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace moraine {

namespace {

// The data role under which a tree item keeps the address of its BookmarkNode. The item does not
// own the node.
constexpr int kNodeRole = Qt::UserRole;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QPushButton* Button(const char* text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

BookmarksPage::BookmarksPage(BookmarkNode& root, Prompts& prompts, PrefsPickers pickers, QWidget* parent)
    : PrefsPage(parent)
    , m_root(root)
    , m_prompts(prompts)
    , m_pickers(std::move(pickers))
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Name"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Path"));
    m_browse = Button("..", "Browse", this);
    m_browse->setToolTip(QStringLiteral("Choose the folder"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("UserName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_ftp = new QCheckBox(QStringLiteral("FTP site"), this);
    m_ftp->setObjectName(QStringLiteral("FTPSite"));
    m_port = new NumberField("Port", 1, 65535, 21, this);
    m_port->setObjectName(QStringLiteral("Port"));
    m_proxy = new QCheckBox(QStringLiteral("Use configured proxy"), this);
    m_proxy->setObjectName(QStringLiteral("UseProxy"));
    m_encryption = new QComboBox(this);
    m_encryption->setObjectName(QStringLiteral("Encryption"));
    // The names go in by their order in `kEncryptionNames`, because the box's index itself is what
    // StoreFields() writes to a node's `encryption` and ShowNode() reads back.
    for (const char* name : kEncryptionNames)
        m_encryption->addItem(QString::fromUtf8(name));
    m_add = Button("Add", "Add", this);
    m_newFolder = Button("New Folder", "NewFolder", this);
    m_remove = Button("Remove", "Remove", this);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    fields->addWidget(m_name, 0, 1, 1, 2);
    const char* labels[] = { "Path", "User name", "Password", "Port" };
    // The array's size drives the loop, so it must not exceed the four texts above. Label 0
    // belongs to the path; EnableSiteFields() relies on the labels from 1 on belonging to the FTP
    // fields.
    for (size_t i = 0; i < m_fieldLabels.size(); ++i)
        m_fieldLabels[i] = new QLabel(QString::fromUtf8(labels[i]), this);
    fields->addWidget(m_fieldLabels[0], 1, 0);
    fields->addWidget(m_path, 1, 1);
    fields->addWidget(m_browse, 1, 2);
    fields->addWidget(m_fieldLabels[1], 2, 0);
    fields->addWidget(m_user, 2, 1, 1, 2);
    fields->addWidget(m_fieldLabels[2], 3, 0);
    fields->addWidget(m_password, 3, 1, 1, 2);
    fields->addWidget(m_fieldLabels[3], 4, 0);
    fields->addWidget(m_port, 4, 1, 1, 2);
    fields->addWidget(m_ftp, 5, 1, 1, 2);
    fields->addWidget(m_proxy, 6, 1, 1, 2);
    fields->addWidget(m_encryption, 7, 1, 1, 2);
    fields->setRowStretch(8, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_newFolder);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(right, 1);

    auto* rootItem = new QTreeWidgetItem(m_tree);
    Fill(rootItem, m_root);
    rootItem->setExpanded(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    connect(m_add, &QPushButton::clicked, this, [this] { Add(false); });
    connect(m_newFolder, &QPushButton::clicked, this, [this] { Add(true); });
    connect(m_remove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(m_ftp, &QCheckBox::toggled, this, [this] { EnableSiteFields(); });
    // The tree shows the name as it is typed.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The root is left out because its name is not editable here. Only the item's text
        // changes; the node gets the name in StoreFields().
        if (m_shownItem && m_shown && m_shown != &m_root)
            m_shownItem->setText(0, text);
    });
    // This comes after the connections, since the resulting signal runs SelectionChanged() and so
    // fills the fields for the first time.
    m_tree->setCurrentItem(rootItem);
}

BookmarkNode* BookmarksPage::NodeOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<BookmarkNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

// Builds the items for a node and everything below it, parents before children and children in the
// node's order. Each item stores the node's address, so a node must stay where it is for as long
// as its item exists.
void BookmarksPage::Fill(QTreeWidgetItem* item, BookmarkNode& node)
{
    item->setText(0, Text(node.name));
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(&node)));
    for (int i = 0; i < node.ChildCount(); ++i)
        Fill(new QTreeWidgetItem(item), *node.Child(i));
}

// When this runs the tree has already moved to the new item, while `m_shown` and `m_shownItem`
// still name the old one. Storing first therefore writes the fields into the node they were typed
// for; after ShowNode() the old texts are gone.
void BookmarksPage::SelectionChanged()
{
    StoreFields();
    m_shownItem = m_tree->currentItem();
    ShowNode(NodeOf(m_shownItem));
}

// Writes the fields into the shown node. With no node shown, or the root, it does nothing, which
// Remove() uses to keep a node that is going away from being written to.
void BookmarksPage::StoreFields()
{
    if (!m_shown || m_shown == &m_root)
        return;
    m_shown->name = m_name->text().toStdString();
    if (m_shownItem)
        m_shownItem->setText(0, m_name->text());
    // A folder has only its name stored: ShowNode() blanks the other fields for it, and those
    // blanks are not values of the node.
    if (m_shown->isFolder)
        return;
    m_shown->path = m_path->text().toStdString();
    m_shown->userName = m_user->text().toStdString();
    m_shown->password = m_password->text().toStdString();
    m_shown->isFTP = m_ftp->isChecked() ? 1 : 0;
    // Choosing another node stores without asking InvalidField(), so a number out of range falls
    // back to the node's own port: 0 typed over 21 leaves 21, and so does an empty field.
    m_shown->port = m_port->ValueOr(m_shown->port);
    m_shown->useProxy = m_proxy->isChecked() ? 1 : 0;
    m_shown->encryption = m_encryption->currentIndex();
}

void BookmarksPage::ShowNode(BookmarkNode* node)
{
    // Set before any field is filled: changing the FTP box emits `toggled`, which runs
    // EnableSiteFields(), and that reads `m_shown`.
    m_shown = node;
    // No node counts as a folder here so that the fields are blanked, but the tests of `node`
    // below still keep Add and New Folder disabled for it.
    const bool folder = !node || node->isFolder;
    m_name->setText(node ? Text(node->name) : QString());
    m_name->setEnabled(node && node != &m_root);
    m_remove->setEnabled(node && node != &m_root);
    m_add->setEnabled(node && folder);
    m_newFolder->setEnabled(node && folder);
    for (QWidget* w : std::initializer_list<QWidget*> { m_path, m_user, m_password, m_ftp, m_port, m_proxy, m_encryption })
        w->setEnabled(!folder);
    for (QLabel* label : m_fieldLabels)
        label->setEnabled(!folder);
    if (folder) {
        m_path->clear();
        m_user->clear();
        m_password->clear();
        m_ftp->setChecked(false);
        m_proxy->setChecked(false);
        // An empty port is acceptable to NumberField, so blanking it never makes InvalidField()
        // report a folder.
        m_port->clear();
        EnableSiteFields();
        return;
    }
    m_path->setText(Text(node->path));
    m_user->setText(Text(node->userName));
    m_password->setText(Text(node->password));
    m_ftp->setChecked(node->isFTP != 0);
    // SetValue() rather than setText(), so that this node's port becomes the given value: a stored
    // port of 0 stays acceptable until somebody edits it.
    m_port->SetValue(node->port);
    m_proxy->setChecked(node->useProxy != 0);
    m_encryption->setCurrentIndex(node->encryption);
    // Called outright because `toggled` is emitted only on a change. Going from one FTP site to
    // another leaves the box checked and emits nothing, and the loop above has just enabled the
    // fields for any bookmark.
    EnableSiteFields();
}

// The login fields, the port and the proxy box belong to an FTP site; a folder's path has its
// chooser instead.
void BookmarksPage::EnableSiteFields()
{
    const bool bookmark = m_shown && !m_shown->isFolder;
    const bool site = bookmark && m_ftp->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*> { m_user, m_password, m_port, m_proxy, m_encryption })
        w->setEnabled(site);
    // Starts at 1 to pass over the path's label, which stays enabled for every bookmark, FTP site
    // or not.
    for (size_t i = 1; i < m_fieldLabels.size(); ++i)
        m_fieldLabels[i]->setEnabled(site);
    m_browse->setEnabled(bookmark && !site);
}

void BookmarksPage::Apply()
{
    StoreFields();
}

NumberField* BookmarksPage::InvalidField() const
{
    // A disabled port is not checked: for a folder or a bookmark that is no FTP site the user
    // could not correct it.
    return m_port->isEnabled() && !m_port->Acceptable() ? m_port : nullptr;
}

// Asks for a name and puts a new node under the selected folder. A selected bookmark takes no
// children, and a cancelled prompt leaves the tree as it was.
void BookmarksPage::Add(bool folder)
{
    QTreeWidgetItem* parentItem = m_tree->currentItem();
    BookmarkNode* parent = NodeOf(parentItem);
    if (!parent || !parent->isFolder)
        return;
    std::string name;
    if (!m_prompts.InputBox(folder ? "Add bookmark Folder" : "Add bookmark",
            folder ? "Enter name of new folder" : "Enter name of new bookmark", name))
        return;
    auto node = std::make_unique<BookmarkNode>();
    node->name = name;
    node->isFolder = folder ? 1 : 0;
    // The root's own `id` serves as the counter: if it is 7, the new node gets 7 and the root
    // moves on to 8.
    node->id = m_root.id++;
    // The parent takes over the node and `node` is empty afterwards, so the item is filled from
    // the returned pointer.
    BookmarkNode* added = parent->AppendChild(std::move(node));
    auto* item = new QTreeWidgetItem(parentItem);
    Fill(item, *added);
    // The item must carry its node by now: selecting it runs SelectionChanged(), which stores the
    // parent folder's name and then shows the new node.
    m_tree->setCurrentItem(item);
    item->setExpanded(true);
    m_tree->setFocus();
}

// Takes the selected node out of both the widget and the bookmark tree. The root stays.
void BookmarksPage::Remove()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    BookmarkNode* node = NodeOf(item);
    if (!node || node == &m_root || !node->parent)
        return;
    BookmarkNode* parent = node->parent;
    // RemoveChild() works by position, so the node is looked up among its parent's children by
    // address.
    int index = -1;
    for (int i = 0; i < parent->ChildCount(); ++i)
        if (parent->Child(i) == node)
            index = i;
    if (index < 0)
        return;
    // The fields belong to the node that goes: nothing is stored into it.
    m_shown = nullptr;
    m_shownItem = nullptr;
    // The item goes before its node. SelectionChanged() can run during this call and read node
    // pointers out of items, and at this point the nodes behind them all still exist. Items below
    // this one are deleted with it.
    delete item; // selects another item, whose node is shown
    parent->RemoveChild(index);
}

void BookmarksPage::Browse()
{
    if (!m_pickers.folder)
        return;
    // The chosen folder goes into the field only; the node receives it with the next
    // StoreFields(). No choice leaves the path alone.
    if (std::optional<std::string> chosen = m_pickers.folder(m_path->text().toStdString(), this))
        m_path->setText(Text(*chosen));
}

} // namespace moraine
