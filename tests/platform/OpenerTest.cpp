// The user's editor: a configured command, $VISUAL or $EDITOR in a terminal, else the desktop's
// program for the file; every word passed as it is, without a shell.
#include "platform/Opener.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <sys/stat.h>

namespace moraine::platform {
namespace {

using test::ScopedEnv;
using test::TempTree;


// A program that writes each argument it gets on a line into the pipe `record`, which the test
// reads: the read waits for the program, with no time in between.
std::string Recorder(TempTree& tree, const std::string& name, const std::string& record)
{
    tree.MakePipe(record);
    tree.Make(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + tree.Path(record) + "'\n");
    ::chmod(tree.Path(name).c_str(), 0755);
    return tree.Path(name);
}

TEST(Opener, CommandsAreSplitIntoWordsWithoutAShell)
{
    EXPECT_EQ(SplitCommand("emacs -nw"), (std::vector<std::string> { "emacs", "-nw" }));
    EXPECT_EQ(SplitCommand("  'my editor' \"--opt=a b\" $HOME `x`"),
        (std::vector<std::string> { "my editor", "--opt=a b", "$HOME", "`x`" }));
    EXPECT_TRUE(SplitCommand("   ").empty());
}

TEST(Opener, TheEditorComesFromTheSettingThenTheEnvironmentThenTheDesktop)
{
    TempTree tree;
    tree.Make("odd $name 'x'.txt", "text");
    const std::string file = tree.Path("odd $name 'x'.txt");
    const std::string editor = Recorder(tree, "ed.sh", "ed.out");
    const std::string terminal = Recorder(tree, "term.sh", "term.out");
    std::string opened;
    const Opener previous = SetOpener([&opened](const std::string& path) {
        opened = path;
        return true;
    });
    {
        // A configured command wins; the file is its last argument, byte for byte.
        ScopedEnv visual("VISUAL", editor.c_str());
        EXPECT_TRUE(OpenInEditor(file, "'" + editor + "' -c").started);
        EXPECT_EQ(tree.Read("ed.out"), "-c\n" + file + "\n");
    }
    {
        // $EDITOR runs in the terminal $TERMINAL names.
        ScopedEnv visual("VISUAL", nullptr);
        ScopedEnv edit("EDITOR", std::string(editor + " +1").c_str());
        ScopedEnv term("TERMINAL", terminal.c_str());
        EXPECT_TRUE(OpenInEditor(file, "").started);
        EXPECT_EQ(tree.Read("term.out"), "-e\n" + editor + "\n+1\n" + file + "\n");
    }
    {
        // Neither: the desktop's program for the file.
        ScopedEnv visual("VISUAL", nullptr);
        ScopedEnv edit("EDITOR", nullptr);
        EXPECT_TRUE(OpenInEditor(file, "").started);
        EXPECT_EQ(opened, file);
    }
    SetOpener(previous);
}

} // namespace
} // namespace moraine::platform
