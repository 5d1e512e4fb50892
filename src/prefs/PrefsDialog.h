// PrefsDialog: "Settings for Moraine 98", the preferences dialog. Three group buttons at the left
// choose which pages the tab bar offers; the pages edit the live settings as each page says. OK
// runs every page's Apply in grid order, Cancel every page's Cancel. The frame applies the
// settings to its windows afterwards (ZKServerWnd::ApplyPreferences).
#pragma once

#include "prefs/PrefsPickers.h"

#include <QDialog>
#include <QStringList>

#include <array>

class QButtonGroup;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace moraine {

class Preferences;
class PrefsPage;
class Prompts;

// Main thread only; modal.
class PrefsDialog : public QDialog {
public:
    static constexpr const char* kCaption = "Settings for Moraine 98";
    static constexpr int kGroupCount = 3;
    static constexpr int kTabCount = 5;

    // The settings are not owned and outlive the dialog; `prompts` asks for new bookmark names.
    PrefsDialog(Preferences& prefs, Prompts& prompts, PrefsPickers pickers, QWidget* parent = nullptr);

    // Shows the tabs of group 0 "General", 1 "Layout" or 2 "Button Panel" and the group's first page.
    void SelectGroup(int group);
    void SelectTab(int tab);
    int Group() const { return m_group; }
    QStringList TabNames() const;
    bool TabEnabled(int tab) const;
    // The page at a place of the grid; null where the grid has none.
    PrefsPage* Page(int group, int tab) const;
    PrefsPage* ShownPage() const;
    QPushButton* ApplyButton() const { return m_apply; }

    // OK: a number field holding no number it takes is named in a message and nothing is stored;
    // otherwise every page applies, in grid order, and the dialog closes.
    void accept() override;
    // Cancel: every page's Cancel, and the dialog closes.
    void reject() override;

private:
    void BuildPages(Preferences& prefs, Prompts& prompts, const PrefsPickers& pickers);

    Prompts& m_prompts;
    std::array<std::array<PrefsPage*, kTabCount>, kGroupCount> m_pages {}; // children of m_stack
    QButtonGroup* m_groups;
    QTabBar* m_tabs;
    QStackedWidget* m_stack;
    QPushButton* m_apply;
    int m_group = -1;
    bool m_filling = false;
};

} // namespace moraine
