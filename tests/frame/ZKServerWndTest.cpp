// The main frame: counting jobs and asking before a quit that would kill them, and the scratch
// folder's life.
#include "frame/ZKServerWnd.h"
#include "core/ProductInfo.h"
#include "core/TraceLog.h"
#include "frame/HeldJobs.h"
#include "frame/TestFrame.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace moraine;
using namespace std::chrono_literals;
using moraine::test::ScriptedPrompts;
namespace fs = std::filesystem;

namespace {

struct BusyCase {
    const char* name;
    int started;
    int finished;
    int answer; // to the busy question, when it is asked
    bool asked;
    bool quits;
};

void PrintTo(const BusyCase& c, std::ostream* out)
{
    *out << c.name;
}

class BusyQuit : public testing::TestWithParam<BusyCase> { };

} // namespace

// Real jobs of the program's own listers, counted by their workers' UM_BUSY: each lister runs a
// Delete that holds until it is let go or aborted.
TEST_P(BusyQuit, AsksOnlyWhileJobsRun)
{
    const BusyCase& c = GetParam();
    test::HeldFrame held;
    ZKServerWnd& frame = held.Open();
    ScriptedPrompts& prompts = held.t.prompts;
    frame.show();
    for (int i = 0; i < c.started; ++i)
        held.StartHeld(i);
    for (int i = 0; i < c.finished; ++i)
        held.Finish(i);
    EXPECT_EQ(frame.BusyCount(), c.started - c.finished);
    // A job that is stopped by the quit still asks something on its way out: nobody is asked
    // any more once the quit is confirmed.
    for (int i = c.finished; i < c.started; ++i)
        held.Handler(i).asksWhenReleased = true;

    prompts.AnswerNext(c.answer);
    EXPECT_EQ(frame.close(), c.quits);
    EXPECT_EQ(frame.isVisible(), !c.quits);
    auto questions = prompts.Questions();
    if (c.asked) {
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text,
            "Moraine is busy, do you want to force a quit (this will kill all file operations)?");
        EXPECT_EQ(questions[0].style, MB_YESNO);
    } else {
        EXPECT_TRUE(questions.empty());
    }
    // "No" leaves the jobs running; a quit has stopped them and waited for their end.
    for (int i = c.finished; i < c.started; ++i) {
        EXPECT_EQ(held.Handler(i).ended.load(), c.quits) << i;
        EXPECT_EQ(held.Handler(i).answer.load(), c.quits ? IDNO : 0) << i;
    }
    EXPECT_EQ(frame.BusyCount(), c.quits ? 0 : c.started - c.finished);
    for (int i = c.finished; i < c.started; ++i)
        held.Finish(i);
}

INSTANTIATE_TEST_SUITE_P(ZKServerWnd, BusyQuit,
    testing::Values(BusyCase { "OneRunningNoKeepsRunning", 1, 0, IDNO, true, false },
        BusyCase { "OneRunningYesQuits", 1, 0, IDYES, true, true },
        BusyCase { "TwoStartedOneFinishedStillAsks", 2, 1, IDNO, true, false },
        BusyCase { "AllFinishedQuitsWithoutAsking", 2, 2, IDNO, false, true },
        BusyCase { "NoJobQuitsWithoutAsking", 0, 0, IDNO, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

// Plain files go at the frame's end; a folder that still holds a subfolder stays with it.
TEST(ZKServerWnd, TempFolderLivesWithTheFrame)
{
    test::TempTree logs;
    ScriptedPrompts prompts;
    const fs::path cwd = fs::current_path();
    for (bool withSubfolder : { true, false }) {
        std::string temp;
        {
            TraceLog log(prompts, logs.Root());
            {
                test::TestFrame harness;
                ZKServerWnd& frame = harness.Open();
                EXPECT_EQ(frame.windowTitle().toStdString(),
                    "Moraine 98 - Copyright (C) Vorlund (" + BuildStamp() + ")");
                temp = frame.TempFolder();
                ASSERT_TRUE(fs::is_directory(temp));
                EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_all);
                for (const char* name : { "member.txt", "archive.zip", ".hidden" })
                    std::ofstream(temp + name) << "scratch";
                if (withSubfolder) {
                    fs::create_directories(temp + "sub/deeper");
                    std::ofstream(temp + "sub/inner.txt") << "kept";
                }
            }
            std::string traces = logs.Read("Moraine.Log");
            std::size_t at = 0;
            for (const char* text :
                { "ServerWnd creation", "Tempdir ok", "ServerWnd destruction", "Axx destroyed",
                    "Erasing contents of temp dir", "temp dir gone", "temp dir gone 2", "10" }) {
                at = traces.find(std::string(": ") + text + "\r\n", at);
                EXPECT_NE(at, std::string::npos) << text;
            }
        }
        EXPECT_EQ(fs::exists(temp), withSubfolder);
        EXPECT_FALSE(fs::exists(temp + "member.txt"));
        EXPECT_FALSE(fs::exists(temp + ".hidden"));
        EXPECT_EQ(fs::exists(temp + "sub/inner.txt"), withSubfolder);
        EXPECT_EQ(fs::current_path(), cwd);
        fs::remove_all(temp);
    }
}

// The close request a Quit job posts takes the frame's close path: with no job running it closes
// without asking.
TEST(ZKServerWnd, CloseRequestMessageClosesWhenIdle)
{
    test::TestFrame harness;
    ZKServerWnd& frame = harness.Open();
    ScriptedPrompts& prompts = harness.prompts;
    frame.show();
    ASSERT_TRUE(Post(frame.Handle(), WM_CLOSE));
    ProcessMessages();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(prompts.Questions().empty());
}
