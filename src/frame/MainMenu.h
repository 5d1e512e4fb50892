// The main frame's menu (menu 1): its items and command ids, and the two popups filled at run
// time, "Tools" from the stored tools list and "Bookmarks" from the bookmark tree.
#pragma once

#include "widgets/Menu.h"
#include "settings/BookmarkNode.h"
#include "settings/HotkeySettings.h"
#include "settings/ToolsMenuList.h"
#include "settings/UserFunctions.h"

#include <memory>

namespace moraine {

// Command ids of the menu's own items.
enum MenuCommand : int {
    ID_OK = 1, // Enter in a child control
    ID_CANCEL = 2, // Escape in a child control
    ID_SHOWLOG = 1010, // MainView's "*" button
    ID_LISTER_CLOSED = 1025, // a lister frame closed (multi-window mode)
    ID_FTP_PROGRESS = 40007,
    ID_ADD_BOOKMARK = 40014,
    ID_NEW_SINGLE = 40025,
    ID_NEW_DOUBLE = 40026,
    ID_TOOLBAR_STATUS = 40029,
    ID_TOOLBAR_NAVIGATION = 40030,
    ID_TOOLBAR_LABELS = 40031,
    ID_TREE_VIEW = 40032,
    ID_DETAILS = 40033,
    ID_EXPLORER = 40034,
    ID_NORMAL = 40035,
    ID_MULTIWINDOW = 40036,
    ID_REFRESH = 40037,
    ID_GRIPPERS = 40038,
    ID_MODULAR = 40039,
    ID_EDIT_BOOKMARKS = 40041,
    ID_PREFERENCES = 40042,
    ID_SAVE_PLACEMENT = 40043,
    ID_SAVE_DIVIDER = 40044,
    ID_SET_STARTUP = 40045,
    ID_SAVE_COLUMNS = 40046,
    ID_SINGLE_CLICK = 40047,
    ID_HELP_TOPICS = 40049,
    ID_TUTORIAL = 40050,
    ID_SHORTCUTS = 40051,
    ID_HOMEPAGE = 40052,
    ID_ABOUT = 40053,
    ID_COMMAND_PROMPT = 40054,
    ID_JOBS = 40060,
    ID_CLOSE = 57602,
};

// Bookmark items carry ids from 2000 to 3000.
inline constexpr int kFirstBookmarkCommand = 2000;
inline constexpr int kLastBookmarkCommand = 3000;

// Positions of the popups on the menu bar.
inline constexpr int kFilePopup = 0;
inline constexpr int kToolsPopup = 1;
inline constexpr int kViewPopup = 2;
inline constexpr int kBookmarksPopup = 3;

// The items above the bookmarks in their popup: "Add current folder", "Edit bookmarks", a separator.
inline constexpr int kFixedBookmarkItems = 3;

// Menu 1: the grayed items grayed, no marks, Tools empty, Bookmarks with its three fixed items.
// Each title on the bar has a mnemonic (Alt+F opens File, and so on).
std::shared_ptr<Menu> BuildMainMenu();

// The popup at a position of the menu bar; null when the item there has none.
std::shared_ptr<Menu> PopupAt(const Menu& menu, int position);

// Empties `tools` and fills it from `list`: a function's name per non-zero id, a separator for 0;
// then, below a separator, every user function the list does not name already.
void UpdateToolsMenu(Menu& tools, const ToolsMenuList& list, const UserFunctionList& user = UserFunctionList());

// Removes every item below the fixed three (with the popups nested in them) and appends the
// root's children: folders as popups filled the same way, other nodes as items with their ids.
void UpdateBookmarksMenu(Menu& bookmarks, const BookmarkNode& root);

// How menus and tooltips write a hotkey ("Ctrl+K", "F5"); "" for key 0.
std::string HotkeyText(std::uint16_t virtualKey, std::uint16_t modifiers);

// Every function item of `menu` (ids 101 to 126 and the user functions', in any popup) shows its
// hotkey after a tab (Rename without one shows F2 while that key renames), and "Refresh" shows F5
// while that key refreshes; an item whose key was taken away loses its text.
void ShowHotkeys(Menu& menu, const HotkeySettings& keys, const UserFunctionList& user = UserFunctionList());

// Whether F2 alone renames: no function (nor user function) has F2 without modifiers as its hotkey
// (a hotkey is offered every key first).
bool F2Renames(const HotkeySettings& keys, const UserFunctionList& user = UserFunctionList());

// A panel button's tooltip: the function's name and, in parentheses, the keys that run it (its
// hotkey, Ins or Del where those keys make folders and delete, and F2 for Rename while F2 is free).
std::string FunctionToolTip(int commandId, const HotkeySettings& keys, const UserFunctionList& user = UserFunctionList());

} // namespace moraine
