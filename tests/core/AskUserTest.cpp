// Name prompts asked from worker threads: answered by the main frame's prompts on the main thread,
// by the fallback prompts without a frame, and as Cancel when nobody answers.
#include "core/Report.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <thread>

using namespace moraine;
using namespace std::chrono_literals;

namespace {

// A main frame that answers UM_ASK with its prompts and notes the thread it ran on.
class Frame : public Window {
public:
    // The base window is already constructed here, so its handle can be registered.
    explicit Frame(Prompts* prompts) : m_prompts(prompts) { SetMainFrame(Handle()); }
    // Unregisters while the base window still exists, and leaves no main frame for the next test.
    ~Frame() override { SetMainFrame(0); }

    // Unhandled messages and a frame without prompts give 0, which the asking side takes as
    // Cancel.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        if (message != UM_ASK || !m_prompts)
            return 0;
        answeredOn = std::this_thread::get_id();
        return AnswerAsk(*m_prompts, wparam, lparam);
    }

    // Holds the thread of the latest answer. Until then it equals no running thread's id, so an
    // unanswered question fails the comparison.
    std::thread::id answeredOn;

private:
    Prompts* m_prompts;  // not owned; null: a frame that does not know UM_ASK
};

}  // namespace

TEST(AskUser, WorkerIsAnsweredByTheFramesPromptsOnTheMainThread)
{
    test::ScriptedPrompts prompts;
    prompts.AnswerInputBox("*.jpg");
    prompts.AnswerRenamePrompt(IDABORT);
    prompts.AnswerPatternRename(std::pair{std::string("jpg"), std::string("gif")});
    // Declared after the prompts it points to, so it is destroyed before them.
    Frame frame(&prompts);

    bool input = false;
    int rename = 0;
    bool pattern = false;
    std::string text = "start", name = "a.txt", from, to;
    Thread worker;
    worker.Start([&] {
        input = AskInputBox("Select Pattern", "Enter pattern:", text);
        rename = AskRenamePrompt("Rename", "New name:", name, true);
        pattern = AskPatternRename(from, to);
    });
    // This thread must keep dispatching messages while it waits, because the worker's questions
    // are answered in OnMessage here. The worker's results are read only after it has finished.
    ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));

    EXPECT_EQ(frame.answeredOn, std::this_thread::get_id());
    EXPECT_TRUE(input);
    EXPECT_EQ(text, "*.jpg");
    EXPECT_EQ(rename, IDABORT);
    // Abort leaves the caller's name as it was.
    EXPECT_EQ(name, "a.txt");
    EXPECT_TRUE(pattern);
    EXPECT_EQ(from + ">" + to, "jpg>gif");
    auto asked = prompts.NameQuestions();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, "Select Pattern");
    EXPECT_EQ(asked[0].prompt, "Enter pattern:");
    // The question carried the text from before the answer replaced it with "*.jpg".
    EXPECT_EQ(asked[0].text, "start");
    EXPECT_TRUE(asked[1].abortEnabled);
}

TEST(AskUser, WithoutFrameTheFallbackAnswersAndWithoutEitherItIsCancel)
{
    // Neither a frame nor fallback prompts are set yet, so both calls return at once as cancelled.
    std::string text = "kept";
    EXPECT_FALSE(AskInputBox("New Folder", "Name:", text));
    EXPECT_EQ(AskRenamePrompt("Rename", "New name:", text, false), IDCANCEL);

    test::ScriptedPrompts prompts;
    prompts.AnswerRenamePrompt(IDOK, "b.txt");
    SetFallbackPrompts(&prompts);
    EXPECT_EQ(AskRenamePrompt("Rename", "New name:", text, false), IDOK);
    // The fallback is a pointer to a local object, so it is cleared before that object goes away.
    SetFallbackPrompts(nullptr);
    EXPECT_EQ(text, "b.txt");
}

TEST(AskUser, FrameThatIgnoresTheQuestionCountsAsCancel)
{
    Frame frame(nullptr);
    std::string from = "jpg", to = "gif";
    // Starts at a value that is not IDCANCEL, so the check proves that the call returned it.
    int answer = -1;
    Thread worker;
    worker.Start([&] { answer = AskRenamePrompt("Rename", "New name:", from, true); });
    ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));
    EXPECT_EQ(answer, IDCANCEL);
    // Asked from the main thread this time; the cancelled question leaves the pattern untouched.
    EXPECT_FALSE(AskPatternRename(from, to));
    EXPECT_EQ(from, "jpg");
}
