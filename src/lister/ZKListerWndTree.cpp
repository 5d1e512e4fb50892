// The lister's tree mode and the notices of its tree control, handed to the tree handler.
#include "lister/ZKListerWnd.h"

#include "lister/FolderTree.h"
#include "lister/ZKListView.h"

#include "core/Trace.h"
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/HandlerSet.h"
#include "handlers/tree/TreeHandler.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QTreeWidget>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "ZKListerWnd";
} // namespace

void ZKListerWnd::ToggleTree()
{
    BaseHandler* current = Handler();
    if (current && current->Busy())
        return; // the running job uses the handler this would swap out
    if (!m_treeMode) {
        EnterTreeMode();
        return;
    }
    LeaveTreeMode();
    CatchUpList();
}

void ZKListerWnd::EnterTreeMode()
{
    BaseHandler* replaced = Handler();
    const std::string path = replaced ? replaced->CurrentPath() : std::string();
    m_replaced = replaced;
    m_list->hide();
    m_tree->show();
    m_handlers->MakeCurrent(m_treeHandler);
    m_treeMode = true;
    // The tree takes the keys while it shows (the list that had them is hidden).
    m_tree->setFocus();
    if (Claim(m_treeHandler))
        StartRefresh(m_treeHandler, path, 0);
    Q_EMIT TreeModeChanged(true);
}

void ZKListerWnd::LeaveTreeMode()
{
    BaseHandler* previous = m_replaced ? m_replaced : HandlerAt(1);
    m_replaced = nullptr;
    // Activating may reset the handler's location, so it is taken first and set again.
    const std::string path = previous ? previous->CurrentPath() : std::string();
    const bool treeHadKeys = m_tree->hasFocus();
    m_tree->hide();
    m_list->show();
    if (treeHadKeys)
        m_list->setFocus();
    m_handlers->MakeCurrent(previous);
    m_treeMode = false;
    if (previous) {
        previous->SetPath(path);
        previous->UpdateStatus();
    }
    Q_EMIT TreeModeChanged(false);
}

void ZKListerWnd::CatchUpList()
{
    // While the tree stood in, a change to the list's folder found the tree handler current and
    // left the folder's cached copy marked: the folder handler takes it up now.
    BaseHandler* handler = Handler();
    if (handler && handler->IsFileSystem() && m_list->HoldsSlot())
        StartJob(JobCode::UpdateDir, m_list->SlotIndex());
}

void ZKListerWnd::UpdateTree(const std::string& path)
{
    TRACE("Update tree");
    if (m_treeHandler)
        m_treeHandler->UpdateTree(path);
    TRACE("Update tree done");
}

void ZKListerWnd::TreeMouse(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove
        && type != QEvent::MouseButtonDblClick)
        return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();

    if (type == QEvent::MouseButtonPress) {
        m_treePress = at;
        m_treeButton = mouse->button();
        m_treeDragging = false;
        return;
    }
    if (type == QEvent::MouseMove) {
        if (m_treeButton == Qt::NoButton || m_treeDragging
            || (at - m_treePress).manhattanLength() < QApplication::startDragDistance())
            return;
        QTreeWidgetItem* item = m_tree->itemAt(m_treePress);
        if (!item)
            return;
        m_treeDragging = true;
        m_tree->setCurrentItem(item);
        const Qt::MouseButton button = m_treeButton;
        m_treeButton = Qt::NoButton;
        BeginDrag(button == Qt::RightButton ? 0 : DropEffect::Move);
        return;
    }

    const bool wasDrag = m_treeDragging;
    m_treeButton = Qt::NoButton;
    m_treeDragging = false;
    if (wasDrag)
        return;
    QTreeWidgetItem* item = m_tree->itemAt(at);
    if (!item)
        return;
    m_tree->setCurrentItem(item);
    // Told before the action: a menu runs an event loop of its own, in which the item may go.
    m_treeHandler->TreeSelectionChanged(item);
    if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        TRACE("Treeview double click");
        m_treeHandler->TreeOpenItem(item);
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
        TRACE("Treeview right click");
        const QPoint global = mouse->globalPosition().toPoint();
        m_treeHandler->TreeContextMenu(item, ScreenPoint { global.x(), global.y() });
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton
        && m_prefs.listLayout.ExplorerMode) {
        TRACE("Treeview single click in explorer mode");
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT Command(kOpenInOtherCommand); }, Qt::QueuedConnection);
    } else {
        TRACE("Unhandled click");
    }
}

} // namespace moraine
