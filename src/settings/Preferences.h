// Every user setting, held in memory for the whole run. Created and loaded by the application
// object on the main thread before any other thread exists; read by every window and handler
// afterwards. Only `ftp` may be read from worker threads (its accessors lock); everything else
// belongs to the user-interface thread. Settings reach the store only through SavePreferences
// and the other windows' own writes (through Profile), never automatically at exit.
#pragma once

#include "platform/Store.h"
#include "settings/Appearance.h"
#include "settings/BookmarkNode.h"
#include "settings/BookmarkStore.h"
#include "settings/BookmarksBarSettings.h"
#include "settings/ButtonPanelLayout.h"
#include "settings/CacheSettings.h"
#include "settings/ConnectDefaults.h"
#include "settings/FTPSettings.h"
#include "settings/HotkeySettings.h"
#include "settings/ListLayoutSettings.h"
#include "settings/Profile.h"
#include "settings/ToolsMenuList.h"
#include "settings/UserFunctions.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>

namespace moraine {

class Preferences {
public:
    // `store` is not owned and outlives the preferences. Every member starts at its default.
    explicit Preferences(platform::Store& store = platform::UserStore());
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Fills every member from the store; values that are missing or unreadable give defaults.
    // A damaged store file is traced and gives defaults everywhere.
    void LoadPreferences();
    // Writes the members back (one save of the store file) and rebuilds the bookmark tree. The
    // keyring side of the sites' passwords follows on the keyring's own thread.
    void SavePreferences();
    // Waits for the keyring calls of the bookmarks queued so far and gives the tree the passwords
    // found; false when `limit` passed first. Not on the user-interface thread (tests, workers).
    bool WaitForKeyring(std::chrono::milliseconds limit);

    // The sections, for the windows that read and write their own values.
    Profile& profile() { return m_profile; }

    int MultiWindowMode = 0;
    int ModularView = 0;
    int ShowGrippers = 1;
    ToolsMenuList toolsMenu;
    CacheSettings cache;
    ListLayoutSettings listLayout;
    ButtonPanelLayout buttonPanel;
    FTPSettings ftp;
    HotkeySettings hotkeys;
    UserFunctionList userFunctions; // "UserFunctions": read before the panel and the tools that name them
    std::unique_ptr<BookmarkNode> bookmarks; // the root, a folder named "Bookmarks" at first
    BookmarksBarSettings bookmarksBar; // "Bookmarks Bar"
    int StatusNumberAsKB = 1; // "Status Layout" "NumberAsKB"
    // "File Operations" "Background": Copy, Move and Delete run as background jobs (Shift with
    // them does so whatever this says).
    int BackgroundFileOps = 0;
    Appearance appearance;
    ConnectDefaults connectDefaults;
    std::array<int, 18> defaultButtonActions = kDefaultButtonActions;
    std::string MaintainerAddress = kDefaultMaintainerAddress; // "Main", never written here

private:
    void LoadMain();
    void LoadCache();
    void LoadFtp();
    void LoadFunctions();
    void LoadMiscHotkeys();
    void LoadDeleteConfirmations();
    void LoadListLayout();
    void LoadGradients();
    void LoadColors();
    void LoadFonts();
    void LoadButtonPanel();
    void LoadBookmarks();
    void LoadToolsMenu();
    void FillConnectDefaults();
    void SetDefaultButtons();

    void SaveFunctions();
    void SaveFtp();
    void SaveCache();
    void SaveMiscHotkeys();
    void SaveDeleteConfirmations();
    void SaveListLayout();
    void SaveAppearance();
    void SaveFonts();
    void SaveButtonPanel();

    Profile m_profile;
    BookmarkStore m_bookmarkStore;
};

} // namespace moraine
