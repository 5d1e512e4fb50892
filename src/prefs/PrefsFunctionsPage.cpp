// The "Functions" page: each function's label and hotkey, the four key switches and, while
// "Delete" is shown, its four confirmations.
#include "prefs/HotKeyEdit.h"
#include "prefs/PrefsPages.h"
#include "settings/HotkeySettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace moraine {

namespace {

constexpr int kDeleteIndex = 11; // "Delete", command 112

QCheckBox* Box(const char* text, const char* name, int value, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(value != 0);
    return box;
}

} // namespace

FunctionsPage::FunctionsPage(HotkeySettings& hotkeys, QWidget* parent)
    : PrefsPage(parent)
    , m_hotkeys(hotkeys)
{
    m_functions = new QListWidget(this);
    m_functions->setObjectName(QStringLiteral("Functions"));
    for (int id = kFirstFunctionId; id <= kLastFunctionId; ++id) {
        const std::string_view name = InternalFunctionName(id);
        m_functions->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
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
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(confirm);
    right->addWidget(misc);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_functions);
    layout->addLayout(right, 1);

    connect(m_functions, &QListWidget::currentRowChanged, this, [this](int row) { ShowFunction(row); });
    m_functions->setCurrentRow(0);
}

void FunctionsPage::StoreShown()
{
    if (m_shown < 0)
        return;
    m_hotkeys.SetKey(m_shown, m_hotKey->VirtualKey(), m_hotKey->Modifiers());
    m_hotkeys.SetLabel(m_shown, m_label->text().toStdString());
}

void FunctionsPage::StoreConfirmations()
{
    m_hotkeys.SingleFile = m_confirm[0]->isChecked() ? 1 : 0;
    m_hotkeys.SingleFolder = m_confirm[1]->isChecked() ? 1 : 0;
    m_hotkeys.MultiFile = m_confirm[2]->isChecked() ? 1 : 0;
    m_hotkeys.MultiFolder = m_confirm[3]->isChecked() ? 1 : 0;
}

void FunctionsPage::ShowFunction(int index)
{
    const HotkeyEntry* entry = m_hotkeys.Entry(index);
    if (!entry || index == m_shown)
        return;
    StoreShown();
    if (m_shown == kDeleteIndex) {
        StoreConfirmations();
        for (QCheckBox* box : m_confirm) {
            box->setChecked(false);
            box->setEnabled(false);
        }
    }
    m_shown = index;
    if (m_functions->currentRow() != index)
        m_functions->setCurrentRow(index);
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

void FunctionsPage::Apply()
{
    StoreShown();
    m_hotkeys.InsMakedir = m_insert->isChecked() ? 1 : 0;
    m_hotkeys.DelDelete = m_delete->isChecked() ? 1 : 0;
    m_hotkeys.F5Refresh = m_f5->isChecked() ? 1 : 0;
    m_hotkeys.SlashParent = m_slash->isChecked() ? 1 : 0;
    if (m_shown == kDeleteIndex)
        StoreConfirmations();
}

} // namespace moraine
