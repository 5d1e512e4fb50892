// Runs a test again as the unprivileged user, in a child of the same test program.
#include "support/UnprivilegedUser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Lets a test running as root hand itself to a child process that has given up root.
// EnterUnprivilegedUser() makes a folder the child may write to, builds arguments and an
// environment pointing there, and has RunUnprivileged() fork and exec this same program. The
// child's outcome comes back by two ways: a pipe that carries only failures to start, and the wait
// status together with a gtest JSON file in the folder. The file must be read before the folder
// object goes out of scope, which deletes it.
extern char** environ;

namespace moraine::test {

namespace {

constexpr const char* kChildVariable = "MORAINE_UNPRIVILEGED_CHILD";

// A folder the unprivileged user owns, removed (by root) with everything the child left in it.
class OwnedFolder {
public:
    OwnedFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "moraine-nobody-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        // When either call fails the path stays set, so Ok() is false but the destructor still
        // removes the folder.
        if (::chown(m_path.c_str(), kUnprivilegedUid, kUnprivilegedGid) != 0 || ::chmod(m_path.c_str(), 0700) != 0)
            m_error = errno;
    }
    ~OwnedFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

    bool Ok() const { return !m_path.empty() && m_error == 0; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_error = 0;
};

// Sent through the pipe as raw bytes; both ends are the same program image, so the layout agrees.
// The stage also indexes the names in RunUnprivileged().
struct ChildFailure {
    int stage; // 0 groups, 1 group id, 2 user id, 3 exec
    int error;
};

// Forks, drops to the unprivileged user and runs argv with envp. Answers the wait status, or -1
// with `why` set when the child could not even start the program.
int RunUnprivileged(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string& why)
{
    // The pointer arrays are built before the fork, because allocating memory in the child could
    // deadlock on a lock held by another thread. They point into argv and env, which must stay
    // unchanged until the exec.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int report[2];
    // Close-on-exec is what signals success: a working execve() closes the child's write end, and
    // the parent's read returns 0 bytes.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        why = std::string("fork: ") + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on: the test program has threads.
        ::close(report[0]);
        ChildFailure failure { 0, 0 };
        // Groups go first and the user id last, since the process loses the right to change its
        // groups once it is no longer root.
        if (::setgroups(0, nullptr) != 0)
            failure = { 0, errno };
        else if (::setresgid(kUnprivilegedGid, kUnprivilegedGid, kUnprivilegedGid) != 0)
            failure = { 1, errno };
        else if (::setresuid(kUnprivilegedUid, kUnprivilegedUid, kUnprivilegedUid) != 0)
            failure = { 2, errno };
        else {
            // A child left behind by a test killed for its time limit ends with it (the setting
            // is cleared by the change of user, so it is made after it).
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before prctl() took effect, no signal would ever come; a changed
            // parent id shows that.
            if (::getppid() != parent)
                ::_exit(126);
            ::execve(args[0], args.data(), envp.data());
            failure = { 3, errno };
        }
        ssize_t ignored = ::write(report[1], &failure, sizeof failure);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    ChildFailure failure {};
    ssize_t n;
    // Blocks until the child has either replaced itself or reported a failure. The parent's own
    // write end has to be closed by now, or the end of the pipe would never be seen.
    while ((n = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) { }
    ::close(report[0]);
    int status = 0;
    // The child is reaped before the report is looked at, so one that failed to start leaves no
    // zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (n == static_cast<ssize_t>(sizeof failure)) {
        static const char* const stages[] = { "setgroups", "setresgid", "setresuid", "exec" };
        why = std::string(stages[failure.stage]) + " as uid " + std::to_string(kUnprivilegedUid) + ": "
            + std::strerror(failure.error);
        if (failure.stage == 3)
            why += " (" + argv[0] + ")";
        return -1;
    }
    // This is the raw wait status, not an exit code: a child that exits with 1 gives 256 on Linux.
    return status;
}

// The child's gtest result file: the one test that ran, with its result and failure count.
struct ChildResult {
    int ran = 0;
    bool skipped = false;
    int failures = 0;
    std::string skipMessage;
};

bool ReadResult(const std::string& path, ChildResult& result)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return false;
    for (const QJsonValue& suite : doc.object().value("testsuites").toArray()) {
        for (const QJsonValue& testValue : suite.toObject().value("testsuite").toArray()) {
            const QJsonObject test = testValue.toObject();
            if (test.value("status").toString() != "RUN")
                continue;
            ++result.ran;
            // A missing array reads as empty and adds no failures. For a skipped test the same
            // entries are collected as the skip message instead of being counted.
            const QJsonArray failures = test.value("failures").toArray();
            if (test.value("result").toString() == "SKIPPED") {
                result.skipped = true;
                for (const QJsonValue& f : failures)
                    result.skipMessage += f.toObject().value("failure").toString().toStdString();
            } else {
                result.failures += static_cast<int>(failures.size());
            }
        }
    }
    return true;
}

} // namespace

bool InUnprivilegedChild()
{
    // Only the variable's presence matters, not its value.
    return std::getenv(kChildVariable) != nullptr;
}

Unprivileged EnterUnprivilegedUser(std::string& why)
{
    // This also ends the recursion: the child reaches the same call with a nonzero user id and
    // goes on into the test body.
    if (::geteuid() != 0)
        return Unprivileged::Inside;

    OwnedFolder folder;
    if (!folder.Ok()) {
        why = "no temporary folder for uid " + std::to_string(kUnprivilegedUid) + ": " + std::strerror(errno);
        return Unprivileged::Unavailable;
    }
    std::error_code ec;
    // On an error the path is empty, the exec then fails, and the caller gets Unavailable.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    // Null outside a running test, so this function may only be called from within one.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string resultFile = folder.Path() + "/result.json";
    const std::vector<std::string> argv = { self,
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name(),
        "--gtest_output=json:" + resultFile };

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // The lengths 7 and 27 include the "=", so only these exact names are dropped. Old entries
        // must go, as getenv() would otherwise find them before the ones appended below.
        if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, "MORAINE_UNPRIVILEGED_CHILD=", 27) != 0)
            env.emplace_back(*e);
    }
    env.push_back("TMPDIR=" + folder.Path());
    env.push_back(std::string(kChildVariable) + "=1");

    const int status = RunUnprivileged(argv, env, why);
    if (status == -1)
        return Unprivileged::Unavailable;
    ChildResult result;
    const bool read = ReadResult(resultFile, result);
    // A failing gtest run exits with 1 and is caught here, as is a crash, which may leave no
    // result file. The later branches therefore deal only with children that exited with 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the test failed as uid " << kUnprivilegedUid << " (wait status " << status
                      << "; its output is above)";
    } else if (!read || result.ran != 1) {
        ADD_FAILURE() << "the test did not run as uid " << kUnprivilegedUid << " (" << result.ran
                      << " tests ran in the child)";
    } else if (result.skipped) {
        why = result.skipMessage;
        return Unprivileged::Skipped;
    } else if (result.failures != 0) {
        ADD_FAILURE() << "the test failed as uid " << kUnprivilegedUid;
    }
    return Unprivileged::Reported;
}

} // namespace moraine::test
