// Menu 1 and its run-time popups: the Tools entries from the stored list, the bookmark tree as
// nested popups rebuilt without leftovers.
#include "frame/MainMenu.h"

#include <gtest/gtest.h>

#include <set>

#include <functional>

using namespace moraine;

namespace {

// Puts one level of a menu into a form that can be compared in a single check, with "-" for a
// separator. Submenus show up by their title alone, so the tests call this again for each popup
// they look into.
std::vector<std::string> Texts(const Menu& menu)
{
    std::vector<std::string> texts;
    for (const MenuItem& item : menu.Items())
        texts.push_back(item.separator ? "-" : item.text);
    return texts;
}

// The parent owns the new node. The reference returned is good for adding children, but just as
// long as the node stays in the tree. The tests give folders id 0, since they choose nothing
// themselves.
BookmarkNode& Add(BookmarkNode& parent, const std::string& name, int id, bool folder = false)
{
    auto node = std::make_unique<BookmarkNode>();
    node->name = name;
    node->id = id;
    node->isFolder = folder ? 1 : 0;
    node->path = "/data/" + name + "/";
    return *parent.AppendChild(std::move(node));
}

void ForEachItem(const Menu& menu, const std::function<void(const MenuItem&)>& visit)
{
    for (const MenuItem& item : menu.Items()) {
        visit(item);
        if (item.submenu)
            ForEachItem(*item.submenu, visit);
    }
}

} // namespace

TEST(MainMenu, ResourceItemsAndGrayedOnes)
{
    auto menu = BuildMainMenu();
    EXPECT_EQ(Texts(*menu),
        (std::vector<std::string> { "&File", "&Tools", "&View", "&Bookmarks", "&Options", "&Window", "&Help" }));
    // Each title has its own mnemonic.
    std::set<char32_t> mnemonics;
    // insert reports false in second when the character is already in the set, so two titles with
    // the same mnemonic fail on the later one. With a shared letter, Alt couldn't tell which popup
    // is meant.
    for (const MenuItem& title : menu->Items())
        EXPECT_TRUE(mnemonics.insert(MnemonicOf(title.text)).second) << title.text;
    for (int id : { ID_NEW_SINGLE, ID_NEW_DOUBLE, ID_COMMAND_PROMPT, ID_TOOLBAR_STATUS, ID_TOOLBAR_NAVIGATION,
             ID_TOOLBAR_LABELS, ID_MULTIWINDOW, ID_EDIT_BOOKMARKS, ID_SINGLE_CLICK,
             ID_TUTORIAL, ID_SHORTCUTS, ID_HOMEPAGE }) {
        // Find returns null for an id that isn't in the menu, so this ASSERT has to come before
        // the pointer is used.
        ASSERT_NE(menu->Find(id), nullptr) << id;
        EXPECT_TRUE(menu->Find(id)->grayed) << id;
        EXPECT_FALSE(menu->Find(id)->Choosable()) << id;
    }
    for (int id : { ID_CLOSE, ID_TREE_VIEW, ID_DETAILS, ID_NORMAL, ID_EXPLORER, ID_REFRESH, ID_GRIPPERS,
             ID_MODULAR, ID_ADD_BOOKMARK, ID_PREFERENCES, ID_SAVE_PLACEMENT, ID_SAVE_DIVIDER, ID_SET_STARTUP,
             ID_SAVE_COLUMNS, ID_FTP_PROGRESS, ID_ABOUT, ID_HELP_TOPICS }) {
        ASSERT_NE(menu->Find(id), nullptr) << id;
        EXPECT_TRUE(menu->Find(id)->Choosable()) << id;
    }
    EXPECT_EQ(Texts(*PopupAt(*menu, kViewPopup)->Item(0).submenu),
        (std::vector<std::string> { "Statusline", "Navigation bar", "Text labels" }));
    // There are seven titles, at indexes 0 to 6, so 7 is the first one past the end and must give
    // null instead of reaching outside the list.
    EXPECT_EQ(PopupAt(*menu, 7), nullptr);
}

TEST(MainMenu, FunctionItemsShowTheirHotkeysAndButtonsTellThemInTheirTips)
{
    auto menu = BuildMainMenu();
    Menu& tools = *PopupAt(*menu, kToolsPopup);
    // The Tools popup gets its items from the list, so it has to be filled before ShowHotkeys can
    // add key texts to them.
    UpdateToolsMenu(tools, ToolsMenuList {});
    HotkeySettings keys;
    keys.SetKey(119 - 101, 'F', kHotkeyControl | kHotkeyShift); // Find
    ShowHotkeys(*menu, keys);
    // The tab separates the name from the key. An item whose function has no key gets no tab
    // either, as FolderSize shows.
    EXPECT_EQ(tools.Item(1).text, "Find\tCtrl+Shift+F");
    EXPECT_EQ(tools.Item(0).text, "FolderSize");
    EXPECT_EQ(menu->Find(ID_REFRESH)->text, "Refresh\tF5");
    // Keys taken away again leave no stale text.
    keys.SetKey(119 - 101, 0, 0);
    keys.F5Refresh = 0;
    ShowHotkeys(*menu, keys);
    EXPECT_EQ(tools.Item(1).text, "Find");
    EXPECT_EQ(menu->Find(ID_REFRESH)->text, "Refresh");
    // With F5 elsewhere, the Refresh function's own key is View > Refresh's (Ctrl+R in the
    // other key layout).
    keys.SetKey(116 - 101, 'R', kHotkeyControl);
    // F5Refresh is still 0 from above, so the key shown comes from the hotkey of function 116
    // alone.
    ShowHotkeys(*menu, keys);
    EXPECT_EQ(menu->Find(ID_REFRESH)->text, "Refresh\tCtrl+R");
    keys.SetKey(116 - 101, 0, 0);

    keys.SetKey(103 - 101, 'C', kHotkeyControl);
    // The tip is worked out from the settings passed in and needs no menu. Built-in keys such as
    // Del and Ins appear as long as their switch is on, so clearing DelDelete takes "(Del)" away.
    EXPECT_EQ(FunctionToolTip(103, keys), "Copy (Ctrl+C)");
    EXPECT_EQ(FunctionToolTip(112, keys), "Delete (Del)");
    EXPECT_EQ(FunctionToolTip(111, keys), "New Folder (Ins)");
    keys.DelDelete = 0;
    EXPECT_EQ(FunctionToolTip(112, keys), "Delete");
}

TEST(MainMenu, ToolsFollowTheStoredList)
{
    auto menu = BuildMainMenu();
    Menu& tools = *PopupAt(*menu, kToolsPopup);
    // A list that nobody has changed holds the eight standard entries, separators included.
    ToolsMenuList list;
    UpdateToolsMenu(tools, list);
    EXPECT_EQ(Texts(tools),
        (std::vector<std::string> {
            "FolderSize", "Find", "Synchronize", "-", "Unzip", "-", "FTP Connect", "Container" }));
    EXPECT_EQ(tools.Item(0).id, 118);
    EXPECT_EQ(tools.Item(7).id, 126);
    // A rebuild replaces the items; a count below the list's length cuts it.
    list.Count = 2;
    // Three commands with a Count of 2: the third one, 103, must not appear. The items of the
    // first build have to be gone too, or ten would be listed.
    list.commands = { 101, 112, 103 };
    UpdateToolsMenu(tools, list);
    EXPECT_EQ(Texts(tools), (std::vector<std::string> { "All", "Delete" }));
}

TEST(MainMenu, BookmarksNestAndLeaveNoOrphans)
{
    auto menu = BuildMainMenu();
    Menu& bookmarks = *PopupAt(*menu, kBookmarksPopup);
    BookmarkNode root;
    root.isFolder = 1;
    Add(root, "Home", 2000);
    BookmarkNode& work = Add(root, "Work", 0, true);
    Add(work, "Reports", 2001);
    BookmarkNode& deep = Add(work, "Old", 0, true);
    Add(deep, "1998", 2002);
    UpdateBookmarksMenu(bookmarks, root);

    EXPECT_EQ(Texts(bookmarks),
        (std::vector<std::string> { "Add current folder", "Edit bookmarks", "-", "Home", "Work" }));
    EXPECT_EQ(bookmarks.Item(3).id, 2000);
    std::shared_ptr<Menu> workPopup = bookmarks.Item(4).submenu;
    ASSERT_TRUE(workPopup);
    EXPECT_EQ(Texts(*workPopup), (std::vector<std::string> { "Reports", "Old" }));
    ASSERT_TRUE(workPopup->Item(1).submenu);
    EXPECT_EQ(workPopup->Item(1).submenu->Item(0).id, 2002);

    // Weak pointers watch the two popups without keeping them alive. The local workPopup has to be
    // released as well, because it would hold the outer popup, and through it the inner one, past
    // the rebuild.
    std::weak_ptr<Menu> outer = workPopup;
    std::weak_ptr<Menu> inner = workPopup->Item(1).submenu;
    workPopup.reset();
    // Index 1 is the Work folder. Removing it also destroys the nodes inside it, so the references
    // work and deep must not be used from here on.
    root.RemoveChild(1);
    UpdateBookmarksMenu(bookmarks, root);
    EXPECT_EQ(
        Texts(bookmarks), (std::vector<std::string> { "Add current folder", "Edit bookmarks", "-", "Home" }));
    EXPECT_TRUE(outer.expired());
    EXPECT_TRUE(inner.expired());
    // The same tree twice gives the same menu, not a doubled one.
    UpdateBookmarksMenu(bookmarks, root);
    // Three fixed entries and Home make four. A rebuild that only appended would give five.
    EXPECT_EQ(bookmarks.Count(), 4u);
}
