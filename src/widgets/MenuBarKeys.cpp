// Menu bar keys: keyboard-menu mode and the popups opened from the keyboard.
#include "widgets/MenuBarKeys.h"

#include "widgets/Menu.h"

#include <QtCore/qnamespace.h>

namespace moraine {

// Turns keys into changes of a menu bar's hot item, its look and its popup, all made through the
// Bar interface. The only state kept here is the keyboard-menu flag; the hot index and the popup
// are asked of the bar each time. MenuKey enters or leaves the mode or goes straight to a
// mnemonic, and KeyDown moves, opens or cancels. The hot item must be set before OpenItemPopup,
// which opens the popup of whichever item is hot.
bool MenuBarKeys::KeyDown(int key, char32_t character)
{
    if (!Active())
        return false;
    switch (key) {
    case Qt::Key_Escape:
        Cancel();
        return true;
    case Qt::Key_Left:
        Move(-1);
        return true;
    case Qt::Key_Right:
        Move(1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_keyboardMenu)
            return false;
        OpenHot();
        return true;
    default:
        break;
    }
    if (!m_keyboardMenu)
        return false;
    // In keyboard-menu mode even a character that matches no item counts as used, and the mode
    // stays on.
    ChooseByMnemonic(character);
    return true;
}

void MenuBarKeys::MenuKey(char32_t character)
{
    if (character != 0) {
        ChooseByMnemonic(character);
        return;
    }
    if (Active()) {
        Cancel();
        return;
    }
    if (m_bar.ItemCount() == 0)
        return;
    const int old = m_bar.HotItem();
    if (old >= 0)
        m_bar.ShowItemState(old, BarItemState::Flat);
    m_keyboardMenu = true;
    m_bar.SetHotItem(0);
    m_bar.ShowItemState(0, BarItemState::Raised);
}

// Leaves popup and keyboard-menu mode; the hot item stays raised only under the pointer.
void MenuBarKeys::Cancel()
{
    m_keyboardMenu = false;
    const int hot = m_bar.HotItem();
    if (hot >= 0)
        m_bar.ShowItemState(hot, hot == m_bar.ItemUnderPointer() ? BarItemState::Raised : BarItemState::Flat);
    if (m_bar.PopupOpen())
        m_bar.DestroyPopup();
}

void MenuBarKeys::Move(int step)
{
    const int count = m_bar.ItemCount();
    if (count == 0)
        return;
    const int old = m_bar.HotItem();
    if (old >= 0)
        m_bar.ShowItemState(old, BarItemState::Flat);
    // With no hot item, Right starts at 0 and Left at the last item. Adding count keeps the index
    // from going negative: from 0 with step -1 and 4 items, -1 + 4 gives 3.
    const int next = old < 0 ? (step > 0 ? 0 : count - 1) : ((old + step) % count + count) % count;
    m_bar.SetHotItem(next);
    m_bar.ShowItemState(next, m_keyboardMenu ? BarItemState::Raised : BarItemState::Pressed);
    if (m_bar.PopupOpen())
        m_bar.OpenItemPopup(true);
}

void MenuBarKeys::OpenHot()
{
    m_keyboardMenu = false;
    const int hot = m_bar.HotItem();
    if (hot < 0)
        return;
    m_bar.ShowItemState(hot, BarItemState::Pressed);
    m_bar.OpenItemPopup(true);
}

void MenuBarKeys::ChooseByMnemonic(char32_t character)
{
    if (character == 0)
        return;
    const char32_t wanted = MnemonicKey(character);
    for (int i = 0; i < m_bar.ItemCount(); ++i) {
        // Items without a mnemonic report 0 and cannot match, since character 0 was turned away
        // above.
        if (m_bar.ItemMnemonic(i) != wanted)
            continue;
        m_keyboardMenu = false;
        const int old = m_bar.HotItem();
        if (old >= 0 && old != i)
            m_bar.ShowItemState(old, BarItemState::Flat);
        m_bar.SetHotItem(i);
        m_bar.ShowItemState(i, BarItemState::Pressed);
        m_bar.OpenItemPopup(true);
        return;
    }
}

} // namespace moraine
