// Loading and saving every section, in the orders the settings have always used (defaults of
// later values come from earlier ones).
#include "settings/Preferences.h"

#include "core/Trace.h"
#include "platform/Display.h"
#include "settings/InternalFunctions.h"

#include <cstdio>

namespace moraine {

namespace {

// Moves the settings between the members of Preferences and the sections of the store, replacing
// values that fail a range check by defaults. The constructor fills the members with defaults,
// LoadPreferences overwrites them from the store through m_profile, and SavePreferences writes
// them back inside one batch. Order matters on loading: the user functions come before the button
// panel and the tools menu, which check command ids against them, and the connection defaults come
// last because they are taken from the loaded FTP values. Colours and fonts are driven by two
// tables of member pointers shared by the constructor, the loaders and the savers, so one new row
// reaches all of them.
constexpr const char* kTraceSource = "Prefs";

// Builds a value name from a printf format with one or two numbers: "%02d_Drop_%02d_Id" with 3 and
// 7 gives "03_Drop_07_Id". A format that uses just `a` leaves `b` unread, which printf allows.
// Names are cut at 47 characters by the buffer.
std::string Numbered(const char* format, int a, int b = 0)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// One row per font. `name` is the prefix of its four stored values ("StatusFace", "StatusSize" and
// so on), so changing it loses what users have stored; `size` is in tenths of a point, 90 being 9
// points.
struct FontElement {
    const char* name;
    const char* face;
    int size;
    FontDescription Appearance::*member;
};

constexpr FontElement kFontElements[] = {
    { "Status", "Arial", 90, &Appearance::StatusFont },
    { "Label", "Arial", 90, &Appearance::LabelFont },
    { "Lister", "MS Sans Serif", 83, &Appearance::ListerFont },
    { "Pathbox", "Arial", 90, &Appearance::PathboxFont },
    { "ButtonPanel", "MS Sans Serif", 83, &Appearance::ButtonPanelFont },
};

// Ties the stored name of a colour to its field, so loading, saving and the defaults run over the
// same list and can't drift apart.
struct ColorValue {
    const char* name;
    uint32_t Appearance::*member;
};

// In the colour table's order, row by row, left before right.
constexpr ColorValue kColorValues[] = {
    { "StatusForeground", &Appearance::StatusForeground },
    { "StatusBackground", &Appearance::StatusBackground },
    { "LabelForeground", &Appearance::LabelForeground },
    { "LabelForegroundHi", &Appearance::LabelForegroundHi },
    { "LabelBackground", &Appearance::LabelBackground },
    { "LabelBackgroundHi", &Appearance::LabelBackgroundHi },
    { "FolderForeground", &Appearance::FolderForeground },
    { "FolderForegroundHi", &Appearance::FolderForegroundHi },
    { "FolderBackground", &Appearance::FolderBackground },
    { "FolderBackgroundHi", &Appearance::FolderBackgroundHi },
    { "FileForeground", &Appearance::FileForeground },
    { "FileForegroundHi", &Appearance::FileForegroundHi },
    { "FileBackground", &Appearance::FileBackground },
    { "FileBackgroundHi", &Appearance::FileBackgroundHi },
    { "Pathbox", &Appearance::Pathbox },
};

// The defaults of the colours, the system ones as the desktop reports them now.
Appearance ColorDefaults()
{
    using platform::SystemColor;
    // Fields not set below keep the initial values of Appearance itself, so this is a full set of
    // defaults for the table's colours.
    Appearance a;
    a.StatusBackground = platform::SystemColorValue(SystemColor::ButtonFace);
    a.LabelBackground = platform::SystemColorValue(SystemColor::ButtonFace);
    a.LabelBackgroundHi = platform::SystemColorValue(SystemColor::ActiveCaption);
    a.FolderBackground = platform::SystemColorValue(SystemColor::Window);
    a.FileBackground = platform::SystemColorValue(SystemColor::Window);
    return a;
}

// Every stored value is outside input: a number outside what the program can show gives the
// value's default (or its nearest bound), so a damaged store never breaks a start.
int Bounded(int value, int low, int high, int fallback)
{
    // Out of range gives the fallback here, not the nearer bound: a RetryCount of 5000 with the
    // range 0 to 1000 becomes 15, not 1000. Both bounds are themselves allowed, and the fallback
    // is not checked.
    return value < low || value > high ? fallback : value;
}

// A command id the program knows, or 0 (an empty button or a separator).
int KnownFunction(int id, const UserFunctionList& user)
{
    // `user` must already be loaded, otherwise the id of a user function counts as unknown and
    // turns into 0.
    return KnownCommand(id, user) ? id : 0;
}

constexpr int kMinFontSize = 10; // tenths of a point
constexpr int kMaxFontSize = 1000;
constexpr int kMaxFontWeight = 1000;
constexpr int kMaxEntrySpacing = 100;
constexpr int kMaxRetryCount = 1000;
constexpr int kMaxRetryDelay = 3600; // seconds

// Returns a string of its own so that callers can append "_VirtualKey" or "_Modifiers". The
// position is not checked; the loops here pass 1 to InternalFunctionCount.
std::string FunctionName(int position)
{
    return std::string(InternalFunctionNames[static_cast<size_t>(position)]);
}

} // namespace

// Leaves the object usable before LoadPreferences has run: there is a root folder for the
// bookmarks, and colours, fonts, buttons and connection defaults are set. FillConnectDefaults can
// run here because `ftp` has been constructed with its own defaults by then.
Preferences::Preferences(platform::Store& store)
    : bookmarks(std::make_unique<BookmarkNode>())
    , m_profile(store)
    , m_bookmarkStore(store)
{
    bookmarks->name = "Bookmarks";
    bookmarks->isFolder = 1;
    bookmarks->id = kFirstBookmarkId;
    Appearance colors = ColorDefaults();
    // Copies the table's colours one by one instead of assigning the whole Appearance, which
    // leaves its other fields alone.
    for (const ColorValue& c : kColorValues)
        appearance.*c.member = colors.*c.member;
    int dpi = platform::LogicalDpiY();
    for (const FontElement& e : kFontElements)
        appearance.*e.member = MakeFontDescription(e.face, e.size, dpi);
    SetDefaultButtons();
    FillConnectDefaults();
}

// Lays out the panel a new user sees, from defaultButtonActions. SetCount comes first because the
// loop then fills the buttons by index. These are built-in commands, so the label comes straight
// from InternalFunctionName, without a look at the user functions.
void Preferences::SetDefaultButtons()
{
    buttonPanel.Columns = 6;
    buttonPanel.SetCount(static_cast<uint16_t>(defaultButtonActions.size()));
    for (int i = 0; i < static_cast<int>(defaultButtonActions.size()); ++i) {
        int action = defaultButtonActions[static_cast<size_t>(i)];
        buttonPanel.SetButton(i, InternalFunctionName(action), action);
        buttonPanel.SetDropList(i, BuiltInDropList(i));
    }
}

// --- Load

void Preferences::LoadPreferences()
{
    TRACE("Prefs load");
    // A problem with the store is traced and nothing more; the loaders still run and find defaults
    // where values can't be read.
    std::string problem = m_profile.Store().Problem();
    if (!problem.empty())
        TRACE(problem);
    LoadMain();
    LoadCache();
    LoadFtp();
    LoadFunctions();
    LoadMiscHotkeys();
    LoadDeleteConfirmations();
    LoadListLayout();
    StatusNumberAsKB = m_profile.ReadInt("Status Layout", "NumberAsKB", 1);
    BackgroundFileOps = m_profile.ReadInt("File Operations", "Background", 0) != 0 ? 1 : 0;
    LoadGradients();
    LoadColors();
    LoadFonts();
    // Has to come before LoadButtonPanel and LoadToolsMenu. With an empty list KnownFunction would
    // turn the buttons that name user functions into 0, and the next save would store those zeros.
    userFunctions.Load(m_profile);
    if (MultiWindowMode == 0)
        LoadButtonPanel();
    LoadBookmarks();
    bookmarksBar.Show = m_profile.ReadInt("Bookmarks Bar", "Show", 0) != 0 ? 1 : 0;
    // The number is checked before the cast, so the enum never holds a value outside 0 to 2; a
    // stored 7 gives TextAndIcons.
    const int barStyle = m_profile.ReadInt("Bookmarks Bar", "Style", 2);
    bookmarksBar.Style = barStyle >= 0 && barStyle <= 2 ? static_cast<BarButtonStyle>(barStyle) : BarButtonStyle::TextAndIcons;
    LoadToolsMenu();
    // Repeats the constructor's call, now that LoadFtp has put the stored e-mail address, proxy
    // choice, encryption and retry values into `ftp`.
    FillConnectDefaults();
    TRACE("Prefs load done");
}

void Preferences::LoadMain()
{
    // No multi-window mode exists: a stored 1 would leave the window without keys, menus, a
    // button panel and change handling.
    if (m_profile.ReadInt("Main", "MultiWindowMode", 0) != 0)
        TRACE("MultiWindowMode 1 is not offered: read as 0");
    // Set whatever the store holds, so the button panel is loaded further on and saved later
    // unless other code changes this public member.
    MultiWindowMode = 0;
    ModularView = m_profile.ReadInt("Main", "ModularView", 0);
    ShowGrippers = m_profile.ReadInt("Main", "ShowGrippers", 1);
    // The qualified name is needed: inside the class, MaintainerAddress alone means the member
    // string, which hides the free function declared in Profile.h.
    MaintainerAddress = moraine::MaintainerAddress(m_profile);
}

void Preferences::LoadCache()
{
    cache.RememberFolders = m_profile.ReadInt("Cache", "RememberFolders", 0);
    cache.CacheSize = m_profile.ReadInt("Cache", "CacheSize", 10);
    cache.StartupDirCount = static_cast<uint16_t>(m_profile.ReadInt("Cache", "StartupDirCount", 0));
}

void Preferences::LoadFtp()
{
    ftp.SetEmail(m_profile.ReadString("FTP", "Email", ""));
    ftp.SetBrowseOffline(m_profile.ReadInt("FTP", "BrowseOffline", 0));
    // The two retry values are range checked because they are counts and seconds a user waits
    // through: a negative count gives 15, and a delay above 3600 seconds gives 30.
    ftp.SetRetryCount(Bounded(m_profile.ReadInt("FTP", "RetryCount", 15), 0, kMaxRetryCount, 15));
    ftp.SetRetryDelay(Bounded(m_profile.ReadInt("FTP", "RetryDelay", 30), 0, kMaxRetryDelay, 30));
    ftp.SetProxyHost(m_profile.ReadString("FTP", "ProxyHost", ""));
    ftp.SetProxyPort(static_cast<uint16_t>(m_profile.ReadInt("FTP", "ProxyPort", 21)));
    ftp.SetUseProxy(m_profile.ReadInt("FTP", "UseProxy", 0));
    ftp.SetPassiveMode(m_profile.ReadInt("FTP", "PassiveMode", 1));
    ftp.SetConnectTimeout(m_profile.ReadInt("FTP", "ConnectTimeout", 30));
    ftp.SetReplyTimeout(m_profile.ReadInt("FTP", "ReplyTimeout", 60));
    ftp.SetDataTimeout(m_profile.ReadInt("FTP", "DataTimeout", 120));
    ftp.SetKeepAlive(m_profile.ReadInt("FTP", "KeepAlive", 60));
    ftp.SetEncryption(m_profile.ReadInt("FTP", "Encryption", 0));
    ftp.SetKeepTimes(m_profile.ReadInt("FTP", "KeepTimestamps", 1));
}

void Preferences::LoadFunctions()
{
    // Hotkey entries count from 0 and the name table is read from 1, so entry 0 belongs to name 1.
    // SaveFunctions uses the same shift; changing one side alone would move each key to a
    // neighbouring command.
    for (int i = 0; i < InternalFunctionCount; ++i) {
        std::string name = FunctionName(i + 1);
        // The name serves both as the value's name and as the default label, so a command without
        // a stored label shows its own name.
        hotkeys.SetLabel(i, m_profile.ReadString("InternalFunctions", name, name));
        auto key = static_cast<uint16_t>(m_profile.ReadInt("InternalFunctions", name + "_VirtualKey", 0));
        auto modifiers
            = static_cast<uint16_t>(m_profile.ReadInt("InternalFunctions", name + "_Modifiers", 0));
        hotkeys.SetKey(i, key, modifiers);
    }
}

void Preferences::LoadMiscHotkeys()
{
    hotkeys.F5Refresh = m_profile.ReadInt("Misc Hotkeys", "F5Refresh", 1);
    hotkeys.DelDelete = m_profile.ReadInt("Misc Hotkeys", "DelDelete", 1);
    hotkeys.InsMakedir = m_profile.ReadInt("Misc Hotkeys", "InsMakedir", 1);
    hotkeys.SlashParent = m_profile.ReadInt("Misc Hotkeys", "SlashParent", 1);
    // These two values live in the "Viewer" section although the members belong to `hotkeys`;
    // SaveMiscHotkeys writes them back to the same place.
    hotkeys.KeyLayout = Bounded(m_profile.ReadInt("Viewer", "KeyLayout", 0), 0, 1, 0);
    hotkeys.Editor = m_profile.ReadString("Viewer", "Editor", "").substr(0, kEditorLength);
}

void Preferences::LoadDeleteConfirmations()
{
    hotkeys.SingleFile = m_profile.ReadInt("Delete Confirmations", "SingleFile", 0);
    hotkeys.SingleFolder = m_profile.ReadInt("Delete Confirmations", "SingleFolder", 1);
    hotkeys.MultiFile = m_profile.ReadInt("Delete Confirmations", "MultiFile", 1);
    hotkeys.MultiFolder = m_profile.ReadInt("Delete Confirmations", "MultiFolder", 1);
}

void Preferences::LoadListLayout()
{
    const char* s = "Listview Layout";
    listLayout.NumberAsKB = m_profile.ReadInt(s, "NumberAsKB", 0);
    listLayout.UseDenomination = m_profile.ReadInt(s, "UseDenomination", 0);
    listLayout.UseWinDefaultTime = m_profile.ReadInt(s, "UseWinDefaultTime", 1);
    // A format longer than kCustomTimeLength is cut, not rejected. Since the cut starts at
    // position 0, a shorter or empty string passes through unchanged.
    listLayout.CustomTime
        = m_profile.ReadString(s, "CustomTime", kDefaultCustomTime).substr(0, kCustomTimeLength);
    listLayout.RefreshRememberSort = m_profile.ReadInt(s, "RefreshRememberSort", 1);
    listLayout.RefreshRememberFieldSizes = m_profile.ReadInt(s, "RefreshRememberFieldSizes", 1);
    listLayout.RefreshRememberOffsets = m_profile.ReadInt(s, "RefreshRememberOffsets", 0);
    listLayout.CacheRememberOffsets = m_profile.ReadInt(s, "CacheRememberOffsets", 1);
    listLayout.CacheRememberSel = m_profile.ReadInt(s, "CacheRememberSel", 1);
    listLayout.EntrySpacing = Bounded(m_profile.ReadInt(s, "EntrySpacing", 7), 0, kMaxEntrySpacing, 7);
    // Fixed at 0: no value is read for it here, and SaveListLayout writes none.
    listLayout.ExplorerMode = 0;
}

void Preferences::LoadGradients()
{
    appearance.TitleAuto98 = m_profile.ReadInt("Gradients", "TitleAuto98", 1);
    appearance.TitleGradientStyle
        = static_cast<uint8_t>(m_profile.ReadInt("Gradients", "TitleGradientStyle", 1));
    appearance.LabelGradientStyle
        = static_cast<uint8_t>(m_profile.ReadInt("Gradients", "LabelGradientStyle", 4));
}

void Preferences::LoadColors()
{
    Appearance defaults = ColorDefaults();
    // The store holds signed numbers, so the default goes in as an int and the result comes back
    // as unsigned. The mask then clears the top byte and leaves a plain 24-bit colour: a stored -1
    // becomes 0xFFFFFFFF and then 0x00FFFFFF.
    for (const ColorValue& c : kColorValues)
        appearance.*c.member = static_cast<uint32_t>(
                                   m_profile.ReadInt("Colors", c.name, static_cast<int>(defaults.*c.member)))
            & 0x00FFFFFFu;
}

void Preferences::LoadFonts()
{
    // Sizes are stored in tenths of a point and turned into a font for the present screen
    // resolution, so a stored size does not depend on the display it was saved on.
    int dpi = platform::LogicalDpiY();
    for (const FontElement& e : kFontElements) {
        std::string name = e.name;
        std::string face = m_profile.ReadString("Fonts", name + "Face", e.face);
        // A size outside 10 to 1000 tenths (1 to 100 points) gives this font's own default, so a
        // stored 5 for "Status" becomes 90.
        int size = Bounded(m_profile.ReadInt("Fonts", name + "Size", e.size), kMinFontSize, kMaxFontSize, e.size);
        FontDescription font = MakeFontDescription(face, size, dpi);
        // MakeFontDescription takes face, size and resolution, so weight and slant are put on its
        // result afterwards.
        font.weight = Bounded(m_profile.ReadInt("Fonts", name + "Weight", 0), 0, kMaxFontWeight, 0);
        font.italic = m_profile.ReadInt("Fonts", name + "Italic", 0) != 0 ? 1 : 0;
        appearance.*e.member = font;
    }
}

void Preferences::LoadButtonPanel()
{
    const char* s = "ButtonPanel1";
    // At least one column is required: a stored 0 gives 6, as does a number above kMaxButtons.
    buttonPanel.Columns = static_cast<uint16_t>(Bounded(m_profile.ReadInt(s, "Columns", 6), 1, kMaxButtons, 6));
    buttonPanel.SetCount(static_cast<uint16_t>(Bounded(m_profile.ReadInt(s, "Count", 18), 0, kMaxButtons, 18)));
    for (int i = 0; i < buttonPanel.Count(); ++i) {
        // Buttons beyond the end of defaultButtonActions have no default command. With a stored
        // Count of 20 and no actions stored, buttons 18 and 19 get 0.
        int fallback = i < static_cast<int>(defaultButtonActions.size())
            ? defaultButtonActions[static_cast<size_t>(i)]
            : 0;
        int action = KnownFunction(m_profile.ReadInt(s, Numbered("%02d_Action", i), fallback), userFunctions);
        buttonPanel.SetButton(i, FunctionLabel(action, userFunctions), action);
        // Missing and empty are different here. No stored count reads as -1 and brings the
        // built-in list for this position; a stored 0 means the list was emptied and stays so.
        // Other negative numbers give an empty list too.
        int dropCount = m_profile.ReadInt(s, Numbered("%02d_DropCount", i), -1);
        std::vector<DropEntry> drops;
        if (dropCount > 0) {
            // A list never holds more than 255 entries; a bigger count is a damaged store.
            int n = std::min(dropCount, static_cast<int>(kMaxDropEntries));
            for (int j = 0; j < n; ++j) {
                int id = m_profile.ReadInt(s, Numbered("%02d_Drop_%02d_Id", i, j), 1);
                drops.push_back({ FunctionLabel(id, userFunctions), id });
            }
        } else if (dropCount == -1) {
            drops = BuiltInDropList(i);
        }
        buttonPanel.SetDropList(i, std::move(drops));
    }
}

void Preferences::LoadBookmarks()
{
    // Replaces the whole tree, so pointers into the old one are no longer valid after this.
    bookmarks = m_bookmarkStore.Load();
    // The sites' passwords arrive from the keyring after the start, into whatever tree is current.
    m_bookmarkStore.SetPasswordsFound([this] {
        // Looks at the member when the passwords arrive and not when the callback is set, so a
        // tree swapped in between is the one filled. The callback holds `this`, which ties it to
        // the lifetime of this object.
        if (bookmarks)
            m_bookmarkStore.FillPasswords(*bookmarks);
    });
}

bool Preferences::WaitForKeyring(std::chrono::milliseconds limit)
{
    // The root is dereferenced without a test, so `bookmarks` must not be null here, nor in
    // SavePreferences.
    return m_bookmarkStore.WaitForKeyring(*bookmarks, limit);
}

void Preferences::LoadToolsMenu()
{
    static constexpr int defaults[] = { 118, 119, 122, 0, 117, 0, 115, 126 };
    toolsMenu.Count = static_cast<uint8_t>(m_profile.ReadInt("ToolsMenu", "Count", 8));
    // The list starts out with the eight default entries; without clearing it the stored ones
    // would be added behind them and its length would no longer match Count.
    toolsMenu.commands.clear();
    // An id that is no longer known becomes 0 and so shows as a separator, which keeps the later
    // entries at their positions. Entries from the ninth on default to 0 as well.
    for (int i = 0; i < toolsMenu.Count; ++i)
        toolsMenu.commands.push_back(
            KnownFunction(m_profile.ReadInt("ToolsMenu", Numbered("%02d_Command", i), i < 8 ? defaults[i] : 0),
                userFunctions));
}

// Takes the present values of `ftp`; later changes to `ftp` do not show in connectDefaults until
// this runs again. The FTP e-mail address serves as the anonymous password, and the retry numbers
// become text.
void Preferences::FillConnectDefaults()
{
    connectDefaults.host.clear();
    connectDefaults.userName = kAnonymousUser;
    connectDefaults.password = ftp.Email();
    connectDefaults.anonymous = 1;
    connectDefaults.useProxy = ftp.UseProxy();
    connectDefaults.encryption = ftp.Encryption();
    connectDefaults.port = "21";
    connectDefaults.retryCount = std::to_string(ftp.RetryCount());
    connectDefaults.retryDelay = std::to_string(ftp.RetryDelay());
}

// --- Save

void Preferences::SavePreferences()
{
    TRACE("Prefs save");
    {
        // Gathers the writes below into one save of the store file. The inner block exists to end
        // the batch before the closing trace line. The "Main" and "ToolsMenu" sections are read at
        // load time but not written here.
        platform::Store::Batch batch(m_profile.Store());
        SaveFunctions();
        userFunctions.Save(m_profile);
        SaveFtp();
        SaveCache();
        SaveMiscHotkeys();
        SaveDeleteConfirmations();
        SaveListLayout();
        SaveAppearance();
        SaveFonts();
        if (MultiWindowMode == 0)
            SaveButtonPanel();
        m_profile.WriteInt("Bookmarks Bar", "Show", bookmarksBar.Show);
        m_profile.WriteInt("File Operations", "Background", BackgroundFileOps);
        m_profile.WriteInt("Bookmarks Bar", "Style", static_cast<int>(bookmarksBar.Style));
        m_bookmarkStore.Save(*bookmarks);
    }
    TRACE("Prefs save done");
}

void Preferences::SaveFunctions()
{
    for (int i = 0; i < InternalFunctionCount; ++i) {
        std::string name = FunctionName(i + 1);
        const HotkeyEntry* entry = hotkeys.Entry(i);
        // The label is written even when it is still the default name, so from the first save on
        // the stored text is what counts.
        m_profile.WriteString("InternalFunctions", name, entry->label);
        m_profile.WriteInt("InternalFunctions", name + "_VirtualKey", entry->virtualKey);
        m_profile.WriteInt("InternalFunctions", name + "_Modifiers", entry->modifiers);
    }
}

void Preferences::SaveFtp()
{
    m_profile.WriteString("FTP", "Email", ftp.Email());
    m_profile.WriteInt("FTP", "BrowseOffline", ftp.BrowseOffline());
    m_profile.WriteInt("FTP", "RetryCount", ftp.RetryCount());
    m_profile.WriteInt("FTP", "RetryDelay", ftp.RetryDelay());
    m_profile.WriteString("FTP", "ProxyHost", ftp.ProxyHost());
    m_profile.WriteInt("FTP", "ProxyPort", ftp.ProxyPort());
    m_profile.WriteInt("FTP", "UseProxy", ftp.UseProxy());
    m_profile.WriteInt("FTP", "PassiveMode", ftp.PassiveMode());
    m_profile.WriteInt("FTP", "ConnectTimeout", ftp.ConnectTimeout());
    m_profile.WriteInt("FTP", "ReplyTimeout", ftp.ReplyTimeout());
    m_profile.WriteInt("FTP", "DataTimeout", ftp.DataTimeout());
    m_profile.WriteInt("FTP", "KeepAlive", ftp.KeepAlive());
    m_profile.WriteInt("FTP", "Encryption", ftp.Encryption());
    m_profile.WriteInt("FTP", "KeepTimestamps", ftp.KeepTimes());
}

void Preferences::SaveCache()
{
    m_profile.WriteInt("Cache", "RememberFolders", cache.RememberFolders);
    m_profile.WriteInt("Cache", "CacheSize", cache.CacheSize);
}

void Preferences::SaveMiscHotkeys()
{
    m_profile.WriteInt("Misc Hotkeys", "F5Refresh", hotkeys.F5Refresh);
    m_profile.WriteInt("Misc Hotkeys", "DelDelete", hotkeys.DelDelete);
    m_profile.WriteInt("Misc Hotkeys", "InsMakedir", hotkeys.InsMakedir);
    m_profile.WriteInt("Misc Hotkeys", "SlashParent", hotkeys.SlashParent);
    m_profile.WriteInt("Viewer", "KeyLayout", hotkeys.KeyLayout);
    m_profile.WriteString("Viewer", "Editor", hotkeys.Editor);
}

void Preferences::SaveDeleteConfirmations()
{
    m_profile.WriteInt("Delete Confirmations", "SingleFile", hotkeys.SingleFile);
    m_profile.WriteInt("Delete Confirmations", "SingleFolder", hotkeys.SingleFolder);
    m_profile.WriteInt("Delete Confirmations", "MultiFile", hotkeys.MultiFile);
    m_profile.WriteInt("Delete Confirmations", "MultiFolder", hotkeys.MultiFolder);
}

void Preferences::SaveListLayout()
{
    const char* s = "Listview Layout";
    m_profile.WriteInt(s, "NumberAsKB", listLayout.NumberAsKB);
    m_profile.WriteInt(s, "UseDenomination", listLayout.UseDenomination);
    m_profile.WriteInt(s, "UseWinDefaultTime", listLayout.UseWinDefaultTime);
    // Cut on writing as well as on reading, because the member is public and a longer text may
    // have been put there since the load.
    m_profile.WriteString(s, "CustomTime", listLayout.CustomTime.substr(0, kCustomTimeLength));
    m_profile.WriteInt(s, "RefreshRememberSort", listLayout.RefreshRememberSort);
    m_profile.WriteInt(s, "RefreshRememberFieldSizes", listLayout.RefreshRememberFieldSizes);
    m_profile.WriteInt(s, "RefreshRememberOffsets", listLayout.RefreshRememberOffsets);
    m_profile.WriteInt(s, "CacheRememberSel", listLayout.CacheRememberSel);
    m_profile.WriteInt(s, "CacheRememberOffsets", listLayout.CacheRememberOffsets);
    m_profile.WriteInt(s, "EntrySpacing", listLayout.EntrySpacing);
}

void Preferences::SaveAppearance()
{
    m_profile.WriteInt("Status Layout", "NumberAsKB", StatusNumberAsKB);
    m_profile.WriteInt("Gradients", "TitleAuto98", appearance.TitleAuto98);
    m_profile.WriteInt("Gradients", "TitleGradientStyle", appearance.TitleGradientStyle);
    m_profile.WriteInt("Gradients", "LabelGradientStyle", appearance.LabelGradientStyle);
    // Each colour is written, including those that came from the desktop. After a save the next
    // load finds stored values, so a later change of the system colours no longer reaches them.
    for (const ColorValue& c : kColorValues)
        m_profile.WriteInt("Colors", c.name, static_cast<int>(appearance.*c.member));
}

void Preferences::SaveFonts()
{
    int dpi = platform::LogicalDpiY();
    for (const FontElement& e : kFontElements) {
        std::string name = e.name;
        const FontDescription& font = appearance.*e.member;
        m_profile.WriteString("Fonts", name + "Face", font.faceName);
        // The inverse of the conversion in LoadFonts: the font goes back to tenths of a point with
        // the same kind of resolution value, so the stored unit stays the one Bounded checks on
        // reading.
        m_profile.WriteInt("Fonts", name + "Size", FontSizeTenths(font, dpi));
        m_profile.WriteInt("Fonts", name + "Weight", font.weight);
        m_profile.WriteInt("Fonts", name + "Italic", font.italic);
    }
}

void Preferences::SaveButtonPanel()
{
    const char* s = "ButtonPanel1";
    m_profile.WriteInt(s, "Columns", buttonPanel.Columns);
    m_profile.WriteInt(s, "Count", buttonPanel.Count());
    for (int i = 0; i < buttonPanel.Count(); ++i) {
        const ButtonRecord* button = buttonPanel.Button(i);
        m_profile.WriteInt(s, Numbered("%02d_Action", i), button->action);
        // Written for an empty list too. The stored 0 is what keeps LoadButtonPanel from bringing
        // back the built-in list.
        m_profile.WriteInt(s, Numbered("%02d_DropCount", i), static_cast<int>(button->drops.size()));
        for (size_t j = 0; j < button->drops.size(); ++j)
            m_profile.WriteInt(s, Numbered("%02d_Drop_%02d_Id", i, static_cast<int>(j)), button->drops[j].id);
    }
}

} // namespace moraine
