// The hotkey field: key presses become the stored key code and modifier mask.
#include "prefs/HotKeyEdit.h"

#include "platform/VirtualKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace moraine {

using namespace platform;

namespace {

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

constexpr Qt::KeyboardModifiers kChordModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

} // namespace

HotKeyEdit::HotKeyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true); // typing goes through keyPressEvent, never into the text
    setContextMenuPolicy(Qt::NoContextMenu);
    SetHotKey(0, 0);
}

QString HotKeyEdit::Text(std::uint16_t vk, std::uint16_t modifiers)
{
    const int key = QtKeyOf(vk);
    if (vk == 0 || key == 0)
        return QStringLiteral("None");
    const Qt::KeyboardModifiers mods = QtModifiersOf(vk, modifiers) & kChordModifiers;
    QString text = QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key))).toString(QKeySequence::NativeText);
    if (QtModifiersOf(vk, modifiers) & Qt::KeypadModifier)
        text += QStringLiteral(" (keypad)");
    return text;
}

void HotKeyEdit::SetHotKey(std::uint16_t virtualKey, std::uint16_t modifiers)
{
    m_key = virtualKey;
    m_modifiers = virtualKey ? modifiers : 0;
    setText(Text(m_key, m_modifiers));
    Q_EMIT HotKeyChanged();
}

bool HotKeyEdit::event(QEvent* event)
{
    // Tab with or without modifiers is a chord here too, except plain Tab and Shift+Tab, which move
    // the focus as everywhere.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & kChordModifiers;
    if (IsModifierKey(key) || key == 0 || key == Qt::Key_unknown) {
        event->accept();
        return;
    }
    if (mods == Qt::NoModifier) {
        if (key == Qt::Key_Backspace) {
            Clear();
            event->accept();
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab) {
            event->ignore(); // the dialog's OK and Cancel, the focus chain
            return;
        }
    }
    const std::uint16_t vk = VirtualKeyOf(key, event->modifiers());
    if (vk == 0) {
        event->accept();
        return;
    }
    std::uint16_t modifiers = HotkeyModifiersOf(vk, event->modifiers());
    // A function key alone is a hotkey of its own (F2, F3, ...); any other key alone would be
    // typing, so it takes Ctrl.
    if (!(modifiers & (HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT)) && !IsFunctionKey(vk))
        modifiers |= HOTKEYF_CONTROL;
    SetHotKey(vk, modifiers);
    event->accept();
}

} // namespace moraine
