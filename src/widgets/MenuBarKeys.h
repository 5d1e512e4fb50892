// The keyboard side of a menu bar: keyboard-menu mode (Alt), moving along the bar with Left and
// Right, opening a popup with Down, Enter or a mnemonic. The bar that owns it keeps the items, their
// looks and the popup; this class decides what the keys do to them.
#pragma once

#include <cstdint>

namespace moraine {

// The looks of a menu bar item (the button states of the bar).
enum class BarItemState : std::uint8_t {
    Raised = 1,
    Pressed = 2,
    Flat = 3,
};

// Main thread only. Keys reach it from the bar: keys of the main window while Active(), and the
// keys an open popup chain passes on unused (PopupOwner::PopupKey); the popups handle their own keys
// first, so a key given to KeyDown is never passed down to them again.
class MenuBarKeys {
public:
    // What the key handling needs of its bar.
    class Bar {
    public:
        virtual int ItemCount() const = 0;
        // The upper-case mnemonic of a top-level item, 0 when none.
        virtual char32_t ItemMnemonic(int index) const = 0;
        virtual int HotItem() const = 0; // -1 when none
        virtual void SetHotItem(int index) = 0;
        virtual void ShowItemState(int index, BarItemState state) = 0;
        // The item under the pointer, -1 when none.
        virtual int ItemUnderPointer() const = 0;
        virtual bool PopupOpen() const = 0;
        // Opens the hot item's popup (replacing an open one) below the item.
        virtual void OpenItemPopup(bool byKeyboard) = 0;
        // Closes the open popup without a result.
        virtual void DestroyPopup() = 0;

    protected:
        ~Bar() = default;
    };

    explicit MenuBarKeys(Bar& bar)
        : m_bar(bar)
    {
    }

    // A key pressed while a popup is open or in keyboard-menu mode (a Qt key code and its
    // character, 0 when none). Whether it was used; nothing happens otherwise.
    bool KeyDown(int key, char32_t character);

    // The release of Alt or F10 (character 0), or Alt with a character.
    void MenuKey(char32_t character);

    bool KeyboardMenuMode() const { return m_keyboardMenu; }
    // Whether keys belong to the bar: a popup is open or keyboard-menu mode is on.
    bool Active() const { return m_keyboardMenu || m_bar.PopupOpen(); }
    // The pointer moved over the bar: keyboard-menu mode ends (the bar's mouse handling calls this).
    void PointerMoved() { m_keyboardMenu = false; }
    // Leaves popup and keyboard-menu mode, as Escape does.
    void Leave() { Cancel(); }

private:
    void Cancel();
    void Move(int step);
    void OpenHot();
    void ChooseByMnemonic(char32_t character);

    Bar& m_bar; // not owned: the bar owns this
    bool m_keyboardMenu = false;
};

} // namespace moraine
