// User functions: the argument line's placeholders as a table (odd names arrive byte for byte),
// and real programs run on a lister's worker: the arguments they get, a missing program, a
// non-zero exit status, a signal, a run stopped with its whole process group, the listers re-read.
#include "HandlerFixtures.h"

#include "core/ConnectionLog.h"
#include "handlers/UserRun.h"
#include "platform/ChildProcess.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>

#include <sys/stat.h>

using namespace moraine;
using namespace moraine::test;
using namespace std::chrono_literals;

namespace {

// Upper bound for PumpUntil, not a delay: a run that goes well ends as soon as its condition
// holds, so just a failing one takes the full 20 seconds.
constexpr auto kLimit = 20s;

// The odd names every table row can use.
const std::vector<std::string> kOdd = { "/t/a b", "/t/it's \"q\"", "/t/$HOME `id`", "/t/new\nline", "/t/-rf" };

// Builds a fresh context at each call, so a test may clear fields in its own copy. Both folders
// end in "/" on purpose: "%d/x" must come out as "/t/x", which shows that the placeholder drops
// the slash of "/t/".
UserRunContext Context()
{
    UserRunContext c;
    c.selected = kOdd;
    c.sourceFolder = "/t/";
    c.destinationFolder = "/d d/";
    c.destinationSelected = { "/d d/x" };
    return c;
}

// One line to expand against Context(); `extra` stands for what the user typed when asked for more
// arguments.
struct Row {
    const char* name;
    const char* line;
    const char* extra;
    std::vector<std::string> arguments; // empty with `error` set: refused
    // Null means the row must expand; otherwise the whole message has to match, not a part of it.
    const char* error = nullptr;
};

// Expected words where a placeholder is repeated inside a word: "--file=%s;" with the five odd
// paths gives five words, the first being "--file=/t/a b;".
std::vector<std::string> Prefixed(const char* prefix, const std::vector<std::string>& items, const char* suffix = "")
{
    std::vector<std::string> out;
    for (const std::string& i : items)
        out.push_back(prefix + i + suffix);
    return out;
}

// Takes `a` by value, so it can grow the copy and return it; the words of `b` follow those of `a`,
// in order.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Must stay in step with kOdd, entry for entry: the same paths without "/t/". The job test also
// creates real files with these names, so none may hold a "/" or a NUL. Defined before kRows,
// which copies from it while the file's globals are initialized in order.
const std::vector<std::string> kOddNames = { "a b", "it's \"q\"", "$HOME `id`", "new\nline", "-rf" };

// Rows without a fifth value must expand. Three of them fix where asked arguments go: a "%a"
// standing alone is split with quotes honoured ("'p q' r" gives "p q" and "r"), one inside a word
// is pasted as typed, and without "%a" they are split and put last. In that last row the typed
// "%s" stays literal, so placeholders are not looked for in what the user typed.
const Row kRows[] = {
    { "plain words", "-u  -v\t-w", "", { "-u", "-v", "-w" } },
    { "no arguments", "", "", {} },
    { "quotes group blanks", "'a b' \"c d\" e' 'f", "", { "a b", "c d", "e f" } },
    { "empty quotes are an argument", "'' x", "", { "", "x" } },
    { "backslash outside single quotes", "a\\ b 'c\\d' \"e\\\"f\"", "", { "a b", "c\\d", "e\"f" } },
    { "selection one argument each", "-- %s", "", Concat({ "--" }, kOdd) },
    { "names only", "%n", "", kOddNames },
    { "word repeated per entry", "--file=%s;", "", Prefixed("--file=", kOdd, ";") },
    { "placeholders inside quotes", "'<%n>'", "", Prefixed("<", kOddNames, ">") },
    { "folders without their slash", "%d %D %d/x", "", { "/t", "/d d", "/t/x" } },
    { "destination selection", "%S", "", { "/d d/x" } },
    { "literal percent", "100%% %%s", "", { "100%", "%s" } },
    { "asked arguments at %a", "-x %a %s", "'p q' r", Concat({ "-x", "p q", "r" }, kOdd) },
    { "asked arguments inside a word, as typed", "--opt=%a", "a 'b'", { "--opt=a 'b'" } },
    { "asked arguments last without %a", "-x", "y %s", { "-x", "y", "%s" } },
    { "unknown placeholder", "%q", "", {}, "unknown placeholder %q" },
    { "lone percent at the end", "a %", "", {}, "the arguments end with a lone %" },
    { "unclosed quote", "'a b", "", {}, "a quote in the arguments is not closed" },
    { "two lists in a word", "%s=%n", "", {}, "a word of the arguments may hold only one of %s, %n and %S" },
    { "unclosed quote in the asked arguments", "%a", "'x", {}, "the added arguments: a quote in the arguments is not closed" },
};

// Runs each row against the same context; the trace carries the row's name, since a failure would
// otherwise point at the loop alone.
TEST(UserRunExpansion, Table)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const ExpandedArguments e = ExpandArguments(row.line, Context(), row.extra);
        // A refused row is checked for its message and then left, so nothing is said about the
        // arguments of a failed expansion.
        if (row.error) {
            EXPECT_FALSE(e.ok);
            EXPECT_EQ(e.error, row.error);
            continue;
        }
        EXPECT_TRUE(e.ok) << e.error;
        EXPECT_EQ(e.arguments, row.arguments);
    }
}

// Each context lacks what its placeholders need while the rest stays filled. Without a destination
// both its folder and its selection are cleared, as %D and %S depend on different fields and have
// different messages.
TEST(UserRunExpansion, APlaceholderWithNothingBehindItIsRefused)
{
    struct Case {
        const char* line;
        UserRunContext context;
        const char* error;
    };
    UserRunContext noSelection = Context();
    noSelection.selected.clear();
    UserRunContext noDestination = Context();
    noDestination.destinationFolder.clear();
    noDestination.destinationSelected.clear();
    UserRunContext noSource = Context();
    noSource.sourceFolder.clear();
    const Case cases[] = {
        { "%s", noSelection, "nothing is selected" },
        { "%n", noSelection, "nothing is selected" },
        { "%S", noDestination, "nothing is selected in the destination lister" },
        { "%D", noDestination, "the destination lister shows no folder (%D)" },
        { "%d", noSource, "the source lister shows no folder (%d)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ExpandedArguments e = ExpandArguments(c.line, c.context);
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.error, c.error);
    }
    // A line without them does not need them.
    EXPECT_TRUE(ExpandArguments("-v", noSelection).ok);
}

// The log view: keeps every text appended to it.
class LogView : public Window {
public:
    // Makes this window the log's view for the test's length; the destructor sets 0 again, so that
    // no handle of a destroyed window stays registered.
    LogView() { SetConnectionLogView(Handle()); }
    ~LogView() override { SetConnectionLogView(0); }
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM) override
    {
        if (message == UM_LOG_APPEND)
            text += TextOf(wparam);
        return 1;
    }
    // Grows over all runs of a test; a test that judges a single run clears it first.
    std::string text;
};

// Pumps this thread's messages until `done` answers true; false when the limit passed first.
template <class F> bool PumpUntil(F done)
{
    // The condition is asked before the clock, so one that already holds returns without waiting,
    // and it is asked once more after the last round of messages before the limit counts.
    const auto end = std::chrono::steady_clock::now() + kLimit;
    // Nothing sets this event; it gives the wait below something to wait on, for at most 20 ms a
    // round.
    Event never { Event::Reset::Manual };
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpingWait(never, 20ms);
        ProcessMessages();
    }
    return true;
}

class UserRunJob : public testing::Test {
public:
    UserRunJob()
        : frame(log, prompts)
        , handler(lister.Install<BaseHandler>())
    {
    }

    // Runs `f` on the lister's worker with the files `names` of the tree selected.
    void Run(UserFunction f, const std::vector<std::string>& names = {})
    {
        // The function's id and the job code passed to StartJob are the same value.
        f.id = kFirstUserFunctionId;
        UserRun run;
        run.function = std::move(f);
        run.context.sourceFolder = tree.Root();
        run.context.destinationFolder = tree.Root();
        // The second lister is reached through this handle; the re-read test counts the messages
        // that arrive there.
        run.context.destinationLister = other.Handle();
        // The names are joined without a separator, which relies on Root() ending in "/".
        for (const std::string& n : names)
            run.context.selected.push_back(tree.Root() + n);
        ASSERT_EQ(lister.StartJob(kFirstUserFunctionId, reinterpret_cast<std::intptr_t>(&run)), 1);
    }
    // Waits first and pumps second: what a job posts just before it ends may still be in this
    // thread's queue once the workers are done.
    void Finish()
    {
        lister.Workers().WaitAll();
        ProcessMessages();
    }
    // The name "Test" is the prefix the log lines carry, as in "Test: done"; fields not set here
    // keep their defaults.
    static UserFunction Program(const char* program, const char* arguments)
    {
        UserFunction f;
        f.name = "Test";
        f.program = program;
        f.arguments = arguments;
        return f;
    }

    // The order matters: `frame` is built from `log` and `prompts`, and `handler` refers into
    // `lister`. Destruction runs backwards, so both listers go before the log view and the frame.
    TempTree tree;
    MessageLog log;
    ScriptedPrompts prompts;
    TestFrame frame;
    LogView view;
    TestLister other { log, "other" };
    TestLister lister { log, "lister" };
    BaseHandler& handler;
};

// In "sh -c", the word after the script becomes $0, here the output file, and the names from %n
// become the list that "for a" walks. "%%s" reaches the shell as "%s". NUL ends each argument
// because one of the names contains a newline.
TEST_F(UserRunJob, OddNamesArriveByteForByteAsOneArgumentEach)
{
    for (const std::string& name : kOddNames)
        tree.Make(name, "x");
    // The program writes each argument it got, NUL-terminated, into the file named first.
    Run(Program("sh", "-c 'for a; do printf \"%%s\\0\" \"$a\"; done >\"$0\"' %d/args.out %n"), kOddNames);
    Finish();
    std::string expected;
    // The character '\0' is appended, not a string literal: as a C string "\0" is empty and would
    // add nothing.
    for (const std::string& name : kOddNames)
        expected += name + '\0';
    EXPECT_EQ(tree.Read("args.out"), expected);
    EXPECT_NE(view.text.find("Test: done"), std::string::npos) << view.text;
}

// In the last case "$$" is the shell's own process id, so sh itself dies of the signal rather than
// a child whose end it would report as an exit status.
TEST_F(UserRunJob, FailuresAreSaidInTheLogView)
{
    struct Case {
        const char* program;
        const char* arguments;
        const char* said;
    };
    const Case cases[] = {
        { "moraine-no-such-program", "", "Test: the program moraine-no-such-program was not found" },
        { "sh", "-c 'echo out; echo err >&2; exit 3'", "Test: sh ended with exit status 3" },
        { "sh", "-c 'kill -SEGV $$'", "Test: sh was killed by signal 11 (Segmentation fault)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Cleared for each case, so that a message left by the one before cannot satisfy the
        // search.
        view.text.clear();
        Run(Program(c.program, c.arguments));
        Finish();
        EXPECT_NE(view.text.find(c.said), std::string::npos) << view.text;
    }
    // The program's own output and errors went there too.
    Run(Program("sh", "-c 'echo out; echo err >&2; exit 3'"));
    Finish();
    // The newline belongs to the search: in the script's own text "out" is followed by a semicolon
    // and "err" by a blank, so just real output matches.
    EXPECT_NE(view.text.find("out\n"), std::string::npos);
    EXPECT_NE(view.text.find("err\n"), std::string::npos);
}

TEST_F(UserRunJob, EscapeEndsTheWholeProcessGroup)
{
    // The program starts a child of its own, says where it is, and waits for it.
    Run(Program("sh", "-c 'sleep 300 & echo $! >\"$0\"; echo started; wait' %d/pid"));
    // Run does not wait for the program. The script writes the process id before it says
    // "started", so once that line is seen the file can be read.
    ASSERT_TRUE(PumpUntil([&] { return view.text.find("started\n") != std::string::npos; })) << view.text;
    handler.Abort();
    Finish();
    EXPECT_NE(view.text.find("Test: stopped (sh was ended)"), std::string::npos) << view.text;
    // "$!" is the sleep, a child of sh and so a grandchild of this process; ending sh alone would
    // leave it running for 300 seconds.
    const pid_t grandchild = std::stoi(tree.Read("pid"));
    // Gone, or a zombie waiting for whoever adopted it: no longer running either way.
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    // The stat line begins with the id, the name in brackets and the state letter; the name holds
    // no blank here, so plain extraction splits it rightly. If the process is gone the file cannot
    // be read and there is nothing to check.
    std::string pid, comm, state;
    if (stat >> pid >> comm >> state) {
        EXPECT_EQ(state, "Z");
    }
}

TEST_F(UserRunJob, RereadsBothListersWhenItEnds)
{
    UserFunction f = Program("true", "");
    f.rereadListers = true;
    Run(f);
    Finish();
    // Finish pumps once; this second round takes in messages posted while the first ones were
    // handled.
    ProcessMessages();
    EXPECT_EQ(log.Of("lister", UM_GOTOPATH).size(), 1u);
    ASSERT_EQ(log.Of("other", UM_GOTOPATH).size(), 1u);
    EXPECT_EQ(log.Of("other", UM_GOTOPATH)[0].text, tree.Root());
}

// printf repeats its format for each argument, so "one|two three|" shows two arguments, the quoted
// one kept whole.
TEST_F(UserRunJob, AskedArgumentsComeFromTheInputBoxAndCancelRunsNothing)
{
    UserFunction f = Program("sh", "-c 'printf \"%%s|\" \"$@\" >\"$0\"' %d/asked.out %a");
    f.askArguments = true;
    prompts.AnswerInputBox("one 'two three'");
    Run(f);
    Finish();
    EXPECT_EQ(tree.Read("asked.out"), "one|two three|");
    prompts.AnswerInputBox(std::nullopt);
    view.text.clear();
    Run(f);
    Finish();
    // The log is judged, not asked.out, which still holds the first run's text.
    EXPECT_EQ(view.text.find("> "), std::string::npos) << view.text;
}

TEST_F(UserRunJob, InATerminalTheTerminalRunsTheProgramWithItsArgumentsAndTheJobEndsAtOnce)
{
    // A stand-in terminal: writes what it was asked to run, one argument a line, next to itself.
    tree.Make("term", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out\"\n");
    ASSERT_EQ(::chmod(tree.Path("term").c_str(), 0755), 0);
    tree.Make("a b.txt", "x");
    UserFunction f = Program("true", "-- %n");
    f.output = RunOutput::Terminal;
    // Built by hand because Run() sets no terminal.
    UserRun run;
    f.id = kFirstUserFunctionId;
    run.function = f;
    run.terminal = tree.Path("term");
    run.context.sourceFolder = tree.Root();
    run.context.selected = { tree.Path("a b.txt") };
    ASSERT_EQ(lister.StartJob(kFirstUserFunctionId, reinterpret_cast<std::intptr_t>(&run)), 1);
    Finish();
    // The job does not wait for the terminal, so its output is polled for. The shell creates the
    // file before printf fills it, hence the check that it is not empty.
    ASSERT_TRUE(PumpUntil([&] { return tree.Exists("term.out") && !tree.Read("term.out").empty(); }));
    // One line per argument: "a b.txt" on a single line shows that the blank did not split it.
    EXPECT_EQ(tree.Read("term.out"), "-e\n" + platform::FindProgram("true") + "\n--\na b.txt\n");
    // A terminal that is not there is said.
    run.terminal = "moraine-no-such-terminal";
    view.text.clear();
    ASSERT_EQ(lister.StartJob(kFirstUserFunctionId, reinterpret_cast<std::intptr_t>(&run)), 1);
    Finish();
    EXPECT_NE(view.text.find("Test: the terminal program moraine-no-such-terminal was not found"), std::string::npos)
        << view.text;
}

} // namespace
