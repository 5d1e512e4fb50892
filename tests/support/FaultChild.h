// Faults staged for real in a child process: the running test is started again (the test program
// with --gtest_filter=Suite.Name) with a folder and a pipe to report on. The child does the work
// and reports the moments that matter as lines; the parent reads them, kills the child with
// SIGKILL where it wants the fault, and waits for its end. Nothing waits by time.
//
//     TEST(Faults, Something) {
//         if (test::FaultChild::InChild()) {
//             ... work on test::FaultChild::Root(); at the moment: FaultChild::Report("half");
//             test::FaultChild::Hang();   // wait here to be killed
//         }
//         TempTree tree; ...              // the parent's fixture
//         test::FaultChild child(tree.Root());
//         ASSERT_EQ(child.NextLine(), "half");
//         child.Kill();
//         EXPECT_TRUE(child.KilledBySignal());
//         ... check what the kill left ...
//     }
//
// A child that runs to its end reports its own test result as its exit status (ExitedCleanly).
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

namespace moraine::test {

class FaultChild {
public:
    // --- In the child -----------------------------------------------------------------------------------
    static bool InChild();
    // The folder the parent gave.
    static std::string Root();
    // Sends one line (without a newline) to the parent.
    static void Report(std::string_view line);
    // Blocks this thread for good (until the parent kills the process).
    [[noreturn]] static void Hang();

    // --- In the parent ----------------------------------------------------------------------------------
    // Starts the current test again in a child with `root`. The child dies with the parent.
    explicit FaultChild(const std::string& root);
    // Kills a child still running and waits for it.
    ~FaultChild();
    FaultChild(const FaultChild&) = delete;
    FaultChild& operator=(const FaultChild&) = delete;

    bool Started() const { return m_pid > 0; }
    // The next line the child reported; "" once it closed the pipe (it ended).
    std::string NextLine();
    // SIGKILL, then waits for the end.
    void Kill();
    // Waits for the child's end.
    void Wait();
    bool KilledBySignal() const;
    bool ExitedCleanly() const;

private:
    pid_t m_pid = -1;
    int m_read = -1;
    int m_status = 0;
    bool m_ended = false;
    std::string m_buffer;
};

}  // namespace moraine::test
