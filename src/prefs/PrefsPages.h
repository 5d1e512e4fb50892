// The pages of the preferences dialog. Each reads its settings when made, writes them at Apply
// (OK) and, where it changed live settings, restores them at Cancel. Their controls carry object
// names (the setting or the button they stand for) so that tests can find them.
#pragma once

#include "prefs/PrefsPage.h"
#include "prefs/PrefsPickers.h"
#include "settings/Appearance.h"
#include "settings/BookmarksBarSettings.h"
#include "settings/ButtonPanelLayout.h"
#include "settings/ToolsMenuList.h"
#include "settings/UserFunctions.h"

#include <array>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace moraine {

class BookmarkNode;
class ButtonBar;
class CacheSettings;
class FTPSettings;
class HotKeyEdit;
class HotkeySettings;
class LabelWnd;
class NumberField;
class Prompts;
struct ListLayoutSettings;

// "FTP": the e-mail address for anonymous logins, retries, the proxy, how data connections are
// opened and the engine's time limits.
class FtpPage : public PrefsPage {
public:
    FtpPage(FTPSettings& ftp, QWidget* parent);
    void Apply() override;
    NumberField* InvalidField() const override;
    // "Use proxy" without a proxy host: every site would be asked of an empty host.
    QWidget* RefusedField(std::string& why) const override;

private:
    FTPSettings& m_ftp;
    QLineEdit* m_email;
    NumberField* m_retries;
    NumberField* m_delay;
    QLineEdit* m_proxyHost;
    NumberField* m_proxyPort;
    QCheckBox* m_useProxy;
    QCheckBox* m_passive;
    QComboBox* m_encryption;
    QCheckBox* m_keepTimes;
    NumberField* m_connectTimeout;
    NumberField* m_replyTimeout;
    NumberField* m_dataTimeout;
    NumberField* m_keepAlive;
};

// "Cache": the number of cached folders (at the next start) and whether the listers reopen their
// last folders.
class CachePage : public PrefsPage {
public:
    CachePage(CacheSettings& cache, QWidget* parent);
    void Apply() override;

private:
    CacheSettings& m_cache;
    QSpinBox* m_size;
    QCheckBox* m_remember;
    int m_shownSize; // the size as the spin box showed it at first
};

// "Statusline": sizes in the status line in bytes or in kilobytes.
class StatusPage : public PrefsPage {
public:
    StatusPage(int& numberAsKB, QWidget* parent);
    void Apply() override;

private:
    int& m_numberAsKB;
    QRadioButton* m_kilobytes;
};

// "File operations": whether Copy, Move and Delete run in the background (the Jobs window shows
// them; Shift with the command does so either way).
class FileOpsPage : public PrefsPage {
public:
    FileOpsPage(int& background, QWidget* parent);
    void Apply() override;

private:
    int& m_background;
    QCheckBox* m_box;
};

// "Dirwindows": how lists show sizes and times, what a refresh and a folder shown from the cache
// keep, and the row spacing.
class DirPage : public PrefsPage {
public:
    DirPage(ListLayoutSettings& layout, QWidget* parent);
    void Apply() override;
    NumberField* InvalidField() const override;

private:
    ListLayoutSettings& m_layout;
    QRadioButton* m_kilobytes;
    QCheckBox* m_denomination;
    QCheckBox* m_systemTime;
    QLineEdit* m_customTime;
    QCheckBox* m_refreshSort;
    QCheckBox* m_refreshSizes;
    QCheckBox* m_refreshOffsets;
    QCheckBox* m_cacheSelection;
    QCheckBox* m_cacheOffsets;
    NumberField* m_spacing;
};

// A page with nothing on it yet; its tab is shown disabled.
class LaterPage : public PrefsPage {
public:
    explicit LaterPage(QWidget* parent);
};

// "Bookmarks": the bookmark tree, edited in place (Cancel keeps what was done here).
class BookmarksPage : public PrefsPage {
public:
    BookmarksPage(BookmarkNode& root, Prompts& prompts, PrefsPickers pickers, QWidget* parent);
    void Apply() override;
    NumberField* InvalidField() const override;

    QTreeWidget* Tree() const { return m_tree; }
    // The node of a tree item.
    static BookmarkNode* NodeOf(const QTreeWidgetItem* item);

private:
    void Fill(QTreeWidgetItem* item, BookmarkNode& node);
    void SelectionChanged();
    void StoreFields();
    void ShowNode(BookmarkNode* node);
    void EnableSiteFields();
    void Add(bool folder);
    void Remove();
    void Browse();

    BookmarkNode& m_root;
    Prompts& m_prompts;
    PrefsPickers m_pickers;
    BookmarkNode* m_shown = nullptr;
    QTreeWidgetItem* m_shownItem = nullptr;
    QTreeWidget* m_tree;
    QLineEdit* m_name;
    QLineEdit* m_path;
    QPushButton* m_browse;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_ftp;
    NumberField* m_port;
    QCheckBox* m_proxy;
    QComboBox* m_encryption;
    QPushButton* m_add;
    QPushButton* m_newFolder;
    QPushButton* m_remove;
    std::array<QLabel*, 4> m_fieldLabels {};
};

// "Bookmarks Bar": whether the bar shows and whether its buttons show text, icons or both; at OK.
class BookmarksBarPage : public PrefsPage {
public:
    BookmarksBarPage(BookmarksBarSettings& bar, QWidget* parent);
    void Apply() override;

private:
    BookmarksBarSettings& m_bar;
    QCheckBox* m_show;
    QButtonGroup* m_style;
};

// "Color/Font": the title bar and label gradients, the colours and fonts of every element, on a
// private copy of the appearance written back at Apply.
class ColorFontPage : public PrefsPage {
public:
    ColorFontPage(Appearance& appearance, PrefsPickers pickers, QWidget* parent);
    void Apply() override;

    // The element list's rows, in order ("Statusbar" first).
    static constexpr int kElementCount = 10;
    void SelectElement(int row);
    void ChooseForeground();
    void ChooseBackground();
    void ChooseFont();
    const Appearance& Copy() const { return m_copy; }
    LabelWnd* Sample() const { return m_sample; }

private:
    void ShowElement();

    Appearance& m_appearance;
    Appearance m_copy;
    PrefsPickers m_pickers;
    QCheckBox* m_desktopTitle;
    QButtonGroup* m_titleStyle;
    QButtonGroup* m_labelStyle;
    QListWidget* m_elements;
    LabelWnd* m_sample;
    QPushButton* m_fore;
    QPushButton* m_back;
    QPushButton* m_font;
};

// "General" of the button panel: columns and rows of the live button layout, with a preview.
class PanelGeneralPage : public PrefsPage {
public:
    PanelGeneralPage(ButtonPanelLayout& layout, QWidget* parent);
    ButtonBar* Preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Resize();
    void ShowLayout();

    ButtonPanelLayout& m_layout;
    ButtonPanelLayout m_opened; // the layout as it was when the page was shown
    QSpinBox* m_columns;
    QSpinBox* m_rows;
    ButtonBar* m_preview;
    bool m_filling = false;
};

// "Panel layout": each button's function and drop-down list, edited live; Cancel restores the
// layout as it was when the dialog opened. The user functions are offered after the internal ones.
class PanelLayoutPage : public PrefsPage {
public:
    PanelLayoutPage(ButtonPanelLayout& layout, const UserFunctionList& user, QWidget* parent);
    void Apply() override;
    void Cancel() override;

    ButtonBar* Preview() const { return m_preview; }
    void ShowButton(int index);
    int ShownButton() const { return m_shown; }
    // "<--": the function at `row` of the function list goes to the end of the button's list.
    void AddFunction(int row);
    // "-->", "Up", "Down" on the selected entry of the button's list.
    void RemoveEntry();
    void MoveEntry(int delta);
    QListWidget* Entries() const { return m_entries; }
    QListWidget* FunctionList() const { return m_functions; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillPreview();
    void FillFunctions();
    void Store();

    ButtonPanelLayout& m_layout;
    const UserFunctionList& m_user;
    ButtonPanelLayout m_backup;
    int m_shown = 0;
    ButtonBar* m_preview;
    QListWidget* m_functions;
    QListWidget* m_entries;
};

// "Functions": each internal function's label and hotkey (edited live, kept at Cancel), the four
// key switches and the delete confirmations; below the internal functions the user functions, whose
// hotkeys are set here too (their names on their own page).
class FunctionsPage : public PrefsPage {
public:
    FunctionsPage(HotkeySettings& hotkeys, UserFunctionList& user, QWidget* parent);
    void Apply() override;

    // Row `index` of the list: an internal function's position - 1, or InternalFunctionCount and on a user function.
    void ShowFunction(int index);
    HotKeyEdit* HotKey() const { return m_hotKey; }
    // Gives the functions the keys of a layout (KeyLayout): the page shows them at once.
    void ChooseKeyLayout(int layout);
    QListWidget* FunctionList() const { return m_functions; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillFunctions();
    void StoreShown();
    void StoreConfirmations();

    HotkeySettings& m_hotkeys;
    UserFunctionList& m_user;
    int m_shown = -1;
    int m_shownUser = 0; // the id of the user function shown, 0 for an internal one
    QListWidget* m_functions;
    QLineEdit* m_label;
    HotKeyEdit* m_hotKey;
    QCheckBox* m_insert;
    QCheckBox* m_delete;
    QCheckBox* m_f5;
    QCheckBox* m_slash;
    std::array<QCheckBox*, 4> m_confirm {};
    QComboBox* m_layout;
    QLineEdit* m_editor;
};

// "User Functions": the user's own functions, edited live; Cancel restores the list as it was when
// the dialog opened, OK takes the buttons and Tools entries of removed functions away and gives the
// others their new names.
class UserFunctionsPage : public PrefsPage {
public:
    UserFunctionsPage(UserFunctionList& user, ButtonPanelLayout& layout, ToolsMenuList& tools, QWidget* parent);
    void Apply() override;
    void Cancel() override;

    // "New": a function named "New function" at the end of the list, shown; "Remove" the shown one.
    void AddFunction();
    void RemoveFunction();
    void MoveFunction(int delta);
    void ShowFunction(int row);
    QListWidget* List() const { return m_list; }

private:
    void StoreShown();
    void EnableFields();

    UserFunctionList& m_user;
    ButtonPanelLayout& m_layout;
    ToolsMenuList& m_tools;
    UserFunctionList m_backup;
    int m_shown = -1;
    bool m_filling = false;
    QListWidget* m_list;
    QLineEdit* m_name;
    QLineEdit* m_program;
    QLineEdit* m_arguments;
    QButtonGroup* m_folder;
    QButtonGroup* m_output;
    QCheckBox* m_ask;
    QCheckBox* m_reread;
    QLineEdit* m_terminal;
    QPushButton* m_remove;
    QWidget* m_fields;
};

} // namespace moraine
