// The engine against byte-exact server scripts: framing across reads, login variants, broken
// replies, unexpected replies and a silent server.
#include "FTPTestSupport.h"

#include <gtest/gtest.h>

namespace moraine {
namespace {

using namespace moraine::test;
using Step = ScriptedFtpServer::Step;

int Count(const std::vector<std::string>& lines, const std::string& prefix)
{
    int n = 0;
    for (const std::string& line : lines)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

const std::vector<Step> kLoginSteps = {
    {"USER", {"33", "1 password please\r\n"}},
    {"PASS", {"230-Welcome\r\n 230 this line is text\r\n230 ", "logged in\r\n"}},
    {"FEAT", {"211-Features:\r\n MLST type*;size*;\r\n REST STREAM\r\n211 End\r\n"}},
    {"HELP", {"502 HELP not implemented\r\n"}},
    {"SYST", {"215 Windows_NT\r\n"}},
};

TEST(FTPScripted, LoginAcrossSplitReadsAndMultiLineReplies)
{
    ScriptedFtpServer server({"220-first line\r\n", "220-second line\r\n220 ready\r\n"}, kLoginSteps);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "user", "pw"), kFtpOk) << recorder.All();
    EXPECT_EQ(connection.Kind(), kServerWindowsNt) << "a server without HELP is asked SYST";
    std::vector<std::string> received = server.Received();
    EXPECT_EQ(Count(received, "USER user\r\n"), 1) << "one USER for a multi-line greeting";
    EXPECT_EQ(Count(received, "PASS pw\r\n"), 1);
    EXPECT_TRUE(recorder.Sent("PASS ******\r\n"));
    EXPECT_TRUE(recorder.Sent("230-Welcome\r\n 230 this line is text\r\n230 logged in\r\n")) << "one reply, whole";
}

TEST(FTPScripted, HelpAnsweredWith500IsKindFive)
{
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
    steps.push_back({"PWD", {"257 \"/a \"\"b\"\"\" is current\r\n"}});
    steps.push_back({"DELE", {"421 bye\r\n"}, true});
    ScriptedFtpServer server({"220 ready\r\n"}, steps);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress());
    ASSERT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpOk);
    EXPECT_EQ(connection.ChangeDir("a"), kFtpOk);
    EXPECT_EQ(connection.MakeDir("b"), 521) << "a code the step does not expect is the result";
    std::string cwd;
    EXPECT_EQ(connection.GetCurrentDir(cwd), kFtpOk);
    EXPECT_EQ(cwd, "/a \"b\"");
    EXPECT_EQ(connection.Delete("c"), 421);
    // The server has gone: nothing more is sent.
    int next = connection.ChangeDir("probe");
    EXPECT_TRUE(next == kFtpServerClosed || next == kFtpNoConnection) << next;
    EXPECT_EQ(connection.IsConnected(), 0);
    EXPECT_EQ(connection.Download("/nonexistent/never", "c", 5), kFtpNoConnection);
}

TEST(FTPScripted, SilentServerRunsIntoTheReplyLimit)
{
    ScriptedFtpServer server({"220 ready\r\n"}, {{"USER", {}}});
    FTPSettings settings;
    settings.SetReplyTimeout(1);
    FtpRecorder recorder;
    FTPConnection connection(recorder.Log(), recorder.Progress(), &settings);
    EXPECT_EQ(connection.Connect("127.0.0.1", server.Port(), "u", "p"), kFtpTimedOut);
    EXPECT_EQ(connection.IsConnected(), 0);
}

}  // namespace
}  // namespace moraine
