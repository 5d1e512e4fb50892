// Path helpers as tables, realpath on real links, display names and the default-program opener.
#include "platform/Paths.h"
#include "platform/DisplayName.h"
#include "platform/Opener.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace moraine::platform;
using moraine::test::TempTree;

namespace {

// Checks the path helpers row by row from tables, then RealPath on a real link, the text shown for
// odd names, and the opener. The later opener tests put a script named xdg-open into a temporary
// folder and that folder first on PATH, so OpenWithXdgOpen runs the script and not the desktop's
// program. PATH and the installed opener belong to the whole process, so the tests put them back
// at their end.
struct PathCase {
    const char* row;
    std::string input;
    std::string expected;
};

TEST(Paths, Parent)
{
    // A parent keeps its trailing slash, and an empty result means there is none. Slashes at the
    // end and doubled ones do not count as components: /a//b// loses b and the slashes around it,
    // and gives /a/.
    const PathCase table[] = {
        { "folder", "/a/b/", "/a/" },
        { "no trailing slash", "/a/b", "/a/" },
        { "top folder", "/a/", "/" },
        { "root", "/", "" },
        { "empty", "", "" },
        { "doubled slashes", "/a//b//", "/a/" },
        { "relative", "a/b", "a/" },
        { "single relative name", "a", "" },
        { "byte name", "/x/\xff\n/", "/x/" },
    };
    for (const PathCase& c : table) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(ParentPath(c.input), c.expected);
    }
}

TEST(Paths, LastComponentAndSlashes)
{
    const PathCase last[] = {
        { "folder", "/a/b/", "b" },
        { "file", "/a/b", "b" },
        { "root", "/", "" },
        { "bare name", "b", "b" },
        { "empty", "", "" },
    };
    for (const PathCase& c : last) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(LastComponent(c.input), c.expected);
    }
    // The empty path stays empty: a slash added to it would turn it into the root.
    const PathCase withSlash[]
        = { { "adds", "/a", "/a/" }, { "keeps", "/a/", "/a/" }, { "root", "/", "/" }, { "empty", "", "" } };
    for (const PathCase& c : withSlash) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(WithTrailingSlash(c.input), c.expected);
    }
    const PathCase withoutSlash[]
        = { { "drops", "/a//", "/a" }, { "keeps", "/a", "/a" }, { "root stays", "//", "/" } };
    for (const PathCase& c : withoutSlash) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(WithoutTrailingSlash(c.input), c.expected);
    }
    EXPECT_TRUE(IsRootPath("/"));
    EXPECT_FALSE(IsRootPath(""));
    EXPECT_FALSE(IsRootPath("/a"));
    EXPECT_TRUE(IsAbsolutePath("/a"));
    EXPECT_FALSE(IsAbsolutePath("-a"));
}

TEST(Paths, PlainNamesAndAbsolutePaths)
{
    struct NameCase {
        const char* row;
        std::string name;
        bool plain;
    };
    // The NUL row gives its length, 3; without it the string would end at the NUL and be the plain
    // name a.
    const NameCase names[] = {
        { "ordinary", "a.txt", true },
        { "leading dot", ".hidden", true },
        { "three dots", "...", true },
        { "not UTF-8", "\xff\xfe", true },
        { "empty", "", false },
        { "dot", ".", false },
        { "dot dot", "..", false },
        { "slash inside", "a/b", false },
        { "trailing slash", "a/", false },
        { "climbing", "../x", false },
        { "NUL", std::string("a\0b", 3), false },
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(IsPlainName(c.name), c.plain);
    }
    EXPECT_TRUE(IsAbsolutePath("/tmp/a"));
    EXPECT_FALSE(IsAbsolutePath("tmp/a"));
    EXPECT_FALSE(IsAbsolutePath(""));
}

TEST(Paths, Join)
{
    struct JoinCase {
        const char* row;
        std::string folder, name, expected;
    };
    // A slash is added only where the folder lacks one. An empty folder adds none, or the relative
    // name b would become the absolute /b.
    const JoinCase table[] = {
        { "with slash", "/a/", "b", "/a/b" },
        { "without slash", "/a", "b", "/a/b" },
        { "root", "/", "b", "/b" },
        { "empty folder", "", "b", "b" },
        { "leading dash kept", "/a/", "-b", "/a/-b" },
    };
    for (const JoinCase& c : table) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(JoinPath(c.folder, c.name), c.expected);
    }
}

TEST(Paths, RealPathFollowsLinks)
{
    TempTree tree;
    tree.Make("target/");
    // The link's target is relative, so it is resolved from the folder that holds the link.
    ASSERT_EQ(::symlink("target", tree.Path("link").c_str()), 0);
    // The temporary folder may itself lie behind a link, so the expected path is built from its
    // real path.
    auto root = RealPath(tree.Root());
    ASSERT_TRUE(root);
    EXPECT_EQ(RealPath(tree.Path("link/")), *root + "/target");
    SystemError error;
    EXPECT_FALSE(RealPath(tree.Path("missing"), &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(error.text, std::strerror(ENOENT));
}

TEST(DisplayName, ReplacesWhatCannotBeShownAndKeepsTheRest)
{
    struct Case {
        const char* row;
        std::string bytes;
        QString shown;
    };
    // The stray byte's literal is split because b is a hex digit and would be read as part of the
    // escape. The newline is valid UTF-8 and is still replaced, by one character.
    const Case table[] = {
        { "ASCII", "readme.txt", "readme.txt" },
        { "UTF-8", "caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9") },
        { "stray byte",
            "a\xff"
            "b",
            QString("a") + QChar::ReplacementCharacter + "b" },
        { "newline", "a\nb", QString("a") + QChar::ReplacementCharacter + "b" },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(DisplayName(c.bytes), c.shown);
    }
}

TEST(Opener, ReplacedOpenerSeesTheExactPath)
{
    std::string seen;
    // SetOpener returns the opener it replaces, which is kept for the end of the test.
    Opener previous = SetOpener([&seen](const std::string& path) {
        seen = path;
        return true;
    });
    const std::string path = "/tmp/-odd\n\xff name";
    EXPECT_TRUE(OpenWithDefaultProgram(path));
    EXPECT_EQ(seen, path);
    // The lambda refers to the local string seen, so it must not stay installed after the test.
    SetOpener(previous);
}

// Runs the real opener against a stand-in xdg-open first on PATH, which writes its argument into
// a pipe the test waits on.
TEST(Opener, DesktopOpenerPassesThePathAsOneArgument)
{
    TempTree tree;
    const std::string fifo = tree.Path("seen");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The script writes its argument count, a bar and the first argument, so a path split on the
    // way shows as a count other than 1.
    tree.Make("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + fifo + "'\n");
    ASSERT_EQ(::chmod(tree.Path("bin/xdg-open").c_str(), 0755), 0);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (tree.Path("bin") + ":" + oldPath).c_str(), 1);

    // Opened before the script runs. Without O_NONBLOCK this open would wait for a writer, and
    // without a reader the script's own open would wait in turn.
    int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Spaces, quotes, a newline, a byte that is not UTF-8 and a command substitution: a shell on
    // the way would split or change this name.
    const std::string file = tree.Path("-a \"b\"\n\xff$(x)");
    EXPECT_FALSE(OpenWithXdgOpen("relative")) << "only absolute paths are handed over";
    EXPECT_TRUE(OpenWithXdgOpen(file));
    setenv("PATH", oldPath.c_str(), 1);

    std::string got;
    for (;;) {
        struct pollfd p = { fd, POLLIN, 0 };
        // The wait comes before the read, since reading a FIFO that no writer has opened yet gives
        // 0 and would look like the end.
        ASSERT_GT(::poll(&p, 1, 30000), 0) << "the stand-in never wrote";
        char buffer[512];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // 0 means the script has closed its end, so the whole text is in.
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    EXPECT_EQ(got, "1|" + file);
}

// A stand-in xdg-open that fails at once (as the real one does when the desktop has no program
// for the file) is seen; one still running when the opener stops watching counts as started.
TEST(Opener, AnOpenerThatFailsAtOnceIsSeen)
{
    TempTree tree;
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (tree.Path("bin") + ":" + oldPath).c_str(), 1);
    struct Case {
        const char* script;
        bool started;
    };
    // A non-zero exit and a death by signal both count as failures. The last script uses exec so
    // that sleep takes the shell's place in the same process and is still running when the watch
    // ends.
    for (const Case c : { Case { "exit 4", false }, Case { "kill -9 $$", false }, Case { "exit 0", true },
             Case { "exec sleep 5", true } }) {
        tree.Make("bin/xdg-open", std::string("#!/bin/sh\n") + c.script + "\n");
        // Set in every round, since the script is made anew each time and must be executable to be
        // run.
        ASSERT_EQ(::chmod(tree.Path("bin/xdg-open").c_str(), 0755), 0);
        EXPECT_EQ(OpenWithXdgOpen(tree.Path("file.txt")), c.started) << c.script;
    }
    setenv("PATH", oldPath.c_str(), 1);
}

} // namespace
