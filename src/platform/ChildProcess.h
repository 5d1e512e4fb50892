// ChildProcess: the one way Moraine runs another program (unzip, zip) and talks to it. The child
// gets an argument vector (never a shell), a working folder of its own (the program never changes
// its process-wide current folder), a session of its own (no controlling terminal, so nothing can
// ask on a terminal), pipes for standard output and error, and a pipe or /dev/null for standard
// input. Both output pipes are read together and input is written while they are read, so a child
// that writes much while it reads never deadlocks with us.
//
// One thread uses an object at a time (a handler's job worker). Nothing here changes the process's
// signal handling: a write to a child that closed its input answers false instead of raising
// SIGPIPE.
#pragma once

#include "platform/SystemError.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace moraine::platform {

// The first regular, executable file called `name` in the folders of PATH, as an absolute path;
// empty when there is none. Empty and relative PATH entries are skipped (they would name whatever
// folder we happen to stand in); without PATH the system's default folders are searched. A name
// holding "/" is never looked up.
std::string FindProgram(std::string_view name);

// Whether `path` is a regular file we may execute.
bool IsExecutable(const std::string& path);

// Bytes of arguments a child can be given safely: about half of what the system allows for
// arguments and environment together, less our environment, and never below 32 KiB.
std::size_t ArgumentSpace();

struct ChildLaunch {
    std::string program;                 // an absolute path (FindProgram)
    std::vector<std::string> arguments;  // argv[1]...; passed as they are
    std::string workingFolder;           // the child's current folder; empty: ours
    bool inputPipe = false;              // standard input a pipe (Write); else /dev/null
    // Environment variables the child does not get (options read from the environment); the rest
    // of ours is passed on.
    std::vector<std::string> removeVariables;
    // Set (or replaced) in the child's environment.
    std::vector<std::pair<std::string, std::string>> setVariables;
};

struct ExitStatus {
    enum class Kind { NotStarted, Exited, Signalled };
    Kind kind = Kind::NotStarted;
    int code = -1;   // the exit code when Exited
    int signal = 0;  // the signal when Signalled

    bool Exited() const { return kind == Kind::Exited; }
    bool Success() const { return kind == Kind::Exited && code == 0; }
};

class ChildProcess {
public:
    enum class ReadState { Data, Timeout, Ended };

    ChildProcess() = default;
    // A child still running is killed and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Before Start: opens the regular file at `path` for reading and hands it to the child, which
    // can open it by the name answered in `childName` (free of wildcard characters, whatever the
    // file's own name holds). The file is the one opened now, even if the name is replaced later.
    bool PassFile(const std::string& path, std::string& childName, SystemError* error = nullptr);

    // Starts the child. False (with the system's error) when it could not be started: a program
    // that does not exist, a working folder that cannot be entered...
    bool Start(const ChildLaunch& launch, SystemError* error = nullptr);

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Waits at most `limit` (negative: without limit) for output on either pipe and appends what
    // came to Output() and Errors(). Ended when both pipes are at their end.
    ReadState Read(std::chrono::milliseconds limit);

    // What the child wrote and nobody took yet: callers erase what they have handled.
    std::string& Output() { return m_output; }
    std::string& Errors() { return m_errors; }

    // Writes all of `data` to the child's input, reading its output meanwhile. False when there is
    // no input pipe or the child closed it (it ended).
    bool Write(std::string_view data);
    // Closes the input pipe: the child reads its end.
    void CloseInput();

    // SIGKILL to the child and everything it started in its session. True when it was running.
    bool Kill();
    // SIGSTOP to the child's session: it stays where it is until killed. True when it was running.
    bool Pause();
    // The regular files the child holds open for writing now, by their absolute paths (a file
    // being written when the child is stopped: what a kill would leave half written).
    std::vector<std::string> FilesOpenForWriting() const;

    // Closes the input, reads both pipes (into Output() and Errors()) until the child has ended,
    // and answers how it ended. A second call answers the same again.
    ExitStatus Wait();

private:
    void CloseAll();
    bool Reap(bool block);
    // Reads whatever is there on `fd` into `into`; false at its end (the fd is then closed).
    bool Drain(int& fd, std::string& into);

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::vector<int> m_passed;  // files handed over, in child order from fd 3
    std::string m_output;
    std::string m_errors;
    ExitStatus m_status;
};

// Runs `launch` to its end with `input` written to its standard input (when launch.inputPipe) and both
// outputs collected.
struct ChildResult {
    bool started = false;
    SystemError startError;  // why it did not start
    ExitStatus status;
    std::string output;
    std::string errors;
};
ChildResult RunChild(const ChildLaunch& launch, std::string_view input = {});

// Starts `launch` and leaves it to run on its own (a program with windows of its own, a
// terminal): standard input, output and error are /dev/null, it has a session of its own, and it
// is reaped when it ends by a thread that waits only for it. False (with the system's error) when
// it could not be started.
bool StartDetached(const ChildLaunch& launch, SystemError* error = nullptr);

// The system's name of a signal ("Killed", "Segmentation fault").
std::string SignalText(int signal);

// An environment variable's value; empty when it is not set.
std::string EnvironmentValue(const char* name);

}  // namespace moraine::platform
