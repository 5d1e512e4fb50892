// Handler jobs on real worker threads: every code reaches its operation, a job asked for while one
// runs is dropped, the notices arrive in order, Synchronize makes the other lister busy, a lister
// waits for its jobs when it goes, and a worker asking the user never deadlocks a waiting window
// thread.
#include "HandlerFixtures.h"

#include "handlers/HandlerJob.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace moraine;
using namespace moraine::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kLimit = 10s;

// Records every operation it runs, with its argument. One operation can be held at its start
// until the test lets it go.
class RecordingHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;

    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // The next operation named `name` sets `entered` and waits for `release`.
    void HoldIn(std::string name)
    {
        std::lock_guard lock(m_mutex);
        m_hold = std::move(name);
    }
    // Run inside the operation `name` (on the worker).
    std::function<void()> during;
    std::string duringName;

    Event entered{Event::Reset::Manual};
    Event release{Event::Reset::Manual};
    std::atomic<int> busySeen{-1};

    void SelectAll() override { Record("SelectAll"); }
    void SelectNone() override { Record("SelectNone"); }
    void SelectPattern() override { Record("SelectPattern"); }
    void GroupRename() override { Record("GroupRename"); }
    void OpenInOther(Lister* other) override { Record("OpenInOther", ListerName(other)); }
    void OpenItem(int row) override { Record("OpenItem", std::to_string(row)); }
    void NewFolder() override { Record("NewFolder"); }
    void Rename() override { Record("Rename"); }
    void Delete() override { Record("Delete"); }
    void SetAttributes() override { Record("SetAttributes"); }
    void GroupAttributes() override { Record("GroupAttributes"); }
    void TimeStamp() override { Record("TimeStamp"); }
    void Copy(Lister* other) override { Record("Copy", ListerName(other)); }
    void CopyAs(Lister* other) override { Record("CopyAs", ListerName(other)); }
    void MoveAs(Lister* other) override { Record("MoveAs", ListerName(other)); }
    void Move(Lister* other) override { Record("Move", ListerName(other)); }
    void Unarchive(Lister* other) override { Record("Unarchive", ListerName(other)); }
    void Find(Lister* other) override { Record("Find", ListerName(other)); }
    void GoParent() override { Record("GoParent"); }
    void Refresh(const std::string& path, int reread) override
    {
        Record("Refresh", path + "," + std::to_string(reread));
    }
    void OpenSite(const SiteRecord& site) override { Record("OpenSite", site.address + "," + std::to_string(site.port)); }
    void UpdateDir(int slot) override { Record("UpdateDir", std::to_string(slot)); }
    void UpdateDirFromCache(int slot) override { Record("UpdateDirFromCache", std::to_string(slot)); }
    void CalculateSizes() override { Record("CalculateSizes"); }
    void Synchronize(Lister* other) override { Record("Synchronize", ListerName(other)); }
    int CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override
    {
        Record("CopyIn", Joined(paths));
        return 1;
    }
    int MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override
    {
        Record("MoveIn", Joined(paths));
        return 1;
    }

private:
    static std::string ListerName(Lister* lister)
    {
        auto* test = dynamic_cast<TestLister*>(lister);
        return test ? test->Name() : "none";
    }
    static std::string Joined(const std::vector<std::string>& paths)
    {
        std::string out;
        for (const auto& p : paths)
            out += (out.empty() ? "" : "+") + p;
        return out;
    }
    void Record(const std::string& name, const std::string& argument = {})
    {
        busySeen = Busy();
        bool hold;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(argument.empty() ? name : name + "(" + argument + ")");
            hold = m_hold == name;
        }
        if (during && duringName == name)
            during();
        if (hold) {
            entered.Set();
            release.Wait();
        }
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::string m_hold;
};

// A frame and two listers, each with a recording handler.
class Jobs : public testing::Test {
protected:
    Jobs()
    {
        source = &a.Install<RecordingHandler>();
        destination = &b.Install<RecordingHandler>();
    }

    // Runs job `code` for lister A, as the lister's own StartJob does, and waits for it to end,
    // answering its notices.
    int Run(int code, std::intptr_t argument = 0, std::intptr_t extra = 0)
    {
        int started = a.StartJob(code, argument, extra);
        a.Workers().WaitAll();
        ProcessMessages();  // the posted ones
        return started;
    }

    HandlerJob JobOfA(int code)
    {
        HandlerJob job;
        job.lister = &a;
        job.code = code;
        return job;
    }

    ScriptedPrompts prompts;
    MessageLog log;
    TestFrame frame{log, prompts};
    TestLister a{log, "A"};
    TestLister b{log, "B"};
    RecordingHandler* source = nullptr;
    RecordingHandler* destination = nullptr;
};

// What a lister passes as the job's argument.
enum class Arg { None, Destination, Path, Index, Paths, Site };

struct DispatchCase {
    const char* label;
    int code;
    Arg argument;
    const char* call;  // "" for none
};

const DispatchCase kDispatch[] = {
    {"All", 101, Arg::None, "SelectAll"},
    {"None", 102, Arg::None, "SelectNone"},
    {"Copy", 103, Arg::Destination, "Copy(B)"},
    {"CopyAs", 104, Arg::Destination, "CopyAs(B)"},
    {"Move", 105, Arg::Destination, "Move(B)"},
    {"MoveAs", 106, Arg::Destination, "MoveAs(B)"},
    {"Rename", 107, Arg::None, "Rename"},
    {"Select", 108, Arg::None, "SelectPattern"},
    {"Attribute", 110, Arg::None, "SetAttributes"},
    {"NewFolder", 111, Arg::None, "NewFolder"},
    {"Delete", 112, Arg::None, "Delete"},
    {"GroupAttribute", 114, Arg::None, "GroupAttributes"},
    {"Refresh", 116, Arg::Path, "Refresh(/srv/x/,1)"},
    {"Unzip", 117, Arg::Destination, "Unarchive(B)"},
    {"FolderSize", 118, Arg::None, "CalculateSizes"},
    {"Find", 119, Arg::Destination, "Find(B)"},
    {"GroupRename", 120, Arg::None, "GroupRename"},
    {"TimeStamp", 121, Arg::None, "TimeStamp"},
    {"Synchronize", 122, Arg::Destination, "Synchronize(B)"},
    {"SplitFile", 123, Arg::None, ""},
    {"CombineFiles", 124, Arg::None, ""},
    {"Filter", 125, Arg::None, ""},
    {"CopyIn", 151, Arg::Paths, "CopyIn(/t/a+/t/b)"},
    {"MoveIn", 152, Arg::Paths, "MoveIn(/t/a+/t/b)"},
    {"OpenInOther", 153, Arg::Destination, "OpenInOther(B)"},
    {"OpenItem", 154, Arg::Index, "OpenItem(7)"},
    {"GoParent", 155, Arg::None, "GoParent"},
    {"OpenSite", 156, Arg::Site, "OpenSite(ftp://h/p,2121)"},
    {"UpdateDir", 157, Arg::Index, "UpdateDir(7)"},
    {"UpdateDirFromCache", 158, Arg::Index, "UpdateDirFromCache(7)"},
};

void PrintTo(const DispatchCase& c, std::ostream* out)
{
    *out << c.label;
}

class Dispatch : public Jobs, public testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, CodeRunsItsOperationOnceInsideTheNotices)
{
    const DispatchCase& c = GetParam();
    // Passed by pointer: the job must keep copies, so these go before it runs.
    auto path = std::make_unique<std::string>("/srv/x/");
    auto paths = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"/t/a", "/t/b"});
    auto site = std::make_unique<SiteRecord>(SiteRecord{"ftp://h/p", "u", "secret", 2121, 0});
    std::intptr_t argument = 0;
    std::intptr_t extra = 0;
    switch (c.argument) {
    case Arg::None: break;
    case Arg::Destination: argument = reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&b)); break;
    case Arg::Path: argument = reinterpret_cast<std::intptr_t>(path.get()), extra = 1; break;
    case Arg::Index: argument = 7; break;
    case Arg::Paths: argument = reinterpret_cast<std::intptr_t>(paths.get()); break;
    case Arg::Site: argument = reinterpret_cast<std::intptr_t>(site.get()); break;
    }
    std::string operation(c.call);
    source->HoldIn(operation.substr(0, operation.find('(')));  // held until the arguments are gone
    ASSERT_EQ(a.StartJob(c.code, argument, extra), 1);
    if (*c.call) {
        ASSERT_TRUE(PumpingWait(source->entered, kLimit));
    }
    path.reset();
    paths.reset();
    site.reset();
    source->release.Set();
    a.Workers().WaitAll();
    ProcessMessages();

    std::vector<std::string> expected;
    if (*c.call)
        expected.push_back(c.call);
    EXPECT_EQ(source->Calls(), expected);
    if (*c.call) {
        EXPECT_EQ(source->busySeen.load(), 1);
    }
    EXPECT_EQ(source->Busy(), 0);
    // Every operation aimed at the other lister keeps that lister busy while it runs.
    std::vector<std::string> notices{"frame:busy+", "A:start", "A:end", "frame:busy-"};
    if (c.argument == Arg::Destination)
        notices = {"frame:busy+", "A:start", "B:start", "B:end", "A:end", "frame:busy-"};
    EXPECT_EQ(log.Sequence({UM_BUSY, UM_JOB_START, UM_JOB_END}), notices);
}

INSTANTIATE_TEST_SUITE_P(EveryCode, Dispatch, testing::ValuesIn(kDispatch),
                         [](const auto& info) { return std::string(info.param.label); });

struct FollowUpCase {
    const char* label;
    int code;
    const char* gotoPath;  // null: a close request to the frame instead
};

const FollowUpCase kFollowUps[] = {
    {"MyComputer", 109, ""},
    {"FTPConnect", 115, "ftp://"},
    {"Container", 126, "Container:"},
    {"Quit", 113, nullptr},
};

void PrintTo(const FollowUpCase& c, std::ostream* out)
{
    *out << c.label;
}

class FollowUp : public Jobs, public testing::WithParamInterface<FollowUpCase> {};

// The go-to codes and Quit run no operation; their request arrives after the job has ended, so the
// lister (or the frame) does not find the job's own busy marks.
TEST_P(FollowUp, RequestComesAfterTheJob)
{
    const FollowUpCase& c = GetParam();
    ASSERT_EQ(Run(c.code), 1);
    EXPECT_TRUE(source->Calls().empty());
    auto sequence = log.Sequence({UM_BUSY, UM_JOB_START, UM_JOB_END, UM_GOTOPATH, WM_CLOSE});
    std::string request = c.gotoPath ? "A:goto" : "frame:close";
    EXPECT_EQ(sequence, (std::vector<std::string>{"frame:busy+", "A:start", "A:end", "frame:busy-", request}));
    if (c.gotoPath) {
        auto gotos = log.Of("A", UM_GOTOPATH);
        ASSERT_EQ(gotos.size(), 1u);
        EXPECT_EQ(gotos[0].text, c.gotoPath);
        EXPECT_EQ(gotos[0].wparam, 1u);  // reread
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, FollowUp, testing::ValuesIn(kFollowUps),
                         [](const auto& info) { return std::string(info.param.label); });

// Two quick Delete presses: the second meets the busy handler and is dropped, not queued.
TEST_F(Jobs, SecondJobWhileBusyIsDroppedNotQueued)
{
    TraceCapture trace;
    source->HoldIn("Delete");
    ASSERT_EQ(a.StartJob(JobCode::Delete), 1);
    ASSERT_TRUE(PumpingWait(source->entered, kLimit));
    EXPECT_EQ(source->Busy(), 1);
    EXPECT_EQ(a.StartJob(JobCode::Delete), 0);

    source->release.Set();
    a.Workers().WaitAll();
    ProcessMessages();
    EXPECT_EQ(source->Calls(), std::vector<std::string>{"Delete"});
    EXPECT_EQ(a.Workers().Running(), 0);
    EXPECT_EQ(trace.Texts("HandlerJob"),
              (std::vector<std::string>{"Spawning handler code", "SpawnHandler()", "Busy!", "Spawnhandler exiting"}));

    // Idle again: the next press runs.
    source->HoldIn("");
    EXPECT_EQ(a.StartJob(JobCode::Delete), 1);
    a.Workers().WaitAll();
    EXPECT_EQ(source->Calls(), (std::vector<std::string>{"Delete", "Delete"}));
}

// A path change claims the chosen handler before it starts the load, so nothing slips in between;
// the worker gives the claim back at its end.
TEST_F(Jobs, ClaimedJobRunsAndReleasesTheClaim)
{
    ASSERT_TRUE(source->TryMarkBusy());
    EXPECT_EQ(a.StartJob(JobCode::Delete), 0);
    std::string path = "/srv/";
    HandlerJob job = MakeJob(a, JobCode::Refresh, reinterpret_cast<std::intptr_t>(&path), 0);
    StartClaimedJob(a.Workers(), std::move(job));
    a.Workers().WaitAll();
    EXPECT_EQ(source->Calls(), std::vector<std::string>{"Refresh(/srv/,0)"});
    EXPECT_EQ(source->Busy(), 0);
}

TEST_F(Jobs, OpenInOtherTracesBeforeTheCall)
{
    TraceCapture trace;
    ASSERT_EQ(Run(JobCode::OpenInOther, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&b))), 1);
    EXPECT_EQ(trace.Texts("HandlerJob"),
              (std::vector<std::string>{"Spawning handler code", "SpawnHandler()", "Arror", "Spawnhandler exiting"}));
}

// Synchronize changes the other lister's selection: that lister is busy for the call, and free
// again after it.
TEST_F(Jobs, SynchronizeMarksTheOtherListerBusy)
{
    source->duringName = "Synchronize";
    std::atomic<int> otherBusy{-1};
    source->during = [&] { otherBusy = destination->Busy(); };
    ASSERT_EQ(Run(JobCode::Synchronize, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&b))), 1);
    EXPECT_EQ(otherBusy.load(), 1);
    EXPECT_EQ(destination->Busy(), 0);
}

// A destination running a job of its own is not synchronized against, and keeps its busy mark.
TEST_F(Jobs, SynchronizeLeavesABusyOtherListerAlone)
{
    destination->SetBusy(1);
    ASSERT_EQ(Run(JobCode::Synchronize, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&b))), 1);
    EXPECT_TRUE(source->Calls().empty());
    EXPECT_EQ(destination->Busy(), 1);
    EXPECT_EQ(log.Sequence({UM_JOB_START, UM_JOB_END}), (std::vector<std::string>{"A:start", "A:end"}));
}

// The worker asks the user (ReportMessage sends to the frame on this thread) while this thread
// waits for the worker: the wait keeps answering, so both finish.
TEST_F(Jobs, WorkerAskingWhileTheWindowThreadWaits)
{
    prompts.AnswerNext(IDYES);
    std::atomic<int> answer{0};
    Event answered{Event::Reset::Manual};
    source->duringName = "Delete";
    source->during = [&] {
        answer = ReportMessage("Delete everything?", MB_YESNO);
        answered.Set();
    };
    ASSERT_EQ(StartJob(a.Workers(), JobOfA(JobCode::Delete)), 1);
    ASSERT_TRUE(PumpingWait(answered, kLimit));
    a.Workers().WaitAll();
    EXPECT_EQ(answer.load(), IDYES);
    auto asked = prompts.Questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Delete everything?");
}

// A lister that goes while its job runs waits for the job and still answers its notices: the job
// below can only go on once its lister answers a message it sends, and nothing answers but the
// lister's own wait in its destructor. A lister that did not wait would be gone by then: the send
// would reach nobody, the end notice would be missing, and the worker would use a freed handler.
TEST(JobLifetime, ListerWaitsForItsRunningJob)
{
    ScriptedPrompts prompts;
    MessageLog log;
    TestFrame frame{log, prompts};
    auto lister = std::make_unique<TestLister>(log, "A");
    auto& handler = lister->Install<RecordingHandler>();
    Event entered{Event::Reset::Manual};
    const WindowHandle listerWindow = lister->Handle();
    handler.duringName = "Delete";
    handler.during = [&] {
        entered.Set();
        Send(listerWindow, UM_RECOUNT);
    };
    ASSERT_EQ(lister->StartJob(JobCode::Delete), 1);
    ASSERT_TRUE(PumpingWait(entered, kLimit));

    lister.reset();
    EXPECT_EQ(log.Sequence({UM_BUSY, UM_JOB_START, UM_RECOUNT, UM_JOB_END}),
              (std::vector<std::string>{"frame:busy+", "A:start", "A:recount", "A:end", "frame:busy-"}));
}

}  // namespace
