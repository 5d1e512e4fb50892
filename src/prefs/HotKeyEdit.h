// HotKeyEdit: the field that takes one hotkey, a key with its modifiers, as the settings keep
// it (a virtual-key code and the hot-key modifier mask). A function key (F1 to F24) pressed
// without modifiers stays a key alone; any other key pressed without modifiers becomes Ctrl + key;
// Backspace alone clears the field, and so does Clear(). Tab, Enter and Escape
// pressed alone keep their usual meaning (focus, OK, Cancel).
#pragma once

#include <QLineEdit>

#include <cstdint>

namespace moraine {

// Main thread only.
class HotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HotKeyEdit(QWidget* parent);

    // Key 0 is no hotkey (the field shows "None").
    void SetHotKey(std::uint16_t virtualKey, std::uint16_t modifiers);
    std::uint16_t VirtualKey() const { return m_key; }
    std::uint16_t Modifiers() const { return m_modifiers; }
    void Clear() { SetHotKey(0, 0); }

    // How a hotkey reads: "Ctrl+K", "Ctrl+Alt+F5"; "None" for key 0.
    static QString Text(std::uint16_t virtualKey, std::uint16_t modifiers);

Q_SIGNALS:
    void HotKeyChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::uint16_t m_key = 0;
    std::uint16_t m_modifiers = 0;
};

} // namespace moraine
