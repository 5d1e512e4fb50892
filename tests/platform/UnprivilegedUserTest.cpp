// The unprivileged-user helper of the tests: the child really is that user, without groups, and
// the files it makes are its own.
#include "support/TempTree.h"
#include "support/TestEnvironment.h"
#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace moraine::test;

namespace {

TEST(UnprivilegedUser, TheChildIsThatUserAndOwnsItsFiles)
{
    if (::geteuid() != 0 && !InUnprivilegedChild())
        GTEST_SKIP() << "only root can change to another user";
    MORAINE_AS_UNPRIVILEGED_USER();
    EXPECT_TRUE(InUnprivilegedChild());
    uid_t real, effective, saved;
    ASSERT_EQ(::getresuid(&real, &effective, &saved), 0);
    EXPECT_EQ(real, kUnprivilegedUid);
    EXPECT_EQ(effective, kUnprivilegedUid);
    EXPECT_EQ(saved, kUnprivilegedUid);
    EXPECT_EQ(::getegid(), kUnprivilegedGid);
    EXPECT_EQ(::getgroups(0, nullptr), 0);

    TempTree tree;
    tree.Make("file", "x");
    for (const std::string& path : { tree.Path("file"), PrivateHome() }) {
        SCOPED_TRACE(path);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kUnprivilegedUid);
    }
    // And the system refuses it what the mode refuses.
    ASSERT_EQ(::chmod(tree.Path("file").c_str(), 0), 0);
    EXPECT_EQ(::open(tree.Path("file").c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, EACCES);
}

} // namespace
