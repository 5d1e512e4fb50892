// "Synchronize folders": two boxes, each enabling its three choices.
#include "dialogs/SynchronizeDialog.h"

#include "dialogs/DialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace moraine {

namespace {

// Lets the user choose how entries are selected by time, by size and by lacking a counterpart. The
// constructor builds both radio groups, and every check box toggle runs UpdateStates, which
// enables the choices and OK. After OK, ShowSynchronizeDialog reads the result through Modes(),
// where ChosenMode turns each group into a number.
QPushButton* FindButton(QDialog& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The mode is the position of the checked choice plus one, so the third button gives 3. An
// unticked box gives 0 even though one of its choices is still checked.
std::uint8_t ChosenMode(QCheckBox* box, QRadioButton* const (&choices)[3])
{
    if (!box->isChecked())
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (choices[i]->isChecked())
            return static_cast<std::uint8_t>(i + 1);
    }
    return 0;
}

} // namespace

SynchronizeDialog::SynchronizeDialog(QWidget* parent)
    : QDialog(parent)
    , m_matchTimes(new QCheckBox(QStringLiteral("Match times"), this))
    , m_matchSizes(new QCheckBox(QStringLiteral("Match sizes"), this))
    , m_unmatched(new QCheckBox(QStringLiteral("Entries without a counterpart"), this))
{
    setWindowTitle(QStringLiteral("Synchronize folders"));
    // The order of these texts fixes the mode numbers Modes() returns; moving one changes what its
    // number means.
    const QString timeTexts[3] = { QStringLiteral("Select files with newer time"),
        QStringLiteral("Select files with older time"), QStringLiteral("Select files with same time") };
    const QString sizeTexts[3] = { QStringLiteral("Select files with smaller size"),
        QStringLiteral("Select files with larger size"), QStringLiteral("Select files with equal size") };

    auto* layout = new QVBoxLayout(this);
    auto addGroup = [&](QCheckBox* box, const QString (&texts)[3], QRadioButton* (&choices)[3], int chosen) {
        // All six radio buttons have the dialog as parent, so without a group for each box Qt
        // would treat them as one exclusive set, and choosing a size would clear the time.
        auto* group = new QButtonGroup(this);
        auto* column = new QVBoxLayout;
        column->addWidget(box);
        for (int i = 0; i < 3; ++i) {
            choices[i] = new QRadioButton(texts[i], this);
            group->addButton(choices[i]);
            auto* indented = new QHBoxLayout;
            indented->addSpacing(20);
            indented->addWidget(choices[i]);
            column->addLayout(indented);
        }
        choices[chosen]->setChecked(true);
        layout->addLayout(column);
        connect(box, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    };
    // The last argument is an index into the texts: 0 checks "newer time" (mode 1), 1 checks
    // "larger size" (mode 2).
    addGroup(m_matchTimes, timeTexts, m_time, 0);
    addGroup(m_matchSizes, sizeTexts, m_size, 1);
    m_unmatched->setToolTip(QStringLiteral("Also select what exists only on this side"));
    layout->addWidget(m_unmatched);
    connect(m_unmatched, &QCheckBox::toggled, this, [this] { UpdateStates(); });

    QHBoxLayout* buttons = OkCancelRow(*this);
    layout->addLayout(buttons);
    // OkCancelRow hands back only the layout, so OK is looked up by its text, which works only
    // once the row exists. If no button has that text, m_ok stays null and UpdateStates leaves OK
    // alone.
    m_ok = FindButton(*this, QStringLiteral("OK"));
    // No box has been toggled yet, so the opening state has to be set here.
    UpdateStates();
}

void SynchronizeDialog::UpdateStates()
{
    for (QRadioButton* choice : m_time)
        choice->setEnabled(m_matchTimes->isChecked());
    for (QRadioButton* choice : m_size)
        choice->setEnabled(m_matchSizes->isChecked());
    if (m_ok)
        m_ok->setEnabled(m_matchTimes->isChecked() || m_matchSizes->isChecked() || m_unmatched->isChecked());
}

void SynchronizeDialog::accept()
{
    // Tests the boxes themselves, not m_ok, so the rule holds however accept() is reached.
    if (m_matchTimes->isChecked() || m_matchSizes->isChecked() || m_unmatched->isChecked())
        QDialog::accept();
}

SynchronizeModes SynchronizeDialog::Modes() const
{
    return { ChosenMode(m_matchTimes, m_time), ChosenMode(m_matchSizes, m_size), m_unmatched->isChecked() };
}

bool ShowSynchronizeDialog(QWidget* parent, SynchronizeModes& modes)
{
    SynchronizeDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    modes = dialog.Modes();
    return true;
}

}  // namespace moraine
