// Files held with advisory locks, emptying the scratch folder without following links, and where
// the program's own folders are.
#include "platform/Files.h"
#include "platform/Thread.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace moraine;
using moraine::test::TempTree;
using platform::LockedFile;

// Both holders live in one process, so the refusal shows that the lock goes with the LockedFile
// and not with the process. Only the first holder may create the file; the second opens what is
// there.
TEST(LockedFile, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    TempTree tree;
    const std::string path = tree.Path("held");
    LockedFile first, second;
    ASSERT_EQ(first.Acquire(path, LockedFile::Open::CreateIfMissing, LockedFile::Wait::No),
        LockedFile::Result::Locked);
    EXPECT_EQ(second.Acquire(path, LockedFile::Open::Existing, LockedFile::Wait::No),
        LockedFile::Result::HeldElsewhere);
    first.Close();
    EXPECT_EQ(
        second.Acquire(path, LockedFile::Open::Existing, LockedFile::Wait::No), LockedFile::Result::Locked);
    // Open::Existing on a name that is not there reports Missing, which a caller can tell apart
    // from HeldElsewhere.
    EXPECT_EQ(LockedFile().Acquire(tree.Path("absent"), LockedFile::Open::Existing, LockedFile::Wait::No),
        LockedFile::Result::Missing);
}

// A waiter whose holder removes the name must not end up holding a file that no longer has one.
TEST(LockedFile, WaiterNeverHoldsARemovedFile)
{
    // The waiter's open mode decides the outcome once the name is gone, so both modes run through
    // the same steps, each in a fresh tree.
    for (auto open : { LockedFile::Open::Existing, LockedFile::Open::CreateIfMissing }) {
        TempTree tree;
        const std::string path = tree.Path("log");
        LockedFile holder;
        ASSERT_EQ(holder.Acquire(path, LockedFile::Open::CreateIfMissing, LockedFile::Wait::No),
            LockedFile::Result::Locked);
        std::optional<LockedFile::Result> result;
        LockedFile waiter;
        Thread thread;
        // Nothing makes the main thread wait until the waiter blocks on the lock. The expected
        // results hold in either order: a waiter that comes late finds no name, and one already
        // waiting gets the lock on a file whose name is gone. The lambda writes to locals by
        // reference, so Join must come before result is read.
        thread.Start([&] { result = waiter.Acquire(path, open, LockedFile::Wait::Yes); });
        // The name goes while the lock is still held. With Close first, the waiter could rightly
        // take the lock on a file that still has its name.
        holder.Remove();
        holder.Close();
        thread.Join();
        if (open == LockedFile::Open::Existing) {
            EXPECT_EQ(result, LockedFile::Result::Missing);
        } else {
            // A new file under the name, and it is the one held.
            ASSERT_EQ(result, LockedFile::Result::Locked);
            EXPECT_TRUE(std::filesystem::exists(path));
            // A fresh open of the path being refused proves that the waiter's lock is on the file
            // now under that name. Had it locked the removed file, this call would return Locked.
            EXPECT_EQ(LockedFile().Acquire(path, LockedFile::Open::Existing, LockedFile::Wait::No),
                LockedFile::Result::HeldElsewhere);
        }
    }
}

TEST(EraseFilesAndFolder, NeverFollowsALink)
{
    TempTree tree;
    tree.Make("outside/keep.txt", "mine");
    tree.Make("temp/file.txt", "scratch");
    std::filesystem::create_directory_symlink(tree.Path("outside"), tree.Path("temp/link"));
    std::filesystem::create_directory_symlink(tree.Path("outside"), tree.Path("linked-temp"));

    // The trailing slash matters: the system resolves a link written with one to the folder behind
    // it, so a plain check of this path would see an ordinary folder.
    EXPECT_FALSE(platform::EraseFilesAndFolder(tree.Path("linked-temp/")));
    EXPECT_TRUE(tree.Exists("outside/keep.txt"));

    EXPECT_TRUE(platform::EraseFilesAndFolder(tree.Path("temp/")));
    EXPECT_FALSE(tree.Exists("temp"));
    EXPECT_EQ(tree.Read("outside/keep.txt"), "mine");
}

// Folders of opened files go whole, links inside them removed and never followed; other folders
// stay as they are.
TEST(EraseFilesAndFolder, RemovesScratchFoldersWithoutFollowingLinks)
{
    TempTree tree;
    tree.Make("outside/keep.txt", "mine");
    tree.Make("temp/");
    tree.Make("temp/other/kept.txt", "kept");
    // The parent folder is given once without and once with a trailing slash, and both must work.
    // The returned paths end in a slash themselves, since names are appended to them directly
    // below.
    const std::string first = platform::MakeScratchFolder(tree.Path("temp"));
    const std::string second = platform::MakeScratchFolder(tree.Path("temp/"));
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    // Only the owner may read, write or enter a scratch folder, which is mode 0700.
    EXPECT_EQ(std::filesystem::status(first).permissions(), std::filesystem::perms::owner_all);
    std::filesystem::create_directories(first + "deep/er");
    std::ofstream(first + "deep/er/member.txt") << "x";
    std::filesystem::create_directory_symlink(tree.Path("outside"), first + "deep/link");
    std::filesystem::create_directory_symlink(tree.Path("outside"), second + "link");

    EXPECT_FALSE(platform::EraseFilesAndFolder(tree.Path("temp/")));  // "other" keeps it
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_EQ(tree.Read("outside/keep.txt"), "mine");
    EXPECT_EQ(tree.Read("temp/other/kept.txt"), "kept");
}

TEST(ProgramFolders, FollowTheXdgVariablesWithTheirDefaults)
{
    TempTree tree;
    tree.Make("runtime/");
    tree.Make("open-runtime/");
    // Modes are set explicitly because the umask affects those of newly made folders. The two
    // folders differ in mode alone: 0700 is accepted as the runtime folder, 0777 makes the temp
    // path fall back to the cache folder.
    std::filesystem::permissions(tree.Path("runtime"), std::filesystem::perms::owner_all);
    std::filesystem::permissions(tree.Path("open-runtime"), std::filesystem::perms::all);
    struct Case {
        const char* name;
        const char* state;
        const char* runtime;
        std::string expectedState;
        std::string expectedTemp;
    };
    const std::string home = tree.Path("home");
    // A null value unsets the variable, "rel" is passed on as a relative path, and other values
    // become absolute paths inside the tree.
    const Case cases[] = {
        { "set", "state", "runtime", tree.Path("state/Moraine/"), tree.Path("runtime/Moraine/VexTemp/") },
        { "unset", nullptr, nullptr, home + "/.local/state/Moraine/", home + "/.cache/Moraine/VexTemp/" },
        { "relative", "rel", "rel", home + "/.local/state/Moraine/", home + "/.cache/Moraine/VexTemp/" },
        { "runtime open to others", nullptr, "open-runtime", home + "/.local/state/Moraine/",
            home + "/.cache/Moraine/VexTemp/" },
    };
    // The value is copied into a string, because the pointer from getenv may not survive later
    // calls to setenv or unsetenv. An unset variable stays distinct from an empty one.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto oldHome = saved("HOME"), oldState = saved("XDG_STATE_HOME"), oldRuntime = saved("XDG_RUNTIME_DIR"),
         oldCache = saved("XDG_CACHE_HOME");
    auto set = [&](const char* name, const char* relative) {
        if (!relative)
            unsetenv(name);
        else if (std::string(relative) == "rel")
            setenv(name, relative, 1);
        else
            setenv(name, tree.Path(relative).c_str(), 1);
    };
    // HOME points into the tree so that the default folders never land in the real home. With
    // XDG_CACHE_HOME unset, the fallback is .cache under it.
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    for (const Case& c : cases) {
        set("XDG_STATE_HOME", c.state);
        set("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(platform::StateFolder(), c.expectedState) << c.name;
        // The folder exists only because StateFolder was called just before: neither "home" nor
        // "state" is made by the test, so missing parents must be created too.
        EXPECT_TRUE(std::filesystem::is_directory(c.expectedState)) << c.name;
        EXPECT_EQ(std::filesystem::status(c.expectedState).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
            << c.name;
        EXPECT_EQ(platform::TempFolderPath(), c.expectedTemp) << c.name;
    }
    auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    // The environment belongs to the whole process, so later tests would see leftovers. The loop
    // uses EXPECT and not ASSERT, so a failed case still reaches these lines.
    restore("HOME", oldHome);
    restore("XDG_STATE_HOME", oldState);
    restore("XDG_RUNTIME_DIR", oldRuntime);
    restore("XDG_CACHE_HOME", oldCache);
}
