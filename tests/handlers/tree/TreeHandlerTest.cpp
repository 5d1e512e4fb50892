// The folder tree's handler on real folders: filling the tree and finding the item of a path,
// expanding on a reader, the tree watches and their cap, copying and moving the tree's folder
// into the other lister (one volume and two), drops onto tree items, the double click, and the
// item menu with its Rename, Delete and Create shortcut.
#include "handlers/TreeFixture.h"

#include "platform/Paths.h"
#include "platform/Trash.h"
#include "support/OtherVolume.h"
#include "support/TempTree.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace moraine;
using namespace moraine::test;
namespace fs = std::filesystem;

namespace {

using test::OtherVolume;

platform::Volume VolumeAt(const std::string& root, const std::string& label = {})
{
    platform::Volume volume;
    volume.root = root;
    volume.label = label;
    return volume;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TreeHandlerTest : testing::Test {
    TempTree tree;
    platform::IconProvider images;
    IconCache icons;
    DirCache cache { 8 };
    DirFrame frame { cache };
    TreeWatchTarget watchTarget;
    WatchList watches { watchTarget.Handle() }; // taken by the tests of the watches
    FolderSide other { cache, images, icons };
    TreeSide side { cache, images, icons };
    TreeHandler& handler = side.handler;
    HeadlessTree& items = side.tree;
    ScriptedPrompts& prompts = frame.prompts;

    void SetUp() override
    {
        frame.relay.SetListViews({ other.list.Handle(), side.list.Handle() });
        watchTarget.handler = &handler;
        // The root volume and one nested in it: the temp tree's "vol".
        handler.SetVolumes([this] {
            return std::vector { VolumeAt("/"), VolumeAt(tree.Path("vol/"), "Nested") };
        });
    }
    std::string P(const std::string& relative) const { return tree.Path(relative); }
    // The texts of the item's children.
    std::vector<std::string> ChildrenOf(const std::string& path) const
    {
        const TreeItemRef item = side.Item(path);
        return item ? items.Texts(item) : std::vector<std::string> { "(not in the tree)" };
    }
};

} // namespace

TEST_F(TreeHandlerTest, FindsThePathThroughTheVolumeThatHoldsItAndComparesNamesExactly)
{
    tree.Make("vol/a/b/c.txt", "file");
    tree.Make("vol/A/");
    tree.Make("plain/x/");
    struct Case {
        const char* name;
        std::string path;
        std::string selected; // "" when the path is not in the tree
        std::string volume; // the volume item the found item lies under
    };
    const Case cases[] = {
        { "nested volume", P("vol/a/b"), P("vol/a/b/"), P("vol/") },
        { "exact case", P("vol/A/"), P("vol/A/"), P("vol/") },
        { "through the root volume", P("plain/x/"), P("plain/x/"), "/" },
        { "a missing component", P("vol/a/missing/"), "", "" },
        { "letter case is another name", P("vol/B/"), "", "" },
        { "the device list", "", "", "" },
    };
    for (const Case& c : cases) {
        side.tree.Select(nullptr);
        side.Show(c.path);
        const TreeItemRef selected = items.Selected();
        if (c.selected.empty()) {
            EXPECT_EQ(selected, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(selected, nullptr) << c.name;
        const std::vector<std::string> chain = items.Chain(selected);
        EXPECT_EQ(chain.back(), c.selected) << c.name;
        ASSERT_GE(chain.size(), 2u) << c.name;
        EXPECT_EQ(chain[0], "") << c.name << ": under Computer";
        EXPECT_EQ(chain[1], c.volume) << c.name;
        EXPECT_EQ(handler.CurrentPath(), c.selected) << c.name;
        EXPECT_EQ(side.pathText, c.selected) << c.name;
        EXPECT_TRUE(items.IsExpanded(selected)) << c.name << ": its sub-folders show";
    }
    // The walk read what it went through, and stopped where a name was missing.
    EXPECT_EQ(ChildrenOf(P("vol/")), (std::vector<std::string> { "A", "a" }));
    EXPECT_EQ(ChildrenOf(P("vol/a/")), std::vector<std::string> { "b" });
    EXPECT_EQ(ChildrenOf(P("vol/a/b/")), std::vector<std::string> {}) << "files are not shown";
    // "Computer" comes first and holds the volumes, labelled by what they have.
    ASSERT_EQ(items.ChildCount(nullptr), 1);
    const TreeItemRef computer = items.Child(nullptr, 0);
    EXPECT_EQ(items.Text(computer), TreeHandler::kComputerText);
    EXPECT_EQ(items.Texts(computer),
        (std::vector<std::string> { "/", "Nested (" + platform::WithoutTrailingSlash(P("vol/")) + ")" }));
}

TEST_F(TreeHandlerTest, ExpandingReadsOnAReaderAndShowsTheSubFoldersSorted)
{
    tree.Make("vol/top/b-leaf/");
    tree.Make("vol/top/Alpha/inner/");
    tree.Make("vol/top/alpha/");
    tree.Make("vol/top/a file.txt", "not a folder");
    fs::create_directory_symlink(P("vol/top/Alpha"), P("vol/top/c-link"));
    handler.SetHomeFolder(P("home/"));
    tree.Make("home/docs/");
    side.Show(P("vol/"));
    // Home comes after Computer.
    ASSERT_EQ(items.ChildCount(nullptr), 2);
    EXPECT_EQ(items.Text(items.Child(nullptr, 1)), TreeHandler::kHomeText);
    EXPECT_TRUE(items.HasChildren(items.Child(nullptr, 1)));

    const TreeItemRef top = side.Item(P("vol/top/"));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(items.HasChildren(top)) << "an expand button before it was read";
    items.Expand(top);
    // The read runs on a reader: nothing is in the tree until its result is taken on this thread.
    EXPECT_EQ(handler.ReadsPending(), 1);
    EXPECT_EQ(items.ChildCount(top), 0);
    ASSERT_TRUE(side.ReadsDone());
    EXPECT_EQ(items.Texts(top), (std::vector<std::string> { "Alpha", "alpha", "b-leaf", "c-link" }));
    EXPECT_TRUE(items.HasChildren(side.Item(P("vol/top/Alpha/"))));
    EXPECT_FALSE(items.HasChildren(side.Item(P("vol/top/b-leaf/"))));
    EXPECT_EQ(items.Icon(side.Item(P("vol/top/c-link/"))), TreeIcon::FolderLink);

    // A folder that cannot be read loses its expand button and shows nothing.
    const TreeItemRef alpha = side.Item(P("vol/top/Alpha/"));
    fs::remove_all(P("vol/top/Alpha"));
    items.Expand(alpha);
    ASSERT_TRUE(side.ReadsDone());
    EXPECT_EQ(items.ChildCount(alpha), 0);
    EXPECT_FALSE(items.HasChildren(alpha));
}

// Tree watches: a sub-folder made in a leaf gives it its expand button, one made in an open
// folder appears there (its other open branches stay open), one removed goes; watches beyond the
// cap are not taken, and every watch goes with its item.
TEST_F(TreeHandlerTest, WatchesBringTheTreeUpToDateWithinTheirCap)
{
    handler.SetWatchList(&watches);
    tree.Make("vol/w/leaf/");
    tree.Make("vol/w/open/inner/");
    tree.Make("vol/w/gone/");
    for (int i = 0; i < 10; ++i)
        tree.Make("vol/many/leaf" + std::to_string(i) + "/");
    side.Show(P("vol/w/open/"));
    ASSERT_EQ(ChildrenOf(P("vol/w/")), (std::vector<std::string> { "gone", "leaf", "open" }));
    const TreeItemRef leaf = side.Item(P("vol/w/leaf/"));
    EXPECT_FALSE(items.HasChildren(leaf));

    tree.Make("vol/w/leaf/new/");
    ASSERT_TRUE(WaitUntil([&] { return handler.ReadsPending() == 0 && items.HasChildren(leaf); }));
    EXPECT_EQ(items.ChildCount(leaf), 0) << "read when it is expanded";

    tree.Make("vol/w/made/");
    fs::remove(P("vol/w/gone"));
    ASSERT_TRUE(WaitUntil([&] {
        return handler.ReadsPending() == 0
            && ChildrenOf(P("vol/w/")) == std::vector<std::string> { "leaf", "made", "open" };
    }));
    EXPECT_EQ(side.Item(P("vol/w/leaf/")), leaf) << "items that stay are kept";
    EXPECT_TRUE(items.IsExpanded(side.Item(P("vol/w/open/"))));
    EXPECT_EQ(ChildrenOf(P("vol/w/open/")), std::vector<std::string> { "inner" });

    // The cap: ten leaves, three watches to spare.
    TraceCapture trace;
    handler.SetWatchCap(handler.HeldWatches() + 3);
    side.Show(P("vol/many/"));
    EXPECT_EQ(handler.HeldWatches(), handler.WatchCap());
    EXPECT_EQ(items.ChildCount(side.Item(P("vol/many/"))), 10) << "the items come all the same";
    const auto texts = trace.Texts("TreeHandler");
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                  [](const std::string& t) { return t.rfind("Tree watch limit reached", 0) == 0; }),
        1);

    // Deleted items give their watches back, and those watches end.
    const std::vector<WatchId> held = items.Watches();
    ASSERT_EQ(static_cast<int>(held.size()), handler.HeldWatches());
    handler.RebuildItem(items.Child(nullptr, 0)); // nothing: "Computer" is no folder
    const TreeItemRef volume = side.Item(P("vol/"));
    handler.RebuildItem(volume);
    EXPECT_EQ(items.ChildCount(volume), 0);
    for (WatchId id : items.Watches())
        EXPECT_TRUE(std::find(held.begin(), held.end(), id) != held.end());
    const int left = static_cast<int>(items.Watches().size());
    EXPECT_EQ(handler.HeldWatches(), left);
    for (WatchId id : held) {
        const std::vector<WatchId> still = items.Watches();
        if (std::find(still.begin(), still.end(), id) == still.end()) {
            EXPECT_TRUE(watches.WaitFinished(id, kDirLimit)) << "a released watch ends";
        }
    }
}

TEST_F(TreeHandlerTest, AnItemDeletedWhileItsReadRunsDropsTheRead)
{
    handler.SetWatchList(&watches);
    tree.Make("vol/p/q/leaf1/");
    tree.Make("vol/p/q/leaf2/");
    side.Show(P("vol/p/"));
    const int before = handler.HeldWatches();
    items.Expand(side.Item(P("vol/p/q/")));
    ASSERT_EQ(handler.ReadsPending(), 1);
    const TreeItemRef p = side.Item(P("vol/p/"));
    ASSERT_TRUE(items.IsExpanded(p));
    handler.RebuildItem(p); // q goes, and p (open) is read again
    EXPECT_EQ(handler.ReadsPending(), 1);
    // What q's read reserved is given back when it arrives; nothing of it lands in the tree.
    ASSERT_TRUE(side.ReadsDone());
    const TreeItemRef q = side.Item(P("vol/p/q/"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(items.ChildCount(q), 0);
    EXPECT_EQ(handler.HeldWatches(), before);
    EXPECT_EQ(handler.HeldWatches(), static_cast<int>(items.Watches().size()));
}

// Copy, Copy As, Move and Move As of the tree's folder into the other lister's folder, on one
// volume and onto another.
TEST_F(TreeHandlerTest, CopiesAndMovesTheTreesFolderIntoTheOtherListersFolder)
{
    OtherVolume shm;
    const bool twoVolumes = shm.UsableBeside(tree.Root());
    struct Case {
        const char* name;
        int code;
        bool otherVolume;
        std::string newName; // the "As" variants' answer
    };
    const Case cases[] = {
        { "copy", JobCode::Copy, false, "" },
        { "move", JobCode::Move, false, "" },
        { "copy as", JobCode::CopyAs, false, "renamed" },
        { "copy across volumes", JobCode::Copy, true, "" },
        { "move as across volumes", JobCode::MoveAs, true, "moved" },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        tree.Make("vol/src" + std::to_string(i) + "/deep/f.txt", "f" + std::to_string(i));
    int round = 0;
    for (const Case& c : cases) {
        const std::string n = std::to_string(round++);
        if (c.otherVolume && !twoVolumes) {
            ADD_FAILURE() << c.name << ": /dev/shm is not another volume here";
            continue;
        }
        const std::string name = "src" + n;
        const std::string target = c.otherVolume ? shm.Root() + "dst" + n + "/" : P("dst" + n + "/");
        fs::create_directories(target);
        other.Show(target);
        side.Show(P("vol/" + name));
        if (!c.newName.empty())
            prompts.AnswerRenamePrompt(IDOK, c.newName);
        side.RunWith(c.code, other);

        const std::string landed = target + (c.newName.empty() ? name : c.newName);
        EXPECT_EQ(Read(landed + "/deep/f.txt"), "f" + n) << c.name;
        EXPECT_TRUE(other.Shows(c.newName.empty() ? name : c.newName))
            << c.name << ": the other list shows it";
        const bool moved = c.code == JobCode::Move || c.code == JobCode::MoveAs;
        EXPECT_EQ(fs::exists(P("vol/" + name)), !moved) << c.name;
        EXPECT_EQ(side.Item(P("vol/" + name + "/")) != nullptr, !moved) << c.name << ": the tree follows";
    }
    EXPECT_TRUE(prompts.ErrorQuestions().empty());
    const auto asked = prompts.NameQuestions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, "Copy src2");
    EXPECT_EQ(asked[0].prompt, "As:");
}

TEST_F(TreeHandlerTest, TheFolderNeverGoesIntoItselfNorOntoItself)
{
    tree.Make("vol/src/sub/");
    side.Show(P("vol/src"));
    other.Show(P("vol/src/sub"));
    side.RunWith(JobCode::Copy, other);
    side.RunWith(JobCode::Move, other);
    EXPECT_FALSE(fs::exists(P("vol/src/sub/src")));
    EXPECT_TRUE(fs::exists(P("vol/src/sub")));
    const auto refused = prompts.ErrorQuestions();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_NE(
        refused[0].message.find(platform::SystemErrorText(platform::kErrorIntoItself)), std::string::npos)
        << refused[0].message;

    // Onto itself: nothing, and nothing asked.
    other.Show(P("vol/src"));
    side.RunWith(JobCode::Copy, other);
    EXPECT_EQ(prompts.ErrorQuestions().size(), 2u);
    // Beside itself under a new name.
    other.Show(P("vol"));
    prompts.AnswerRenamePrompt(IDOK, "twin");
    side.RunWith(JobCode::CopyAs, other);
    EXPECT_TRUE(fs::is_directory(P("vol/twin/sub")));
}

// Files dropped on the tree go into the folder of the item they were dropped on, taken when the
// drop happened; without a target nothing happens.
TEST_F(TreeHandlerTest, DropsGoIntoTheItemTheyWereDroppedOn)
{
    tree.Make("vol/target/");
    tree.Make("vol/elsewhere/");
    tree.Make("from/a.txt", "a");
    tree.Make("from/d/inner.txt", "inner");
    tree.Make("from/m.txt", "m");
    other.Show(P("vol/target"));
    side.Show(P("vol/"));
    ASSERT_FALSE(items.HasChildren(side.Item(P("vol/target/"))));
    const std::vector<std::string> copied { P("from/a.txt"), P("from/d") };
    ASSERT_TRUE(handler.SetDropTarget(side.Item(P("vol/target/"))));
    side.Click(P("vol/elsewhere/")); // the selection moves before the job runs
    side.Run(JobCode::CopyIn, reinterpret_cast<std::intptr_t>(&copied));
    EXPECT_EQ(Read(P("vol/target/a.txt")), "a");
    EXPECT_EQ(Read(P("vol/target/d/inner.txt")), "inner");
    EXPECT_TRUE(fs::exists(P("from/a.txt")));
    EXPECT_TRUE(other.Shows("a.txt")) << "a list showing the folder gains the rows";
    EXPECT_TRUE(items.HasChildren(side.Item(P("vol/target/")))) << "the tree knows of the new folder";

    const std::vector<std::string> moved { P("from/m.txt") };
    ASSERT_TRUE(handler.SetDropTarget(side.Item(P("vol/target/"))));
    side.Run(JobCode::MoveIn, reinterpret_cast<std::intptr_t>(&moved));
    EXPECT_EQ(Read(P("vol/target/m.txt")), "m");
    EXPECT_FALSE(fs::exists(P("from/m.txt")));

    // The target was used up by that drop: another job without a drop takes nothing.
    side.Run(JobCode::CopyIn, reinterpret_cast<std::intptr_t>(&copied));
    EXPECT_FALSE(fs::exists(P("vol/elsewhere/a.txt")));
    // "Computer" takes no drop.
    EXPECT_FALSE(handler.SetDropTarget(items.Child(nullptr, 0)));
    EXPECT_TRUE(prompts.ErrorQuestions().empty());
}

TEST_F(TreeHandlerTest, ADoubleClickOpensTheFolderInTheListUnlessAJobRuns)
{
    tree.Make("vol/open/");
    side.Show(P("vol/open"));
    const TreeItemRef item = side.Item(P("vol/open/"));
    ASSERT_TRUE(handler.TryMarkBusy());
    handler.TreeOpenItem(item);
    ProcessMessages();
    EXPECT_TRUE(side.gotoPaths.empty());
    EXPECT_EQ(handler.Busy(), 1) << "the job's mark is left to the job";
    handler.SetBusy(0);
    handler.TreeOpenItem(item);
    handler.TreeOpenItem(items.Child(nullptr, 0));
    ProcessMessages();
    EXPECT_EQ(side.gotoPaths, (std::vector<std::string> { P("vol/open/"), "" }));
}

TEST_F(TreeHandlerTest, TheItemMenuOpensAndReadsTheFolderAgain)
{
    tree.Make("vol/menu/old/");
    side.Show(P("vol/menu"));
    const TreeItemRef item = side.Item(P("vol/menu/"));
    tree.Make("vol/menu/made/"); // not watched here: only Refresh shows it
    prompts.AnswerPopupMenu(3);
    handler.TreeContextMenu(item, {});
    ASSERT_TRUE(side.ReadsDone());
    EXPECT_EQ(items.Texts(item), (std::vector<std::string> { "made", "old" }));
    prompts.AnswerPopupMenu(1);
    handler.TreeContextMenu(item, {});
    prompts.AnswerPopupMenu(19);
    handler.TreeContextMenu(item, {});
    // "Computer": Open shows the device list; it is no folder to read again or show elsewhere.
    prompts.AnswerPopupMenu(1);
    handler.TreeContextMenu(items.Child(nullptr, 0), {});
    ProcessMessages();
    EXPECT_EQ(side.gotoPaths, (std::vector<std::string> { P("vol/menu/"), "" }));
    EXPECT_EQ(prompts.PropertiesShown(), std::vector<std::string> { P("vol/menu/") });
    const auto menus = prompts.MenusShown();
    ASSERT_EQ(menus.size(), 4u);
    std::vector<std::string> texts;
    for (const MenuEntry& entry : menus[0])
        texts.push_back(entry.separator ? "-" : entry.text);
    EXPECT_EQ(texts,
        (std::vector<std::string> { "&Open", "Open in the other &lister", "-", "Create &shortcut", "&Delete",
            "Rena&me", "-", "Re&fresh", "P&roperties" }));
}

// Which items the menu's commands work on: Open always; Open in the other lister, Refresh and
// Properties on a folder; Create shortcut, Delete and Rename on a sub-folder only.
TEST_F(TreeHandlerTest, TheItemMenuDisablesWhatCannotWorkOnTheItem)
{
    tree.Make("vol/sub/");
    tree.Make("home/");
    handler.SetHomeFolder(P("home"));
    side.Show(P("vol/sub"));
    struct Case {
        const char* name;
        TreeItemRef item;
        bool folder;
        bool changeable;
    };
    const TreeItemRef computer = items.Child(nullptr, 0);
    ASSERT_EQ(items.Text(items.Child(nullptr, 1)), TreeHandler::kHomeText);
    const Case cases[] = {
        { "Computer", computer, false, false },
        { "Home", items.Child(nullptr, 1), true, false },
        { "a volume", side.Item(P("vol/")), true, false },
        { "the root volume", items.Child(computer, 0), true, false },
        { "a sub-folder", side.Item(P("vol/sub/")), true, true },
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.item, nullptr) << c.name;
        handler.TreeContextMenu(c.item, {});
        const std::vector<MenuEntry> menu = prompts.MenusShown().back();
        std::vector<bool> enabled;
        for (const MenuEntry& entry : menu) {
            if (!entry.separator)
                enabled.push_back(!entry.disabled);
        }
        const bool f = c.folder, e = c.changeable;
        EXPECT_EQ(enabled, (std::vector<bool> { true, f, e, e, e, f, f })) << c.name;
    }
}

// Rename from the menu (and from the button panel, on the selected item): the folder gets its new
// name, never another's; the lists leave the old folder, its cached copies and those below it go,
// and the tree's item follows, still selected and open.
TEST_F(TreeHandlerTest, RenameGivesTheFolderAPlainNewNameAndTheTreeFollows)
{
    tree.Make("vol/menu/old/inner/deep/");
    tree.Make("vol/menu/taken/");
    side.Show(P("vol/menu/old/inner"));
    side.Show(P("vol/menu/old"));
    other.Show(P("vol/menu/old/inner"));
    ASSERT_TRUE(cache.FindSlot(P("vol/menu/old/inner/")).found);
    const TreeItemRef old = side.Item(P("vol/menu/old/"));
    ASSERT_TRUE(items.IsExpanded(old));
    ASSERT_EQ(items.Selected(), old);

    // Onto another folder's name: refused with a message, nothing moves.
    prompts.AnswerPopupMenu(20);
    prompts.AnswerRenamePrompt(IDOK, "taken");
    handler.TreeContextMenu(old, {});
    ASSERT_TRUE(WaitUntil([&] { return !handler.Busy(); }));
    EXPECT_TRUE(fs::is_directory(P("vol/menu/old/inner")));
    EXPECT_TRUE(fs::is_directory(P("vol/menu/taken")));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text.rfind("Cannot rename " + P("vol/menu/old") + " to taken:", 0), 0u)
        << prompts.Questions()[0].text;
    EXPECT_EQ(side.Item(P("vol/menu/old/")), old);

    prompts.AnswerPopupMenu(20);
    prompts.AnswerRenamePrompt(IDOK, "new");
    handler.TreeContextMenu(old, {});
    ASSERT_TRUE(WaitUntil([&] { return !handler.Busy(); }));
    ASSERT_TRUE(side.ReadsDone());
    EXPECT_TRUE(fs::is_directory(P("vol/menu/new/inner/deep")));
    EXPECT_FALSE(fs::exists(P("vol/menu/old")));
    EXPECT_EQ(side.Item(P("vol/menu/old/")), nullptr);
    const TreeItemRef renamed = side.Item(P("vol/menu/new/"));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(items.Texts(side.Item(P("vol/menu/"))), (std::vector<std::string> { "new", "taken" }));
    EXPECT_EQ(items.Selected(), renamed);
    EXPECT_EQ(handler.CurrentPath(), P("vol/menu/new/"));
    EXPECT_TRUE(items.IsExpanded(renamed));
    EXPECT_EQ(items.Texts(renamed), std::vector<std::string> { "inner" });
    EXPECT_FALSE(cache.FindSlot(P("vol/menu/old/")).found);
    EXPECT_FALSE(cache.FindSlot(P("vol/menu/old/inner/")).found);
    EXPECT_EQ(other.gotoPaths, std::vector<std::string> { "" }) << "it left the folder that went";
    const auto asked = prompts.NameQuestions();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].caption, "Rename old"); // the refused name offered again, as typed
    EXPECT_EQ(asked[1].text, "taken");
    EXPECT_EQ(asked[2].caption, "Rename old");
    EXPECT_EQ(asked[2].prompt, "To:");
    EXPECT_EQ(asked[2].text, "old");

    // The button panel's Rename takes the selected item; on a volume it asks nothing.
    prompts.AnswerRenamePrompt(IDOK, "again");
    side.Run(JobCode::Rename);
    EXPECT_TRUE(fs::is_directory(P("vol/menu/again/inner")));
    side.Click(P("vol/"));
    side.Run(JobCode::Rename);
    EXPECT_EQ(prompts.NameQuestions().size(), 4u);
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

// Rename and Delete from the button panel on an item the tree may not change ("Computer", "Home",
// a volume) or with nothing selected ask nothing, change nothing and say why on the status line.
TEST_F(TreeHandlerTest, PanelRenameAndDeleteSayWhyTheyRefuseAnItem)
{
    tree.Make("vol/sub/");
    tree.Make("home/inside/");
    handler.SetHomeFolder(P("home"));
    side.Show(P("vol/sub"));
    const TreeItemRef computer = items.Child(nullptr, 0);
    ASSERT_EQ(items.Text(items.Child(nullptr, 1)), TreeHandler::kHomeText);
    struct Case {
        const char* name;
        TreeItemRef item;
        int code;
        std::string status;
    };
    const std::string noRename = "A volume or the top of the tree cannot be renamed";
    const std::string noDelete = "A volume or the top of the tree cannot be deleted";
    const Case cases[] = {
        { "Computer", computer, JobCode::Rename, noRename },
        { "Home", items.Child(nullptr, 1), JobCode::Rename, noRename },
        { "a volume", side.Item(P("vol/")), JobCode::Rename, noRename },
        { "the root volume", items.Child(computer, 0), JobCode::Delete, noDelete },
        { "Home", items.Child(nullptr, 1), JobCode::Delete, noDelete },
        { "Computer", computer, JobCode::Delete, noDelete },
        { "nothing selected", nullptr, JobCode::Rename, "Rename: nothing is selected" },
        { "nothing selected", nullptr, JobCode::Delete, "Delete: nothing is selected" },
    };
    for (const Case& c : cases) {
        const std::size_t before = frame.StatusTexts().size();
        items.Select(c.item);
        if (c.item)
            handler.TreeSelectionChanged(c.item);
        side.Run(c.code);
        const std::vector<std::string> said = frame.StatusTexts();
        ASSERT_EQ(said.size(), before + 1) << c.name;
        EXPECT_EQ(said.back(), c.status) << c.name;
    }
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_TRUE(prompts.NameQuestions().empty());
    EXPECT_TRUE(fs::is_directory(P("vol/sub")));
    EXPECT_TRUE(fs::is_directory(P("home/inside")));
    EXPECT_EQ(items.ChildCount(nullptr), 2);
}

// Copy and Move of Computer, Home or a volume, from the panel or by dragging the item out, are
// refused on the status line as Rename and Delete are: nothing is copied or moved. A sub-folder
// still goes.
TEST_F(TreeHandlerTest, CopyMoveAndDragRefuseTheTopAndTheVolumes)
{
    tree.Make("vol/sub/f.txt", "f");
    tree.Make("home/inside/");
    tree.Make("dst/");
    handler.SetHomeFolder(P("home"));
    other.Show(P("dst"));
    side.Show(P("vol/sub"));
    const TreeItemRef computer = items.Child(nullptr, 0);
    const TreeItemRef home = items.Child(nullptr, 1);
    ASSERT_EQ(items.Text(home), TreeHandler::kHomeText);
    struct Case {
        const char* name;
        TreeItemRef item;
        int code;
        std::string status;
    };
    const std::string noCopy = "A volume or the top of the tree cannot be copied";
    const std::string noMove = "A volume or the top of the tree cannot be moved";
    const Case cases[] = {
        { "Home", home, JobCode::Move, noMove },
        { "Home", home, JobCode::Copy, noCopy },
        { "a volume", side.Item(P("vol/")), JobCode::Move, noMove },
        { "a volume", side.Item(P("vol/")), JobCode::CopyAs, noCopy },
        { "the root volume", items.Child(computer, 0), JobCode::MoveAs, noMove },
        { "Computer", computer, JobCode::Copy, noCopy },
    };
    for (const Case& c : cases) {
        const std::size_t before = frame.StatusTexts().size();
        items.Select(c.item);
        handler.TreeSelectionChanged(c.item);
        side.RunWith(c.code, other);
        const std::vector<std::string> said = frame.StatusTexts();
        ASSERT_EQ(said.size(), before + 1) << c.name;
        EXPECT_EQ(said.back(), c.status) << c.name;
        std::vector<std::string> dragged;
        EXPECT_EQ(handler.FillDropFiles(dragged), 0) << c.name;
        EXPECT_TRUE(dragged.empty()) << c.name;
        ASSERT_EQ(frame.StatusTexts().size(), before + 2) << c.name;
        EXPECT_EQ(frame.StatusTexts().back(), "A volume or the top of the tree cannot be moved or copied") << c.name;
    }
    EXPECT_TRUE(fs::is_empty(P("dst")));
    EXPECT_TRUE(fs::is_directory(P("home/inside")));
    EXPECT_EQ(Read(P("vol/sub/f.txt")), "f");
    EXPECT_TRUE(prompts.NameQuestions().empty());

    const TreeItemRef sub = side.Item(P("vol/sub/"));
    items.Select(sub);
    handler.TreeSelectionChanged(sub);
    std::vector<std::string> dragged;
    EXPECT_EQ(handler.FillDropFiles(dragged), 1);
    EXPECT_EQ(dragged, std::vector<std::string> { P("vol/sub") });
}

// Delete from the menu asks the list's question, moves the folder into the Trash and takes its
// item away, the selection going to its parent; No keeps everything.
TEST_F(TreeHandlerTest, DeleteAsksThenMovesTheFolderIntoTheTrash)
{
    const std::string name = "gone-" + std::string(platform::LastComponent(platform::WithoutTrailingSlash(tree.Root())));
    tree.Make("vol/" + name + "/inner/f.txt", "f");
    side.Show(P("vol/" + name + "/inner"));
    const TreeItemRef item = side.Item(P("vol/" + name + "/"));
    ASSERT_NE(item, nullptr);
    prompts.AnswerPopupMenu(18);
    prompts.AnswerNext(IDNO);
    handler.TreeContextMenu(item, {});
    ASSERT_TRUE(WaitUntil([&] { return !handler.Busy(); }));
    EXPECT_TRUE(fs::exists(P("vol/" + name + "/inner/f.txt")));
    EXPECT_EQ(side.Item(P("vol/" + name + "/")), item);

    prompts.AnswerPopupMenu(18);
    prompts.AnswerNext(IDYES);
    handler.TreeContextMenu(item, {});
    ASSERT_TRUE(WaitUntil([&] { return !handler.Busy(); }));
    const std::string trashed = platform::HomeTrashFolder() + "files/" + name;
    EXPECT_EQ(Read(trashed + "/inner/f.txt"), "f");
    std::error_code ec;
    fs::remove_all(trashed, ec);
    fs::remove(platform::HomeTrashFolder() + "info/" + name + ".trashinfo", ec);
    EXPECT_FALSE(fs::exists(P("vol/" + name)));
    EXPECT_EQ(side.Item(P("vol/" + name + "/")), nullptr);
    EXPECT_EQ(items.Selected(), side.Item(P("vol/")));
    EXPECT_EQ(handler.CurrentPath(), P("vol/"));
    const auto asked = prompts.Questions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "You are about to delete a folder! Are you sure?\n\n1 folder goes to the Trash.");
    EXPECT_TRUE(prompts.ErrorQuestions().empty());
}

// Create shortcut puts a link to the folder beside it, which the tree and a list of that folder
// show; Cancel makes nothing.
TEST_F(TreeHandlerTest, CreateShortcutMakesALinkBesideTheFolder)
{
    tree.Make("vol/here/target/");
    other.Show(P("vol/here"));
    side.Show(P("vol/here/target"));
    const TreeItemRef item = side.Item(P("vol/here/target/"));
    prompts.AnswerPopupMenu(17);
    handler.TreeContextMenu(item, {});
    ASSERT_TRUE(WaitUntil([&] { return !handler.Busy(); }));
    prompts.AnswerPopupMenu(17);
    prompts.AnswerInputBox("to target");
    handler.TreeContextMenu(item, {});
    ASSERT_TRUE(WaitUntil([&] { return !handler.Busy(); }));
    ASSERT_TRUE(side.ReadsDone());
    EXPECT_EQ(fs::read_symlink(P("vol/here/to target")), P("vol/here/target"));
    EXPECT_TRUE(other.Shows("to target"));
    EXPECT_EQ(items.Texts(side.Item(P("vol/here/"))), (std::vector<std::string> { "target", "to target" }));
    EXPECT_EQ(items.Icon(side.Item(P("vol/here/to target/"))), TreeIcon::FolderLink);
    const auto asked = prompts.NameQuestions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, "Create shortcut");
    EXPECT_EQ(asked[0].prompt, "Enter shortcut name:");
}
