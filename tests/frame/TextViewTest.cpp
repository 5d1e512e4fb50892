// The log view: text appended through UM_LOG_APPEND (also sent from another thread) is counted in
// lines and the view stays scrolled to its last line.
#include "frame/TextView.h"

#include "core/ConnectionLog.h"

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
            Send(view, UM_LOG_APPEND, reinterpret_cast<WPARAM>(&text));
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
        Send(view, UM_LOG_APPEND, reinterpret_cast<WPARAM>(&text));
    });
    ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));
    EXPECT_EQ(view->Text(), "220 Service ready\r\n");
    EXPECT_EQ(view->LineCount(), 1);
}

TEST_F(TextViewTest, ConnectionLogPostsFromAnyThreadAndKeepsOnlyTheNewestText)
{
    SetConnectionLogView(view->Handle());
    Thread worker;
    worker.Start([&] { AppendToConnectionLog("USER tester\r\n"); });
    ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));
    ProcessMessages();
    EXPECT_EQ(view->Text(), "USER tester\r\n");

    // Well past the limit, in lines of 100 bytes: the oldest whole lines go.
    const std::string line = std::string(97, 'x') + "\r\n";
    const int lines = static_cast<int>(TextView::kKeptBytes / line.size()) + 20000;
    for (int i = 0; i < lines; ++i)
        view->Append(std::to_string(i % 10) + line);
    EXPECT_LE(view->Text().size(), TextView::kKeptBytes);
    EXPECT_GE(view->Text().size(), TextView::kKeptBytes / 4 * 3 - 2 * line.size());
    EXPECT_EQ(view->Text().find("USER"), std::string::npos);
    EXPECT_EQ(view->Text().substr(view->Text().size() - line.size() - 1), std::to_string((lines - 1) % 10) + line);
    EXPECT_EQ(view->LineCount(), static_cast<int>(view->Text().size() / (line.size() + 1)));
    EXPECT_EQ(view->FirstLine(), view->LineCount() - 5);
    SetConnectionLogView(0);
}
