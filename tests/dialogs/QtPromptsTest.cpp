// Message boxes and the bug-report dialog as the user meets them, and a worker's question
// answered while the main thread sits in another modal dialog.
#include "dialogs/QtPrompts.h"
#include "core/ProductInfo.h"
#include "core/Report.h"
#include "dialogs/BugReportDialog.h"
#include "frame/TestFrame.h"
#include "frame/ZKServerWnd.h"
#include "platform/Thread.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace moraine;

namespace {

// Runs `act` on the next modal widget of type W to appear (polling the event loop, never
// sleeping); gives up after a generous limit by rejecting whatever modal dialog is open.
template <typename W> void OnNextModal(std::function<void(W*)> act)
{
    // Owned by the application and not by the caller, because the function returns before the
    // dialog has appeared.
    auto* timer = new QTimer(qApp);
    // A child of the polling timer, so deleting that one removes the limit too and no late failure
    // is reported after a success.
    auto* limit = new QTimer(timer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        // A modal widget of another type fails the cast and the polling goes on, so a dialog that
        // is already open does not use up the action.
        if (auto* widget = qobject_cast<W*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, since clicks and keys can process events and another
            // tick would run the action twice.
            timer->stop();
            timer->deleteLater();
            act(widget);
        }
    });
    QObject::connect(limit, &QTimer::timeout, timer, [timer] {
        ADD_FAILURE() << "no modal dialog appeared";
        timer->stop();
        timer->deleteLater();
        // Rejecting the open dialog lets the blocked call return, so the test fails instead of
        // hanging.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    timer->start(5);
    limit->setSingleShot(true);
    limit->start(30000);
}

// Pairs a style of MB_ flags with the buttons and icon that the box must show, then the button to
// press and the ID constant that the call must answer.
struct BoxCase {
    const char* name;
    unsigned style;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    int press;  // a standard button to click, or 0 for the Escape key
    int answer;
};

void PrintTo(const BoxCase& c, std::ostream* out)
{
    *out << c.name;
}

// Carries only the parameter; the rows come from the instantiation below.
class MessageBoxStyle : public testing::TestWithParam<BoxCase> { };

}  // namespace

TEST_P(MessageBoxStyle, ChoosesButtonsAndIconAndAnswersThePressedButton)
{
    const BoxCase& c = GetParam();
    // Capturing by reference works because ReportMessage blocks until the box is closed, so the
    // row and the test's frame are still there when the action runs.
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), QApplication::applicationName());
        EXPECT_EQ(box->text(), "Is this the question?");
        // Compares the full set of buttons, so an extra one fails as well as a missing one.
        EXPECT_EQ(box->standardButtons(), c.buttons);
        EXPECT_EQ(box->icon(), c.icon);
        if (c.press)
            box->button(static_cast<QMessageBox::StandardButton>(c.press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QtPrompts prompts;
    EXPECT_EQ(prompts.ReportMessage("Is this the question?", c.style), c.answer);
}

// The first member of each row becomes the test name. In the second row, for example, MB_YESNO
// with MB_ICONSTOP must give Yes and No with the critical icon, and pressing No must answer IDNO.
INSTANTIATE_TEST_SUITE_P(QtPrompts, MessageBoxStyle,
    testing::Values(BoxCase { "Ok", MB_OK, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, IDOK },
        BoxCase { "YesNoStopPressNo", MB_YESNO | MB_ICONSTOP, QMessageBox::Yes | QMessageBox::No,
            QMessageBox::Critical, QMessageBox::No, IDNO },
        BoxCase { "YesNoCancelEscape", MB_YESNOCANCEL | MB_ICONQUESTION,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question, 0, IDCANCEL },
        BoxCase { "OkCancelWarning", MB_OKCANCEL | MB_ICONEXCLAMATION, QMessageBox::Ok | QMessageBox::Cancel,
            QMessageBox::Warning, QMessageBox::Cancel, IDCANCEL },
        BoxCase { "RetryCancelInformation", MB_RETRYCANCEL | MB_ICONINFORMATION,
            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Information, QMessageBox::Retry,
            IDRETRY }),
    [](const auto& info) { return std::string(info.param.name); });

// The deadlock the thread model warns about: the main thread is inside a modal dialog's loop when
// a worker asks a question; the question must still be shown and answered.
TEST(QtPrompts, WorkerQuestionIsAnsweredWhileAModalDialogIsOpen)
{
    // Declared before the harness, so it is destroyed after the frame that was opened with it.
    QtPrompts prompts;
    test::TestFrame harness;
    harness.OpenWith(prompts);
    // A plain QDialog, which the polling for a QMessageBox passes over until the worker's question
    // appears on top of it.
    QDialog outer;
    Thread worker;
    int answer = 0;
    QString asked;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    // Close the outer dialog once the worker has its answer.
    QTimer watch;
    // Polls from inside the outer dialog's loop. Joining the worker there would block the very
    // thread that has to show its question.
    QObject::connect(&watch, &QTimer::timeout, &outer, [&] {
        if (worker.Finished().IsSet())
            outer.accept();
    });
    // The zero timer fires only once exec is running its loop, so the worker cannot ask before the
    // outer dialog is open.
    QTimer::singleShot(0, &outer, [&] {
        worker.Start([&] { answer = ReportMessage("Overwrite the file?", MB_YESNO | MB_ICONQUESTION); });
        watch.start(5);
    });
    // If the question is never answered, this ends the loop with Rejected and the check on exec
    // fails.
    QTimer::singleShot(30000, &outer, &QDialog::reject);
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    // Joined before the answer is read, so the worker's write to it is complete.
    worker.Join();
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(asked, "Overwrite the file?");
}

TEST(QtPrompts, TheBugReportNamesTheMaintainersAddressOnlyWhenTheSettingsGiveOne)
{
    // Runs once with an address and once without. The two checks on the wording are opposites, so
    // each run must show one form and not the other.
    for (const std::string& address : { std::string("moraine@lists.example"), std::string() }) {
        BugReportDialog dialog("/tmp/Bugreport.txt", address);
        QStringList texts;
        for (auto* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        // All labels are joined, so the test does not depend on which of them holds the sentence.
        const QString all = texts.join("\n");
        EXPECT_EQ(all.contains("by e-mail to moraine@lists.example."), !address.empty());
        EXPECT_EQ(all.contains("to Moraine's maintainers."), address.empty());
        EXPECT_FALSE(all.contains("example.org"));
    }
}

TEST(QtPrompts, BugReportDialogTakesTheDescription)
{
    const std::string path = "/home/someone/.local/state/Moraine/Bugreport.txt";
    QtPrompts prompts;
    // The first pass saves and the second cancels, with the same typing in both, so only the
    // button decides whether the description comes back.
    for (bool save : { true, false }) {
        OnNextModal<BugReportDialog>([&](BugReportDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Moraine 98 - Bug report");
            QStringList texts;
            for (auto* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            // Joined with newlines, so each expected passage must lie within a single label to be
            // found.
            QString all = texts.join("\n");
            for (const char* text : { "Moraine has detected that it was not properly shut down last time. If "
                                      "this was due to a Moraine "
                                      "bug, please follow the steps below to fill out this form and submit "
                                      "it. Otherwise click cancel.",
                     "Write down exactly what you did:",
                     "Clicking save will append this report, along with the session log, to:",
                     "And remember to delete the bugreport (or move it someplace else) after you have "
                     "submitted it.",
                     "Please send that file to Moraine's maintainers. Do not post it" })
                EXPECT_TRUE(all.contains(text)) << text;
            // Looks in the list and not in the joined text: the path must be the entire text of
            // one label.
            EXPECT_TRUE(texts.contains(QString::fromStdString(path)));
            // Enter makes a new line rather than saving.
            QPlainTextEdit* edit = dialog->DescriptionEdit();
            QTest::keyClicks(edit, "opened a zip");
            // Sent while the editor has the input, because Save is the default button and would
            // otherwise be the one to react to Enter.
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, "then it crashed");
            EXPECT_TRUE(dialog->isVisible());
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->text() == (save ? "Save" : "Cancel")) {
                    // Checked in both passes: Save must be the default button, and Cancel must not
                    // be.
                    EXPECT_EQ(button->isDefault(), save);
                    button->click();
                }
        });
        // A marker value that shows whether the call wrote to the string: saving replaces it with
        // the two typed lines, cancelling leaves it as it is.
        std::string description = "untouched";
        EXPECT_EQ(prompts.BugReport(path, description), save);
        EXPECT_EQ(description, save ? "opened a zip\nthen it crashed" : "untouched");
    }
}

// However much a message holds (a server listing once named a file with 10 MB), the box fits on
// the screen with its buttons: the beginning shows, the rest is in the details, nothing is taken
// for markup.
TEST(QtPrompts, AMessageBoxNeverGrowsPastTheScreen)
{
    // Combines the difficult cases: markup at the start, a run of 10,485,760 characters without a
    // break that no word wrap can split, and below it 200 more lines.
    std::string text = "<b>Cannot open the folder</b> " + std::string(10 * 1024 * 1024, 'x') + ":\n";
    for (int i = 0; i < 200; ++i)
        text += "550 a line of the server's reply that goes on and on, number " + std::to_string(i) + "\n";
    QRect shown, screen;
    QString first;
    QString details;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        // Measured while the box is open, since it is gone once the call returns. The frame
        // geometry includes the title bar, and the available geometry leaves out space reserved by
        // the desktop.
        shown = box->frameGeometry();
        screen = box->screen()->availableGeometry();
        first = box->text();
        details = box->detailedText();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        box->button(QMessageBox::Ok)->click();
    });
    QtPrompts prompts;
    // The text goes through BoundedText before it reaches the box, so the test covers the two
    // together.
    EXPECT_EQ(prompts.ReportMessage(BoundedText(text), MB_OK), IDOK);
    EXPECT_LE(shown.width(), screen.width());
    EXPECT_LE(shown.height(), screen.height());
    // The tags must appear as typed characters, which shows that the plain text format kept them
    // from being read as bold.
    EXPECT_TRUE(first.startsWith("<b>Cannot open the folder</b> xxx"));
    // The lines after the long run must still be within reach, so the details have to contain one
    // of the numbered replies.
    EXPECT_TRUE(details.contains("number 3"));
}
