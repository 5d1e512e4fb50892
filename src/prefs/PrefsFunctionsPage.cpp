// The "Functions" page: each function's label and hotkey, the four key switches and, while
// "Delete" is shown, its four confirmations.
#include "prefs/HotKeyEdit.h"
#include "prefs/PrefsPages.h"
#include "settings/HotkeySettings.h"
#include "settings/UserFunctions.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace moraine {

namespace {

// Edits one function at a time in a shared set of fields, for a list that holds the internal
// functions first and the user functions after them. Selecting a row runs ShowFunction, which
// stores the fields into the function shown before and then loads the new one; m_shown and
// m_shownUser say where the fields belong. Hotkeys, labels and confirmations therefore reach the
// settings as the user moves about, while the editor and the key switches wait for Apply, except
// that choosing a key layout stores the F5 switch. Each time the page appears it rebuilds the list
// and finds its function again.
constexpr int kDeleteIndex = 11; // "Delete", command 112

// Any value but 0 shows as checked; the page writes back 1 or 0, so a stored 5 becomes 1.
QCheckBox* Box(const char* text, const char* name, int value, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(value != 0);
    return box;
}

} // namespace

FunctionsPage::FunctionsPage(HotkeySettings& hotkeys, UserFunctionList& user, QWidget* parent)
    : PrefsPage(parent)
    , m_hotkeys(hotkeys)
    , m_user(user)
{
    m_functions = new QListWidget(this);
    m_functions->setObjectName(QStringLiteral("Functions"));
    FillFunctions();
    m_label = new QLineEdit(this);
    m_label->setObjectName(QStringLiteral("Label"));
    m_label->setMaxLength(static_cast<int>(kHotkeyLabelLength));
    m_hotKey = new HotKeyEdit(this);
    m_hotKey->setObjectName(QStringLiteral("HotKey"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("ClearHotKey"));
    clear->setToolTip(QStringLiteral("No hotkey for this function (Backspace in the field does the same)"));
    connect(clear, &QPushButton::clicked, m_hotKey, &HotKeyEdit::Clear);

    m_insert = Box("Insert key creates a new folder", "InsMakedir", hotkeys.InsMakedir, this);
    m_delete = Box("Delete key deletes selected entries", "DelDelete", hotkeys.DelDelete, this);
    m_f5 = Box("F5 does refresh", "F5Refresh", hotkeys.F5Refresh, this);
    m_slash = Box("Keypad / does parent", "SlashParent", hotkeys.SlashParent, this);
    const char* confirmTexts[] = { "Confirm on single file", "Confirm on single folder", "Confirm on multi files",
        "Confirm on multi folders" };
    const char* confirmNames[] = { "SingleFile", "SingleFolder", "MultiFile", "MultiFolder" };
    // The order single file, single folder, multi files, multi folders is shared with
    // StoreConfirmations and with the values in ShowFunction. The boxes start empty and disabled
    // and get their values when "Delete" is shown.
    for (size_t i = 0; i < m_confirm.size(); ++i) {
        m_confirm[i] = Box(confirmTexts[i], confirmNames[i], 0, this);
        m_confirm[i]->setEnabled(false);
    }

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(m_hotKey, 1);
    keyRow->addWidget(clear);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), m_label);
    form->addRow(QStringLiteral("Hotkey"), keyRow);
    auto* confirm = new QGroupBox(QStringLiteral("Delete confirmations"), this);
    auto* confirmBox = new QVBoxLayout(confirm);
    for (QCheckBox* box : m_confirm)
        confirmBox->addWidget(box);
    auto* misc = new QGroupBox(QStringLiteral("Misc hotkeys"), this);
    auto* miscBox = new QVBoxLayout(misc);
    for (QCheckBox* box : { m_insert, m_delete, m_f5, m_slash })
        miscBox->addWidget(box);
    m_layout = new QComboBox(this);
    m_layout->setObjectName(QStringLiteral("KeyLayout"));
    // The index of an item is passed to ApplyKeyLayout as the layout, so the order of the two
    // items matters.
    m_layout->addItem(QStringLiteral("Moraine"));
    m_layout->addItem(QStringLiteral("Commander"));
    m_layout->setCurrentIndex(hotkeys.KeyLayout == kCommanderKeys ? 1 : 0);
    m_layout->setToolTip(QStringLiteral("Commander: F3 View, F4 Edit, F5 Copy, F6 Move, Shift+F6 Rename, F7 New Folder, "
                                        "F8 Delete, Ctrl+R Refresh, Alt+F7 Find; every other key stays"));
    // activated is emitted only for the user's choice, so the setCurrentIndex in ChooseKeyLayout
    // does not start it again. It also comes when the current item is picked once more, which
    // applies that layout anew.
    connect(m_layout, &QComboBox::activated, this, [this](int index) { ChooseKeyLayout(index); });
    m_editor = new QLineEdit(QString::fromStdString(hotkeys.Editor), this);
    m_editor->setObjectName(QStringLiteral("Editor"));
    m_editor->setMaxLength(static_cast<int>(kEditorLength));
    m_editor->setPlaceholderText(QStringLiteral("$VISUAL or $EDITOR in a terminal, else the desktop's"));
    m_editor->setToolTip(QStringLiteral("The program Edit starts, with its arguments; the file is added as the last one"));
    auto* keys = new QFormLayout;
    keys->addRow(QStringLiteral("Key layout"), m_layout);
    keys->addRow(QStringLiteral("Editor"), m_editor);

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(confirm);
    right->addWidget(misc);
    right->addLayout(keys);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_functions);
    layout->addLayout(right, 1);

    connect(m_functions, &QListWidget::currentRowChanged, this, [this](int row) { ShowFunction(row); });
    // Done after the connection and after all fields exist, since the row change fills them
    // through ShowFunction.
    m_functions->setCurrentRow(0);
}

void FunctionsPage::FillFunctions()
{
    // Clearing the list changes its current row; without the blocker ShowFunction would run in the
    // middle of the refill.
    const QSignalBlocker quiet(m_functions);
    m_functions->clear();
    for (int id = kFirstFunctionId; id <= kLastFunctionId; ++id) {
        const std::string_view name = InternalFunctionName(id);
        m_functions->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    for (const UserFunction& f : m_user.functions)
        m_functions->addItem(QString::fromStdString(FunctionLabel(f.id, m_user)));
}

void FunctionsPage::showEvent(QShowEvent* event)
{
    // The User Functions page may have added, removed or renamed some meanwhile.
    StoreShown();
    if (m_shown == kDeleteIndex)
        StoreConfirmations(); // shown again from the settings below
    // Fallback row: an internal function keeps its place, a user function that has since been
    // removed gives way to row 0.
    int row = m_shown < InternalFunctionCount ? m_shown : 0;
    // A user function is found by its id, because its row may have moved: shown as the fourth, it
    // becomes InternalFunctionCount + 2 once an earlier one is removed.
    for (std::size_t i = 0; m_shownUser != 0 && i < m_user.functions.size(); ++i)
        if (m_user.functions[i].id == m_shownUser)
            row = InternalFunctionCount + static_cast<int>(i);
    FillFunctions();
    // The fields are already stored. With nothing marked as shown, ShowFunction neither returns
    // early for an unchanged row nor stores the old fields into whatever now stands there.
    m_shown = -1;
    m_shownUser = 0;
    ShowFunction(std::max(row, 0));
    PrefsPage::showEvent(event);
}

void FunctionsPage::StoreShown()
{
    // For a user function only the hotkey is stored; its name is read-only here, and the label
    // field may have cut it to kHotkeyLabelLength.
    if (m_shownUser != 0) {
        if (UserFunction* f = m_user.Find(m_shownUser)) {
            f->virtualKey = m_hotKey->VirtualKey();
            f->modifiers = m_hotKey->Modifiers();
        }
        // Returns even if the function is gone, since m_shown is then a row past the internal
        // functions and must not reach SetKey.
        return;
    }
    if (m_shown < 0)
        return;
    m_hotkeys.SetKey(m_shown, m_hotKey->VirtualKey(), m_hotKey->Modifiers());
    m_hotkeys.SetLabel(m_shown, m_label->text().toStdString());
}

// Call only while "Delete" is shown; at other times the boxes are cleared, and this would store
// four zeros.
void FunctionsPage::StoreConfirmations()
{
    m_hotkeys.SingleFile = m_confirm[0]->isChecked() ? 1 : 0;
    m_hotkeys.SingleFolder = m_confirm[1]->isChecked() ? 1 : 0;
    m_hotkeys.MultiFile = m_confirm[2]->isChecked() ? 1 : 0;
    m_hotkeys.MultiFolder = m_confirm[3]->isChecked() ? 1 : 0;
}

void FunctionsPage::ShowFunction(int index)
{
    // Internal rows come out negative; InternalFunctionCount + 2 gives 2, the third user function.
    const int userIndex = index - InternalFunctionCount;
    const bool user = userIndex >= 0 && userIndex < static_cast<int>(m_user.functions.size());
    const HotkeyEntry* entry = m_hotkeys.Entry(index);
    if ((!entry && !user) || index == m_shown)
        return;
    // Must come before m_shown and m_shownUser change, as they tell StoreShown whose values the
    // fields hold.
    StoreShown();
    m_shownUser = 0;
    // Leaving "Delete": the boxes are stored first and cleared afterwards.
    if (m_shown == kDeleteIndex) {
        StoreConfirmations();
        for (QCheckBox* box : m_confirm) {
            box->setChecked(false);
            box->setEnabled(false);
        }
    }
    // Set before the list's row, because setCurrentRow calls this method again and that inner call
    // ends at the check for an unchanged index.
    m_shown = index;
    if (m_functions->currentRow() != index)
        m_functions->setCurrentRow(index);
    if (user) {
        // A user function's name is its own page's; its hotkey is set here like any other.
        const UserFunction& f = m_user.functions[static_cast<std::size_t>(userIndex)];
        m_shownUser = f.id;
        m_hotKey->SetHotKey(f.virtualKey, f.modifiers);
        m_label->setText(QString::fromStdString(f.name));
        m_label->setEnabled(false);
        m_label->setToolTip(QStringLiteral("Named on the User Functions page"));
        return;
    }
    m_label->setEnabled(true);
    m_label->setToolTip(QString());
    // entry is not null here: a row with neither an entry nor a user function was turned away
    // above.
    m_hotKey->SetHotKey(entry->virtualKey, entry->modifiers);
    m_label->setText(QString::fromStdString(entry->label));
    if (index == kDeleteIndex) {
        const int values[] = { m_hotkeys.SingleFile, m_hotkeys.SingleFolder, m_hotkeys.MultiFile, m_hotkeys.MultiFolder };
        for (size_t i = 0; i < m_confirm.size(); ++i) {
            m_confirm[i]->setEnabled(true);
            m_confirm[i]->setChecked(values[i] != 0);
        }
    }
}

// There is no Cancel counterpart, so what StoreShown and StoreConfirmations wrote earlier stays
// when the dialog is cancelled.
void FunctionsPage::Apply()
{
    StoreShown();
    m_hotkeys.InsMakedir = m_insert->isChecked() ? 1 : 0;
    m_hotkeys.DelDelete = m_delete->isChecked() ? 1 : 0;
    m_hotkeys.F5Refresh = m_f5->isChecked() ? 1 : 0;
    m_hotkeys.SlashParent = m_slash->isChecked() ? 1 : 0;
    m_hotkeys.Editor = m_editor->text().trimmed().toStdString();
    // If another function is shown, the confirmations were already stored on leaving "Delete".
    if (m_shown == kDeleteIndex)
        StoreConfirmations();
}

void FunctionsPage::ChooseKeyLayout(int layout)
{
    // A hotkey still in the field goes into the settings first; otherwise the reload below would
    // discard it even where the layout leaves that key alone.
    StoreShown();
    // ApplyKeyLayout works on the settings, so it must start from the box as it stands now and not
    // from the value read at opening; the result is then shown in the box again.
    m_hotkeys.F5Refresh = m_f5->isChecked() ? 1 : 0;
    ApplyKeyLayout(m_hotkeys, layout);
    m_f5->setChecked(m_hotkeys.F5Refresh != 0);
    m_layout->setCurrentIndex(m_hotkeys.KeyLayout == kCommanderKeys ? 1 : 0);
    // Without this reload the field would keep the old key, and the next StoreShown would write it
    // over the one the layout has just set. With "Delete" shown and Commander chosen, for example,
    // F8 would be lost again.
    if (const HotkeyEntry* entry = m_hotkeys.Entry(m_shown))
        m_hotKey->SetHotKey(entry->virtualKey, entry->modifiers);
}

} // namespace moraine
