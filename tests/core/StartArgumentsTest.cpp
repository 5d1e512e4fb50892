// The command line: folders for the two listers as paths, file:// URIs or FTP sites, a missing path, a file,
// extra folders, --help, --version and unknown options.
#include "core/StartArguments.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

using namespace moraine;
using Action = StartArguments::Action;

namespace {

// Checks how command-line arguments become an action, up to two start folders and a list of
// problems. A temporary tree supplies real folders and a file, and its root serves as the base for
// relative arguments. A table covers the parsed result, and separate checks then cover the entry
// to select, the problem text, the early look for help or version, and the fixed texts.
TEST(StartArguments, FoldersUrisAndOptions)
{
    test::TempTree tree;
    tree.Make("Downloads/");
    tree.Make("usb stick/");
    tree.Make("Downloads/file.txt", "x");
    const std::string downloads = tree.Path("Downloads/");
    const std::string usb = tree.Path("usb stick/");
    struct Case {
        const char* row;
        std::vector<std::string> args;
        Action action;
        // No value means that no argument was given for that side. An empty string means that one
        // was given but could not be used, so it still holds its place: with a missing path first,
        // usb stays second.
        std::optional<std::string> first, second;
        size_t problems;
    };
    const std::optional<std::string> none;
    // Local results are expected in one form, absolute with a final slash: "Downloads" becomes the
    // full downloads path, and %20 in a file URI becomes a blank. FTP and SFTP addresses come back
    // exactly as typed.
    const Case cases[] = {
        { "none", {}, Action::Run, none, none, 0 },
        { "one", { downloads }, Action::Run, downloads, none, 0 },
        { "two", { downloads, usb }, Action::Run, downloads, usb, 0 },
        { "relative, no slash", { "Downloads" }, Action::Run, downloads, none, 0 },
        { "a file opens its folder", { downloads + "file.txt" }, Action::Run, downloads, none, 0 },
        { "a file:// URI", { "file://" + tree.Path("usb%20stick") }, Action::Run, usb, none, 0 },
        { "a URI of another host", { "file://server/x" }, Action::Run, "", none, 1 },
        { "an FTP site", { "FTP://me@127.0.0.1:2121/pub", usb }, Action::Run, "FTP://me@127.0.0.1:2121/pub", usb, 0 },
        { "an SFTP site", { usb, "sftp://me@127.0.0.1:2222/srv" }, Action::Run, usb, "sftp://me@127.0.0.1:2222/srv", 0 },
        { "a missing path", { tree.Path("gone"), usb }, Action::Run, "", usb, 1 },
        { "three folders", { downloads, usb, downloads }, Action::Run, downloads, usb, 1 },
        { "--help", { downloads, "--help" }, Action::Help, none, none, 0 },
        { "-h", { "-h" }, Action::Help, none, none, 0 },
        { "--version", { "--version" }, Action::Version, none, none, 0 },
        { "unknown option", { "--frobnicate" }, Action::Error, none, none, 0 },
        { "a folder named like an option", { "--", "-odd" }, Action::Run, "", none, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const StartArguments parsed = ParseStartArguments(c.args, tree.Root());
        EXPECT_EQ(parsed.action, c.action);
        // For help, version and error only the action is compared, so the folders and problem
        // counts in those rows are never checked.
        if (c.action != Action::Run)
            continue;
        EXPECT_EQ(parsed.folders[0], c.first);
        EXPECT_EQ(parsed.folders[1], c.second);
        EXPECT_EQ(parsed.problems.size(), c.problems);
    }
    // A file opens its folder with the cursor on it; a folder names no entry.
    const StartArguments file = ParseStartArguments({ usb, downloads + "file.txt" }, tree.Root());
    // Entries run parallel to folders: the first argument is a folder and selects nothing, the
    // second is a file and leaves its name.
    EXPECT_EQ(file.entries[0], "");
    EXPECT_EQ(file.entries[1], "file.txt");
    const StartArguments missing = ParseStartArguments({ tree.Path("gone") }, tree.Root());
    ASSERT_EQ(missing.problems.size(), 1u);
    // The message has to contain the full path, so the user can tell which argument failed.
    EXPECT_NE(missing.problems[0].find(tree.Path("gone")), std::string::npos) << missing.problems[0];
    EXPECT_TRUE(WantsHelpOrVersion({ "/x", "--version" }));
    // After "--" nothing counts as an option, the same rule that makes "-odd" a missing folder in
    // the table rather than an unknown option.
    EXPECT_FALSE(WantsHelpOrVersion({ "--", "--help" }));
    EXPECT_NE(UsageText().find("Usage: moraine"), std::string::npos);
    EXPECT_EQ(VersionText(), "Moraine Version 0.1\n");
}

} // namespace
