// Child processes through posix_spawn: a session of their own, a working folder of their own, the
// descriptors they get and no others.
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts other programs, feeds and reads them through pipes, and collects how they ended. A
// ChildProcess takes its files through PassFile first, then Start, which puts the pipes and those
// files at fixed descriptors. Read, Write and Wait empty both output pipes into the same two
// buffers, so the child does not stall on a full pipe while it is fed or waited for. A pid above 0
// with a status still NotStarted means a child not yet reaped, and signals and waiting depend on
// that pair. RunChild runs these steps in one call; StartDetached uses no pipes and leaves the
// reaping to a thread.
extern char** environ;

namespace moraine::platform {

namespace {

// The child's descriptors are moved this high before they are put in place, so that no source of
// one dup2 is the target of another.
constexpr int kHighDescriptor = 64;
constexpr std::size_t kChunk = 65536;

// Asks for a regular file as well, because a folder with search permission also passes the X_OK
// test. stat follows symbolic links, so a link to a program counts.
bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The copy has the lowest free number from kHighDescriptor up, or is -1 with errno set. It is
// close-on-exec, so only the dup2 copies made for the child outlive the exec.
int DupHigh(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, kHighDescriptor);
}

// Setting the variable to -1 makes a second call harmless. Start relies on this: it hands a
// descriptor over by setting its own variable to -1 before the cleanup runs.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Our environment without the removed names, with the set ones.
std::vector<std::string> ChildEnvironment(const ChildLaunch& launch)
{
    // The "=" must follow the name directly: for "PATH", the entry "PATH=/bin" has it at index 4
    // and matches, while "PATHEXT=x" has "E" there and does not.
    auto named = [](std::string_view entry, std::string_view name) {
        return entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=';
    };
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        bool drop = std::any_of(launch.removeVariables.begin(), launch.removeVariables.end(),
                                [&](const std::string& name) { return named(entry, name); });
        // An inherited entry that is about to be set is dropped too. Otherwise the child would get
        // the name twice, and which one it sees would depend on how it searches.
        drop = drop || std::any_of(launch.setVariables.begin(), launch.setVariables.end(),
                                   [&](const auto& set) { return named(entry, set.first); });
        if (!drop)
            out.emplace_back(entry);
    }
    for (const auto& [name, value] : launch.setVariables)
        out.push_back(name + "=" + value);
    return out;
}

// The null-terminated array that posix_spawn expects. The pointers lead into the strings
// themselves, so the vector passed in must stay alive and unchanged until the spawn has returned.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A write that reports EPIPE instead of raising SIGPIPE in the process: the signal is blocked in
// this thread for the call, and one that the write raised is taken before unblocking.
ssize_t WriteNoSignal(int fd, const char* data, std::size_t size)
{
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already waiting belongs to someone else, so it is left pending and only
    // one raised by this write is taken.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t n = ::write(fd, data, size);
    // The calls that follow can change errno, and Write decides by it whether to try again or to
    // close the pipe.
    const int saved = errno;
    if (n < 0 && saved == EPIPE && !wasPending) {
        // A zero timeout only collects what is already pending, so this cannot hang when there is
        // no signal to take.
        const timespec zero {0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return n;
}

// Ties the destroy call to the scope, so that the early returns in Start and StartDetached need no
// cleanup for it. It is skipped when the init failed, as there is then nothing valid to destroy.
class SpawnActions {
public:
    SpawnActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnActions()
    {
        if (m_ok)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    posix_spawn_file_actions_t* Get() { return &m_actions; }
    bool Ok() const { return m_ok; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
};

class SpawnAttributes {
public:
    SpawnAttributes() { m_ok = posix_spawnattr_init(&m_attributes) == 0; }
    ~SpawnAttributes()
    {
        if (m_ok)
            posix_spawnattr_destroy(&m_attributes);
    }
    posix_spawnattr_t* Get() { return &m_attributes; }
    bool Ok() const { return m_ok; }

private:
    posix_spawnattr_t m_attributes;
    bool m_ok = false;
};

// A session of its own; the signal mask and dispositions of a fresh program.
void FreshSession(SpawnAttributes& attributes)
{
    // A program inherits the blocked signals and the ignored ones across exec, so both are reset
    // here. The mask and the default set take effect only through their flags in the last call.
    // SETSID makes the child the leader of a new process group, which Kill and Pause signal as a
    // whole.
    sigset_t empty, all;
    sigemptyset(&empty);
    sigfillset(&all);
    posix_spawnattr_setsigmask(attributes.Get(), &empty);
    posix_spawnattr_setsigdefault(attributes.Get(), &all);
    posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// posix_spawn of `launch` with the prepared actions and attributes: 0 or the error number.
int Spawn(const ChildLaunch& launch, SpawnActions& actions, SpawnAttributes& attributes, pid_t& pid)
{
    std::vector<std::string> argvStrings;
    argvStrings.push_back(launch.program);
    argvStrings.insert(argvStrings.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> envStrings = ChildEnvironment(launch);
    std::vector<char*> argv = Pointers(argvStrings);
    std::vector<char*> envp = Pointers(envStrings);
    return posix_spawn(&pid, launch.program.c_str(), actions.Get(), attributes.Get(), argv.data(), envp.data());
}

}  // namespace

// Searches PATH in order and returns the first hit, or an empty string. Empty and relative entries
// are passed over, so the result is an absolute path, as Start and StartDetached demand. With
// "bin::/usr/bin" and the name "ls", "bin" and the empty entry are skipped and "/usr/bin/ls" is
// tried. A name with a slash is refused.
std::string FindProgram(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return {};
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate(dir);
            if (candidate.back() != '/')
                candidate += '/';
            candidate += name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        // No colon left means that the entry just tried was the last one.
        if (colon == std::string_view::npos)
            return {};
        dirs.remove_prefix(colon + 1);
    }
}

bool IsExecutable(const std::string& path)
{
    return IsExecutableFile(path);
}

// An estimate of the bytes a command line may take. The environment shares the system's limit, so
// each entry is counted with its terminator and its pointer. With a limit of 2097152 and an
// environment of 48576 bytes, half is 1048576 and the result 1000000. The result never falls below
// 32768, even when the environment exceeds the half.
std::size_t ArgumentSpace()
{
    const long max = ::sysconf(_SC_ARG_MAX);
    std::size_t environment = 0;
    for (char** e = environ; e && *e; ++e)
        environment += std::strlen(*e) + 1 + sizeof(char*);
    const std::size_t half = max > 0 ? static_cast<std::size_t>(max) / 2 : 65536;
    return std::max<std::size_t>(half > environment ? half - environment : 0, 32768);
}

// A child still running does not outlive its object: it is killed and then reaped, so that no
// zombie stays behind.
ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && m_status.kind == ExitStatus::Kind::NotStarted) {
        Kill();
        Wait();
    }
    CloseAll();
}

void ChildProcess::CloseAll()
{
    CloseFd(m_in);
    CloseFd(m_out);
    CloseFd(m_err);
    for (int& fd : m_passed)
        CloseFd(fd);
    m_passed.clear();
}

// Call it before Start, once for each file; the order of the calls decides the names. Only regular
// files are accepted: a folder gives EISDIR, anything else EINVAL. The descriptor stays in
// m_passed until Start succeeds or the object closes it.
bool ChildProcess::PassFile(const std::string& path, std::string& childName, SystemError* error)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer, which the check
    // below then turns away. O_NOCTTY keeps a terminal from becoming ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = SystemError::FromErrno(errno);
        return false;
    }
    struct stat st;
    const int code = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : 0;
    if (code != 0) {
        ::close(fd);
        if (error)
            *error = SystemError::FromErrno(code);
        return false;
    }
    const int high = DupHigh(fd);
    ::close(fd);
    if (high < 0) {
        if (error)
            *error = SystemError::FromErrno(errno);
        return false;
    }
    m_passed.push_back(high);
    // The child opens it again through the kernel's view of its own descriptors, a fresh open
    // file with its own position, as it would the named file.
    childName = "/dev/fd/" + std::to_string(2 + m_passed.size());
    return true;
}

bool ChildProcess::Start(const ChildLaunch& launch, SystemError* error)
{
    auto fail = [&](int code) {
        if (error)
            *error = SystemError::FromErrno(code);
        return false;
    };
    // An object starts one child at most, since m_pid stays set after the child has ended. The
    // program must be an absolute path: no PATH search happens here, and the child changes its
    // folder before the exec.
    if (m_pid > 0 || launch.program.empty() || launch.program.front() != '/')
        return fail(m_pid > 0 ? EBUSY : ENOENT);

    // Everything starts at -1, so cleanup can run after any step and closes just what was opened
    // by then.
    int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
    int childIn = -1, childOut = -1, childErr = -1;
    auto cleanup = [&] {
        for (int* fd : {&out[0], &out[1], &err[0], &err[1], &in[0], &in[1], &childIn, &childOut, &childErr})
            CloseFd(*fd);
    };
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0
        || (launch.inputPipe && ::pipe2(in, O_CLOEXEC) != 0)) {
        // Taken before cleanup, whose close calls may overwrite errno.
        const int code = errno;
        cleanup();
        return fail(code);
    }
    childOut = DupHigh(out[1]);
    childErr = DupHigh(err[1]);
    // Without an input pipe the child reads an immediate end of file instead of sharing our
    // standard input.
    childIn = launch.inputPipe ? DupHigh(in[0]) : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (childIn >= 0 && childIn < kHighDescriptor) {
        const int high = DupHigh(childIn);
        CloseFd(childIn);
        childIn = high;
    }
    if (childOut < 0 || childErr < 0 || childIn < 0) {
        const int code = errno;
        cleanup();
        return fail(code);
    }

    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.Ok() || !attributes.Ok()) {
        cleanup();
        return fail(ENOMEM);
    }
    posix_spawn_file_actions_adddup2(actions.Get(), childIn, 0);
    posix_spawn_file_actions_adddup2(actions.Get(), childOut, 1);
    posix_spawn_file_actions_adddup2(actions.Get(), childErr, 2);
    // The first passed file lands on 3, the second on 4, matching the "/dev/fd/3" and "/dev/fd/4"
    // that PassFile gave out.
    for (std::size_t i = 0; i < m_passed.size(); ++i)
        posix_spawn_file_actions_adddup2(actions.Get(), m_passed[i], static_cast<int>(3 + i));
    // Nothing else of ours reaches the child, close-on-exec or not.
    posix_spawn_file_actions_addclosefrom_np(actions.Get(), static_cast<int>(3 + m_passed.size()));
    if (!launch.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(actions.Get(), launch.workingFolder.c_str());

    FreshSession(attributes);
    pid_t pid = -1;
    const int spawned = Spawn(launch, actions, attributes, pid);
    if (spawned != 0) {
        cleanup();
        return fail(spawned);
    }
    m_pid = pid;
    m_status = ExitStatus {};
    m_out = out[0];
    m_err = err[0];
    // The read ends now belong to the members; -1 keeps cleanup from closing them.
    out[0] = err[0] = -1;
    if (launch.inputPipe) {
        m_in = in[1];
        in[1] = -1;
        SetNonBlocking(m_in);
    }
    // Closes our copies of the child's ends. While we held a write end of its output open, reading
    // would never reach the end of the pipe, even after the child had gone.
    cleanup();
    for (int& fd : m_passed)
        CloseFd(fd);
    m_passed.clear();
    // Drain reads until nothing is left, which would block on a blocking pipe. The two ends of a
    // pipe keep separate flags, so the child's own output stays blocking.
    SetNonBlocking(m_out);
    SetNonBlocking(m_err);
    return true;
}

// Appends all that is there now. True means the pipe is empty for the moment but still open; false
// means it is closed, with `fd`, the caller's member, set to -1.
bool ChildProcess::Drain(int& fd, std::string& into)
{
    char buffer[kChunk];
    while (fd >= 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        CloseFd(fd);  // the end, or an error that ends it as well
    }
    return false;
}

// Waits for output up to `limit`, a negative one meaning without end. Ended comes only when both
// pipes are closed and this call added nothing, so last bytes that arrive together with the end
// give Data first and Ended on the next call. Data can also come without new bytes, when just one
// of the pipes has closed.
ChildProcess::ReadState ChildProcess::Read(std::chrono::milliseconds limit)
{
    if (m_out < 0 && m_err < 0)
        return ReadState::Ended;
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {m_out, m_err}) {
        if (fd >= 0)
            fds[count++] = pollfd {fd, POLLIN, 0};
    }
    const int timeout = limit.count() < 0 ? -1 : static_cast<int>(std::min<long long>(limit.count(), 1 << 30));
    int ready;
    while ((ready = ::poll(fds, count, timeout)) < 0 && errno == EINTR) { }
    if (ready == 0)
        return ReadState::Timeout;
    const std::size_t before = m_output.size() + m_errors.size();
    Drain(m_out, m_output);
    Drain(m_err, m_errors);
    if (m_out < 0 && m_err < 0 && m_output.size() + m_errors.size() == before)
        return ReadState::Ended;
    return ReadState::Data;
}

// Returns once all of `data` is in the pipe, or false when the child no longer takes input. A
// write may take only part: of 100000 bytes with 65536 accepted, the remaining 34464 go round
// again.
bool ChildProcess::Write(std::string_view data)
{
    while (!data.empty()) {
        if (m_in < 0)
            return false;
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = pollfd {m_in, POLLOUT, 0};
        for (int fd : {m_out, m_err}) {
            if (fd >= 0)
                fds[count++] = pollfd {fd, POLLIN, 0};
        }
        while (::poll(fds, count, -1) < 0 && errno == EINTR) { }
        // Errors and hang-ups go to the write as well, so that it reports EPIPE and the loop ends
        // instead of polling the same state for ever.
        if (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const ssize_t n = WriteNoSignal(m_in, data.data(), data.size());
            if (n > 0) {
                data.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                CloseFd(m_in);
                return false;
            }
        }
        // Keep the child's output moving, so it never waits on us while we wait on it.
        Drain(m_out, m_output);
        Drain(m_err, m_errors);
    }
    return true;
}

void ChildProcess::CloseInput()
{
    CloseFd(m_in);
}

// Only sends the signal; Wait still has to collect the status. After reaping, the system may give
// the pid to another process, hence the check before any signal.
bool ChildProcess::Kill()
{
    if (m_pid <= 0 || m_status.kind != ExitStatus::Kind::NotStarted)
        return false;
    // The child leads its own session and process group: the whole group goes.
    if (::kill(-m_pid, SIGKILL) != 0)
        ::kill(m_pid, SIGKILL);
    return true;
}

bool ChildProcess::Pause()
{
    if (m_pid <= 0 || m_status.kind != ExitStatus::Kind::NotStarted)
        return false;
    return ::kill(-m_pid, SIGSTOP) == 0 || ::kill(m_pid, SIGSTOP) == 0;
}

// Looks at the child's own descriptors through /proc, not at those of processes it started. The
// list is a snapshot, and a file open on two descriptors appears twice.
std::vector<std::string> ChildProcess::FilesOpenForWriting() const
{
    std::vector<std::string> files;
    if (m_pid <= 0 || m_status.kind != ExitStatus::Kind::NotStarted)
        return files;
    const std::string base = "/proc/" + std::to_string(m_pid);
    DIR* dir = ::opendir((base + "/fd").c_str());
    if (!dir)
        return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // The open flags, in octal on the "flags:" line of fdinfo.
        std::ifstream info(base + "/fdinfo/" + name);
        std::string key;
        std::string flags;
        bool writing = false;
        while (info >> key >> flags) {
            if (key == "flags:") {
                const long value = std::strtol(flags.c_str(), nullptr, 8);
                // The access mode is a small field, not single bits, so it is masked first. Flags
                // "0100001" are octal and leave O_WRONLY after the mask, which counts as writing.
                writing = (value & O_ACCMODE) != O_RDONLY;
                break;
            }
        }
        if (!writing)
            continue;
        char target[4096];
        const ssize_t n = ::readlink((base + "/fd/" + name).c_str(), target, sizeof target - 1);
        if (n <= 0 || target[0] != '/')
            continue;  // a pipe, a socket, or nothing readable
        target[n] = '\0';
        struct stat st;
        // For a file deleted while open, the link's text carries an added " (deleted)", so stat
        // normally fails and the file is left out.
        if (::stat(target, &st) == 0 && S_ISREG(st.st_mode))
            files.emplace_back(target, static_cast<std::size_t>(n));
    }
    ::closedir(dir);
    return files;
}

// True once m_status holds a final result; false only when `block` is false and the child still
// runs.
bool ChildProcess::Reap(bool block)
{
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(m_pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) { }
    if (got == 0)
        return false;
    if (got < 0) {
        // There is no child left to ask about. A final status with code -1 is stored all the same,
        // so that later calls do not take the child for a running one.
        m_status = ExitStatus {ExitStatus::Kind::Exited, -1, 0};
        return true;
    }
    if (WIFEXITED(status))
        m_status = ExitStatus {ExitStatus::Kind::Exited, WEXITSTATUS(status), 0};
    else
        m_status = ExitStatus {ExitStatus::Kind::Signalled, -1, WTERMSIG(status)};
    return true;
}

// May be called again: the stored status is returned without waiting. What the child wrote stays
// in the buffers.
ExitStatus ChildProcess::Wait()
{
    if (m_pid <= 0 || m_status.kind != ExitStatus::Kind::NotStarted)
        return m_status;
    // A child that reads its input to the end would otherwise wait for more while we wait for it.
    CloseInput();
    // Read until the pipes end; a grandchild that keeps them open must not keep us here once the
    // child itself has ended, so its end is looked for in between.
    while (m_out >= 0 || m_err >= 0) {
        if (Read(std::chrono::milliseconds(100)) == ReadState::Ended)
            break;
        if (Reap(false)) {
            // The child may have written between the last Read and its end, so the pipes are
            // emptied once more before they are closed.
            Drain(m_out, m_output);
            Drain(m_err, m_errors);
            CloseFd(m_out);
            CloseFd(m_err);
            return m_status;
        }
    }
    // Both pipes are closed, but the child may have closed them itself and still be running, so
    // this call blocks until it ends.
    Reap(true);
    return m_status;
}

ChildResult RunChild(const ChildLaunch& launch, std::string_view input)
{
    ChildResult result;
    ChildProcess child;
    result.started = child.Start(launch, &result.startError);
    if (!result.started)
        return result;
    // The result is not looked at: a child may end without reading all its input, and its status
    // and output are collected either way.
    if (launch.inputPipe)
        child.Write(input);
    result.status = child.Wait();
    result.output = std::move(child.Output());
    result.errors = std::move(child.Errors());
    return result;
}

bool StartDetached(const ChildLaunch& launch, SystemError* error)
{
    auto fail = [&](int code) {
        if (error)
            *error = SystemError::FromErrno(code);
        return false;
    };
    if (launch.program.empty() || launch.program.front() != '/')
        return fail(ENOENT);
    // Opened for both directions, as this one descriptor serves as the child's input, output and
    // error output.
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull >= 0 && devNull < kHighDescriptor) {
        const int high = DupHigh(devNull);
        CloseFd(devNull);
        devNull = high;
    }
    if (devNull < 0)
        return fail(errno);
    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.Ok() || !attributes.Ok()) {
        CloseFd(devNull);
        return fail(ENOMEM);
    }
    for (int target = 0; target <= 2; ++target)
        posix_spawn_file_actions_adddup2(actions.Get(), devNull, target);
    posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
    if (!launch.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(actions.Get(), launch.workingFolder.c_str());
    FreshSession(attributes);
    pid_t pid = -1;
    const int spawned = Spawn(launch, actions, attributes, pid);
    CloseFd(devNull);
    if (spawned != 0)
        return fail(spawned);
    // Nobody else waits for this child: without this it would stay a zombie until we end.
    std::thread([pid] {
        // Works on its own copy of the pid, so it needs nothing from the caller after
        // StartDetached has returned.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return true;
}

std::string SignalText(int signal)
{
    const char* text = ::strsignal(signal);
    return text ? text : "signal " + std::to_string(signal);
}

// An unset variable and an empty one give the same empty string.
std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace moraine::platform
