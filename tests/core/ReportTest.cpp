// Questions from threads that have no window: the inconsistency box never makes its thread wait.
#include "core/Report.h"
#include "platform/Thread.h"
#include "support/ScriptedPrompts.h"

#include <QCoreApplication>
#include <QString>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <algorithm>

using namespace moraine;
using namespace std::chrono_literals;

// The worker may hold a table lock the main thread needs, so it must go on before anyone answers.
TEST(ReportInconsistency, WorkerGoesOnAndTheMainThreadShowsTheBoxLater)
{
    test::ScriptedPrompts prompts;
    SetFallbackPrompts(&prompts);
    Thread worker;
    worker.Start([] { ReportInconsistency(); });
    // A plain wait: the main thread handles nothing meanwhile.
    ASSERT_TRUE(worker.Finished().Wait(10s));
    EXPECT_TRUE(prompts.Questions().empty());
    QDeadlineTimer limit(30000);
    while (prompts.Questions().empty() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, kInconsistencyText);
    EXPECT_EQ(prompts.Questions()[0].style, MB_OK);
    SetFallbackPrompts(nullptr);
}

// A message never carries more than a box can show: a name of 10 MB (a server's listing once held
// one) keeps its beginning and end around an ellipsis, and so does the error prompt; ordinary
// text with blanks, however long, is left to wrap; a character is never cut in two.
TEST(ReportMessage, LongNamesAndServerTextsAreCutWithAnEllipsis)
{
    test::ScriptedPrompts prompts;
    SetFallbackPrompts(&prompts);
    const std::string huge = "head" + std::string(10 * 1024 * 1024, 'x') + "tail";
    ReportMessage("Cannot open the folder " + huge + ":\n550 " + huge + " not found", MB_OK);
    ErrorQuestion question;
    question.caption = "Error Deleting " + huge;
    question.message = "/site/" + huge + "\nrefused";
    AskErrorPrompt(question);
    std::string words = "a long sentence with blanks";
    for (int i = 0; i < 60; ++i)
        words += " word";
    ReportMessage(words, MB_OK);
    ReportMessage(std::string(48, 'a') + "\xC3\xA9" + std::string(200, 'b'), MB_OK);
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "line " + std::to_string(i) + "\n";
    ReportMessage(lines, MB_OK);
    SetFallbackPrompts(nullptr);

    const auto asked = prompts.Questions();
    ASSERT_EQ(asked.size(), 4u);
    const std::string ellipsis = "\xE2\x80\xA6";
    EXPECT_LT(asked[0].text.size(), 400u);
    EXPECT_EQ(asked[0].text.rfind("Cannot open the folder head", 0), 0u);
    EXPECT_NE(asked[0].text.find("tail:\n550 head"), std::string::npos);
    EXPECT_NE(asked[0].text.find(ellipsis), std::string::npos);
    EXPECT_NE(asked[0].text.find("tail not found"), std::string::npos);
    const auto errors = prompts.ErrorQuestions();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_LT(errors[0].caption.size() + errors[0].message.size(), 400u);
    EXPECT_NE(errors[0].message.find("tail\nrefused"), std::string::npos);
    EXPECT_EQ(asked[1].text, words) << "text with blanks wraps; nothing is cut";
    EXPECT_EQ(asked[2].text.rfind(std::string(48, 'a') + "\xC3\xA9" + ellipsis, 0), 0u) << "the character kept whole";
    EXPECT_TRUE(QString::fromUtf8(asked[2].text.c_str()).toUtf8().toStdString() == asked[2].text);
    EXPECT_EQ(std::count(asked[3].text.begin(), asked[3].text.end(), '\n'), static_cast<long>(kMessageLines));
    EXPECT_EQ(asked[3].text.substr(asked[3].text.size() - ellipsis.size()), ellipsis);
}
