// The engine against byte-exact server scripts: framing across reads, login variants, broken
// replies, unexpected replies and a silent server.
#include "FTPTestSupport.h"

#include "core/Report.h"
#include "platform/Files.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <fstream>

namespace moraine {
namespace {

using namespace moraine::test;
using Step = ScriptedFtpServer::Step;

// Drives the FTP engine against a scripted server whose steps pair a command verb with the exact
// bytes to answer, then checks result codes, the log and the commands the server received. Most
// tests take kLoginSteps, let WithTransfer add the steps of a transfer, and shape the data part
// with Epsv and Transfer. The server is built first because Connect needs its port, and the
// recorder before the connection because its callbacks point into it. Tests that install fallback
// prompts remove them again, since the prompts object is a local.
int Count(const std::vector<std::string>& lines, const std::string& prefix)
{
    int n = 0;
    // With start position 0, rfind can match only at index 0, so this is a prefix test; the
    // comparison adds 0 or 1.
    for (const std::string& line : lines)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

// Callers replace the FEAT answer through steps[2], so the order here matters. The PASS answer is
// cut in the middle of its last line, and its second line starts with a space, so the 230 in it
// must not end the multi-line reply. The 502 to HELP is what makes the engine go on to SYST.
const std::vector<Step> kLoginSteps = {
    {"USER", {"33", "1 password please\r\n"}},
    {"PASS", {"230-Welcome\r\n 230 this line is text\r\n230 ", "logged in\r\n"}},
    {"FEAT", {"211-Features:\r\n MLST type*;size*;\r\n REST STREAM\r\n211 End\r\n"}},
    {"HELP", {"502 HELP not implemented\r\n"}},
    {"SYST", {"215 Windows_NT\r\n"}},
};

TEST(FTPScripted, LoginAcrossSplitReadsAndMultiLineReplies)
{
    // The greeting comes in two pieces, and only "220 " with a space ends it. An engine that took
    // each line for a reply would send USER too early or more than once.
    ScriptedFtpServer server({"220-first line\r\n", "220-second line\r\n220 ready\r\n"}, kLoginSteps);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "user", "pw"), kFtpOk) << recorder.All();
    EXPECT_EQ(connection.Kind(), kServerWindowsNt) << "a server without HELP is asked SYST";
    std::vector<std::string> received = server.Received();
    EXPECT_EQ(Count(received, "USER user\r\n"), 1) << "one USER for a multi-line greeting";
    EXPECT_EQ(Count(received, "PASS pw\r\n"), 1);
    // The log shows the password masked, while the server received the real "PASS pw".
    EXPECT_TRUE(recorder.Sent("PASS ******\r\n"));
    // Sent searches the whole log, replies included, and compares with the start of one entry. It
    // therefore matches only if both pieces of the PASS answer were joined before logging.
    EXPECT_TRUE(recorder.Sent("230-Welcome\r\n 230 this line is text\r\n230 logged in\r\n")) << "one reply, whole";
}

TEST(FTPScripted, HelpAnsweredWith500IsKindFive)
{
    // A 230 to USER completes the login at once, so no PASS step is scripted. The 500 to HELP
    // settles the server kind by itself, unlike the 502 in kLoginSteps, which leads to SYST.
    ScriptedFtpServer server({"220 ready\r\n"},
                             {{"USER", {"230 in\r\n"}}, {"FEAT", {"500 no\r\n"}}, {"HELP", {"500 what?\r\n"}}});
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk) << recorder.All();
    EXPECT_EQ(connection.Kind(), kServerNoHelp);
    EXPECT_EQ(Count(server.Received(), "SYST"), 0);
}

TEST(FTPScripted, BrokenRepliesCloseTheConnectionAndFail)
{
    struct Case {
        const char* name;
        std::vector<std::string> answer;
    };
    // The first answer has no code at all, the second is a single line of 8006 bytes (4 + 8000 +
    // 2), and the third has a digit where a space or hyphen must follow the code.
    const std::vector<Case> cases = {
        {"letters", {"OK fine\r\n"}},
        {"overlong line", {"331 " + std::string(8000, 'x') + "\r\n"}},
        {"four digits", {"3310 x\r\n"}},
    };
    for (const Case& c : cases) {
        ScriptedFtpServer server({"220 ready\r\n"}, {{"USER", c.answer}});
        FtpRecorder recorder;
        FTPConnection connection(recorder.Log(), recorder.Progress());
        EXPECT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpProtocolError) << c.name;
        // After a malformed reply the engine can't tell where the next one begins, so it drops the
        // connection, and later commands fail without reaching the server.
        EXPECT_EQ(connection.IsConnected(), 0) << c.name;
        EXPECT_EQ(connection.ChangeDir("x"), kFtpNoConnection) << c.name;
    }
}

TEST(FTPScripted, UnexpectedRepliesAndAClosedConnection)
{
    std::vector<Step> steps = kLoginSteps;
    // Two replies to one CWD: the second is nobody's and must not answer the next command.
    steps.push_back({"CWD", {"250 ok\r\n200 stray\r\n"}});
    steps.push_back({"MKD", {"521 exists\r\n"}});
    // A quote inside the path is doubled in a 257 reply, so "/a ""b""" between the outer quotes
    // has to come back as /a "b".
    steps.push_back({"PWD", {"257 \"/a \"\"b\"\"\" is current\r\n"}});
    // The trailing true makes the server hang up after its 421.
    steps.push_back({"DELE", {"421 bye\r\n"}, true});
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    EXPECT_EQ(connection.ChangeDir("a"), kFtpOk);
    // If the stray 200 left over from CWD were still queued, MKD would return that instead of 521.
    EXPECT_EQ(connection.MakeDir("b"), 521) << "a code the step does not expect is the result";
    std::string cwd;
    EXPECT_EQ(connection.GetCurrentDir(cwd), kFtpOk);
    EXPECT_EQ(cwd, "/a \"b\"");
    EXPECT_EQ(connection.Delete("c"), 421);
    // The server has gone: nothing more is sent.
    int next = connection.ChangeDir("probe");
    // Both codes are accepted, because the engine may notice the close before this call or during
    // it.
    EXPECT_TRUE(next == kFtpServerClosed || next == kFtpNoConnection) << next;
    EXPECT_EQ(connection.IsConnected(), 0);
    // The local folder doesn't exist either; the lost connection has to be what is reported, not a
    // file error.
    EXPECT_EQ(connection.Download("/nonexistent/never", "c", 5), kFtpNoConnection);
}

TEST(FTPScripted, SilentServerRunsIntoTheReplyLimit)
{
    // The greeting arrives but USER has an empty answer, so the limit runs out inside Connect,
    // while it waits for the login reply.
    ScriptedFtpServer server({"220 ready\r\n"}, {{"USER", {}}});
    FTPSettings settings;
    settings.SetReplyTimeout(1);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress(), &settings);
    EXPECT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpTimedOut);
    EXPECT_EQ(connection.IsConnected(), 0);
}

// The login steps, then TYPE and EPSV of a transfer.
std::vector<Step> WithTransfer(std::vector<Step> more)
{
    std::vector<Step> steps = kLoginSteps;
    // Index 2 is the FEAT entry of kLoginSteps; reordering that list would overwrite another step
    // here.
    steps[2] = {"FEAT", {"211-Features:\r\n REST STREAM\r\n211 End\r\n"}};  // no MLST: LIST
    steps.push_back({"TYPE", {"200 ok\r\n"}});
    // The parameter is taken by value, so its steps can be moved out, large data strings included.
    for (Step& step : more)
        steps.push_back(std::move(step));
    return steps;
}

// The answer is left empty because an EPSV reply has to name the data port, which no fixed text
// can know; openData leaves that to the server.
Step Epsv()
{
    Step step{"EPSV", {}};
    step.openData = true;
    return step;
}

// Builds a data step: 150 opens it, data goes over the data connection, and 226 closes it. With
// afterFirst the 226 goes out before the data connection closes; with reset that connection ends
// in a reset instead of an orderly close. Callers adjust the returned step further, for example
// with drip, burst or stall.
Step Transfer(const char* verb, std::string data, bool afterFirst, bool reset = false)
{
    Step step{verb, {"150 here it comes\r\n"}};
    step.transfer = true;
    step.data = std::move(data);
    step.after = {"226 done\r\n"};
    step.afterFirst = afterFirst;
    step.reset = reset;
    return step;
}

// The last line has two spaces after the year: one separates the columns, the other belongs to the
// name, which must come out as " lead". The "total" line yields no entry.
const char* kListing = "total 1\r\ndrwxr-xr-x 2 o g 512 Jan 12 10:00 docs\r\n-rw-r--r-- 1 o g 5 Feb 3 1997  lead\r\n";

TEST(FTPScripted, ListingCompletesWhicheverOfReplyAndCloseComesFirst)
{
    // The two connections are independent, so the final reply and the end of the data can arrive
    // in either order; the list must be complete both ways.
    for (bool afterFirst : {false, true}) {
        ScriptedFtpServer server({"220 ready\r\n"}, WithTransfer({Epsv(), Transfer("LIST", kListing, afterFirst)}));
        FtpRecorder recorder;
        FTPConnection connection(recorder.Log(), recorder.Progress());
        ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
        int id = -1;
        ASSERT_EQ(connection.StartList(id), kFtpOk) << afterFirst << recorder.All();
        ListEntry entry;
        // The id picks the list to read from, so it has to be set before the first NextEntry; the
        // same entry is then refilled on each call.
        entry.listId = id;
        std::vector<std::string> names;
        while (connection.NextEntry(entry) == kFtpOk)
            names.push_back(entry.name);
        EXPECT_EQ(names, (std::vector<std::string>{"docs", " lead"})) << afterFirst;
        // Only one list was started on this connection, so this id was never handed out.
        entry.listId = id + 100;
        EXPECT_EQ(connection.NextEntry(entry), kFtpFailed) << "an unknown list id";
    }
}

TEST(FTPScripted, DataConnectionEndingEarlyIsAShortTransfer)
{
    TempTree tree;
    // The server confirms with 226, but the data connection was reset before the whole file.
    std::vector<Step> steps = WithTransfer({{"SIZE", {"213 200000\r\n"}}, Epsv(),
                                            Transfer("RETR", std::string(100000, 'x'), false, true)});
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    // The size is passed as -1 and comes from the scripted SIZE reply. Only 100000 of the 200000
    // bytes arrive, and that outweighs the 226 that claims success.
    EXPECT_EQ(connection.Download(tree.Path("file"), "file", -1), kFtpShortTransfer) << recorder.All();
    EXPECT_TRUE(recorder.All().find("Short transfer") != std::string::npos);
    EXPECT_FALSE(tree.Exists("file")) << "nothing partial under the real name";
    // Comparing inside EXPECT_TRUE keeps 100000 characters out of the failure message.
    EXPECT_TRUE(tree.Read("file.part") == std::string(100000, 'x')) << "the partial file, for resume";
}

// A partial file of an earlier attempt is offered for resuming; Yes goes on from its end and it
// becomes the file; Cancel downloads nothing.
TEST(FTPScripted, PartialFileIsResumedAndRenamedWhenComplete)
{
    TempTree tree;
    // Download collects its data under the target name plus ".part", so this looks like what an
    // interrupted attempt leaves behind.
    tree.Make("file.part", std::string(60000, 'x'));
    Step rest{"REST", {"350 restarting\r\n"}};
    // SIZE reports the whole file, 100000 bytes, while RETR sends just the 40000 after the restart
    // point of 60000. The different letters show whether the two parts are joined at the right
    // place.
    std::vector<Step> steps = WithTransfer({{"SIZE", {"213 100000\r\n"}}, Epsv(), rest,
                                            Transfer("RETR", std::string(40000, 'y'), false)});
    // The second file needs no TYPE: the type the first one set stays.
    steps.push_back({"SIZE", {"213 100000\r\n"}});
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    ScriptedPrompts prompts;
    SetFallbackPrompts(&prompts);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    // The answer has to be queued before the call, because the question is asked from within
    // Download.
    prompts.AnswerNext(IDYES);
    EXPECT_EQ(connection.Download(tree.Path("file"), "file", -1), kFtpOk) << recorder.All();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, "The file already exists. Resume?");
    EXPECT_TRUE(recorder.Sent("REST 60000\r\n"));
    EXPECT_TRUE(tree.Read("file") == std::string(60000, 'x') + std::string(40000, 'y'));
    EXPECT_FALSE(tree.Exists("file.part"));

    // Three bytes against the announced 100000 is again a shorter partial file, so the resume
    // question comes up a second time.
    tree.Make("other.part", "abc");
    prompts.AnswerNext(IDCANCEL);
    EXPECT_EQ(connection.Download(tree.Path("other"), "other", -1), kFtpDeclined);
    SetFallbackPrompts(nullptr);
    // The counts cover both downloads: the first used one EPSV and one TYPE, so the cancelled one
    // must have added neither.
    EXPECT_EQ(Count(server.Received(), "EPSV"), 1) << "no data connection after Cancel";
    EXPECT_EQ(Count(server.Received(), "TYPE"), 1);
    EXPECT_EQ(tree.Read("other.part"), "abc");
    EXPECT_FALSE(tree.Exists("other"));
}

// More data than SIZE announced: the data connection is reset, ABOR goes out, and nothing past
// the announced size is written.
TEST(FTPScripted, DownloadEndsAtTheAnnouncedSize)
{
    TempTree tree;
    // 40 MiB against an announced 100 bytes is far more than the engine may take, so it has to
    // stop the transfer itself rather than wait for the end of the data.
    std::vector<Step> steps = WithTransfer({{"SIZE", {"213 100\r\n"}}, Epsv(),
                                            Transfer("RETR", std::string(40 * 1024 * 1024, 'z'), false)});
    steps.push_back({"ABOR", {"226 ABOR ok\r\n"}});
    // PWD is scripted to show that the replies to RETR and ABOR were consumed; a leftover 226
    // would otherwise be read as its answer.
    steps.push_back({"PWD", {"257 \"/\"\r\n"}});
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    EXPECT_EQ(connection.Download(tree.Path("file"), "file", -1), kFtpOverrun) << recorder.All();
    EXPECT_TRUE(recorder.Sent("ABOR"));
    EXPECT_FALSE(tree.Exists("file"));
    // The partial file may be missing or hold up to 100 bytes; both pass, and a missing one counts
    // as 0.
    EXPECT_LE(tree.Exists("file.part") ? tree.Read("file.part").size() : 0u, 100u);
    EXPECT_NE(recorder.All().find("more than the 100 bytes it announced"), std::string::npos);
    std::string cwd;
    EXPECT_EQ(connection.GetCurrentDir(cwd), kFtpOk) << "the connection goes on";
}

// The data limit: a trickle below the floor (a byte every 300 ms) ends at the limit, a slow but
// steady transfer that lasts longer than the limit is not cut.
TEST(FTPScripted, DataLimitEndsATrickleButNotASteadyTransfer)
{
    struct Case {
        const char* name;
        std::size_t size, drip;
        int dripMs;
        int result;
    };
    // Both transfers would outlast the limit of 2 seconds: 40 bytes at 300 ms each take 12 s, and
    // 40 pieces of 1 KiB at 100 ms take 4 s. Only the amount of data per time separates them. A
    // limit on the gap between reads would let the trickle through, as 300 ms is well under 2 s.
    const Case cases[] = {
        {"a byte every 300 ms", 40, 1, 300, kFtpTimedOut},
        {"1 KiB every 100 ms for 4 s", 40 * 1024, 1024, 100, kFtpOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        Step retr = Transfer("RETR", std::string(c.size, 'd'), false);
        retr.drip = c.drip;
        retr.dripMs = c.dripMs;
        std::vector<Step> steps = WithTransfer({{"SIZE", {"213 " + std::to_string(c.size) + "\r\n"}}, Epsv(), retr});
        // Needed by the case that times out; the steady one finishes without an ABOR.
        steps.push_back({"ABOR", {"226 ABOR ok\r\n"}});
        ScriptedFtpServer server({"220 ready\r\n"}, steps);
        FTPSettings settings;
        settings.SetDataTimeout(2);
        FtpRecorder recorder;
        FTPConnection connection(recorder.Log(), recorder.Progress(), &settings);
        ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
        EXPECT_EQ(connection.Download(tree.Path("file"), "file", -1), c.result) << recorder.All();
        if (c.result == kFtpOk)
            EXPECT_TRUE(tree.Read("file") == std::string(c.size, 'd'));
    }
}

// The rate is that of the last few seconds, from the bytes as they came: after a burst of 4 MiB the
// rate of a steady 10 KiB a second shows within seconds (a rate over the whole transfer would say
// hundreds of KiB a second, and a time left far too short).
TEST(FTPScripted, RateFollowsTheLastSeconds)
{
    TempTree tree;
    const std::size_t burst = 4 * 1024 * 1024, drip = 1024;
    const std::size_t size = burst + 80 * drip;  // then 8 s at 10 KiB/s
    Step retr = Transfer("RETR", std::string(size, 'r'), false);
    retr.burst = burst;
    retr.drip = drip;
    retr.dripMs = 100;
    ScriptedFtpServer server({"220 ready\r\n"},
                             WithTransfer({{"SIZE", {"213 " + std::to_string(size) + "\r\n"}}, Epsv(), retr}));
    // The progress callback runs on the engine's thread, so the reports it collects are guarded.
    std::mutex mutex;
    std::vector<std::pair<int64_t, int64_t>> reports;  // bytes past the burst, rate
    FTPConnection connection(nullptr,
                             [&](int, int64_t done, int64_t, int64_t rate, const std::string&) {
                                 std::lock_guard lock(mutex);
                                 // Counted from the end of the burst, so reports made during the
                                 // burst are negative and drop out of the check below.
                                 reports.push_back({done - static_cast<int64_t>(burst), rate});
                             });
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    ASSERT_EQ(connection.Download(tree.Path("file"), "file", -1), kFtpOk);
    std::lock_guard lock(mutex);
    int late = 0;
    for (const auto& [past, rate] : reports) {
        // Keeps the reports from 71680 up to, but not including, 81920 bytes past the burst, which
        // is the last of the eight seconds.
        if (past < 70 * static_cast<int64_t>(drip) || past >= 80 * static_cast<int64_t>(drip))
            continue;  // the burst still inside the window, or the final report
        ++late;
        // The steady rate is about 10 KiB/s, so 64 KiB/s leaves ample room. An average over the
        // whole transfer would still be near 595 KiB/s after seven seconds (4265984 bytes / 7 s).
        EXPECT_LT(rate, 64 * 1024) << "at " << past << " bytes past the burst";
        EXPECT_GT(rate, 0);
    }
    // Without this the test would pass with no report in the range, having checked nothing.
    EXPECT_GE(late, 1);
}

// An upload whose local file shrinks while it is sent: the data connection is reset (the server
// cannot take what came as the whole file) and ABOR goes out.
TEST(FTPScripted, ShrinkingUploadResetsTheDataConnectionAndAborts)
{
    TempTree tree;
    const std::string local = tree.Path("shrinks.bin");
    tree.Make("shrinks.bin", std::string(8 * 1024 * 1024, 's'));
    Step stor{"STOR", {"150 send it\r\n"}};
    stor.transfer = true;
    stor.receive = true;
    // This 426 closes STOR and the 226 below answers ABOR. The engine must read both, or the PWD
    // at the end would get one of them instead of its 257.
    stor.after = {"426 transfer aborted\r\n"};
    std::vector<Step> steps = WithTransfer({Epsv(), stor});
    steps.push_back({"ABOR", {"226 ABOR ok\r\n"}});
    steps.push_back({"PWD", {"257 \"/\"\r\n"}});
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    FtpRecorder recorder;
    auto log = recorder.Log();
    // The log callback serves as a hook into the engine: when the STOR line is logged, the file is
    // cut from 8 MiB to 4 MiB, so the upload runs out of data before the size it started with.
    FTPConnection connection(
        [log, local](const std::string& text) {
            log(text);
            if (text.rfind("STOR ", 0) == 0)
                std::filesystem::resize_file(local, 4 * 1024 * 1024);
        },
        recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    EXPECT_EQ(connection.Upload(local, "shrinks.bin", -1), kFtpShortTransfer) << recorder.All();
    EXPECT_TRUE(server.UploadReset()) << "the server saw a reset, not an orderly end";
    // The exact amount isn't checked, because a reset can discard bytes still on their way; it
    // only has to be less than the original 8 MiB.
    EXPECT_LT(server.Uploaded().size(), 8u * 1024 * 1024);
    EXPECT_EQ(Count(server.Received(), "ABOR"), 1);
    std::string cwd;
    EXPECT_EQ(connection.GetCurrentDir(cwd), kFtpOk) << "both closing replies were taken";
}


TEST(FTPScripted, UnknownListingFormatIsDumpedPrivately)
{
    std::vector<Step> steps = kLoginSteps;  // SYST says Windows_NT
    // Refusing FEAT leaves the engine without MLST, so it falls back to LIST and has to recognise
    // the format from the text.
    steps[2] = {"FEAT", {"500 no\r\n"}};
    steps.push_back({"TYPE", {"200 ok\r\n"}});
    steps.push_back(Epsv());
    steps.push_back(Transfer("LIST", "DOCS.DIR;1  2/4  12-JAN-2023 10:00 [OWNER] (RWE,RWE,,)\r\n", false));
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    ScriptedPrompts prompts;
    SetFallbackPrompts(&prompts);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    int id = -1;
    // Fetching the list succeeds; the unknown format only shows when the first entry is asked for.
    ASSERT_EQ(connection.StartList(id), kFtpOk) << recorder.All();
    ListEntry entry;
    entry.listId = id;
    EXPECT_EQ(connection.NextEntry(entry), kFtpFailed);
    SetFallbackPrompts(nullptr);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, "Unknown format, dumped to file!");
    std::string dump = platform::StateFolder() + "ftplist.127.0.0.1.14";
    ASSERT_TRUE(std::filesystem::exists(dump));
    // A listing can reveal names from a private server, so the dump must be readable and writable
    // by its owner and nobody else.
    EXPECT_EQ(std::filesystem::status(dump).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(dump, std::ios::binary);
    // The file is opened in binary and compared whole, so the CR LF line end must have been kept
    // as the server sent it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "DOCS.DIR;1  2/4  12-JAN-2023 10:00 [OWNER] (RWE,RWE,,)\r\n");
}

TEST(FTPScripted, StalledDataIsReportedThenRunsIntoItsLimit)
{
    TempTree tree;
    // Half of the announced 10000 bytes arrive, then the data connection stays open but silent.
    // Clearing after means no 226 follows.
    Step stalled = Transfer("RETR", std::string(5000, 's'), false);
    stalled.stall = true;
    stalled.after.clear();
    std::vector<Step> steps = WithTransfer({{"SIZE", {"213 10000\r\n"}}, Epsv(), stalled});
    // Two replies to one command: the 426 ends the RETR and the 226 answers the ABOR itself.
    steps.push_back({"ABOR", {"426 aborted\r\n", "226 ABOR ok\r\n"}});
    steps.push_back({"PWD", {"257 \"/\"\r\n"}});
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    FTPSettings settings;
    settings.SetDataTimeout(9); // well past the five-second stall report, also on a loaded machine
    FtpRecorder recorder;
    std::vector<int64_t> rates;
    std::mutex mutex;
    FTPConnection connection(recorder.Log(),
                             [&](int, int64_t, int64_t, int64_t rate, const std::string&) {
                                 std::lock_guard lock(mutex);
                                 rates.push_back(rate);
                             },
                             &settings);
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    EXPECT_EQ(connection.Download(tree.Path("part"), "file", -1), kFtpTimedOut) << recorder.All();
    {
        // The lock is confined to this block because the progress callback takes the same mutex
        // and the connection is used again below.
        std::lock_guard lock(mutex);
        // A rate of -1 marks a stalled transfer, so at least one such report must have come before
        // the limit ended it.
        EXPECT_NE(std::find(rates.begin(), rates.end(), -1), rates.end()) << "a stalled report came first";
    }
    EXPECT_TRUE(recorder.Sent("ABOR"));
    EXPECT_EQ(tree.Read("part.part"), std::string(5000, 's')) << "the partial file stays for resume";
    std::string cwd;
    EXPECT_EQ(connection.GetCurrentDir(cwd), kFtpOk) << "both closing replies were taken";
    EXPECT_EQ(cwd, "/");
}

TEST(FTPScripted, AbortOnASilentServerDropsTheConnection)
{
    TempTree tree;
    Step stalled = Transfer("RETR", std::string(5000, 's'), false);
    stalled.stall = true;
    stalled.after.clear();
    std::vector<Step> steps = WithTransfer({{"SIZE", {"213 10000\r\n"}}, Epsv(), stalled});
    steps.push_back({"ABOR", {}});  // never answered
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    FtpRecorder recorder;
    // With manual reset the event stays set once signalled, so the request to stop can't be lost
    // between two waits.
    Event attention(Event::Reset::Manual);
    recorder.onProgress = [&](int64_t done) {
        if (done > 0)
            attention.Set();  // the user stops the transfer once data has come
    };
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    connection.SetAttentionEvent(&attention);
    EXPECT_EQ(connection.Download(tree.Path("part"), "file", -1), kFtpUserAbort) << recorder.All();
    // The lambda refers to the local event, so it is detached once the transfer is over.
    recorder.onProgress = nullptr;
    EXPECT_TRUE(recorder.Sent("ABOR"));
    EXPECT_EQ(connection.IsConnected(), 0) << "without ABOR's replies the connection is out of step";
    EXPECT_EQ(tree.Read("part.part"), std::string(5000, 's')) << "the partial file stays for resume";
    std::string cwd;
    // The dropped connection shows at once as kFtpNoConnection, with no further command sent.
    EXPECT_EQ(connection.GetCurrentDir(cwd), kFtpNoConnection);
}

TEST(FTPScripted, ResumeIsOfferedOnlyForAShorterFileWhereTheServerRestarts)
{
    struct Row {
        const char* name;
        bool restStream;
        std::size_t localSize;
        bool asked;
    };
    // The remote file has 10 bytes, so resuming makes sense only for the 4-byte file, and only if
    // FEAT lists REST STREAM. Files of 10 or 20 bytes have nothing left to fetch and are replaced
    // without a question.
    const Row rows[] = {
        {"shorter, REST STREAM offered", true, 4, true},
        {"shorter, no REST STREAM", false, 4, false},
        {"as long as the remote file", true, 10, false},
        {"longer than the remote file", true, 20, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        tree.Make("file", std::string(row.localSize, 'o'));
        std::vector<Step> steps =
            WithTransfer({{"SIZE", {"213 10\r\n"}}, Epsv(), Transfer("RETR", "0123456789", false)});
        steps[2] = {"FEAT", {row.restStream ? "211-Features:\r\n REST STREAM\r\n211 End\r\n"
                                            : "211-Features:\r\n SIZE\r\n211 End\r\n"}};
        ScriptedFtpServer server({"220 ready\r\n"}, steps);
        ScriptedPrompts prompts;
        // Queued for each row, though only the first one asks. No means a fresh download, which is
        // why the script has no REST step.
        prompts.AnswerNext(IDNO);  // when asked: replace it
        SetFallbackPrompts(&prompts);
        FtpRecorder recorder;
        FTPConnection connection(recorder.Log(), recorder.Progress());
        ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
        EXPECT_EQ(connection.Download(tree.Path("file"), "file", -1), kFtpOk) << recorder.All();
        SetFallbackPrompts(nullptr);
        EXPECT_EQ(prompts.Questions().size(), row.asked ? 1u : 0u);
        // The old content consists of the letter o, so any remainder, such as the tail of the
        // 20-byte file, would show here.
        EXPECT_EQ(tree.Read("file"), "0123456789");
        // The FEAT reply also contains REST, but its log entry starts with 211, so only a REST
        // command would match.
        EXPECT_FALSE(recorder.Sent("REST"));
    }
}

TEST(FTPScripted, ActiveListenerTakesDataOnlyFromTheServer)
{
    TempTree tree;
    Step eprt{"EPRT", {"200 ok\r\n"}};
    // In active mode the server connects to the engine, so it has to take the address and port
    // from the EPRT command.
    eprt.eprt = true;
    Step retr = Transfer("RETR", "the real data", false);
    // Adds a connection from another address, 127.0.0.2. The engine must refuse it and still
    // accept the server's own, or the 13 bytes would not arrive.
    retr.intruder = true;
    ScriptedFtpServer server({"220 ready\r\n"}, WithTransfer({{"SIZE", {"213 13\r\n"}}, eprt, retr}));
    FTPSettings settings;
    settings.SetPassiveMode(0);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress(), &settings);
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    EXPECT_EQ(connection.Download(tree.Path("file"), "file", -1), kFtpOk) << recorder.All();
    EXPECT_EQ(tree.Read("file"), "the real data");
    EXPECT_NE(recorder.All().find("Refused a data connection from 127.0.0.2"), std::string::npos) << recorder.All();
}

TEST(FTPScripted, AttentionDuringACommandAsksBeforeClosing)
{
    std::vector<Step> steps = kLoginSteps;
    steps.push_back({"CWD", {}});  // never answered
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    ScriptedPrompts prompts;
    SetFallbackPrompts(&prompts);
    Event attention(Event::Reset::Manual);
    FtpRecorder recorder;
    auto log = recorder.Log();
    // The hook sets the event as soon as CWD is logged, when the engine is about to wait for a
    // reply that never comes.
    FTPConnection connection(
        [log, &attention](const std::string& text) {
            log(text);
            if (text.rfind("CWD ", 0) == 0)
                attention.Set();  // the user asks to stop while CWD waits
        },
        recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    connection.SetAttentionEvent(&attention);
    prompts.AnswerNext(IDYES);
    // A plain command has no ABOR to end it, so stopping means closing the connection, and the
    // user has to confirm that first. The result differs from the kFtpUserAbort of a stopped
    // transfer.
    EXPECT_EQ(connection.ChangeDir("slow"), kFtpAborted);
    SetFallbackPrompts(nullptr);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, "Aborting now will close the connection. Are you sure?");
    EXPECT_EQ(connection.IsConnected(), 0);
}

}  // namespace
}  // namespace moraine
