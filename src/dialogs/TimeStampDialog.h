// "TimeStamp": the three groups "Creation time", "Last accessed time" and "Last modified time",
// each with "Apply this time", "Set to current time", a date and a time, and the buttons OK, "Do
// All", Cancel and Abort.
#pragma once

#include "platform/AttributeForms.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace moraine {

// Modal, main thread only. The caption is "TimeStamp " and the entry's name. A group the form
// disables is shown but cannot be changed; in the others "Set to current time" is enabled while
// "Apply this time" is ticked, and the date and time while it is ticked and "Set to current time"
// is not. "Do All" and Abort are enabled when the form says so. OK and "Do All" refuse a date or
// time to apply that does not read (its message with an error icon; the dialog stays open, the
// field to mend has the focus). exec() answers kStampOk, kStampCancel, kStampAbort or kStampDoAll;
// Escape and closing the window count as Cancel.
class TimeStampDialog : public QDialog {
public:
    explicit TimeStampDialog(const TimeStampForm& form, QWidget* parent = nullptr);

    // The form with the groups as they are now.
    TimeStampForm Form() const;

    void reject() override;

private:
    struct GroupWidgets {
        QGroupBox* box = nullptr;
        QCheckBox* apply = nullptr;
        QCheckBox* now = nullptr;
        QLineEdit* date = nullptr;
        QLineEdit* time = nullptr;
    };

    void UpdateStates();
    void Finish(int answer);

    TimeStampForm m_form;
    std::array<GroupWidgets, 3> m_groups;
};

// Shows the dialog for `form`; answers the button and, for OK and "Do All", leaves the groups in
// `form`.
int ShowTimeStampDialog(QWidget* parent, TimeStampForm& form);

} // namespace moraine
