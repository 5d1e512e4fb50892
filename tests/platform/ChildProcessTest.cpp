// The child-process service: arguments, working folder, session, pipes, environment, programs on
// PATH, passed files, kill, wait and exit status, each with a real child.
#include "platform/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace moraine;
using namespace std::chrono_literals;
using moraine::test::TempTree;
using platform::ChildProcess;
using platform::ChildLaunch;
using platform::ExitStatus;

namespace {

ChildLaunch Launch(std::string program, std::vector<std::string> arguments)
{
    ChildLaunch launch;
    launch.program = std::move(program);
    launch.arguments = std::move(arguments);
    return launch;
}

ChildLaunch Shell(const std::string& script)
{
    return Launch("/bin/sh", {"-c", script});
}

std::string Cwd()
{
    return std::filesystem::current_path().string();
}

// Reads until `text` has come on standard output or the child's pipes ended.
bool ReadUntil(ChildProcess& child, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (child.Output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || child.Read(1s) == ChildProcess::ReadState::Ended)
            return child.Output().find(text) != std::string::npos;
    }
    return true;
}

using test::ScopedEnv;

}  // namespace

// Every argument arrives as one word, exactly: nothing is split, globbed, expanded or unquoted.
TEST(ChildProcess, ArgumentsArriveExactly)
{
    const std::vector<std::string> words = {"a b", "", "*", "-n", "$HOME", "'q\"", "x\\y", "[1]", "~", "\xc3\xbc"};
    ChildLaunch launch = Launch("/usr/bin/printf", {"<%s>\\n"});
    launch.arguments.insert(launch.arguments.end(), words.begin(), words.end());
    const platform::ChildResult result = platform::RunChild(launch);
    ASSERT_TRUE(result.started) << result.startError.text;
    std::string expected;
    for (const std::string& w : words)
        expected += "<" + w + ">\n";
    EXPECT_EQ(result.output, expected);
    EXPECT_TRUE(result.status.Success());
}

// The child stands in its own folder; ours does not move.
TEST(ChildProcess, ChildHasItsOwnWorkingFolder)
{
    TempTree tree;
    const std::string before = Cwd();
    ChildLaunch launch = Launch("/bin/pwd", {"-P"});
    launch.workingFolder = tree.Root();
    const platform::ChildResult result = platform::RunChild(launch);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.output, std::filesystem::canonical(tree.Root()).string() + "\n");
    EXPECT_EQ(Cwd(), before);

    // A folder that cannot be entered is a start failure, not a child in the wrong place.
    launch.workingFolder = tree.Path("absent/");
    platform::SystemError error;
    ChildProcess child;
    EXPECT_FALSE(child.Start(launch, &error));
    EXPECT_EQ(error.code, ENOENT);
}

// A session of its own: the child leads it and has no terminal to ask on.
TEST(ChildProcess, ChildLeadsItsOwnSessionWithoutTerminal)
{
    const platform::ChildResult result = platform::RunChild(Launch("/usr/bin/python3",
         {"-c", "import os\nprint(os.getsid(0) == os.getpid())\ntry:\n open('/dev/tty')\n print('tty')\n"
                "except OSError:\n print('no tty')\n"}));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.output, "True\nno tty\n");
}

// Megabytes both ways at once: a child that fills its error pipe before it reads, and echoes its
// input, finishes and everything arrives.
TEST(ChildProcess, LargeInputAndOutputsDoNotDeadlock)
{
    std::string input(4 << 20, 'x');
    for (std::size_t i = 0; i < input.size(); i += 4096)
        input[i] = static_cast<char>('a' + (i / 4096) % 26);
    ChildLaunch launch = Shell("head -c 3000000 /dev/zero >&2; cat; head -c 1000000 /dev/zero >&2");
    launch.inputPipe = true;
    const platform::ChildResult result = platform::RunChild(launch, input);
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.status.Success());
    EXPECT_EQ(result.output.size(), input.size());
    EXPECT_TRUE(result.output == input);
    EXPECT_EQ(result.errors.size(), 4000000u);
}

// Variables that would change a child's options are not passed; the rest are, and set ones win.
TEST(ChildProcess, EnvironmentIsCleaned)
{
    ScopedEnv unzip("UNZIP", "-o -d /");
    ScopedEnv keep("MORAINE_KEEP", "1");
    ScopedEnv lang("LC_ALL", "de_DE");
    ChildLaunch launch = Launch("/usr/bin/env", {});
    launch.removeVariables = {"UNZIP", "ZIPOPT"};
    launch.setVariables = {{"LC_ALL", "C.UTF-8"}};
    const platform::ChildResult result = platform::RunChild(launch);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.output.find("UNZIP="), std::string::npos);
    EXPECT_NE(result.output.find("\nMORAINE_KEEP=1\n"), std::string::npos);
    EXPECT_NE(result.output.find("LC_ALL=C.UTF-8\n"), std::string::npos);
    EXPECT_EQ(result.output.find("LC_ALL=de_DE"), std::string::npos);
}

TEST(ChildProcess, ExitCodesAndSignalsAreReported)
{
    platform::ChildResult result = platform::RunChild(Shell("echo out; echo err >&2; exit 3"));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status.kind, ExitStatus::Kind::Exited);
    EXPECT_EQ(result.status.code, 3);
    EXPECT_EQ(result.output, "out\n");
    EXPECT_EQ(result.errors, "err\n");

    result = platform::RunChild(Shell("kill -TERM $$"));
    EXPECT_EQ(result.status.kind, ExitStatus::Kind::Signalled);
    EXPECT_EQ(result.status.signal, SIGTERM);

    // A program that is not there, or not given as an absolute path, does not start.
    for (const std::string program : {"/nonexistent/unzip", "sh"}) {
        result = platform::RunChild(Launch(program, {}));
        EXPECT_FALSE(result.started) << program;
        EXPECT_EQ(result.startError.code, ENOENT) << program;
    }
}

// Kill ends the child and whatever it started: the grandchild that holds our output pipe dies
// too, so the pipe reaches its end.
TEST(ChildProcess, KillEndsTheWholeSession)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start(Shell("sleep 1000 & echo started; wait")));
    ASSERT_TRUE(ReadUntil(child, "started\n"));
    EXPECT_TRUE(child.Kill());
    bool ended = false;
    for (int i = 0; i < 30 && !ended; ++i)
        ended = child.Read(1s) == ChildProcess::ReadState::Ended;
    EXPECT_TRUE(ended);
    const ExitStatus status = child.Wait();
    EXPECT_EQ(status.kind, ExitStatus::Kind::Signalled);
    EXPECT_EQ(status.signal, SIGKILL);
    EXPECT_FALSE(child.Kill());
}

// Writing to a child that has gone answers false; the process is not killed by SIGPIPE.
TEST(ChildProcess, WriteToAnEndedChildFails)
{
    ChildLaunch launch = Shell("exec 0<&-; echo closed");
    launch.inputPipe = true;
    ChildProcess child;
    ASSERT_TRUE(child.Start(launch));
    ASSERT_TRUE(ReadUntil(child, "closed\n"));
    EXPECT_FALSE(child.Write(std::string(1 << 20, 'x')));
    EXPECT_TRUE(child.Wait().Success());

    ChildProcess noPipe;
    ASSERT_TRUE(noPipe.Start(Shell("cat")));
    EXPECT_FALSE(noPipe.Write("x"));
    EXPECT_TRUE(noPipe.Wait().Success());  // its input is /dev/null: it ends at once
}

TEST(ChildProcess, ProgramsAreFoundOnlyInAbsolutePathEntries)
{
    TempTree tree;
    tree.Make("bin/moraine-probe", "#!/bin/sh\n");
    tree.Make("bin/moraine-plain", "not executable");
    ::chmod(tree.Path("bin/moraine-probe").c_str(), 0755);
    const std::string relative = std::filesystem::relative(tree.Path("bin"), Cwd()).string();
    ASSERT_FALSE(relative.empty());
    ASSERT_NE(relative.front(), '/');
    {
        ScopedEnv path("PATH", ("::" + relative + ":/nonexistent").c_str());
        EXPECT_EQ(platform::FindProgram("moraine-probe"), "");
    }
    {
        ScopedEnv path("PATH", (relative + "::" + tree.Path("bin")).c_str());
        EXPECT_EQ(platform::FindProgram("moraine-probe"), tree.Path("bin/moraine-probe"));
        EXPECT_EQ(platform::FindProgram("moraine-plain"), "");
        EXPECT_EQ(platform::FindProgram("bin/moraine-probe"), "");
    }
    EXPECT_EQ(platform::FindProgram("sh").front(), '/');
}

// A passed file reaches the child under a name free of wildcards, and it is the file opened when
// it was passed, even after its name was given to another one.
TEST(ChildProcess, PassedFileIsTheOneOpened)
{
    TempTree tree;
    tree.Make("a[1]*?.zip", "first");
    tree.Make("other", "second");
    ChildProcess child;
    std::string name;
    ASSERT_TRUE(child.PassFile(tree.Path("a[1]*?.zip"), name));
    EXPECT_EQ(name.find_first_of("*?[]\\"), std::string::npos);
    std::filesystem::rename(tree.Path("other"), tree.Path("a[1]*?.zip"));
    ASSERT_TRUE(child.Start(Launch("/bin/cat", {name})));
    EXPECT_TRUE(child.Wait().Success());
    EXPECT_EQ(child.Output(), "first");

    platform::SystemError error;
    ChildProcess folder;
    EXPECT_FALSE(folder.PassFile(tree.Root(), name, &error));
    EXPECT_EQ(error.code, EISDIR);
    EXPECT_FALSE(folder.PassFile(tree.Path("absent"), name, &error));
    EXPECT_EQ(error.code, ENOENT);
}

// A stopped child shows the regular files it is writing, not those it only reads, nor pipes.
TEST(ChildProcess, FilesOpenForWritingOfAStoppedChild)
{
    TempTree tree;
    tree.Make("read.txt", "r");
    ChildProcess child;
    ASSERT_TRUE(child.Start(Shell("exec 3>'" + tree.Path("writing [1].bin") + "' 4<'" + tree.Path("read.txt")
                                  + "'; echo ready; exec sleep 1000")));
    ASSERT_TRUE(ReadUntil(child, "ready\n"));
    EXPECT_TRUE(child.Pause());
    const std::vector<std::string> files = child.FilesOpenForWriting();
    const std::string real = std::filesystem::canonical(tree.Path("writing [1].bin")).string();
    EXPECT_EQ(files, std::vector<std::string>{real});
    EXPECT_TRUE(child.Kill());
    EXPECT_EQ(child.Wait().signal, SIGKILL);
    EXPECT_TRUE(child.FilesOpenForWriting().empty());
}
