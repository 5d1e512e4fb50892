// Putting staged entries into a target folder: links there are never followed, nothing is
// replaced without the question, links that lead out are not made, and the staging folder goes.
#include "archive/staging/StagedPlacement.h"

#include "platform/Prompts.h"
#include "platform/TemporaryFiles.h"
#include "support/FaultChild.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

using namespace moraine;
using namespace moraine::test;
using moraine::test::FaultChild;

namespace {

namespace fs = std::filesystem;

// Every path below `root`, relative, folders with a trailing "/", links as "name -> target".
std::set<std::string> Entries(const std::string& root)
{
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != decltype(it)(); ++it) {
        std::string rel = it->path().lexically_relative(root).string();
        if (it->is_symlink())
            rel += " -> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            rel += "/";
        out.insert(rel);
    }
    return out;
}

class Placement : public testing::Test {
protected:
    void SetUp() override
    {
        tree.Make("outside/");
        tree.Make("target/");
        staging = StagingFolder::Make(tree.Path("target"));
        ASSERT_TRUE(staging.IsMade());
    }
    void Stage(const std::string& name, const std::string& data = {})
    {
        const fs::path path = staging.Path() + name;
        fs::create_directories(path.parent_path());
        if (name.back() == '/')
            fs::create_directories(path);
        else
            std::ofstream(path) << data;
    }
    void StageLink(const std::string& name, const std::string& to)
    {
        const fs::path path = staging.Path() + name;
        fs::create_directories(path.parent_path());
        fs::create_directory_symlink(to, path);
    }
    std::string Target() const { return tree.Path("target/"); }
    // What the target holds, without the staging folder.
    std::set<std::string> TargetEntries() const
    {
        std::set<std::string> out;
        for (const std::string& e : Entries(Target())) {
            if (!e.starts_with(kStagingPrefix))
                out.insert(e);
        }
        return out;
    }

    TempTree tree;
    StagingFolder staging;
};

}  // namespace

// A link the target holds (left by an earlier archive) is never gone through, whatever the user
// answers: kept without the question, or replaced itself by the archive's folder after it.
TEST_F(Placement, LinkInTheTargetIsNeverFollowed)
{
    for (const int answer : {0, int(kAnswerSkip), int(kAnswerOk)}) {
        SCOPED_TRACE(answer);
        fs::remove_all(Target());
        tree.Make("target/");
        fs::create_directory_symlink(tree.Path("outside"), Target() + "link");
        staging = StagingFolder::Make(Target());
        Stage("link/x", "through the link");
        std::vector<std::string> asked;
        PlacementCallbacks callbacks;
        if (answer)
            callbacks.askReplace = [&](const std::string& name) { asked.push_back(name); return answer; };
        const PlacementResult result = PlaceStaged(staging.Path(), Target(), callbacks);
        EXPECT_TRUE(fs::is_empty(tree.Path("outside")));
        if (answer == kAnswerOk) {
            EXPECT_EQ(TargetEntries(), (std::set<std::string>{"link/", "link/x"}));
            EXPECT_TRUE(result.kept.empty());
        } else {
            EXPECT_EQ(TargetEntries(), (std::set<std::string>{"link -> " + tree.Path("outside")}));
            EXPECT_EQ(result.kept, (answer ? std::vector<std::string>{} : std::vector<std::string>{"link"}));
        }
        EXPECT_EQ(asked, (answer ? std::vector<std::string>{"link"} : std::vector<std::string>{}));
    }
}

// Links of the archive are made when they stay inside the target, also followed through the
// archive's other links, and not made when they lead out; those are named.
TEST_F(Placement, LinksThatLeadOutAreNotMade)
{
    Stage("a.txt", "a");
    Stage("d/b.txt", "b");
    StageLink("abs", "/etc/passwd");
    StageLink("up", "../x");
    StageLink("d/ok", "../a.txt");
    StageLink("d/deep", "../../x");
    StageLink("here", ".");
    StageLink("via", "here/..");
    StageLink("chain", "d/ok");
    const PlacementResult result = PlaceStaged(staging.Path(), Target(), {});
    EXPECT_EQ(TargetEntries(), (std::set<std::string>{"a.txt", "d/", "d/b.txt", "d/ok -> ../a.txt", "here -> .",
                                                       "chain -> d/ok"}));
    const std::set<std::string> refused(result.refusedLinks.begin(), result.refusedLinks.end());
    EXPECT_EQ(refused, (std::set<std::string>{"abs -> /etc/passwd", "up -> ../x", "d/deep -> ../../x",
                                              "via -> here/.."}));
    EXPECT_NE(PlacementReport(result).find("These links were not made, as they point outside the folder unpacked "
                                           "into:\nabs -> /etc/passwd\n"),
              std::string::npos)
        << PlacementReport(result);
}

// Existing entries are asked about by their names below the target; All and None answer the rest.
// Entries that came into folders that were there are told of; a folder is never replaced by a file.
TEST_F(Placement, ExistingEntriesAreAskedAbout)
{
    struct Case {
        int first;
        std::string a, b;  // what a.txt and d/b.txt hold afterwards
        std::vector<std::string> asked;
    };
    for (const Case& c : {Case{kAnswerAll, "new a", "new b", {"a.txt"}},
                          Case{kAnswerNone, "old a", "old b", {"a.txt"}},
                          Case{kAnswerSkip, "old a", "new b", {"a.txt", "d/b.txt"}}}) {
        SCOPED_TRACE(c.first);
        fs::remove_all(Target());
        tree.Make("target/a.txt", "old a");
        tree.Make("target/d/b.txt", "old b");
        tree.Make("target/f/");
        staging = StagingFolder::Make(Target());
        Stage("a.txt", "new a");
        Stage("d/b.txt", "new b");
        Stage("d/c.txt", "c");
        Stage("e/g.txt", "g");
        Stage("f", "a file where a folder is");
        std::vector<std::string> asked;
        std::set<std::string> added;
        PlacementCallbacks callbacks;
        callbacks.askReplace = [&](const std::string& name) {
            asked.push_back(name);
            return asked.size() == 1 ? c.first : kAnswerOk;
        };
        callbacks.added = [&](const std::string& folder, const std::string& name) { added.insert(folder + name); };
        const PlacementResult result = PlaceStaged(staging.Path(), Target(), callbacks);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(tree.Read("target/a.txt"), c.a);
        EXPECT_EQ(tree.Read("target/d/b.txt"), c.b);
        EXPECT_EQ(tree.Read("target/e/g.txt"), "g");
        EXPECT_TRUE(fs::is_directory(Target() + "f"));
        EXPECT_TRUE(added.count(Target() + "d/c.txt"));
        EXPECT_TRUE(added.count(Target() + "e"));
        EXPECT_FALSE(added.count(Target() + "e/g.txt"));
        EXPECT_EQ(std::count(result.kept.begin(), result.kept.end(), "f"), 1);
    }
}

// Abort stops the placing; the staging folder goes with what is left in it (a link inside is
// removed, not followed), and a read-only folder of the archive is placed with its mode.
TEST_F(Placement, StagingFolderGoesWithWhatIsLeft)
{
    Stage("ro/inner.txt", "i");
    fs::permissions(staging.Path() + "ro", fs::perms::owner_read | fs::perms::owner_exec);
    PlaceStaged(staging.Path(), Target(), {});
    EXPECT_EQ(tree.Read("target/ro/inner.txt"), "i");
    EXPECT_EQ(fs::status(Target() + "ro").permissions() & fs::perms::owner_all,
              fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(Target() + "ro", fs::perms::owner_all);

    Stage("later.txt", "l");
    Stage("sub/deep.txt", "d");
    fs::create_directory_symlink(tree.Path("outside"), staging.Path() + "sub/out");
    tree.Make("outside/keep.txt", "k");
    PlacementCallbacks callbacks;
    callbacks.aborted = [] { return true; };
    const std::string path = staging.Path();
    const PlacementResult result = PlaceStaged(path, Target(), callbacks);
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(fs::exists(Target() + "later.txt"));
    staging = StagingFolder();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(tree.Read("outside/keep.txt"), "k");
}

// A staging folder a killed run left in its target (a link to outside in it) is removed with
// everything in it by the next start, through the links never followed; a folder of the same kind
// of name that the program did not make stays.
TEST(StagingFolder, OneAKilledRunLeftIsRemovedByTheNextStart)
{
    if (FaultChild::InChild()) {
        const std::string arguments = FaultChild::Root();  // "<root>|stage" or "<root>|start"
        const std::string root = arguments.substr(0, arguments.find('|'));
        platform::TemporaryFiles::Instance().Open(root + "state/", true);
        if (arguments.ends_with("|stage")) {
            StagingFolder staging = StagingFolder::Make(root + "target");
            std::ofstream(staging.Path() + "unpacked.txt") << "half done";
            fs::create_directory_symlink(root + "outside", staging.Path() + "out");
            FaultChild::Report(staging.Path());
            FaultChild::Hang();
        }
        FaultChild::Report("started");
        return;
    }
    TempTree tree;
    tree.Make("state/");
    tree.Make("target/");
    tree.Make("outside/keep.txt", "k");
    const std::string decoy = std::string(kStagingPrefix) + "notour";
    tree.Make("target/" + decoy + "/mine.txt", "mine");
    std::string left;
    {
        FaultChild child(tree.Root() + "|stage");
        left = child.NextLine();
        ASSERT_FALSE(left.empty());
        child.Kill();
    }
    ASSERT_TRUE(fs::is_directory(left)) << "the killed run left its staging folder";
    {
        FaultChild next(tree.Root() + "|start");
        ASSERT_EQ(next.NextLine(), "started");
        next.Wait();
    }
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(tree.Read("outside/keep.txt"), "k");
    EXPECT_EQ(tree.Read("target/" + decoy + "/mine.txt"), "mine");
}
