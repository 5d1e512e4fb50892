// Menu 1 and the run-time popups of the menu bar.
#include "frame/MainMenu.h"

#include "frame/UserGuide.h"

#include <utility>

#include "core/Trace.h"
#include "platform/VirtualKeys.h"
#include "settings/InternalFunctions.h"

#include <QKeySequence>

#include <algorithm>
#include <string>
#include <vector>

namespace moraine {

namespace {

// Builds the menu bar and keeps its changing parts in step with the settings. BuildMainMenu lays
// out the fixed items once and leaves Tools empty; UpdateToolsMenu and UpdateBookmarksMenu then
// refill their popups, and can be run again whenever the lists change. Both append plain names
// without keys, so ShowHotkeys has to run after them for the new items to show theirs. The
// tooltips draw on the same hotkey lookup and the same test for a free F2 as the menu does.
constexpr const char* kTraceSource = "MainFrm";

void AddGrayed(Menu& menu, const char* text, int id)
{
    // AppendItem hands back the new item, so it is grayed in place.
    menu.AppendItem(text, id).grayed = true;
}

void BuildFile(Menu& file)
{
    auto newWindow = file.AppendSubmenu("New window");
    AddGrayed(*newWindow, "Single", ID_NEW_SINGLE);
    AddGrayed(*newWindow, "Double", ID_NEW_DOUBLE);
    AddGrayed(file, "Command Prompt from here", ID_COMMAND_PROMPT);
    file.AppendSeparator();
    file.AppendItem("Close", ID_CLOSE);
}

void BuildView(Menu& view)
{
    auto toolbars = view.AppendSubmenu("Toolbars");
    AddGrayed(*toolbars, "Statusline", ID_TOOLBAR_STATUS);
    AddGrayed(*toolbars, "Navigation bar", ID_TOOLBAR_NAVIGATION);
    AddGrayed(*toolbars, "Text labels", ID_TOOLBAR_LABELS);
    view.AppendSeparator();
    view.AppendItem("Tree view", ID_TREE_VIEW);
    view.AppendItem("Details", ID_DETAILS);
    view.AppendSeparator();
    view.AppendItem("Normal", ID_NORMAL);
    view.AppendItem("Explorer", ID_EXPLORER);
    view.AppendSeparator();
    AddGrayed(view, "Multiwindow", ID_MULTIWINDOW);
    view.AppendItem("Modular", ID_MODULAR);
    view.AppendItem("Grippers", ID_GRIPPERS);
    view.AppendSeparator();
    view.AppendItem("Refresh", ID_REFRESH);
}

void BuildBookmarks(Menu& bookmarks)
{
    // These three entries must agree with kFixedBookmarkItems. A fourth added here without raising
    // that constant would vanish at the next UpdateBookmarksMenu.
    bookmarks.AppendItem("Add current folder", ID_ADD_BOOKMARK);
    AddGrayed(bookmarks, "Edit bookmarks", ID_EDIT_BOOKMARKS);
    bookmarks.AppendSeparator();
}

void BuildOptions(Menu& options)
{
    options.AppendItem("Preferences", ID_PREFERENCES);
    options.AppendSeparator();
    options.AppendItem("Save window position", ID_SAVE_PLACEMENT);
    options.AppendItem("Save divider position", ID_SAVE_DIVIDER);
    auto current = options.AppendSubmenu("Current window");
    current->AppendItem("Set as startup folder", ID_SET_STARTUP);
    current->AppendItem("Save columns as default", ID_SAVE_COLUMNS);
    options.AppendSeparator();
    AddGrayed(options, "Single click mode", ID_SINGLE_CLICK);
}

void BuildHelp(Menu& help)
{
    // The user's guide, where it is installed (or this build's own).
    help.AppendItem("Help topics", ID_HELP_TOPICS).grayed = UserGuidePath().empty();
    AddGrayed(help, "Tutorial", ID_TUTORIAL);
    AddGrayed(help, "Keyboard shortcuts", ID_SHORTCUTS);
    AddGrayed(help, "Moraine on the web", ID_HOMEPAGE);
    help.AppendSeparator();
    help.AppendItem("About Moraine", ID_ABOUT);
}

void AppendBookmarks(Menu& menu, const BookmarkNode& folder)
{
    // Folders recurse into a popup of their own, and an empty folder still gets one. Only the
    // other nodes pass on their id as a command.
    for (int i = 0; i < folder.ChildCount(); ++i) {
        const BookmarkNode& node = *folder.Child(i);
        if (node.isFolder)
            AppendBookmarks(*menu.AppendSubmenu(node.name), node);
        else
            menu.AppendItem(node.name, node.id);
    }
}

} // namespace

std::shared_ptr<Menu> BuildMainMenu()
{
    // The order of the popups is fixed by the position constants in the header: File 0, Tools 1,
    // View 2, Bookmarks 3. A popup inserted before one of these shifts what PopupAt returns for
    // it.
    auto menu = std::make_shared<Menu>();
    BuildFile(*menu->AppendSubmenu("&File"));
    menu->AppendSubmenu("&Tools");
    BuildView(*menu->AppendSubmenu("&View"));
    BuildBookmarks(*menu->AppendSubmenu("&Bookmarks"));
    BuildOptions(*menu->AppendSubmenu("&Options"));
    auto window = menu->AppendSubmenu("&Window");
    window->AppendItem("FTP Progress", ID_FTP_PROGRESS);
    window->AppendItem("Jobs", ID_JOBS);
    BuildHelp(*menu->AppendSubmenu("&Help"));
    return menu;
}

std::string HotkeyText(std::uint16_t virtualKey, std::uint16_t modifiers)
{
    // Key 0 and a key without a Qt counterpart both end up as 0 here and give an empty text.
    const int key = virtualKey ? platform::QtKeyOf(virtualKey) : 0;
    if (key == 0)
        return {};
    const QKeySequence sequence(QKeyCombination(platform::QtModifiersOf(virtualKey, modifiers), Qt::Key(key)));
    return sequence.toString(QKeySequence::NativeText).toStdString();
}

namespace {

constexpr int kFirstFunction = kFirstFunctionId;
constexpr int kLastFunction = kLastFunctionId;

std::string WithoutKeyText(const std::string& text)
{
    // Text without a tab comes back whole, because find then returns npos. "Rename\tF2" gives
    // "Rename".
    return text.substr(0, text.find('\t'));
}

// Function ids, in the same numbering as the menu's function items, so they can be passed to
// FunctionHotkey.
constexpr int kRename = 107;
constexpr int kRefresh = 116;

// Expects an id from one of the two function ranges and does not check it. User functions are
// searched by id, and one no longer in the list gives an empty text; built-in ones are looked up
// by their distance from the first id, so with 101 as the first, 107 reads entry 6.
std::string FunctionHotkey(int id, const HotkeySettings& keys, const UserFunctionList& user)
{
    if (IsUserFunctionId(id)) {
        const UserFunction* f = user.Find(id);
        return f ? HotkeyText(f->virtualKey, f->modifiers) : std::string();
    }
    const int index = id - kFirstFunction;
    return HotkeyText(keys.VirtualKey(index), keys.Modifiers(index));
}

} // namespace

bool F2Renames(const HotkeySettings& keys, const UserFunctionList& user)
{
    // Only Shift, Control and Alt count as modifiers. Shift+F2 as a hotkey therefore leaves plain
    // F2 free, while any other bit set beside F2 does not.
    constexpr std::uint16_t kChord = kHotkeyShift | kHotkeyControl | kHotkeyAlt;
    for (int i = 0; i < InternalFunctionCount; ++i)
        if (keys.VirtualKey(i) == platform::VK_F2 && (keys.Modifiers(i) & kChord) == 0)
            return false;
    for (const UserFunction& f : user.functions)
        if (f.virtualKey == platform::VK_F2 && (f.modifiers & kChord) == 0)
            return false;
    return true;
}

void ShowHotkeys(Menu& menu, const HotkeySettings& keys, const UserFunctionList& user)
{
    for (std::size_t i = 0; i < menu.Count(); ++i) {
        MenuItem& item = menu.Item(i);
        // An item with a popup keeps its own text; only the items inside are given keys.
        if (item.submenu) {
            ShowHotkeys(*item.submenu, keys, user);
            continue;
        }
        std::string key;
        if ((item.id >= kFirstFunction && item.id <= kLastFunction) || IsUserFunctionId(item.id)) {
            key = FunctionHotkey(item.id, keys, user);
            // F2 is just the fallback: a hotkey set for Rename itself is shown instead of it.
            if (key.empty() && item.id == kRename && F2Renames(keys, user))
                key = "F2";
        } else if (item.id == ID_REFRESH) {
            // F5, or else the key of the Refresh function that does the same.
            key = keys.F5Refresh ? std::string("F5") : FunctionHotkey(kRefresh, keys, user);
        } else {
            // Separators and commands that are not functions keep their text untouched.
            continue;
        }
        // The old key is cut off before the new one is added, so repeated calls do not pile up
        // keys, and an item whose key is gone returns to its bare name.
        item.text = WithoutKeyText(item.text) + (key.empty() ? std::string() : "\t" + key);
    }
}

std::string FunctionToolTip(int commandId, const HotkeySettings& keys, const UserFunctionList& user)
{
    std::string text = FunctionLabel(commandId, user);
    // A command without a label gets no tooltip, not even its keys.
    if (text.empty())
        return text;
    std::vector<std::string> shortcuts;
    if ((commandId >= kFirstFunction && commandId <= kLastFunction) || IsUserFunctionId(commandId)) {
        if (std::string key = FunctionHotkey(commandId, keys, user); !key.empty())
            shortcuts.push_back(std::move(key));
    }
    // Ins and Del come on top of the function's own hotkey and are listed after it, only while
    // their setting is on.
    if (commandId == 111 && keys.InsMakedir)
        shortcuts.push_back("Ins");
    if (commandId == 112 && keys.DelDelete)
        shortcuts.push_back("Del");
    // Unlike the menu, this lists F2 beside a hotkey of Rename's own. If that hotkey is F2 itself,
    // F2Renames is false, so the key does not appear twice.
    if (commandId == kRename && F2Renames(keys, user))
        shortcuts.push_back("F2");
    // The first key opens the parenthesis and the last closes it: one key gives " (F5)", two give
    // " (Ctrl+K, Ins)", and none leaves the bare name.
    for (std::size_t i = 0; i < shortcuts.size(); ++i)
        text += (i == 0 ? " (" : ", ") + shortcuts[i] + (i + 1 == shortcuts.size() ? ")" : "");
    return text;
}

std::shared_ptr<Menu> PopupAt(const Menu& menu, int position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= menu.Count())
        return nullptr;
    // The caller shares ownership of the popup, so it stays alive even if its item is removed
    // meanwhile.
    return menu.Item(static_cast<std::size_t>(position)).submenu;
}

void UpdateToolsMenu(Menu& tools, const ToolsMenuList& list, const UserFunctionList& user)
{
    TRACE("UpdateToolsMenu()");
    tools.RemoveFrom(0);
    // The stored count is capped at the size of the array, so the loop and the search below stay
    // inside it.
    const std::size_t count = std::min<std::size_t>(list.Count, list.commands.size());
    // Searches only the entries in use; an id left in a slot beyond the count does not keep a user
    // function out of the menu.
    const auto listed = [&](int id) {
        return std::find(list.commands.begin(), list.commands.begin() + static_cast<std::ptrdiff_t>(count), id)
            != list.commands.begin() + static_cast<std::ptrdiff_t>(count);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const int id = list.commands[i];
        if (id == 0)
            tools.AppendSeparator();
        else
            tools.AppendItem(FunctionLabel(id, user), id);
    }
    bool first = true;
    for (const UserFunction& f : user.functions) {
        if (listed(f.id))
            continue;
        // The flag is used up by the first unlisted function, so at most one separator is added
        // here, and none when the menu is still empty. A list of 101, 0, 102 with two unlisted
        // user functions gives six entries: three, a separator and two.
        if (std::exchange(first, false) && tools.Count() > 0)
            tools.AppendSeparator();
        tools.AppendItem(f.name, f.id);
    }
}

void UpdateBookmarksMenu(Menu& bookmarks, const BookmarkNode& root)
{
    TRACE("UpdateBookmarksMenu()");
    // Removed items free the popups nested in them with them (an open popup keeps its own until it
    // closes).
    bookmarks.RemoveFrom(kFixedBookmarkItems);
    // With the old bookmarks gone, the tree is appended right after the fixed items, so a repeated
    // call leaves no duplicates.
    AppendBookmarks(bookmarks, root);
}

} // namespace moraine
