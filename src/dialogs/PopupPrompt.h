// The right-click menus of the handlers as the program's own popups: a NeatMenu shown for the
// entries of the Prompts seam, waited for in a nested event loop.
#pragma once

#include "widgets/Menu.h"
#include "platform/Prompts.h"

#include <memory>
#include <vector>

namespace moraine {

// The Menu that NeatMenu shows for `entries` (disabled entries grayed, submenus nested).
std::shared_ptr<Menu> BuildPopupMenu(const std::vector<MenuEntry>& entries);

// Shows `entries` at the screen point (x, y) and answers the chosen id, 0 when the popup closed
// without a choice. Main thread only; runs a nested event loop while the popup is open.
int ShowPopupMenu(const std::vector<MenuEntry>& entries, int x, int y);

}  // namespace moraine
