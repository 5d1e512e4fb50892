// Menu trees and their mnemonics.
#include "widgets/Menu.h"

#include <QChar>
#include <QList>
#include <QString>

namespace moraine {

// Builds and searches a tree of menu items in which each submenu is a Menu of its own, held
// through a shared pointer. Items are added at the end or cut off from an index, while lookups and
// state changes walk into submenus by command id. Typed characters and those taken from item texts
// go through one upper-casing function, so that they compare equal.
MenuItem& Menu::AppendItem(std::string text, int id)
{
    MenuItem item;
    item.text = std::move(text);
    item.id = id;
    m_items.push_back(std::move(item));
    // The reference points into the vector, so a later append or removal can invalidate it.
    return m_items.back();
}

void Menu::AppendSeparator()
{
    MenuItem item;
    item.separator = true;
    m_items.push_back(std::move(item));
}

std::shared_ptr<Menu> Menu::AppendSubmenu(std::string text)
{
    MenuItem item;
    item.text = std::move(text);
    item.submenu = std::make_shared<Menu>();
    // Copied rather than moved, because the return still reads item.submenu; both pointers share
    // one Menu.
    m_items.push_back(item);
    return item.submenu;
}

void Menu::RemoveFrom(std::size_t index)
{
    if (index < m_items.size())
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index), m_items.end());
}

MenuItem* Menu::Find(int id)
{
    if (id == 0)
        return nullptr;
    for (MenuItem& item : m_items) {
        if (item.id == id && !item.separator)
            return &item;
        if (item.submenu) {
            if (MenuItem* found = item.submenu->Find(id))
                return found;
        }
    }
    return nullptr;
}

// Unlike Find, this goes on after a match, so duplicates in submenus change too.
bool Menu::SetChecked(int id, bool checked)
{
    bool any = false;
    for (MenuItem& item : m_items) {
        if (id != 0 && item.id == id && !item.separator) {
            item.checked = checked;
            any = true;
        }
        if (item.submenu && item.submenu->SetChecked(id, checked))
            any = true;
    }
    return any;
}

bool Menu::SetGrayed(int id, bool grayed)
{
    bool any = false;
    for (MenuItem& item : m_items) {
        if (id != 0 && item.id == id && !item.separator) {
            item.grayed = grayed;
            any = true;
        }
        if (item.submenu && item.submenu->SetGrayed(id, grayed))
            any = true;
    }
    return any;
}

char32_t MnemonicKey(char32_t character)
{
    return QChar::toUpper(static_cast<char32_t>(character));
}

char32_t MnemonicOf(std::string_view text)
{
    const QList<uint> code = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    // Stopping one short lets a trailing "&" yield 0; "E&xit" yields 'X'.
    for (qsizetype i = 0; i + 1 < code.size(); ++i) {
        if (code[i] == '&')
            return MnemonicKey(code[i + 1]);
    }
    return 0;
}

} // namespace moraine
