// The trace log across runs: fresh starts, left-over logs turned into bug reports, clean exits,
// killed runs and live second instances.
#include "core/TraceLog.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "support/ScriptedPrompts.h"
#include "platform/Files.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <sstream>
#include <thread>
#include <vector>

using namespace moraine;
using moraine::test::ScriptedPrompts;
using moraine::test::TempTree;

namespace {

// Started by this test program as a child (see LiveRunIsLeftAloneAndKilledRunIsReported): holds a
// trace log in the folder it is given until it is killed, like a running instance.
[[maybe_unused]] const bool g_holderChild = [] {
    const char* folder = std::getenv("MORAINE_TRACELOG_HOLDER");
    if (!folder)
        return false;
    ScriptedPrompts prompts;
    TraceLog log(prompts, folder);
    Trace("Child", 1, "child holds its log");
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
    std::_Exit(0);
}();

const std::string kReportHeader = "\r\n\r\n\r\nNew bug report\r\n\r\n";
const std::string kSeparator = "\r\n\r\n\r\n";
const std::string kSessionHeader = "\r\nNew session started ";

// Bytes of a long log: more than two 16384-byte chunks, NULs and line ends included.
std::string bigLog(char seed)
{
    std::string log;
    for (int i = 0; log.size() < 40000; ++i)
        log += std::string("Old, line ") + std::to_string(i) + ": " + seed + std::string(1, '\0') + "\r\n";
    return log;
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class TraceLogTest : public testing::Test {
protected:
    void SetUp() override { SetFallbackPrompts(&prompts); }
    void TearDown() override { SetFallbackPrompts(nullptr); }

    // Only this run's session: one header and nothing of an older run.
    void ExpectFreshSession(const std::string& name)
    {
        std::string log = tree.Read(name);
        EXPECT_EQ(log.rfind(kSessionHeader, 0), 0u) << name;
        EXPECT_EQ(count(log, "New session started"), 1u) << name;
        EXPECT_EQ(log.find("Old, line"), std::string::npos) << name;
    }

    TempTree tree;
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(TraceLogTest, FreshStartWritesOneHeaderAndCleanExitLeavesNoLog)
{
    {
        TraceLog log(prompts, tree.Root());
        EXPECT_TRUE(prompts.BugReportsOffered().empty());
        EXPECT_EQ(log.LogPath(), tree.Path("Moraine.Log"));
        Trace("Test", 7, "hello");
        std::string text = tree.Read("Moraine.Log");
        ExpectFreshSession("Moraine.Log");
        // The header's date line is whole, and records follow it one per line.
        std::size_t headerEnd = text.find("\r\n", kSessionHeader.size());
        ASSERT_NE(headerEnd, std::string::npos);
        EXPECT_GT(headerEnd, kSessionHeader.size());
        EXPECT_EQ(text.substr(headerEnd + 2), "Test, line 7: hello\r\n");
    }
    EXPECT_FALSE(tree.Exists("Moraine.Log"));
    EXPECT_FALSE(tree.Exists("Bugreport.txt"));
    Trace("Test", 8, "after the end");  // goes nowhere, harms nothing
}

TEST_F(TraceLogTest, RecordsFromManyThreadsStayWhole)
{
    TraceLog log(prompts, tree.Root());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 250; ++i)
                Trace("Worker", t, "record " + std::to_string(i) + " of a worker thread");
        });
    for (auto& thread : threads)
        thread.join();
    std::istringstream lines(tree.Read("Moraine.Log").substr(kSessionHeader.size()));
    std::string line;
    std::getline(lines, line);  // the rest of the header
    int records = 0;
    while (std::getline(lines, line)) {
        ++records;
        EXPECT_TRUE(line.starts_with("Worker, line ") && line.ends_with(" of a worker thread\r")) << line;
    }
    EXPECT_EQ(records, 8 * 250);
}

struct LeftOverCase {
    const char* name;
    bool save;
    std::string typed;  // as the dialog gives it
    std::string reported;  // as the report keeps it
};

void PrintTo(const LeftOverCase& c, std::ostream* out)
{
    *out << c.name;
}

class LeftOverLog : public TraceLogTest, public testing::WithParamInterface<LeftOverCase> { };

TEST_P(LeftOverLog, IsOfferedAndReplacedBySaveOrCancel)
{
    const LeftOverCase& c = GetParam();
    const std::string old = bigLog('a');
    const std::string earlier = "an earlier report\r\n";
    tree.Make("Moraine.Log", old);
    tree.Make("Bugreport.txt", earlier);
    prompts.AnswerBugReport(c.save, c.typed);
    {
        TraceLog log(prompts, tree.Root());
        EXPECT_EQ(prompts.BugReportsOffered(), std::vector<std::string> { tree.Path("Bugreport.txt") });
        EXPECT_EQ(log.LogPath(), tree.Path("Moraine.Log"));
        ExpectFreshSession("Moraine.Log");
    }
    std::string expected = c.save ? earlier + kReportHeader + c.reported + kSeparator + old : earlier;
    EXPECT_EQ(tree.Read("Bugreport.txt"), expected);
    EXPECT_TRUE(prompts.Questions().empty());
}

INSTANTIATE_TEST_SUITE_P(TraceLog, LeftOverLog,
    testing::Values(LeftOverCase { "Save", true, "I copied\na folder", "I copied\r\na folder" },
        LeftOverCase { "SaveEmpty", true, "", "" }, LeftOverCase { "Cancel", false, "not kept", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TraceLogTest, ReportsOfTwoStartsAccumulate)
{
    std::string expected;
    for (char run : { '1', '2' }) {
        std::string old = bigLog(run);
        tree.Make("Moraine.Log", old);
        prompts.AnswerBugReport(true, std::string("crash ") + run);
        TraceLog log(prompts, tree.Root());
        expected += kReportHeader + "crash " + run + kSeparator + old;
    }
    EXPECT_EQ(tree.Read("Bugreport.txt"), expected);
}

// A report that cannot be written keeps the old log, so the next start can offer it again.
TEST_F(TraceLogTest, UnopenableReportKeepsTheOldLogForTheNextStart)
{
    const std::string old = bigLog('k');
    tree.Make("Moraine.Log", old);
    tree.Make("Bugreport.txt/");  // a folder where the report should go
    prompts.AnswerBugReport(true, "first try");
    {
        TraceLog log(prompts, tree.Root());
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].text, "Error opening bugreport file");
        EXPECT_EQ(prompts.Questions()[0].style, MB_OK);
        EXPECT_EQ(tree.Read("Moraine.Log"), old);
        EXPECT_EQ(log.LogPath(), tree.Path("Moraine-2.Log"));
    }
    std::filesystem::remove(tree.Path("Bugreport.txt"));
    prompts.AnswerBugReport(true, "second try");
    {
        TraceLog log(prompts, tree.Root());
        EXPECT_EQ(prompts.BugReportsOffered().size(), 2u);
        EXPECT_EQ(log.LogPath(), tree.Path("Moraine.Log"));
    }
    EXPECT_EQ(tree.Read("Bugreport.txt"), kReportHeader + "second try" + kSeparator + old);
    EXPECT_FALSE(tree.Exists("Moraine.Log"));
    EXPECT_FALSE(tree.Exists("Moraine-2.Log"));
}

// A real second process holds its log: a start meanwhile neither reports nor truncates it; once the
// process is killed, the next start reports it.
TEST_F(TraceLogTest, LiveRunIsLeftAloneAndKilledRunIsReported)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MORAINE_TRACELOG_HOLDER", QString::fromStdString(tree.Root()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForReadyRead(60000)) << child.errorString().toStdString();
    ASSERT_EQ(child.readLine().trimmed().toStdString(), "ready");
    const std::string held = tree.Read("Moraine.Log");
    ASSERT_NE(held.find("Child, line 1: child holds its log\r\n"), std::string::npos);

    {
        TraceLog second(prompts, tree.Root());
        EXPECT_TRUE(prompts.BugReportsOffered().empty());
        EXPECT_EQ(second.LogPath(), tree.Path("Moraine-2.Log"));
        EXPECT_EQ(tree.Read("Moraine.Log"), held);
    }
    EXPECT_EQ(tree.Read("Moraine.Log"), held);
    EXPECT_FALSE(tree.Exists("Moraine-2.Log"));

    child.kill();  // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(child.waitForFinished(60000));
    prompts.AnswerBugReport(true, "it was killed");
    {
        TraceLog next(prompts, tree.Root());
        EXPECT_EQ(prompts.BugReportsOffered().size(), 1u);
        EXPECT_EQ(next.LogPath(), tree.Path("Moraine.Log"));
        ExpectFreshSession("Moraine.Log");
    }
    EXPECT_EQ(tree.Read("Bugreport.txt"), kReportHeader + "it was killed" + kSeparator + held);
}

// A second instance that starts while the first is making its log neither offers that new, empty
// log as a crashed run's nor takes it over: each ends with a log of its own.
TEST_F(TraceLogTest, AStartWhileAnotherMakesItsLogLeavesThatLogAlone)
{
    ScriptedPrompts secondPrompts;
    secondPrompts.AnswerBugReport(true, "not a crash");
    prompts.AnswerBugReport(true, "not a crash either");
    std::unique_ptr<TraceLog> second;
    bool started = false;
    platform::LockedFile::SetCreateObserver([&](const std::string&) {
        if (!std::exchange(started, true))
            second = std::make_unique<TraceLog>(secondPrompts, tree.Root());
    });
    {
        TraceLog first(prompts, tree.Root());
        platform::LockedFile::SetCreateObserver(nullptr);
        ASSERT_TRUE(second);
        EXPECT_TRUE(secondPrompts.BugReportsOffered().empty());
        EXPECT_TRUE(prompts.BugReportsOffered().empty());
        EXPECT_FALSE(tree.Exists("Bugreport.txt"));
        EXPECT_NE(first.LogPath(), second->LogPath());
        for (const std::string& path : { first.LogPath(), second->LogPath() })
            ExpectFreshSession(std::filesystem::path(path).filename().string());
        second.reset();
    }
    EXPECT_EQ(platform::FolderNames(tree.Root()), std::vector<std::string> {});
}

TEST(TraceLogNames, NumberAndNameAreInverse)
{
    EXPECT_EQ(TraceLog::LogName(1), "Moraine.Log");
    EXPECT_EQ(TraceLog::LogName(12), "Moraine-12.Log");
    for (int n : { 1, 2, 37 })
        EXPECT_EQ(TraceLog::LogNumber(TraceLog::LogName(n)), n);
    for (const char* other : { "Moraine-1.Log", "Moraine-02.Log", "Moraine-.Log", "Moraine-2x.Log",
             "moraine.log", "Bugreport.txt", "Moraine-99999999999999.Log" })
        EXPECT_EQ(TraceLog::LogNumber(other), 0) << other;
}
