// The lister as a drag source and a drop target: file lists as text/uri-list, to and from this
// program's listers and other programs.
#include "lister/ZKListerWnd.h"

#include "lister/ZKListView.h"

#include "ftp/FTPHandler.h"
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/tree/TreeHandler.h"
#include "core/Report.h"
#include "lister/FolderTree.h"
#include "platform/Prompts.h"
#include "platform/UriList.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

namespace moraine {

namespace {
Qt::DropActions ActionsOf(unsigned effects)
{
    if (effects == 0)
        effects = DropEffect::Copy | DropEffect::Move | DropEffect::Link;
    Qt::DropActions actions;
    if (effects & DropEffect::Copy)
        actions |= Qt::CopyAction;
    if (effects & DropEffect::Move)
        actions |= Qt::MoveAction;
    if (effects & DropEffect::Link)
        actions |= Qt::LinkAction;
    return actions;
}

// Ctrl and Shift together link, Ctrl alone copies, no key moves.
Qt::DropAction ActionForKeys(Qt::KeyboardModifiers keys)
{
    const bool ctrl = keys & Qt::ControlModifier;
    const bool shift = keys & Qt::ShiftModifier;
    if (ctrl && shift)
        return Qt::LinkAction;
    return ctrl ? Qt::CopyAction : Qt::MoveAction;
}

// Marks a drag made with the right button: its drop asks what to do.
constexpr const char* kRightDragMime = "application/x-moraine-right-drag";

std::vector<std::string> DroppedPaths(const QMimeData* data)
{
    if (!data || !data->hasFormat(platform::kUriListMime))
        return {};
    const QByteArray list = data->data(platform::kUriListMime);
    return platform::FromUriList(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
}
} // namespace

void ZKListerWnd::BeginDrag(unsigned effects)
{
    BaseHandler* handler = Handler();
    std::vector<std::string> paths;
    const std::string list
        = handler && handler->FillDropFiles(paths) ? platform::ToUriList(paths) : std::string();
    if (list.empty()) {
        m_list->ClearDragFlag();
        return;
    }
    auto* data = new QMimeData;
    data->setData(platform::kUriListMime, QByteArray(list.data(), static_cast<qsizetype>(list.size())));
    // Only the right button's drags offer every effect (the tree's left drags move).
    if (effects == 0)
        data->setData(kRightDragMime, QByteArray("1"));
    QDrag drag(m_treeMode ? static_cast<QObject*>(m_tree) : static_cast<QObject*>(m_list));
    drag.setMimeData(data);
    const Qt::DropActions actions = ActionsOf(effects);
    drag.exec(actions, actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
    m_list->ClearDragFlag();
}

Qt::DropAction ZKListerWnd::DropActionFor(const QDropEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(platform::kUriListMime))
        return Qt::IgnoreAction;
    if (event->source() == m_list)
        return Qt::IgnoreAction;
    BaseHandler* handler = Handler();
    if (!handler || !handler->AcceptsDrop())
        return Qt::IgnoreAction;
    if (m_treeMode) {
        // Only folder items take drops; the one under the cursor is selected, as the drop's target.
        QTreeWidgetItem* item = TreeItemAt(event->position());
        if (!item || !m_treeHandler->IsDropTarget(item))
            return Qt::IgnoreAction;
        m_tree->setCurrentItem(item);
    }
    // An FTP site only takes copies (uploads): a move would have the source delete files the
    // site never took away.
    if (dynamic_cast<FTPHandler*>(handler))
        return event->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction;
    const Qt::DropAction wanted = ActionForKeys(event->modifiers());
    if (event->possibleActions() & wanted)
        return wanted;
    // A source that does not offer the keys' effect gets the one it proposes.
    return event->proposedAction();
}

int ZKListerWnd::AskDropAction(const std::vector<std::string>& paths, DropChoices choices, const QPoint& at)
{
    auto entry = [](const char* text, int id, bool enabled) {
        MenuEntry e;
        e.text = text;
        e.id = id;
        e.disabled = !enabled;
        return e;
    };
    const std::vector<MenuEntry> entries = { entry("Copy here", DropMenu::CopyHere, choices.copy),
        entry("Move here", DropMenu::MoveHere, choices.move), entry("Link here", DropMenu::LinkHere, choices.link),
        MenuEntry::Separator(), entry("Cancel", DropMenu::Cancel, true) };
    const int chosen = AskPopupMenu(entries, at.x(), at.y());
    const int code = chosen == DropMenu::CopyHere ? JobCode::CopyIn
        : chosen == DropMenu::MoveHere            ? JobCode::MoveIn
        : chosen == DropMenu::LinkHere            ? JobCode::LinkIn
                                                  : 0;
    if (code == 0)
        return 0;
    if (!StartJob(code, reinterpret_cast<std::intptr_t>(&paths)))
        ShowNotice(std::string("The drop ") + kNotRunWhileBusy);
    return code;
}

QTreeWidgetItem* ZKListerWnd::TreeItemAt(const QPointF& at) const
{
    return m_tree->itemAt(m_tree->viewport()->mapFrom(this, at.toPoint()));
}

void ZKListerWnd::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void ZKListerWnd::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action = DropActionFor(event);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ZKListerWnd::dropEvent(QDropEvent* event)
{
    const Qt::DropAction action = DropActionFor(event);
    const std::vector<std::string> paths = DroppedPaths(event->mimeData());
    if (action == Qt::IgnoreAction || paths.empty()) {
        event->ignore();
        return;
    }
    // The tree's target is the item under the drop, taken now for the job (the selection may move
    // before the job reads it). A busy handler refuses the drop and keeps the running job's.
    if (m_treeMode && (Handler()->Busy() || !m_treeHandler->SetDropTarget(TreeItemAt(event->position())))) {
        event->ignore();
        return;
    }
    if (event->mimeData()->hasFormat(kRightDragMime)) {
        // A right-button drag asks at the drop, once the drag is over (the source waits for the
        // drop's answer meanwhile).
        DropChoices choices;
        choices.copy = event->possibleActions() & Qt::CopyAction;
        // An FTP site takes copies only (see DropActionFor).
        choices.move = !dynamic_cast<FTPHandler*>(Handler()) && (event->possibleActions() & Qt::MoveAction);
        choices.link = !m_treeMode && Handler()->AcceptsLinks() && (event->possibleActions() & Qt::LinkAction);
        const QPoint at = mapToGlobal(event->position().toPoint());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        QMetaObject::invokeMethod(
            this, [this, paths, choices, at] { AskDropAction(paths, choices, at); }, Qt::QueuedConnection);
        return;
    }
    // A link drop copies: moving the files the user meant to leave in place would take them away.
    const int code = action == Qt::MoveAction ? JobCode::MoveIn : JobCode::CopyIn;
    if (!StartJob(code, reinterpret_cast<std::intptr_t>(&paths))) {
        event->ignore(); // the handler is busy: the drop is refused
        return;
    }
    event->setDropAction(action);
    event->accept();
}

} // namespace moraine
