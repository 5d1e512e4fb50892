// Questions from threads that have no window: the inconsistency box never makes its thread wait.
#include "core/Report.h"
#include "platform/Thread.h"
#include "support/ScriptedPrompts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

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
