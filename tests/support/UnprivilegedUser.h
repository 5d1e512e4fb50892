// Tests that need the system to refuse access (a folder that cannot be read, a file that cannot be
// written) pass without testing anything when they run as root, as they do in CI: root reads and
// writes whatever the mode says. Such a test starts with
//
//     TEST(FolderReader, SomethingThatMustBeRefused) {
//         MORAINE_AS_UNPRIVILEGED_USER();
//         TempTree tree;            // made by, and owned by, the unprivileged user
//         ... chmod, then expect EACCES ...
//     }
//
// Run as root, the macro runs this one test again in a child process of the same test program
// (--gtest_filter=Suite.Name) under the unprivileged user kUnprivilegedUid:kUnprivilegedGid with
// no supplementary groups, reports the child's result as this test's and returns. The child gets a
// temporary folder that user owns as its TMPDIR, so its private home (TestEnvironment.h) and every
// TempTree it makes belong to it; the folder is removed afterwards. Run by any other user, the
// macro does nothing and the test goes on.
//
// The child's result counts only when the test really ran there: a child that ran no test, or
// whose result cannot be read, fails the test. A test the child skipped is skipped here too.
// When the child cannot be started (the test program is not reachable by that user, for one), the
// test is skipped, and fails when the environment variable CI is set.
//
// Everything before the macro runs twice (as root, then in the child), so put it first; a TEST_F
// fixture is built in both processes and should make its files in its own body or SetUp, where
// the child makes them as the unprivileged user.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

namespace moraine::test {

// The user the child runs as: "nobody" on Debian.
inline constexpr uid_t kUnprivilegedUid = 65534;
inline constexpr gid_t kUnprivilegedGid = 65534;

enum class Unprivileged {
    Inside, // go on: this process is not root
    Reported, // the child ran the test; its result has been reported here
    Skipped, // the child skipped the test (the reason in `why`)
    Unavailable, // no child could run the test (the reason in `why`)
};

Unprivileged EnterUnprivilegedUser(std::string& why);

// True in the child the macro started (the environment variable MORAINE_UNPRIVILEGED_CHILD).
bool InUnprivilegedChild();

bool InCI();

} // namespace moraine::test

#define MORAINE_AS_UNPRIVILEGED_USER()                                                                       \
    do {                                                                                                     \
        std::string unprivilegedWhy_;                                                                        \
        switch (::moraine::test::EnterUnprivilegedUser(unprivilegedWhy_)) {                                  \
        case ::moraine::test::Unprivileged::Inside:                                                          \
            break;                                                                                           \
        case ::moraine::test::Unprivileged::Reported:                                                        \
            return;                                                                                          \
        case ::moraine::test::Unprivileged::Skipped:                                                         \
            GTEST_SKIP() << "skipped as the unprivileged user: " << unprivilegedWhy_;                        \
        case ::moraine::test::Unprivileged::Unavailable:                                                     \
            if (::moraine::test::InCI())                                                                     \
                FAIL() << "cannot run as the unprivileged user in CI: " << unprivilegedWhy_;                 \
            GTEST_SKIP() << "cannot run as the unprivileged user: " << unprivilegedWhy_;                     \
        }                                                                                                    \
    } while (0)
