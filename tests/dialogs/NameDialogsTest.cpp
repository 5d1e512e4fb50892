// The input box, the rename prompt, the pattern-rename dialog and the error prompt, driven
// offscreen as a user would: typed text, clicked buttons, Escape, and the answers they give back
// through the Prompts seam.
#include "core/Report.h"
#include "core/ProductInfo.h"
#include "dialogs/DialogDriver.h"
#include "dialogs/QtPrompts.h"
#include "frame/TestFrame.h"
#include "frame/ZKServerWnd.h"
#include "platform/Messages.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace moraine;
using namespace moraine::test;
using namespace std::chrono_literals;

namespace {

// Drives the name, pattern and error dialogs with synthetic keys and clicks and checks both the
// return value and the strings handed back. Each dialog call blocks in its own event loop, so a
// test first queues its user actions with WhenDialogShows and then makes the call, during which
// the queued lambda runs. The two MainFrame tests go another way: a worker thread asks, and
// scripted prompts in the test frame answer while the main thread waits. Failed assertions inside
// a lambda or helper end only that lambda or helper, so results are checked again after the call.
void typeInto(QLineEdit* field, const char* text)
{
    ASSERT_NE(field, nullptr);
    field->clear();
    QTest::keyClicks(field, QString::fromUtf8(text));
}

// Compares the whole label text, so a message of two lines matches only if one label holds both
// lines with the newline between them.
bool hasLabel(QDialog& dialog, const char* text)
{
    for (auto* label : dialog.findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8(text))
            return true;
    return false;
}

}  // namespace

TEST(InputBox, ShowsCaptionPromptAndReturnsTypedTextOnOk)
{
    QtPrompts prompts;
    std::string text;
    // Must be queued before InputBox is called, because that call does not return until the dialog
    // has been answered.
    WhenDialogShows([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Pattern"));
        EXPECT_TRUE(hasLabel(dialog, "Enter pattern:"));
        // The field has to hold the focus from the start, so that a user can type without clicking
        // first.
        EXPECT_EQ(dialog.focusWidget(), edit(dialog));
        typeInto(edit(dialog), "*.txt");
        QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
    });
    EXPECT_TRUE(prompts.InputBox("Select Pattern", "Enter pattern:", text));
    EXPECT_EQ(text, "*.txt");
}

TEST(InputBox, EmptyTextIsReturnedOnOkAndCancelKeepsText)
{
    QtPrompts prompts;
    // The string works in both directions: its old value fills the field, and OK replaces it with
    // what the field holds.
    std::string text = "old";
    WhenDialogShows([](QDialog& dialog) {
        EXPECT_EQ(edit(dialog)->text(), QStringLiteral("old"));
        edit(dialog)->clear();
        // Return in the cleared field counts as OK, so a cleared text is a valid answer, told
        // apart from Cancel by the return value alone.
        QTest::keyClick(edit(dialog), Qt::Key_Return);
    });
    EXPECT_TRUE(prompts.InputBox("New Folder", "Name:", text));
    EXPECT_EQ(text, "");

    // A fresh value shows that Cancel drops the typed text: the field holds "typed" when the
    // dialog closes, yet the caller's string stays "kept".
    text = "kept";
    WhenDialogShows([](QDialog& dialog) {
        typeInto(edit(dialog), "typed");
        QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(prompts.InputBox("New Folder", "Name:", text));
    EXPECT_EQ(text, "kept");
}

// One way of leaving the rename prompt. The callback acts as the user, and the expected text is
// what the caller's string holds afterwards: it differs from the starting "a.txt" only in the row
// that ends with OK.
struct RenameCase {
    const char* label;
    bool abortEnabled;
    std::function<void(QDialog&)> user;
    int expected;
    const char* expectedText;
};

// GoogleTest finds this overload by argument lookup and prints the label in place of the raw bytes
// of the struct.
void PrintTo(const RenameCase& c, std::ostream* os)
{
    *os << c.label;
}

class RenamePrompt : public testing::TestWithParam<RenameCase> {};

TEST_P(RenamePrompt, AnswersTheButton)
{
    const RenameCase& c = GetParam();
    QtPrompts prompts;
    std::string text = "a.txt";
    // The callback comes from the table row, so one test body serves all the ways of closing the
    // prompt.
    WhenDialogShows(c.user);
    EXPECT_EQ(prompts.RenamePrompt("Rename", "New name:", text, c.abortEnabled), c.expected);
    EXPECT_EQ(text, c.expectedText);
}

// The label of each row becomes part of the test name, so labels must be unique and keep to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Buttons, RenamePrompt,
    testing::Values(
        RenameCase{"ok_reads_text", false,
                   [](QDialog& d) {
                       typeInto(edit(d), "b.txt");
                       QTest::mouseClick(button(d, "OK"), Qt::LeftButton);
                   },
                   IDOK, "b.txt"},
        RenameCase{"cancel", true,
                   [](QDialog& d) {
                       // Typing before Cancel gives the row its point: the edited "b.txt" must not
                       // reach the caller, who still gets "a.txt".
                       typeInto(edit(d), "b.txt");
                       QTest::mouseClick(button(d, "Cancel"), Qt::LeftButton);
                   },
                   IDCANCEL, "a.txt"},
        RenameCase{"abort", true,
                   [](QDialog& d) {
                       EXPECT_TRUE(button(d, "Abort")->isEnabled());
                       QTest::mouseClick(button(d, "Abort"), Qt::LeftButton);
                   },
                   IDABORT, "a.txt"},
        RenameCase{"escape_is_cancel", true, [](QDialog& d) { QTest::keyClick(edit(d), Qt::Key_Escape); },
                   IDCANCEL, "a.txt"},
        RenameCase{"abort_disabled_by_default", false,
                   [](QDialog& d) {
                       EXPECT_FALSE(button(d, "Abort")->isEnabled());
                       QTest::mouseClick(button(d, "Abort"), Qt::LeftButton);  // ignored
                       // The prompt is still open at this point because the click on the disabled
                       // Abort did nothing; had it answered, the result would be IDABORT instead
                       // of IDCANCEL.
                       QTest::mouseClick(button(d, "Cancel"), Qt::LeftButton);
                   },
                   IDCANCEL, "a.txt"}),
    [](const testing::TestParamInfo<RenameCase>& info) { return info.param.label; });

TEST(RenamePromptBytes, UnchangedNameComesBackByteForByte)
{
    QtPrompts prompts;
    const std::string latin1 = "caf\xe9.txt";  // not UTF-8: shown with a replacement character
    // OK is pressed without an edit, so the original bytes must come back. Text read from the
    // field would hold the replacement character, three bytes in UTF-8, in place of the single
    // byte e9: 10 bytes instead of 8.
    std::string text = latin1;
    WhenDialogShows([](QDialog& d) { QTest::mouseClick(button(d, "OK"), Qt::LeftButton); });
    EXPECT_EQ(prompts.RenamePrompt("Rename", "New name:", text, false), IDOK);
    EXPECT_EQ(text, latin1);
}

TEST(PatternRenameDialog, RefusesWildcardsAndEmptyFieldsThenAccepts)
{
    test::ScriptedPrompts messages;
    // The refusals are reported through the fallback prompts. The scripted object records them
    // here, so that they can be compared after the dialog has closed.
    SetFallbackPrompts(&messages);
    QtPrompts prompts;
    std::string from, to;
    bool stayedOpen = true;
    WhenDialogShows([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pattern rename"));
        EXPECT_EQ(d.focusWidget(), edit(d, 0));
        // First round: the wildcard in the first field is refused although the second field is
        // valid.
        typeInto(edit(d, 0), "j*g");
        typeInto(edit(d, 1), "gif");
        QTest::mouseClick(button(d, "OK"), Qt::LeftButton);
        stayedOpen = stayedOpen && d.isVisible();
        typeInto(edit(d, 0), "jpg");
        // Second round: the first field is now valid and the second is cleared, so only the check
        // for empty fields can refuse.
        edit(d, 1)->clear();
        QTest::mouseClick(button(d, "OK"), Qt::LeftButton);
        // The flag gathers both checks, so one early close leaves it false for good, and the test
        // reads it after the call has returned.
        stayedOpen = stayedOpen && d.isVisible();
        typeInto(edit(d, 1), "gif");
        QTest::mouseClick(button(d, "OK"), Qt::LeftButton);
    });
    EXPECT_TRUE(prompts.PatternRename(from, to));
    // The recorder is a local object, so the global pointer to it is reset before the test ends.
    SetFallbackPrompts(nullptr);

    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(from, "jpg");
    EXPECT_EQ(to, "gif");
    auto asked = messages.Questions();
    // Stops the test unless there are exactly two messages, since the next lines index both. Their
    // order follows the two refused rounds.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Additional patterns not allowed.");
    EXPECT_EQ(asked[1].text, "Empty patterns not allowed.");
}

TEST(PatternRenameDialog, CancelLeavesThePairAlone)
{
    QtPrompts prompts;
    std::string from = "jpg", to = "gif";
    WhenDialogShows([](QDialog& d) {
        typeInto(edit(d, 0), "png");
        QTest::mouseClick(button(d, "Cancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(prompts.PatternRename(from, to));
    EXPECT_EQ(from, "jpg");
    EXPECT_EQ(to, "gif");
}

TEST(MainFrame, AnswersNamePromptsThatAWorkerAsks)
{
    test::TestFrame harness;
    test::ScriptedPrompts& prompts = harness.prompts;
    // The answers are scripted before the frame opens and the worker starts, so they are in place
    // when the questions arrive.
    prompts.AnswerRenamePrompt(IDOK, "b.txt");
    prompts.AnswerInputBox("*.jpg");
    harness.Open();
    std::string name = "a.txt", pattern;
    int renamed = 0;
    bool typed = false;
    Thread worker;
    worker.Start([&] {
        renamed = AskRenamePrompt("Rename", "New name:", name, true);
        typed = AskInputBox("Select Pattern", "Enter pattern:", pattern);
    });
    // The main thread must not simply block here, since the worker's questions are answered
    // through the frame. The captured variables are read only once the worker has finished.
    ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));
    EXPECT_EQ(renamed, IDOK);
    EXPECT_EQ(name, "b.txt");
    EXPECT_TRUE(typed);
    EXPECT_EQ(pattern, "*.jpg");
}

namespace {

// The fields are the caption, the message and the labels for the OK, All and None answers, in that
// order.
ErrorQuestion overwriteQuestion()
{
    return { "Error Copying a.txt", "/f/a.txt\nFile exists", "Overwrite", "Overwrite All", "Overwrite None" };
}

}  // namespace

TEST(ErrorPromptDialog, EachButtonAnswersItsBitAndEscapeSkips)
{
    struct Press {
        const char* row;
        const char* button;  // nullptr: the Escape key
        int answer;
    };
    // Each row opens a new dialog. Escape gives the same answer as the Skip button, not Abort, so
    // dismissing the question does not end the whole operation.
    const Press presses[] = {
        { "overwrite", "Overwrite", kAnswerOk },
        { "overwrite all", "Overwrite All", kAnswerAll },
        { "overwrite none", "Overwrite None", kAnswerNone },
        { "skip", "Skip", kAnswerSkip },
        { "abort", "Abort", kAnswerAbort },
        { "escape", nullptr, kAnswerSkip },
    };
    QtPrompts prompts;
    for (const Press& p : presses) {
        SCOPED_TRACE(p.row);
        // Captures the row by value, so the queued callback carries its own copy.
        WhenDialogShows([p](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Error Copying a.txt"));
            EXPECT_TRUE(hasLabel(d, "/f/a.txt\nFile exists"));
            if (p.button)
                QTest::mouseClick(button(d, p.button), Qt::LeftButton);
            else
                QTest::keyClick(&d, Qt::Key_Escape);
        });
        EXPECT_EQ(prompts.ErrorPrompt(overwriteQuestion()), p.answer);
    }
}

TEST(ErrorPromptDialog, RetryOnlyQuestionKeepsAllAndNoneDisabledAndEnterRetries)
{
    QtPrompts prompts;
    // The button states are noted while the dialog is alive and checked after the call, when the
    // buttons can no longer be asked.
    bool allDisabled = false, noneDisabled = false;
    WhenDialogShows([&](QDialog& d) {
        QPushButton* all = button(d, "All");
        QPushButton* none = button(d, "None");
        allDisabled = all && !all->isEnabled();
        noneDisabled = none && !none->isEnabled();
        QTest::mouseClick(all, Qt::LeftButton);  // a disabled button does nothing
        EXPECT_TRUE(d.isVisible());
        // The key goes to the dialog itself and not to a button, so it is the default button that
        // answers, here Retry with kAnswerOk.
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_EQ(prompts.ErrorPrompt({ "Error Moving b", "/f/b\nNo space left on device", "Retry", "", "" }), kAnswerOk);
    EXPECT_TRUE(allDisabled);
    EXPECT_TRUE(noneDisabled);
}

TEST(MainFrame, AnswersTheErrorPromptThatAWorkerAsks)
{
    test::TestFrame harness;
    harness.prompts.AnswerErrorPrompt(kAnswerAll);
    harness.Open();
    int answer = 0;
    Thread worker;
    worker.Start([&] { answer = AskErrorPrompt(overwriteQuestion()); });
    ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));
    EXPECT_EQ(answer, kAnswerAll);
    // The recorded question shows that the worker's own caption reached the prompts, not merely
    // that a scripted answer came back.
    ASSERT_EQ(harness.prompts.ErrorQuestions().size(), 1u);
    EXPECT_EQ(harness.prompts.ErrorQuestions()[0].caption, "Error Copying a.txt");
}
