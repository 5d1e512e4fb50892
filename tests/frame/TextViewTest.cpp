// The log view: text appended through UM_LOG_APPEND (also sent from another thread) is counted in
// lines and the view stays scrolled to its last line.
#include "frame/TextView.h"

#include "platform/Thread.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <string>

using namespace moraine;
using namespace std::chrono_literals;

namespace {

class TextViewTest : public testing::Test {
protected:
    TextViewTest()
    {
        parent.resize(400, 300);
        view = new TextView(&parent);
        // Room for exactly five lines between the 2-pixel margins.
        view->setGeometry(0, 0, 400, 4 + 5 * view->LineHeight());
        parent.show();
    }

    void AppendLines(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            const std::string text = "line " + std::to_string(i) + "\r\n";
            Send(view, UM_LOG_APPEND, reinterpret_cast<WPARAM>(text.c_str()));
        }
    }

    QScrollBar* ScrollBar() { return view->findChild<QScrollBar*>(); }

    QWidget parent;
    TextView* view; // owned by parent
};

} // namespace

TEST_F(TextViewTest, LineHeightAndVisibleLines)
{
    EXPECT_EQ(view->LineHeight(), QFontMetrics(QFont("Arial", 9)).height() + 4);
    EXPECT_EQ(view->VisibleLines(), 5);
    view->resize(400, 4 + 5 * view->LineHeight() - 1);
    EXPECT_EQ(view->VisibleLines(), 4);
}

TEST_F(TextViewTest, AppendingKeepsTheLastLineInSight)
{
    AppendLines(0, 3);
    EXPECT_EQ(view->LineCount(), 3);
    EXPECT_EQ(view->FirstLine(), 0);

    AppendLines(3, 12);
    EXPECT_EQ(view->LineCount(), 12);
    EXPECT_EQ(view->FirstLine(), 7); // lines 7 to 11 shown
    EXPECT_EQ(ScrollBar()->maximum(), 7);
    EXPECT_EQ(ScrollBar()->pageStep(), 5);
    EXPECT_EQ(ScrollBar()->value(), 7);

    // A text without a final line feed is one more line, and it is shown too.
    view->Append("partial");
    EXPECT_EQ(view->LineCount(), 13);
    EXPECT_EQ(view->FirstLine(), 8);
    view->Append(" reply\n");
    EXPECT_EQ(view->LineCount(), 13);
    EXPECT_EQ(view->FirstLine(), 8);

    // Scrolled back by the user: the next text scrolls down to the end again.
    ScrollBar()->setValue(2);
    EXPECT_EQ(view->FirstLine(), 2);
    AppendLines(13, 14);
    EXPECT_EQ(view->FirstLine(), 9);
}

TEST_F(TextViewTest, AHiddenViewShowsItsLastLinesWhenItGetsItsHeight)
{
    view->resize(400, 0); // created empty, as the main view does before the log is shown
    AppendLines(0, 20);
    view->resize(400, 4 + 5 * view->LineHeight());
    EXPECT_EQ(view->FirstLine(), 15);

    view->resize(400, 4 + 8 * view->LineHeight());
    EXPECT_EQ(view->FirstLine(), 12);
}

TEST_F(TextViewTest, TextSentFromAnotherThreadArrives)
{
    Thread worker;
    worker.Start([&] {
        const std::string text = "220 Service ready\r\n";
        Send(view, UM_LOG_APPEND, reinterpret_cast<WPARAM>(text.c_str()));
    });
    ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));
    EXPECT_EQ(view->Text(), "220 Service ready\r\n");
    EXPECT_EQ(view->LineCount(), 1);
}
