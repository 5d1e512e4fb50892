// "Find": the pattern and text rows, then the size and the date groups, each behind its box.
#include "dialogs/FindDialog.h"

#include "core/Report.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/NumberSpin.h"
#include "handlers/dir/FindCriteria.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace moraine {

namespace {

std::string Bytes(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

// The number leaves as the text in the box, not as a value, so judging it is left to
// FindFormRefusal().
std::string Bytes(const NumberSpin* spin)
{
    return spin->Text().toStdString();
}

// Day and month are not padded: 5 March 2024 gives "5.3.2024".
QString Today()
{
    const QDate today = QDate::currentDate();
    return QStringLiteral("%1.%2.%3").arg(today.day()).arg(today.month()).arg(today.year());
}

} // namespace

// Starts from fixed defaults, not from an earlier search: case ignored, size and date matching
// off, and the first date set to today with the second left empty.
FindDialog::FindDialog(QWidget* parent)
    : QDialog(parent)
    , m_pattern(new QLineEdit(this))
    , m_text(new QLineEdit(this))
    , m_ignoreCase(new QCheckBox(QStringLiteral("Ignore case"), this))
    , m_matchSize(new QCheckBox(QStringLiteral("Match Size"), this))
    , m_greater(new QRadioButton(QStringLiteral("Greater"), this))
    , m_less(new QRadioButton(QStringLiteral("Less"), this))
    , m_kilobytes(new NumberSpin(1, 16959, this))
    , m_matchDate(new QCheckBox(QStringLiteral("Match Date Modified"), this))
    , m_between(new QRadioButton(QStringLiteral("Between"), this))
    , m_date1(new QLineEdit(Today(), this))
    , m_date2(new QLineEdit(this))
    , m_byMonths(new QRadioButton(QStringLiteral("During previous"), this))
    , m_byDays(new QRadioButton(QStringLiteral("During previous"), this))
    , m_months(new NumberSpin(1, 99, this))
    , m_days(new NumberSpin(1, 99, this))
{
    setWindowTitle(QStringLiteral("Find"));
    // Longer texts than a block are refused on OK with a message, not cut off while typing.
    m_text->setMaxLength(1 << 24);
    m_ignoreCase->setChecked(true);

    auto* names = new QGridLayout;
    auto* patternLabel = new QLabel(QStringLiteral("Pattern"), this);
    patternLabel->setBuddy(m_pattern);
    auto* textLabel = new QLabel(QStringLiteral("Containing text"), this);
    textLabel->setBuddy(m_text);
    names->addWidget(patternLabel, 0, 0);
    names->addWidget(m_pattern, 0, 1);
    names->addWidget(textLabel, 1, 0);
    names->addWidget(m_text, 1, 1);
    names->addWidget(m_ignoreCase, 2, 1);

    // All radio buttons have the dialog as parent and would otherwise exclude each other as one
    // set, so that checking Between would clear Greater. A group for size and another for dates
    // keep the two choices apart.
    auto* sizeChoice = new QButtonGroup(this);
    sizeChoice->addButton(m_greater);
    sizeChoice->addButton(m_less);
    m_greater->setChecked(true);
    auto* than = new QLabel(QStringLiteral("than"), this);
    auto* kb = new QLabel(QStringLiteral("KB"), this);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addSpacing(20);
    for (QWidget* w : std::initializer_list<QWidget*> { m_greater, m_less, than, m_kilobytes, kb })
        sizeRow->addWidget(w);
    sizeRow->addStretch();
    // The labels are listed too, so the whole row greys out together. m_sizeGroup must have room
    // for all five pointers.
    QWidget* sizeWidgets[5] = { m_greater, m_less, than, m_kilobytes, kb };
    std::copy(std::begin(sizeWidgets), std::end(sizeWidgets), m_sizeGroup);

    auto* dateChoice = new QButtonGroup(this);
    dateChoice->addButton(m_between);
    dateChoice->addButton(m_byMonths);
    dateChoice->addButton(m_byDays);
    m_between->setChecked(true);
    auto* andLabel = new QLabel(QStringLiteral("and"), this);
    auto* format = new QLabel(QStringLiteral("(dd.mm.yyyy)"), this);
    auto* monthsLabel = new QLabel(QStringLiteral("month(s)"), this);
    auto* daysLabel = new QLabel(QStringLiteral("day(s)"), this);
    auto* dates = new QGridLayout;
    // The empty first column indents the date rows as far as the spacing does in the size row.
    dates->setColumnMinimumWidth(0, 20);
    dates->addWidget(m_between, 0, 1);
    dates->addWidget(m_date1, 0, 2);
    dates->addWidget(andLabel, 0, 3);
    dates->addWidget(m_date2, 0, 4);
    dates->addWidget(format, 0, 5);
    dates->addWidget(m_byMonths, 1, 1);
    dates->addWidget(m_months, 1, 2);
    dates->addWidget(monthsLabel, 1, 3);
    dates->addWidget(m_byDays, 2, 1);
    dates->addWidget(m_days, 2, 2);
    dates->addWidget(daysLabel, 2, 3);
    // Eleven widgets and a closing null fill the twelve places. UpdateStates() skips null entries,
    // so a widget added here needs a free place both in this array and in m_dateGroup.
    QWidget* dateWidgets[12] = { m_between, m_date1, andLabel, m_date2, format, m_byMonths, m_months, monthsLabel,
        m_byDays, m_days, daysLabel, nullptr };
    std::copy(std::begin(dateWidgets), std::end(dateWidgets), m_dateGroup);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(names);
    layout->addWidget(m_matchSize);
    layout->addLayout(sizeRow);
    layout->addWidget(m_matchDate);
    layout->addLayout(dates);
    layout->addLayout(OkCancelRow(*this));

    connect(m_matchSize, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    connect(m_matchDate, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    // The signals fire only on a change, so this first call is what disables both groups while
    // their boxes are still clear.
    UpdateStates();
    m_pattern->setFocus();
}

// Enables each group by its own box. Values and radio choices are left alone, so they are still
// there when a box is ticked again.
void FindDialog::UpdateStates()
{
    for (QWidget* w : m_sizeGroup) {
        if (w)
            w->setEnabled(m_matchSize->isChecked());
    }
    for (QWidget* w : m_dateGroup) {
        if (w)
            w->setEnabled(m_matchDate->isChecked());
    }
}

// Reads every field, including those of a disabled group, so size and date values count only where
// matchSize or matchDate is set.
FindForm FindDialog::Form() const
{
    FindForm form;
    form.pattern = Bytes(m_pattern);
    form.text = Bytes(m_text);
    form.ignoreCase = m_ignoreCase->isChecked();
    form.matchSize = m_matchSize->isChecked();
    // False stands for Less, the other button of the pair.
    form.greater = m_greater->isChecked();
    form.sizeKB = Bytes(m_kilobytes);
    form.matchDate = m_matchDate->isChecked();
    form.between = m_between->isChecked();
    form.date1 = Bytes(m_date1);
    form.date2 = Bytes(m_date2);
    // The days choice has no flag of its own: it is the case where both between and byMonths are
    // false.
    form.byMonths = m_byMonths->isChecked();
    form.months = Bytes(m_months);
    form.days = Bytes(m_days);
    return form;
}

// Checks the form before closing. FindFormRefusal() gives a message or null; on a message the
// dialog stays open with its entries intact.
void FindDialog::accept()
{
    if (const char* refusal = FindFormRefusal(Form())) {
        ReportMessage(refusal, MB_OK | MB_ICONSTOP);
        return;
    }
    QDialog::accept();
}

// `form` is replaced as a whole after OK and left untouched on Cancel, so a caller can keep its
// previous criteria.
bool ShowFindDialog(QWidget* parent, FindForm& form)
{
    FindDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    form = dialog.Form();
    return true;
}

}  // namespace moraine
