// The preferences dialog's shell: the group buttons, the tab bar rebuilt per group, the pages in
// one stack, and OK / Cancel over every page.
#include "prefs/PrefsDialog.h"

#include "prefs/NumberField.h"
#include "prefs/PrefsPages.h"
#include "platform/Prompts.h"
#include "settings/Preferences.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace moraine {

namespace {

// Arranges a fixed grid of settings pages, one row per group button and one column per tab, and
// ends the editing with OK or Cancel. Every page is built at once into a single stack, while the
// tab bar is emptied and refilled on each change of group. A click on a group goes through
// SelectGroup to SelectTab, which looks the page up by the current group and raises it. A shared
// flag mutes the tab bar's own signal while code changes the tabs. OK checks the whole grid before
// it lets the first page store anything.
constexpr const char* kGroupNames[PrefsDialog::kGroupCount] = { "General", "Layout", "Button Panel" };
// Rows and columns match m_pages. The nulls stand only at the end of a row, which keeps a tab's
// index in the bar equal to its column here; a null between two names would shift every later tab
// onto the wrong page.
constexpr const char* kTabNames[PrefsDialog::kGroupCount][PrefsDialog::kTabCount] = {
    { "FTP", "Cache", "Bookmarks", "Bookmarks Bar", "File operations" },
    { "Color/Font", "Statusline", "Dirwindows", nullptr, nullptr },
    { "General", "Panel layout", "Functions", "User Functions", nullptr },
};

} // namespace

PrefsDialog::PrefsDialog(Preferences& prefs, Prompts& prompts, PrefsPickers pickers, QWidget* parent)
    : QDialog(parent)
    , m_prompts(prompts)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    m_groups = new QButtonGroup(this);
    m_groups->setExclusive(true);
    auto* groupColumn = new QVBoxLayout;
    for (int g = 0; g < kGroupCount; ++g) {
        auto* button = new QPushButton(QString::fromUtf8(kGroupNames[g]), this);
        button->setObjectName(QStringLiteral("Group%1").arg(g));
        button->setCheckable(true);
        // Push buttons in a dialog are auto-default, so without this Enter on a focused group
        // button would press it instead of OK.
        button->setAutoDefault(false);
        m_groups->addButton(button, g);
        groupColumn->addWidget(button);
    }
    groupColumn->addStretch();
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs->setDrawBase(true);
    m_stack = new QStackedWidget(this);
    // The stack has to exist first, because it is the parent of every page and so also deletes
    // them.
    BuildPages(prefs, prompts, pickers);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_apply = buttons->button(QDialogButtonBox::Apply);
    // Every change takes effect at OK; there is no half-way step.
    m_apply->setEnabled(false);
    m_apply->setToolTip(QStringLiteral("Changes take effect with OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PrefsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrefsDialog::reject);

    auto* pages = new QVBoxLayout;
    pages->setSpacing(0);
    pages->addWidget(m_tabs);
    pages->addWidget(m_stack, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(groupColumn);
    body->addLayout(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    // idClicked comes from clicks only, so the setChecked in SelectGroup does not call back into
    // it.
    connect(m_groups, &QButtonGroup::idClicked, this, [this](int g) { SelectGroup(g); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (!m_filling)
            SelectTab(tab);
    });
    // Runs last, as it needs the pages, the tab bar and the group buttons; until then m_group is
    // -1 and Page finds nothing.
    SelectGroup(0);
}

void PrefsDialog::BuildPages(Preferences& prefs, Prompts& prompts, const PrefsPickers& pickers)
{
    // The Bookmarks page is given a reference to this tree, so it must exist before the pages are
    // made. The new tree stays in the settings even after Cancel.
    if (!prefs.bookmarks) {
        // Settings that were never loaded: the empty tree a first start has.
        prefs.bookmarks = std::make_unique<BookmarkNode>();
        prefs.bookmarks->name = "Bookmarks";
        prefs.bookmarks->isFolder = 1;
        prefs.bookmarks->id = 2000;
    }
    m_pages[0] = { new FtpPage(prefs.ftp, m_stack), new CachePage(prefs.cache, m_stack),
        new BookmarksPage(*prefs.bookmarks, prompts, pickers, m_stack), new BookmarksBarPage(prefs.bookmarksBar, m_stack),
        new FileOpsPage(prefs.BackgroundFileOps, m_stack) };
    m_pages[1] = { new ColorFontPage(prefs.appearance, pickers, m_stack), new StatusPage(prefs.StatusNumberAsKB, m_stack),
        new DirPage(prefs.listLayout, m_stack), nullptr, nullptr };
    m_pages[2] = { new PanelGeneralPage(prefs.buttonPanel, m_stack),
        new PanelLayoutPage(prefs.buttonPanel, prefs.userFunctions, m_stack),
        new FunctionsPage(prefs.hotkeys, prefs.userFunctions, m_stack),
        new UserFunctionsPage(prefs.userFunctions, prefs.buttonPanel, prefs.toolsMenu, m_stack), nullptr };
    for (int g = 0; g < kGroupCount; ++g)
        for (int t = 0; t < kTabCount; ++t)
            if (PrefsPage* page = m_pages[g][t]) {
                // A page exists only where kTabNames has a name, so the name read here is not
                // null.
                page->setObjectName(QString::fromUtf8(kTabNames[g][t]));
                m_stack->addWidget(page);
            }
}

void PrefsDialog::SelectGroup(int group)
{
    if (group < 0 || group >= kGroupCount)
        return;
    m_group = group;
    m_groups->button(group)->setChecked(true);
    // Removing and adding tabs moves the current index, and each move emits currentChanged.
    // Unmuted, that would call SelectTab on a half-filled bar; from "General" to "Layout", for
    // instance, five removals and three additions.
    m_filling = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (int t = 0; t < kTabCount; ++t) {
        if (!kTabNames[group][t])
            continue;
        const int index = m_tabs->addTab(QString::fromUtf8(kTabNames[group][t]));
        // The pages still to come are shown, not offered.
        if (dynamic_cast<LaterPage*>(m_pages[group][t])) {
            m_tabs->setTabEnabled(index, false);
            m_tabs->setTabToolTip(index, QStringLiteral("To be continued.."));
        }
    }
    m_tabs->setCurrentIndex(0);
    m_filling = false;
    // The signal was muted during the refill, so the stack still shows the old group's page until
    // this call.
    SelectTab(0);
}

void PrefsDialog::SelectTab(int tab)
{
    // The tab is looked up in the current group, so a caller that wants another group calls
    // SelectGroup first. An index of -1, which an empty bar reports, gives no page and ends here.
    PrefsPage* page = Page(m_group, tab);
    if (!page || !m_tabs->isTabEnabled(tab))
        return;
    // Equal when the user clicked the tab; different when code asked for it, and then the bar
    // follows without a second SelectTab.
    if (m_tabs->currentIndex() != tab) {
        m_filling = true;
        m_tabs->setCurrentIndex(tab);
        m_filling = false;
    }
    m_stack->setCurrentWidget(page);
}

QStringList PrefsDialog::TabNames() const
{
    QStringList names;
    for (int i = 0; i < m_tabs->count(); ++i)
        names << m_tabs->tabText(i);
    return names;
}

bool PrefsDialog::TabEnabled(int tab) const
{
    return m_tabs->isTabEnabled(tab);
}

PrefsPage* PrefsDialog::Page(int group, int tab) const
{
    if (group < 0 || group >= kGroupCount || tab < 0 || tab >= kTabCount)
        return nullptr;
    return m_pages[static_cast<size_t>(group)][static_cast<size_t>(tab)];
}

PrefsPage* PrefsDialog::ShownPage() const
{
    // The cast holds because BuildPages puts nothing but PrefsPage objects into the stack.
    return static_cast<PrefsPage*>(m_stack->currentWidget());
}

void PrefsDialog::accept()
{
    // First pass: look for a refusal before any Apply runs. RefusedField is asked only when the
    // page has no InvalidField, so it can rely on its numbers being in range. The first refusal in
    // grid order is brought to the front, reported and focused, and the dialog stays open.
    for (int g = 0; g < kGroupCount; ++g)
        for (int t = 0; t < kTabCount; ++t) {
            PrefsPage* page = m_pages[static_cast<size_t>(g)][static_cast<size_t>(t)];
            NumberField* bad = page ? page->InvalidField() : nullptr;
            std::string why;
            QWidget* refused = page && !bad ? page->RefusedField(why) : nullptr;
            if (!bad && !refused)
                continue;
            SelectGroup(g);
            SelectTab(t);
            m_prompts.ReportMessage(bad ? bad->RangeMessage() : why, MB_OK | MB_ICONSTOP);
            if (bad) {
                bad->setFocus();
                bad->selectAll();
            } else {
                refused->setFocus();
            }
            return;
        }
    // Second pass, reached only when no page objected. "User Functions" is last in the grid, so
    // its Apply follows those of the pages that edit the button layout and the hotkeys.
    for (auto& group : m_pages)
        for (PrefsPage* page : group)
            if (page)
                page->Apply();
    QDialog::accept();
}

// Qt also calls this for Escape and for closing the window, so those undo live edits as the Cancel
// button does.
void PrefsDialog::reject()
{
    for (auto& group : m_pages)
        for (PrefsPage* page : group)
            if (page)
                page->Cancel();
    QDialog::reject();
}

} // namespace moraine
