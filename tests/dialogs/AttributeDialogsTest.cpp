// The "Set Attributes" and "TimeStamp" dialogs driven offscreen as a user would: what they open
// with, what their boxes enable, what OK refuses, what they paint and the answers they give back.
#include "core/Report.h"
#include "dialogs/AttributesDialog.h"
#include "dialogs/QtPrompts.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace moraine;

namespace {

// Call this before the prompt that opens the dialog, because that call blocks until the dialog
// closes. The script is copied into a timer and runs inside the dialog's own event loop, so by the
// time the prompt returns, the script's clicks are done and the test can look at the form.
void WhenDialogShows(std::function<void(QDialog&)> user)
{
    // A zero delay fires as soon as an event loop runs. Nothing spins one between here and the
    // prompt, so the first loop is the modal dialog's, and activeModalWidget() finds that dialog.
    QTimer::singleShot(0, [user] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // ASSERT_NE returns from this lambda only. The test body goes on, so the checks after the
        // prompt still run.
        ASSERT_NE(dialog, nullptr);
        user(*dialog);
    });
    // A script that stops halfway would leave the prompt blocked for good. After ten seconds this
    // closes whatever dialog is then modal with result 0, so that the prompt returns and the
    // checks can fail.
    QTimer::singleShot(10000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(0);
    });
}

// Finds the first descendant of type W whose text matches exactly, so a mnemonic ampersand in a
// label would count as part of the text. W needs a text() method, which is why group boxes, having
// a title() instead, get a lookup of their own.
template <class W> W* named(QWidget& parent, const char* text)
{
    for (W* w : parent.findChildren<W*>()) {
        if (w->text() == QLatin1String(text))
            return w;
    }
    // ADD_FAILURE is used because the ASSERT macros return without a value and so don't compile in
    // a function that returns a pointer.
    ADD_FAILURE() << "no " << text;
    return nullptr;
}

QPushButton* button(QDialog& d, const char* text)
{
    return named<QPushButton>(d, text);
}
// Takes any widget, not just the dialog, so that a search can be confined to one group: "Apply
// this time" stands in several groups of the TimeStamp dialog, and a search from the dialog would
// yield the first of them.
QCheckBox* box(QWidget& d, const char* text)
{
    return named<QCheckBox>(d, text);
}

// The same search as named(), comparing title() because QGroupBox has no text().
QGroupBox* group(QDialog& d, const char* title)
{
    for (QGroupBox* g : d.findChildren<QGroupBox*>()) {
        if (g->title() == QLatin1String(title))
            return g;
    }
    ADD_FAILURE() << "no group " << title;
    return nullptr;
}

// A group's date and time edits, in that order.
QLineEdit* field(QDialog& d, const char* title, int which)
{
    const QList<QLineEdit*> edits = group(d, title)->findChildren<QLineEdit*>();
    // With 0 for the date and 1 for the time; an index past the last edit gives null instead of
    // reading outside the list.
    return which < edits.size() ? edits[which] : nullptr;
}

// Sends real key events after clearing, so a validator on the edit can turn characters down as it
// would for a user; setText() would go round it.
void type(QLineEdit* e, const QString& text)
{
    e->clear();
    QTest::keyClicks(e, text);
}

// One file with only Archived ticked. The remaining states stay at the form's defaults, which the
// tests below expect to be off and, for Compressed, not changeable.
AttributesForm SingleForm()
{
    AttributesForm form;
    form.text = "report.txt";
    form.archived = kCheckOn;
    form.icons = { 0 };
    return form;
}

// --- Set Attributes ----------------------------------------------------------------------------------

TEST(AttributesDialog, SingleEntry)
{
    QtPrompts prompts;
    AttributesForm form = SingleForm();
    WhenDialogShows([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Set Attributes"));
        EXPECT_NE(named<QLabel>(d, "report.txt"), nullptr);
        EXPECT_TRUE(box(d, "Archived")->isChecked());
        for (const char* name : { "Archived", "Read only", "Hidden", "System", "Compressed" })
            EXPECT_FALSE(box(d, name)->isTristate()) << name;
        // SingleForm leaves compressible unset, and that alone disables the box; the second half
        // of this test sets it and finds the box enabled.
        EXPECT_FALSE(box(d, "Compressed")->isEnabled());
        EXPECT_FALSE(button(d, "Abort")->isEnabled());
        // Two-state boxes flip with one click: Read only goes from off to on and Archived from on
        // to off, which is what the form must hold after OK.
        box(d, "Read only")->click();
        box(d, "Archived")->click();
        button(d, "OK")->click();
    });
    EXPECT_EQ(prompts.AttributesDialog(form), IDOK);
    EXPECT_EQ(form.readOnly, kCheckOn);
    EXPECT_EQ(form.archived, kCheckOff);
    EXPECT_EQ(form.compressed, kCheckOff);

    // Escape: Cancel, the form as it was.
    AttributesForm again = SingleForm();
    again.compressible = true;
    again.compressed = kCheckOn;
    WhenDialogShows([](QDialog& d) {
        EXPECT_TRUE(box(d, "Compressed")->isEnabled());
        EXPECT_TRUE(box(d, "Compressed")->isChecked());
        // Ticked just before Escape so that there is a change to lose; hidden must still be off in
        // the form afterwards.
        box(d, "Hidden")->click();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(prompts.AttributesDialog(again), IDCANCEL);
    EXPECT_EQ(again.hidden, kCheckOff);
}

// Checks that mixed states survive the trip from form to box and back, and that Abort discards the
// clicks made before it.
TEST(AttributesDialog, GroupModeHasThreeStatesAndAbort)
{
    QtPrompts prompts;
    AttributesForm form;
    form.text = "2 files, 1 folders";
    form.groupMode = true;
    form.readOnly = kCheckMixed;
    form.system = kCheckOn;
    form.compressible = true;
    form.compressed = kCheckMixed;
    form.abortEnabled = true;
    WhenDialogShows([](QDialog& d) {
        EXPECT_TRUE(box(d, "Read only")->isTristate());
        EXPECT_EQ(box(d, "Read only")->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(box(d, "Compressed")->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(box(d, "System")->checkState(), Qt::Checked);
        EXPECT_EQ(box(d, "Archived")->checkState(), Qt::Unchecked);
        // A click goes off, on, mixed, off.
        box(d, "Archived")->click();
        EXPECT_EQ(box(d, "Archived")->checkState(), Qt::Checked);
        box(d, "Archived")->click();
        EXPECT_EQ(box(d, "Archived")->checkState(), Qt::PartiallyChecked);
        box(d, "Read only")->click();
        EXPECT_EQ(box(d, "Read only")->checkState(), Qt::Unchecked);
        // Second click on a box that opened mixed: the first took it to off, this one takes it to
        // on, so the form gets kCheckOn. Archived went from off to on to mixed, and Compressed,
        // never clicked, must come back mixed as it went in.
        box(d, "Read only")->click();
        button(d, "OK")->click();
    });
    EXPECT_EQ(prompts.AttributesDialog(form), IDOK);
    EXPECT_EQ(form.archived, kCheckMixed);
    EXPECT_EQ(form.readOnly, kCheckOn);
    EXPECT_EQ(form.compressed, kCheckMixed);
    EXPECT_EQ(form.system, kCheckOn);

    // The form still holds the answers of the first OK, with Read only on. Setting it back to
    // mixed lets the last check tell an untouched form from one written by Abort.
    form.readOnly = kCheckMixed;
    WhenDialogShows([](QDialog& d) {
        box(d, "Hidden")->click();
        button(d, "Abort")->click();
    });
    EXPECT_EQ(prompts.AttributesDialog(form), IDABORT);
    EXPECT_EQ(form.hidden, kCheckOff);
    EXPECT_EQ(form.readOnly, kCheckMixed);
}

// Builds the dialog directly and renders it with grab(), with no modal loop and so no script. The
// fixed size of 300 by 260 is what makes the pixel columns below predictable.
TEST(AttributesDialog, PaintsTheEtchedLineAndOverlappingIcons)
{
    AttributesForm form = SingleForm();
    QIcon icon;
    QPixmap square(AttributesDialog::kIconSize, AttributesDialog::kIconSize);
    square.fill(Qt::red);
    icon.addPixmap(square);
    AttributesDialog dialog(form, { icon, icon, icon, icon });
    dialog.resize(300, 260);
    const QImage image = dialog.grab().toImage();
    const QRgb dark = dialog.palette().color(QPalette::Dark).rgb();
    const int top = AttributesDialog::kLineTop;
    const int inset = AttributesDialog::kLineInset;
    EXPECT_EQ(image.pixel(150, top), dark);
    EXPECT_EQ(image.pixel(inset, top), dark);
    // The line covers both end columns, from inset to 299 - inset in a width of 300; the two
    // checks after this one look at the first pixel outside either end.
    EXPECT_EQ(image.pixel(299 - inset, top), dark);
    EXPECT_NE(image.pixel(inset - 1, top), dark);
    EXPECT_NE(image.pixel(300 - inset, top), dark);
    // The etched look comes from two rows, a dark one with a light one directly beneath it.
    EXPECT_EQ(image.pixel(150, top + 1), dialog.palette().color(QPalette::Light).rgb());
    // Three icons, each 6 pixels further in: red from (10,10) to the third's corner at (53,53).
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
    // The icons start at 10, 16 and 22. With a side of 32 the third covers 22 to 53, so 53 is its
    // last red pixel.
    EXPECT_EQ(image.pixel(53, 53), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(9, 9), qRgb(255, 0, 0));
    // A fourth icon would start at 28 and reach 59, painting this pixel red.
    EXPECT_NE(image.pixel(54, 54), qRgb(255, 0, 0)); // a fourth one is not drawn
    EXPECT_NE(image.pixel(12, 50), qRgb(255, 0, 0)); // below the first, left of the others
}

// --- TimeStamp --------------------------------------------------------------------------------------

TimeStampForm StampForm(bool doAll)
{
    // The last value of a group is false for Creation alone, and that is the group the dialog must
    // show disabled. The doAll argument governs Abort as well as Do All: the first test finds both
    // disabled with false, the second uses both with true.
    TimeStampForm form;
    form.name = "notes.txt";
    form.doAllEnabled = doAll;
    form.groups[TimeStampForm::Creation] = { false, false, "1.2.2003", "04:05:06", false };
    form.groups[TimeStampForm::Accessed] = { false, false, "7.8.2009", "10:11:12", true };
    form.groups[TimeStampForm::Modified] = { false, false, "13.1.2014", "15:16:17", true };
    return form;
}

TEST(TimeStampDialog, OpensWithTheTimesAndEnablesWhatIsTicked)
{
    QtPrompts prompts;
    TimeStampForm form = StampForm(false);
    WhenDialogShows([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("TimeStamp notes.txt"));
        EXPECT_FALSE(group(d, "Creation time")->isEnabled());
        EXPECT_EQ(field(d, "Creation time", 0)->text(), QStringLiteral("1.2.2003"));
        EXPECT_EQ(field(d, "Last accessed time", 1)->text(), QStringLiteral("10:11:12"));
        EXPECT_EQ(field(d, "Last modified time", 0)->text(), QStringLiteral("13.1.2014"));
        EXPECT_FALSE(button(d, "Do All")->isEnabled());
        EXPECT_FALSE(button(d, "Abort")->isEnabled());
        QGroupBox& modified = *group(d, "Last modified time");
        EXPECT_FALSE(box(modified, "Set to current time")->isEnabled());
        EXPECT_FALSE(field(d, "Last modified time", 0)->isEnabled());
        // Enabling goes in two steps: ticking "Apply this time" frees the edits and the "Set to
        // current time" box, and ticking that box locks the edits again, since the typed time no
        // longer counts.
        box(modified, "Apply this time")->click();
        EXPECT_TRUE(box(modified, "Set to current time")->isEnabled());
        EXPECT_TRUE(field(d, "Last modified time", 1)->isEnabled());
        box(modified, "Set to current time")->click();
        EXPECT_FALSE(field(d, "Last modified time", 1)->isEnabled());
        button(d, "OK")->click();
    });
    EXPECT_EQ(prompts.TimeStampDialog(form), kStampOk);
    EXPECT_TRUE(form.groups[TimeStampForm::Modified].apply);
    EXPECT_TRUE(form.groups[TimeStampForm::Modified].now);
    EXPECT_FALSE(form.groups[TimeStampForm::Accessed].apply);
    EXPECT_EQ(form.groups[TimeStampForm::Creation].date, "1.2.2003");
}

TEST(TimeStampDialog, OkRefusesADateThatDoesNotReadAndDoAllAnswers)
{
    // Records the refusal message instead of showing it. A real message box would open a modal
    // loop of its own and hold up the script at the click that caused it.
    test::ScriptedPrompts messages;
    SetFallbackPrompts(&messages);
    QtPrompts prompts;
    TimeStampForm form = StampForm(true);
    bool stayedOpen = false;
    WhenDialogShows([&](QDialog& d) {
        QGroupBox& accessed = *group(d, "Last accessed time");
        box(accessed, "Apply this time")->click();
        // Refused because there is no month 13. The dialog must stay open, with the focus back in
        // the edit at fault.
        type(field(d, "Last accessed time", 0), "30.13.2009");
        button(d, "Do All")->click();
        stayedOpen = d.isVisible();
        EXPECT_EQ(d.focusWidget(), field(d, "Last accessed time", 0));
        // Accepted, although February has no 31st: the check does not hold the day against the
        // length of the month, and the text reaches the form as typed.
        type(field(d, "Last accessed time", 0), "31.2.1998");
        button(d, "Do All")->click();
    });
    EXPECT_EQ(prompts.TimeStampDialog(form), kStampDoAll);
    // The fallback points at a local object, so it is reset before the ASSERT_EQ below, which
    // could leave the test early.
    SetFallbackPrompts(nullptr);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.Questions().size(), 1u);
    // rfind with position 0 can only match at the start, so a result of 0 means that the message
    // begins with this text, whatever follows.
    EXPECT_EQ(messages.Questions()[0].text.rfind("Last accessed time: enter the date", 0), 0u);
    EXPECT_EQ(messages.Questions()[0].style, static_cast<unsigned>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(form.groups[TimeStampForm::Accessed].date, "31.2.1998");

    WhenDialogShows([](QDialog& d) { button(d, "Abort")->click(); });
    EXPECT_EQ(prompts.TimeStampDialog(form), kStampAbort);
    WhenDialogShows([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(prompts.TimeStampDialog(form), kStampCancel);
}

} // namespace
