// The "Find" dialog: a name pattern, a text to look for, and size and date conditions.
#pragma once

#include "platform/SearchForms.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace moraine {

class NumberSpin;

// Modal, main thread only. Opens with today's date in the first date edit ("d.m.yyyy"), "Ignore
// case", "Greater" and "Between" chosen, and the size and date groups disabled until "Match Size"
// / "Match Date Modified" is ticked. OK checks the form (handlers/dir/FindCriteria.h): a refused form
// gets its message with an error icon and the dialog stays open.
class FindDialog : public QDialog {
public:
    explicit FindDialog(QWidget* parent = nullptr);

    FindForm Form() const;
    void accept() override;

private:
    void UpdateStates();

    QLineEdit* m_pattern;
    QLineEdit* m_text;
    QCheckBox* m_ignoreCase;
    QCheckBox* m_matchSize;
    QRadioButton* m_greater;
    QRadioButton* m_less;
    NumberSpin* m_kilobytes;
    QCheckBox* m_matchDate;
    QRadioButton* m_between;
    QLineEdit* m_date1;
    QLineEdit* m_date2;
    QRadioButton* m_byMonths;
    QRadioButton* m_byDays;
    NumberSpin* m_months;
    NumberSpin* m_days;
    QWidget* m_sizeGroup[5] = {};
    QWidget* m_dateGroup[12] = {};
};

// Shows the dialog; true on OK with the accepted form in `form`.
bool ShowFindDialog(QWidget* parent, FindForm& form);

}  // namespace moraine
