// The main frame's keys: the hotkeys offered every key press first, the menu bar's keyboard
// mode, the key-down table and the characters for the source list's type-ahead.
#include "frame/ZKServerWnd.h"

#include "widgets/ButtonBar.h"
#include "frame/Accelerators.h"
#include "frame/MainView.h"
#include "handlers/HandlerJob.h"
#include "frame/ProgressStrip.h"
#include "lister/FlatButton.h"
#include "lister/ZKListerWnd.h"
#include "platform/VirtualKeys.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <utility>

namespace moraine {

using namespace platform;

namespace {

constexpr int kHorizontalStep = 2;
constexpr int kShowLogButtonSize = 16;

char32_t CharacterOf(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    const QList<uint> codes = text.toUcs4();
    return codes.isEmpty() ? 0 : static_cast<char32_t>(codes.front());
}

} // namespace

bool ZKServerWnd::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys of this window only: popups and dialogs are windows of their own.
        if (widget && widget->window() == this)
            return FilterKey(static_cast<QKeyEvent&>(*event));
        return false;
    }
    case QEvent::MouseButtonPress:
        // A click anywhere in the window ends keyboard-menu mode, as on a desktop menu bar; the
        // keys then go where they went before Alt.
        if (m_menuBar && m_menuBar->KeyboardMenuMode() && !m_menuBar->PopupOpen()) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == this)
                m_menuBar->LeaveKeyboardMenu();
        }
        return false;
    case QEvent::Resize:
        if (watched == m_client) {
            SizeModularBands();
            RecalcLayout();
        } else if (watched == m_progress && m_view && m_view->ShowLogButton()) {
            const int width = static_cast<QResizeEvent*>(event)->size().width();
            m_view->ShowLogButton()->setGeometry(width - 18, 0, kShowLogButtonSize, kShowLogButtonSize);
        }
        return false;
    default:
        return false;
    }
}

bool ZKServerWnd::FilterKey(QKeyEvent& event)
{
    if (event.type() == QEvent::KeyRelease) {
        if (event.isAutoRepeat())
            return false;
        const bool alone = m_altAlone;
        m_altAlone = false;
        // F10 made a hotkey runs its function on the press; its release is used up here (it would
        // reach this filter again on each parent) and leaves the menu bar be.
        if (event.key() == Qt::Key_F10 && std::exchange(m_f10Hotkey, false))
            return true;
        if ((event.key() == Qt::Key_Alt && alone)
            || (event.key() == Qt::Key_F10 && event.modifiers() == Qt::NoModifier)) {
            OnSysKeyUp();
            return true;
        }
        return false;
    }
    m_altAlone = event.key() == Qt::Key_Alt;
    if (!m_menuBar)
        return false;
    // While the menu bar has the keys (keyboard-menu mode) every key is its.
    if (m_menuBar->KeysActive() && !m_menuBar->PopupOpen()) {
        if (event.key() != Qt::Key_Alt)
            m_menuBar->KeyDown(event.key(), CharacterOf(event));
        return true;
    }
    const std::uint16_t vk = VirtualKeyOf(event.key(), event.modifiers());
    if (const int command = m_accelerators.Match(vk, HotkeyModifiersOf(vk, event.modifiers()))) {
        m_f10Hotkey = vk == VK_F10;
        OnCommand(command);
        return true;
    }
    // Shift with the key of Copy, Move or Delete (where Shift and that key is no key of its own)
    // runs the command in the background.
    if (event.modifiers() & Qt::ShiftModifier) {
        const int command = m_accelerators.Match(vk, HotkeyModifiersOf(vk, event.modifiers() & ~Qt::ShiftModifier));
        if (const int function = FunctionOfHotkeyCommand(command);
            function == JobCode::Copy || function == JobCode::Move || function == JobCode::Delete) {
            m_shiftCommand = true;
            OnCommand(command);
            m_shiftCommand = false;
            return true;
        }
    }
    // Tab is the frame's: it swaps the listers before Qt could move the focus with it, except in
    // a path box, which completes folder names with it.
    if (vk == VK_TAB && !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QWidget* focus = QApplication::focusWidget();
        if (focus && focus->property(kCompletesOnTab).toBool())
            return false;
        return OnKeyDown(VK_TAB);
    }
    if ((event.modifiers() & Qt::AltModifier) && !(event.modifiers() & Qt::ControlModifier)) {
        if (const char32_t character = CharacterOf(event); character > ' ') {
            OnSysChar(character);
            return true;
        }
    }
    return false;
}

void ZKServerWnd::keyPressEvent(QKeyEvent* event)
{
    if (ListKey(*event))
        return;
    const std::uint16_t vk = VirtualKeyOf(event->key(), event->modifiers());
    // F2 renames alone; Ctrl+F2 and the like are free for hotkeys and nothing else.
    const bool chord = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Shift+Delete: Delete in the background.
    m_shiftCommand = vk == VK_DELETE && (event->modifiers() & Qt::ShiftModifier);
    const bool used = vk == VK_F2 && chord ? false : OnKeyDown(vk);
    m_shiftCommand = false;
    const char32_t character = CharacterOf(*event);
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && character >= ' ' && character != 0x7F) {
        OnChar(character);
        return;
    }
    if (!used)
        QMainWindow::keyPressEvent(event);
}

// A key the source list did not receive itself (the focus is elsewhere in the window): its
// cursor keys still act on it, and Ctrl+L still reaches its path box.
bool ZKServerWnd::ListKey(const QKeyEvent& event)
{
    if (MultiWindow() || !m_source || !m_source->IsActive() || (m_menuBar && m_menuBar->KeysActive()))
        return false;
    if (m_source->CursorKey(event.key(), event.modifiers()))
        return true;
    if (event.key() == Qt::Key_L && event.modifiers() == Qt::ControlModifier) {
        Send(m_source->Handle(), UM_FOCUSPATH);
        return true;
    }
    return false;
}

bool ZKServerWnd::OnKeyDown(std::uint16_t vk)
{
    if (MultiWindow() || !m_source)
        return false;
    if (m_menuBar && m_menuBar->KeysActive())
        return false; // the bar's own key handling has them
    switch (vk) {
    case VK_ESCAPE:
        m_source->AbortJob();
        return true;
    default:
        break;
    }
    if (!m_source->IsActive())
        return false;
    if (Navigate(vk))
        return true;
    const HotkeySettings& keys = m_prefs.hotkeys;
    switch (vk) {
    case VK_TAB:
        SwapListers();
        return true;
    case VK_INSERT:
        if (keys.InsMakedir)
            OnCommand(111);
        return keys.InsMakedir != 0;
    case VK_DELETE:
        if (keys.DelDelete)
            OnCommand(112);
        return keys.DelDelete != 0;
    case VK_DIVIDE:
        if (keys.SlashParent)
            OnCommand(155);
        return keys.SlashParent != 0;
    case VK_BACK:
        OnCommand(155);
        return true;
    case VK_F2:
        // Rename's key while no hotkey took F2 (the hotkeys are offered every key first).
        OnCommand(107);
        return true;
    case VK_F5:
        if (!keys.F5Refresh)
            return false;
        if (!m_source->ShowsTree()) {
            const std::string path = m_source->CurrentPath();
            Send(m_source->Handle(), UM_GOTOPATH, 1, reinterpret_cast<LPARAM>(&path));
        }
        return true;
    default:
        return false;
    }
}

bool ZKServerWnd::Navigate(std::uint16_t vk)
{
    FrameLister& list = *m_source;
    const int first = list.FirstVisibleRow();
    switch (vk) {
    case VK_PRIOR:
        list.ScrollToRow(std::max(0, first - list.FullyVisibleRows()));
        return true;
    case VK_NEXT:
        list.ScrollToRow(first + list.FullyVisibleRows());
        return true;
    case VK_END:
        list.ScrollToRow(-1);
        return true;
    case VK_HOME:
        list.ScrollToRow(0);
        return true;
    case VK_UP:
        list.ScrollToRow(std::max(0, first - 1));
        return true;
    case VK_DOWN:
        list.ScrollToRow(first + 1);
        return true;
    case VK_LEFT:
        list.ScrollToOffset(list.HorizontalOffset() - kHorizontalStep);
        return true;
    case VK_RIGHT:
        list.ScrollToOffset(list.HorizontalOffset() + kHorizontalStep);
        return true;
    default:
        return false;
    }
}

void ZKServerWnd::OnChar(char32_t character)
{
    if (MultiWindow() || !m_source || character == U'\r')
        return;
    if (m_menuBar && m_menuBar->KeysActive())
        return;
    m_source->TypeAhead(character);
}

void ZKServerWnd::OnSysKeyUp()
{
    if (m_menuBar)
        m_menuBar->MenuKey(0);
}

void ZKServerWnd::OnSysChar(char32_t character)
{
    if (m_menuBar)
        m_menuBar->MenuKey(character);
}

} // namespace moraine
