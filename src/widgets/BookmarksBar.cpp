// The Bookmarks Bar's buttons, their drop-down lists and the folders dropped on it.
#include "widgets/BookmarksBar.h"

#include "platform/Files.h"
#include "platform/UriList.h"
#include "settings/BookmarkNode.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QToolButton>

namespace moraine {

namespace {

// Turns a bookmark tree into tool buttons and reports what the user picks or drops, without
// opening or storing a bookmark itself. SetBookmarks throws the old buttons away and builds new
// ones through MakeButton, which hands a folder to FillMenu for its nested lists. Clicks and list
// choices meet in Choose, which emits Open with the bookmark's id. Drops take a separate path:
// DroppedFolders picks the folders out of the dragged data, once to decide whether to accept the
// drag and again to emit FolderDropped.
constexpr const char* kIdProperty = "bookmarkId";

bool CtrlHeld()
{
    // Read at the moment of the click or choice, because the lambdas call this when they run and
    // not when the button is built.
    return (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
}

QIcon IconOf(const BookmarkNode& node)
{
    // A site kept from its address ("ftp://...", "sftp://...") is one too, as its path says.
    const bool site = node.isFTP || node.path.rfind("ftp://", 0) == 0 || node.path.rfind("sftp://", 0) == 0;
    // The folder test comes first, so a folder node keeps the folder icon even if its flag or path
    // marks a site.
    const QStyle::StandardPixmap pixmap = node.isFolder ? QStyle::SP_DirOpenIcon
        : site                                          ? QStyle::SP_DriveNetIcon
                                                        : QStyle::SP_DirIcon;
    return QApplication::style()->standardIcon(pixmap);
}

QString NameOf(const BookmarkNode& node)
{
    // A menu or a button would take "&" for a mnemonic.
    return QString::fromStdString(node.name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString TipOf(const BookmarkNode& node)
{
    if (node.isFolder)
        return QString::fromStdString(node.name);
    return QString::fromStdString(node.name + "\n" + node.path) + QStringLiteral("\nCtrl+click: in the other lister");
}

} // namespace

BookmarksBar::BookmarksBar(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("BookmarksBar"));
    setAcceptDrops(true);
    m_layout->setContentsMargins(2, 0, 2, 0);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
}

void BookmarksBar::SetBookmarks(const BookmarkNode& root)
{
    // Deleting a button also removes it from the layout and deletes its menu, which is its child.
    // The stored pointers dangle until the clear below.
    for (QToolButton* button : m_buttons)
        delete button;
    m_buttons.clear();
    for (int i = 0; i < root.ChildCount(); ++i) {
        QToolButton* button = MakeButton(*root.Child(i));
        // The constructor's stretch stays last: with three bookmarks the buttons sit at 0 to 2 and
        // the stretch at 3, which packs them to the left.
        m_layout->insertWidget(i, button);
        m_buttons.push_back(button);
    }
    setToolTip(m_buttons.empty() ? QStringLiteral("Drop a folder here to make it a bookmark") : QString());
}

QToolButton* BookmarksBar::MakeButton(const BookmarkNode& node)
{
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setText(NameOf(node));
    button->setIcon(IconOf(node));
    button->setToolTip(TipOf(node));
    button->setObjectName(QString::fromStdString(node.name));
    ApplyStyle(*button);
    if (node.isFolder) {
        auto* menu = new QMenu(button);
        FillMenu(*menu, node);
        button->setMenu(menu);
        // The list opens on the press. A folder button returns here with no id property and no
        // click handler, so it is not reported through Choose itself.
        button->setPopupMode(QToolButton::InstantPopup);
        return button;
    }
    // The lambda keeps a copy of the id, not of the node reference, so it stays usable after the
    // tree has changed.
    const int id = node.id;
    button->setProperty(kIdProperty, id);
    connect(button, &QToolButton::clicked, this, [this, id] { Choose(id, CtrlHeld()); });
    return button;
}

void BookmarksBar::FillMenu(QMenu& menu, const BookmarkNode& folder)
{
    // Gives the list of an empty folder something to show; being disabled, the entry cannot be
    // chosen.
    if (folder.ChildCount() == 0) {
        menu.addAction(QStringLiteral("(empty)"))->setEnabled(false);
        return;
    }
    for (int i = 0; i < folder.ChildCount(); ++i) {
        const BookmarkNode& node = *folder.Child(i);
        if (node.isFolder) {
            QMenu* sub = menu.addMenu(IconOf(node), NameOf(node));
            FillMenu(*sub, node);
            continue;
        }
        QAction* action = menu.addAction(IconOf(node), NameOf(node));
        action->setData(node.id);
        action->setToolTip(QString::fromStdString(node.path));
        const int id = node.id;
        connect(action, &QAction::triggered, this, [this, id] { Choose(id, CtrlHeld()); });
    }
}

void BookmarksBar::ApplyStyle(QToolButton& button) const
{
    switch (m_style) {
    case BarButtonStyle::Text:
        button.setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    case BarButtonStyle::Icons:
        button.setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case BarButtonStyle::TextAndIcons:
        button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        break;
    }
}

void BookmarksBar::SetButtonStyle(BarButtonStyle style)
{
    // Stored first because ApplyStyle reads m_style. Buttons made by a later SetBookmarks take the
    // style from there too.
    m_style = style;
    for (QToolButton* button : m_buttons)
        ApplyStyle(*button);
}

int BookmarksBar::Height() const
{
    // As tall as a button with an icon and a line of text, bookmarks or none.
    QToolButton probe;
    probe.setAutoRaise(true);
    // The probe has no parent to inherit from, so it is given the bar's font. Its button style is
    // fixed, so switching the bar to text or icons leaves the height as it was.
    probe.setFont(font());
    probe.setText(QStringLiteral("Iy"));
    probe.setIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    probe.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return probe.sizeHint().height();
}

void BookmarksBar::Choose(int id, bool ctrl)
{
    Q_EMIT Open(id, ctrl);
}

std::vector<std::string> BookmarksBar::DroppedFolders(const QMimeData& data)
{
    std::vector<std::string> folders;
    if (!data.hasFormat(QString::fromLatin1(platform::kUriListMime)))
        return folders;
    // The string_view below points into this array, so the array has to outlive the call that
    // parses it.
    const QByteArray list = data.data(QString::fromLatin1(platform::kUriListMime));
    for (std::string& path : platform::FromUriList(std::string_view(list.constData(), static_cast<std::size_t>(list.size()))))
        if (platform::IsFolder(path))
            folders.push_back(std::move(path));
    return folders;
}

void BookmarksBar::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFolders(*event->mimeData()).empty())
        event->acceptProposedAction();
}

void BookmarksBar::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt sends moves only after the enter was accepted, so the paths are not looked up on disk
    // again while the drag goes on.
    event->acceptProposedAction();
}

void BookmarksBar::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> folders = DroppedFolders(*event->mimeData());
    if (folders.empty())
        return;
    // Nothing is moved: the source keeps its files whatever the drag proposed.
    event->setDropAction(event->possibleActions().testFlag(Qt::LinkAction) ? Qt::LinkAction : Qt::CopyAction);
    // Keeps the action set above; acceptProposedAction() would put the proposed one back.
    event->accept();
    for (const std::string& folder : folders)
        Q_EMIT FolderDropped(folder);
}

} // namespace moraine
