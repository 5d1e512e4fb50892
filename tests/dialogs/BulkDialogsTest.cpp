// The "Find" and "Synchronize folders" dialogs driven offscreen as a user would: what they open
// with, which parts their boxes enable, what OK refuses, and the answers they give back.
#include "core/Report.h"
#include "dialogs/DialogDriver.h"
#include "dialogs/QtPrompts.h"
#include "handlers/dir/FindCriteria.h"
#include "support/ScriptedPrompts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace moraine;
using namespace moraine::test;

namespace {

// edit(d, i) counts the edits in layout order: pattern, text, kilobytes, date1, date2, months, days.
QCheckBox* box(QDialog& d, const char* text) { return named<QCheckBox>(d, text); }
// nth tells apart radio buttons that share a text, such as "During previous", which the Find test
// asks for with 1.
QRadioButton* choice(QDialog& d, const char* text, int nth = 0) { return named<QRadioButton>(d, text, nth); }

// Types through key events so that the edit's own input limits apply; the Find test relies on this
// when it types a letter into the kilobytes.
void type(QLineEdit* e, const QString& text)
{
    e->clear();
    QTest::keyClicks(e, text);
}

} // namespace

// Follows the link between boxes, choices and OK: a box enables its own three choices only, and OK
// is enabled while at least one box is ticked.
TEST(SynchronizeDialog, OkWaitsForABoxAndTheChoicesFollowTheirBox)
{
    QtPrompts prompts;
    // Neither 9 is a mode a choice can give, so the values checked at the end must have been
    // written by OK. The dialog still opens on newer time and larger size.
    SynchronizeModes modes { 9, 9 };
    bool checked = false;
    WhenDialogShows([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Synchronize folders"));
        EXPECT_FALSE(button(d, "OK")->isEnabled());
        EXPECT_TRUE(choice(d, "Select files with newer time")->isChecked());
        EXPECT_TRUE(choice(d, "Select files with larger size")->isChecked());
        for (const char* c : { "Select files with newer time", "Select files with older time", "Select files with same time",
                 "Select files with smaller size", "Select files with larger size", "Select files with equal size" })
            EXPECT_FALSE(choice(d, c)->isEnabled()) << c;
        QTest::keyClick(&d, Qt::Key_Return); // OK is disabled: nothing happens
        EXPECT_TRUE(d.isVisible());

        box(d, "Match sizes")->click();
        EXPECT_TRUE(button(d, "OK")->isEnabled());
        EXPECT_TRUE(choice(d, "Select files with equal size")->isEnabled());
        EXPECT_FALSE(choice(d, "Select files with same time")->isEnabled());
        // Unticking the only ticked box must disable OK again, so its state follows the boxes both
        // ways.
        box(d, "Match sizes")->click();
        EXPECT_FALSE(button(d, "OK")->isEnabled());

        box(d, "Match times")->click();
        box(d, "Match sizes")->click();
        choice(d, "Select files with same time")->click();
        choice(d, "Select files with equal size")->click();
        // Reached only if the script got this far, so the final checks can't pass on a dialog that
        // closed some other way.
        checked = true;
        button(d, "OK")->click();
    });
    ASSERT_TRUE(prompts.SynchronizeDialog(modes));
    EXPECT_TRUE(checked);
    // Modes number the choices from 1: newer, older, same for times and smaller, larger, equal for
    // sizes. The third of both was clicked, hence 3 and 3.
    EXPECT_EQ(modes.timeMode, 3);
    EXPECT_EQ(modes.sizeMode, 3);
    EXPECT_FALSE(modes.unmatched);
}

// "Entries without a counterpart" alone is enough for OK, and goes with the two boxes' modes.
TEST(SynchronizeDialog, EntriesWithoutACounterpartIsAChoiceOfItsOwn)
{
    QtPrompts prompts;
    SynchronizeModes modes;
    WhenDialogShows([&](QDialog& d) {
        EXPECT_FALSE(box(d, "Entries without a counterpart")->isChecked());
        box(d, "Entries without a counterpart")->click();
        EXPECT_TRUE(button(d, "OK")->isEnabled());
        box(d, "Match times")->click();
        button(d, "OK")->click();
    });
    ASSERT_TRUE(prompts.SynchronizeDialog(modes));
    // Match times was ticked without touching its choices, so the preselected newer time gives 1.
    // Match sizes stayed off and gives 0, although larger size is preselected there.
    EXPECT_EQ(modes.timeMode, 1);
    EXPECT_EQ(modes.sizeMode, 0);
    EXPECT_TRUE(modes.unmatched);
}

// Covers modes 1 and 2 of both boxes; mode 3 is covered by the first test. A fresh dialog is
// opened for each row, so no choice carries over.
TEST(SynchronizeDialog, OneBoxGivesItsModeAndZeroForTheOther)
{
    struct Case {
        const char* box;
        const char* chosen;
        SynchronizeModes modes;
    };
    const Case cases[] = {
        { "Match times", "Select files with newer time", { 1, 0 } },
        { "Match times", "Select files with older time", { 2, 0 } },
        { "Match sizes", "Select files with smaller size", { 0, 1 } },
        { "Match sizes", "Select files with larger size", { 0, 2 } },
    };
    for (const Case& c : cases) {
        // Adds the row's choice to any failure message, since the checks are the same lines for
        // all four rows.
        SCOPED_TRACE(c.chosen);
        QtPrompts prompts;
        SynchronizeModes modes;
        WhenDialogShows([&](QDialog& d) {
            // The box has to come first: its choices are disabled until then, and click() on a
            // disabled button does nothing.
            box(d, c.box)->click();
            choice(d, c.chosen)->click();
            button(d, "OK")->click();
        });
        ASSERT_TRUE(prompts.SynchronizeDialog(modes));
        EXPECT_EQ(modes.timeMode, c.modes.timeMode);
        EXPECT_EQ(modes.sizeMode, c.modes.sizeMode);
    }
}

TEST(FindDialog, OpensWithTodayAndItsGroupsDisabled)
{
    QtPrompts prompts;
    FindForm form;
    // A marker for the Cancel check at the end. The dialog does not show it either: the pattern
    // edit is expected to open empty.
    form.pattern = "untouched";
    WhenDialogShows([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Find"));
        const QDate today = QDate::currentDate();
        // Day and month are written without leading zeros, so 5 March 1998 would read 5.3.1998.
        EXPECT_EQ(edit(d, 3)->text(), QStringLiteral("%1.%2.%3").arg(today.day()).arg(today.month()).arg(today.year()));
        // All the edits except number 3, the first date, which holds today.
        for (int i : { 0, 1, 2, 4, 5, 6 })
            EXPECT_TRUE(edit(d, i)->text().isEmpty()) << i;
        EXPECT_TRUE(box(d, "Ignore case")->isChecked());
        EXPECT_TRUE(choice(d, "Greater")->isChecked());
        EXPECT_TRUE(choice(d, "Between")->isChecked());
        for (QWidget* w : std::initializer_list<QWidget*> { choice(d, "Greater"), choice(d, "Less"),
                 named<QLabel>(d, "KB"), choice(d, "Between"), choice(d, "During previous", 1), named<QLabel>(d, "day(s)") })
            EXPECT_FALSE(w->isEnabled());
        // The two boxes work apart: ticking the size box frees the size choices and leaves the
        // date choices disabled.
        box(d, "Match Size")->click();
        EXPECT_TRUE(choice(d, "Less")->isEnabled());
        EXPECT_FALSE(choice(d, "Between")->isEnabled());
        box(d, "Match Date Modified")->click();
        EXPECT_TRUE(named<QLabel>(d, "(dd.mm.yyyy)")->isEnabled());
        // The kilobyte arrows start at 1 from the empty edit.
        auto* spin = qobject_cast<QAbstractSpinBox*>(edit(d, 2)->parentWidget());
        // The kilobyte edit is the line edit inside a spin box, so its parent is the widget that
        // has the arrows.
        ASSERT_NE(spin, nullptr);
        spin->stepUp();
        EXPECT_EQ(edit(d, 2)->text(), QStringLiteral("1"));
        button(d, "Cancel")->click();
    });
    EXPECT_FALSE(prompts.FindDialog(form));
    EXPECT_EQ(form.pattern, "untouched");
}

// Walks one dialog through two refusals and then an accepted OK. Both refusals must leave it open
// with what was typed, since the later steps correct single edits and build on the rest.
TEST(FindDialog, OkRefusesBadDatesSizesAndTooLongTextsThenAccepts)
{
    test::ScriptedPrompts messages;
    SetFallbackPrompts(&messages);
    QtPrompts prompts;
    FindForm form;
    bool stayedOpen = true;
    WhenDialogShows([&](QDialog& d) {
        type(edit(d, 0), "*.TXT");
        box(d, "Match Date Modified")->click();
        type(edit(d, 3), "5.3.1998");
        type(edit(d, 4), "32.3.1998");
        button(d, "OK")->click();
        // Combined with the earlier value, so one refusal that closed the dialog is enough to make
        // the final check fail.
        stayedOpen = stayedOpen && d.isVisible();
        // A valid date, but earlier than the first one. OK does not object to the order.
        type(edit(d, 4), "1.3.1998");
        box(d, "Match Size")->click();
        type(edit(d, 2), "x12"); // letters cannot be typed: "12" stays
        EXPECT_EQ(edit(d, 2)->text(), QStringLiteral("12"));
        // One character more than kFindBlockSize, which is enough for OK to refuse the text. It is
        // set directly because no key handling is under test here.
        edit(d, 1)->setText(QString(static_cast<int>(kFindBlockSize) + 1, QLatin1Char('t')));
        button(d, "OK")->click();
        stayedOpen = stayedOpen && d.isVisible();
        type(edit(d, 1), "word");
        button(d, "OK")->click();
    });
    ASSERT_TRUE(prompts.FindDialog(form));
    SetFallbackPrompts(nullptr);

    EXPECT_TRUE(stayedOpen);
    const auto asked = messages.Questions();
    // One message for each refused OK: the day 32 first, then the long text. The accepted OK adds
    // none.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, kFindBadDate);
    // The mask keeps only the icon bits, so the check doesn't depend on the buttons of the
    // message.
    EXPECT_EQ(asked[0].style & MB_ICONMASK, static_cast<unsigned>(MB_ICONSTOP));
    EXPECT_EQ(asked[1].text, kFindTextTooLong);
    EXPECT_EQ(form.pattern, "*.TXT");
    EXPECT_EQ(form.text, "word");
    EXPECT_TRUE(form.matchSize);
    EXPECT_EQ(form.sizeKB, "12");
    EXPECT_TRUE(form.matchDate);
    EXPECT_TRUE(form.between);
    // The form keeps the dates as typed, later one first; putting them in order is left to
    // MakeFindCriteria.
    EXPECT_EQ(form.date1, "5.3.1998");
    EXPECT_EQ(form.date2, "1.3.1998");
    // The handler takes the typed range in order.
    const FindCriteria criteria = MakeFindCriteria(form);
    // Typed as 5.3.1998 and 1.3.1998, the range comes out starting at 1.3.1998.
    EXPECT_EQ(criteria.date1, (FindDate { 1, 3, 1998 }));
}
