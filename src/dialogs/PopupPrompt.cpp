// A handler's popup menu through NeatMenu.
#include "dialogs/PopupPrompt.h"

#include "widgets/NeatMenu.h"

#include <QEventLoop>
#include <QPointer>

namespace moraine {

namespace {

// Recurses once per submenu level. An entry with id 0 cannot be a plain item, as 0 stands for "no
// choice", so it becomes a submenu, grayed when it has no children.
void Fill(Menu& menu, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            menu.AppendSeparator();
        } else if (!entry.submenu.empty() || entry.id == 0) {
            std::shared_ptr<Menu> sub = menu.AppendSubmenu(entry.text);
            Fill(*sub, entry.submenu);
            // The submenu was appended last to this menu, and filling it adds nothing here, so
            // Count() - 1 is still its index.
            menu.Item(menu.Count() - 1).grayed = entry.disabled || entry.submenu.empty();
        } else {
            menu.AppendItem(entry.text, entry.id).grayed = entry.disabled;
        }
    }
}

// Waits for the popup: the result message carries the choice, the loop's end comes with every
// way the popup closes (a choice, Escape, a click elsewhere).
class WaitingOwner : public PopupOwner {
public:
    explicit WaitingOwner(QEventLoop& loop) : m_loop(loop) {}

    void PopupLoopExited() override { m_loop.exit(0); }
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM) override
    {
        // The signed cast keeps zero and negative results from counting as a choice; chosen then
        // stays 0.
        if (message == UM_POPUP_RESULT && static_cast<LPARAM>(wparam) > 0)
            chosen = static_cast<int>(wparam);
        if (message == UM_POPUP_RESULT)
            m_loop.exit(0);
        return 0;
    }

    int chosen = 0;

private:
    QEventLoop& m_loop;
};

}  // namespace

std::shared_ptr<Menu> BuildPopupMenu(const std::vector<MenuEntry>& entries)
{
    auto menu = std::make_shared<Menu>();
    Fill(*menu, entries);
    return menu;
}

int ShowPopupMenu(const std::vector<MenuEntry>& entries, int x, int y)
{
    QEventLoop loop;
    WaitingOwner owner(loop);
    // The guarded pointer turns null if the popup is deleted while the loop runs, so the cleanup
    // below does not touch a dead object.
    QPointer<NeatMenu> popup = new NeatMenu();
    popup->Track(PopupDirection::RightDown, false, x, y, &owner, BuildPopupMenu(entries));
    // Without an open popup nothing would end the loop, and the call would hang.
    if (popup->IsOpen())
        loop.exec();
    const int chosen = owner.chosen;
    if (popup) {
        popup->Destroy();
        // Deletion waits for the event loop, so the popup is not destroyed inside one of its own
        // handlers.
        popup->deleteLater();
    }
    return chosen;
}

}  // namespace moraine
