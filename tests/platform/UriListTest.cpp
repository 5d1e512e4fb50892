// Drag-and-drop file lists: paths as bytes through text/uri-list and back.
#include "platform/UriList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moraine::platform {
namespace {

// The expected result is the input vector itself, so a lost byte, a changed order or a dropped
// entry fails.
TEST(UriList, PathsTravelAsBytesAndComeBackUnchanged)
{
    // Between them the names hold a space, UTF-8, a byte that is not UTF-8, URI punctuation and a
    // line feed that would otherwise split the list.
    const std::vector<std::string> paths { "/home/u/a b.txt", "/home/u/caf\xc3\xa9", "/tmp/not\xffutf8",
        "/tmp/100%#?;", "/tmp/line\nfeed", "/tmp/-dash" };
    const std::string list = ToUriList(paths);
    EXPECT_EQ(list.substr(0, list.find("\r\n")), "file:///home/u/a%20b.txt");
    // The first line feed is the second half of the first CRLF, so no bare one comes before it.
    EXPECT_EQ(list.find('\n'), list.find("\r\n") + 1);
    EXPECT_EQ(FromUriList(list), paths);
}

TEST(UriList, OtherProgramsListsAreRead)
{
    struct Case {
        const char* name;
        std::string list;
        std::vector<std::string> paths;
    };
    // The raw-NUL row passes its length, 13 + 11 = 24 bytes, because a string built from the bare
    // literal would end at the NUL.
    const Case cases[] = {
        { "lf-endings-and-comment", "# from a file manager\nfile:///a/b\nfile:///c\n", { "/a/b", "/c" } },
        { "localhost-and-uppercase-scheme", "FILE://localhost/x%2Fy\r\n", { "/x/y" } },
        { "no-final-newline", "file:///last", { "/last" } },
        { "other-schemes-and-hosts-skipped",
            "https://example.org/a\r\nfile://server/share/x\r\nfile:///ok\r\n", { "/ok" } },
        { "bad-escapes-and-nul-skipped", "file:///a%zz\r\nfile:///b%0\r\nfile:///c%00d\r\nfile:///e\r\n",
            { "/e" } },
        { "relative-skipped", "file:relative\r\n\r\n", {} },
        { "raw-nul-skipped", std::string("file:///a\0b\r\nfile:///c\r\n", 24), { "/c" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUriList(c.list), c.paths) << c.name;
}

TEST(UriList, OnlyAbsolutePathsAreWritten)
{
    // Refused entries leave no blank line behind.
    EXPECT_EQ(ToUriList({ "relative", "", "/abs" }), "file:///abs\r\n");
}

} // namespace
} // namespace moraine::platform
