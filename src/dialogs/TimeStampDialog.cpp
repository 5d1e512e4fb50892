// "TimeStamp" laid out: a group per time, the button row below them.
#include "dialogs/TimeStampDialog.h"

#include "core/Report.h"
#include "handlers/dir/TimeStampFields.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace moraine {

namespace {

// Edits the three time groups of a TimeStampForm and hands back the changed form. The constructor
// fills one GroupWidgets per form group, with the same index in both arrays, and Form() copies the
// widgets back. OK and "Do All" pass through Finish, which closes the dialog only when
// TimeStampRefusal has no objection; Cancel and Abort close it unchecked. ShowTimeStampDialog
// changes the caller's form only after OK or "Do All".
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

TimeStampDialog::TimeStampDialog(const TimeStampForm& form, QWidget* parent)
    : QDialog(parent)
    , m_form(form)
{
    setWindowTitle(QStringLiteral("TimeStamp ") + Text(form.name));
    auto* layout = new QVBoxLayout(this);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const TimeStampGroup& group = form.groups[i];
        GroupWidgets& w = m_groups[i];
        w.box = new QGroupBox(QString::fromLatin1(kStampGroupTitles[i]), this);
        w.apply = new QCheckBox(QStringLiteral("Apply this time"), w.box);
        w.now = new QCheckBox(QStringLiteral("Set to current time"), w.box);
        w.date = new QLineEdit(Text(group.date), w.box);
        w.time = new QLineEdit(Text(group.time), w.box);
        w.apply->setChecked(group.apply);
        w.now->setChecked(group.now);
        auto* dateLabel = new QLabel(QStringLiteral("Date"), w.box);
        dateLabel->setBuddy(w.date);
        auto* timeLabel = new QLabel(QStringLiteral("Time"), w.box);
        timeLabel->setBuddy(w.time);
        auto* grid = new QGridLayout(w.box);
        grid->addWidget(w.apply, 0, 0);
        grid->addWidget(w.now, 0, 1, 1, 3);
        grid->addWidget(dateLabel, 1, 0);
        grid->addWidget(w.date, 1, 1);
        grid->addWidget(timeLabel, 1, 2);
        grid->addWidget(w.time, 1, 3);
        // Disabling the box disables everything inside it, whatever UpdateStates later sets on the
        // single widgets.
        w.box->setEnabled(group.enabled);
        // Connected only after the setChecked calls above: UpdateStates walks all three groups,
        // and while this loop runs the later ones still hold null pointers.
        connect(w.apply, &QCheckBox::toggled, this, [this] { UpdateStates(); });
        connect(w.now, &QCheckBox::toggled, this, [this] { UpdateStates(); });
        layout->addWidget(w.box);
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* doAll = new QPushButton(QStringLiteral("Do All"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* abort = new QPushButton(QStringLiteral("Abort"), this);
    ok->setDefault(true);
    doAll->setEnabled(form.doAllEnabled);
    abort->setEnabled(form.doAllEnabled);
    connect(ok, &QPushButton::clicked, this, [this] { Finish(kStampOk); });
    connect(doAll, &QPushButton::clicked, this, [this] { Finish(kStampDoAll); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kStampCancel); });
    connect(abort, &QPushButton::clicked, this, [this] { done(kStampAbort); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : { ok, doAll, cancel, abort })
        buttons->addWidget(button);
    layout->addLayout(buttons);
    UpdateStates();
}

// With "Apply this time" ticked and "Set to current time" ticked too, the second box stays enabled
// but date and time are greyed. Unticking the first greys all three and keeps their contents.
void TimeStampDialog::UpdateStates()
{
    for (GroupWidgets& w : m_groups) {
        const bool apply = w.apply->isChecked();
        w.now->setEnabled(apply);
        w.date->setEnabled(apply && !w.now->isChecked());
        w.time->setEnabled(apply && !w.now->isChecked());
    }
}

TimeStampForm TimeStampDialog::Form() const
{
    // Starting from the form given to the constructor keeps what the widgets don't show, and
    // leaves disabled groups exactly as they came.
    TimeStampForm form = m_form;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        TimeStampGroup& group = form.groups[i];
        if (!group.enabled)
            continue;
        const GroupWidgets& w = m_groups[i];
        group.apply = w.apply->isChecked();
        group.now = w.now->isChecked();
        group.date = w.date->text().toStdString();
        group.time = w.time->text().toStdString();
    }
    return form;
}

// An empty refusal means the form is accepted. Otherwise the message is shown and the loop looks
// for the field to mend.
void TimeStampDialog::Finish(int answer)
{
    const TimeStampForm form = Form();
    const std::string refusal = TimeStampRefusal(form);
    if (refusal.empty()) {
        done(answer);
        return;
    }
    ReportMessage(refusal, MB_OK | MB_ICONSTOP);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const TimeStampGroup& group = form.groups[i];
        // Date and time are not used in a group that is disabled, not applied or set to the
        // current time, so they can't be the cause.
        if (!group.enabled || !group.apply || group.now)
            continue;
        // The date is tried before the time. With a good date and an unreadable time the time
        // field is picked; if both parse, the search goes on to the next group.
        QLineEdit* bad = !ParseStampDate(group.date) ? m_groups[i].date
            : !ParseStampClock(group.time)           ? m_groups[i].time
                                                     : nullptr;
        if (bad) {
            bad->setFocus();
            bad->selectAll();
            return;
        }
    }
}

void TimeStampDialog::reject()
{
    // Escape would otherwise end exec() with QDialog's own result instead of kStampCancel.
    done(kStampCancel);
}

int ShowTimeStampDialog(QWidget* parent, TimeStampForm& form)
{
    TimeStampDialog dialog(form, parent);
    const int answer = dialog.exec();
    if (answer == kStampOk || answer == kStampDoAll)
        form = dialog.Form();
    // A result that is none of the four answers becomes kStampCancel.
    return answer == kStampOk || answer == kStampDoAll || answer == kStampAbort ? answer : kStampCancel;
}

} // namespace moraine
