// The menus that popups show: a plain tree of items (texts with "&" mnemonics, ids, marks and
// submenus), built by the frame and the button panel and read by NeatMenu.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

class Menu;

struct MenuItem {
    // UTF-8. The character after the first "&" is the mnemonic (underlined when drawn); a tab
    // separates the accelerator text, drawn right-aligned.
    std::string text;
    int id = 0; // the command id a choice reports; 0 for separators and submenu items
    bool separator = false;
    bool checked = false;
    bool disabled = false;
    bool grayed = false;
    std::shared_ptr<Menu> submenu; // shared with any popup that shows it while it is open

    // Whether choosing the item reports its id (Enter, a click, a mnemonic).
    bool Choosable() const { return !separator && !disabled && !grayed && !submenu && id != 0; }
};

// An ordered list of items. Not thread-safe: built and read on the main thread. Removing an item
// frees its submenus with it, unless an open popup still shows them (it keeps them until it closes).
class Menu {
public:
    std::size_t Count() const { return m_items.size(); }
    const MenuItem& Item(std::size_t index) const { return m_items.at(index); }
    MenuItem& Item(std::size_t index) { return m_items.at(index); }
    const std::vector<MenuItem>& Items() const { return m_items; }

    MenuItem& AppendItem(std::string text, int id);
    void AppendSeparator();
    // Appends an item that opens the returned (empty) submenu.
    std::shared_ptr<Menu> AppendSubmenu(std::string text);
    // Removes the items from `index` to the end (nothing when index >= Count()).
    void RemoveFrom(std::size_t index);

    // The first item with this id, searching submenus depth-first; nullptr when none. Id 0 finds
    // nothing.
    MenuItem* Find(int id);
    // Sets the check mark / the grayed state of every item with this id; false when none has it.
    bool SetChecked(int id, bool checked);
    bool SetGrayed(int id, bool grayed);

private:
    std::vector<MenuItem> m_items;
};

// The upper-case character after the first "&" of a UTF-8 text, 0 when there is none.
char32_t MnemonicOf(std::string_view text);

// The upper-case form of a typed character, for comparing it with mnemonics.
char32_t MnemonicKey(char32_t character);

} // namespace moraine
