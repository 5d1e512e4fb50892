// Group Rename as a job of the folder handler, end to end on real files: the dialog, the renames,
// the broadcasts through the main frame back into the lister's own list (so the walk sees the rows
// move as they really do), the loading state and the recount.
#include "handlers/HandlerFixtures.h"

#include "handlers/dir/DirHandler.h"
#include "handlers/HandlerJob.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace moraine;
using namespace moraine::test;

namespace {

// The folder handler with the one part Group Rename needs from the folder reading that is still to
// come: adding and removing an entry's row (a name, or a full path in the container).
class ListingDirHandler : public DirHandler {
public:
    using DirHandler::DirHandler;

    int addSourceEntry(const std::string& path, int ignored, int show) override
    {
        ItemTable& table = List()->Table();
        return table.AddRow(0, -1, {{table.KeyColumn(), path}});
    }
    void RemoveEntry(const std::string& name) override { List()->Table().RemoveRowByName(name); }
};

struct Entry {
    const char* path;  // relative to the tree
    bool selected;
};

struct RenameCase {
    const char* label;
    bool container;
    std::vector<Entry> entries;
    std::optional<std::pair<std::string, std::string>> answer;  // nothing: Cancel
    std::vector<std::pair<std::string, std::string>> files;  // every file afterwards: its path, and
                                                              // the path it had (its contents)
    std::vector<std::string> announced;  // "del name" / "add name", in order
};

const RenameCase kCases[] = {
    {"JpgToGif", false,
     {{"Photo.jpg", true}, {"Photo.jpeg", true}, {"Other.jpg", false}, {"Shout.JPG", true},
      {"Clash.jpg", true}, {"Clash.gif", false}},
     std::make_pair("jpg", "gif"),
     {{"Clash.gif", "Clash.gif"}, {"Clash.jpg", "Clash.jpg"}, {"Other.jpg", "Other.jpg"},
      {"Photo.gif", "Photo.jpg"}, {"Photo.jpeg", "Photo.jpeg"}, {"Shout.gif", "Shout.JPG"}},
     {"del Photo.jpg", "add Photo.gif", "del Shout.JPG", "add Shout.gif"}},
    // p.png sorts behind p.k.jpg: the walk looks at the renamed row's place again.
    {"RowBehindTheRenamedOneIsNotSkipped", false,
     {{"p.jpg", true}, {"p.k.jpg", true}},
     std::make_pair("jpg", "png"),
     {{"p.k.png", "p.k.jpg"}, {"p.png", "p.jpg"}},
     {"del p.jpg", "add p.png", "del p.k.jpg", "add p.k.png"}},
    {"CancelRenamesNothing", false, {{"Photo.jpg", true}}, std::nullopt, {{"Photo.jpg", "Photo.jpg"}}, {}},
    {"ContainerRowsFromSeveralFolders", true,
     {{"one/a.jpg", true}, {"two/b.jpg", true}, {"two/c.jpg", false}},
     std::make_pair("jpg", "gif"),
     {{"one/a.gif", "one/a.jpg"}, {"two/b.gif", "two/b.jpg"}, {"two/c.jpg", "two/c.jpg"}},
     {"del a.jpg", "add a.gif", "del b.jpg", "add b.gif"}},
};

void PrintTo(const RenameCase& c, std::ostream* out)
{
    *out << c.label;
}

class GroupRenameJob : public testing::TestWithParam<RenameCase> {
protected:
    // The rows' keys, relative to the tree in the container.
    std::vector<std::string> Rows()
    {
        const ItemTable& table = lister.List().Table();
        std::vector<std::string> keys;
        for (int row = 0; row < table.RowCount(); ++row) {
            std::string key = table.Key(row);
            if (key.rfind(tree.Root(), 0) == 0)
                key.erase(0, tree.Root().size());
            keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    std::vector<std::string> Announced() const
    {
        std::vector<std::string> out;
        for (const Received& r : log.All()) {
            if (r.message != UM_BCAST_ADD && r.message != UM_BCAST_DEL)
                continue;
            auto bar = r.text.find('|');
            std::string folder = r.text.substr(0, bar);
            EXPECT_EQ(folder.rfind(tree.Root(), 0), 0u) << folder;  // the file's own folder
            out.push_back(MessageLog::Name(r.message, 0) + " " + r.text.substr(bar + 1));
        }
        return out;
    }

    TempTree tree;
    ScriptedPrompts prompts;
    MessageLog log;
    TestFrame frame{log, prompts};
    TestLister lister{log, "L"};
};

TEST_P(GroupRenameJob, RenamesSelectedMatchingFiles)
{
    const RenameCase& c = GetParam();
    auto& handler = lister.Install<ListingDirHandler>();
    frame.Relay(&lister.List());
    ItemTable& table = lister.List().Table();
    const char* key = c.container ? "Path" : "Name";
    table.DefineColumns({{key, ColumnKind::Text, 30, 0}});
    table.AddRow(RowFlag::Folder | RowFlag::Parent | RowFlag::NoOp, -1, {{key, ".."}});
    for (const Entry& e : c.entries) {
        tree.Make(e.path, e.path);
        std::string rowKey = c.container ? tree.Path(e.path) : e.path;
        int row = table.AddRow(0, -1, {{key, rowKey}});
        table.SetSelected(row, e.selected);
    }
    lister.List().EndLoading();  // shown
    handler.SetPath(c.container ? "container:" : tree.Root());
    prompts.AnswerPatternRename(c.answer);

    ASSERT_EQ(lister.StartJob(JobCode::GroupRename), 1);
    lister.Workers().WaitAll();
    ProcessMessages();

    std::vector<std::string> expectedRows{".."};
    for (const auto& [now, was] : c.files) {
        ASSERT_TRUE(tree.Exists(now)) << now;
        EXPECT_EQ(tree.Read(now), was) << now;  // moved whole; the refused one and its clash untouched
        expectedRows.push_back(now);
    }
    for (const Entry& e : c.entries) {
        bool kept = std::any_of(c.files.begin(), c.files.end(), [&](const auto& f) { return f.first == e.path; });
        EXPECT_EQ(tree.Exists(e.path), kept) << e.path;
    }
    std::sort(expectedRows.begin(), expectedRows.end());
    EXPECT_EQ(Rows(), expectedRows);
    EXPECT_EQ(Announced(), c.announced);
    EXPECT_FALSE(lister.List().IsLoading());
    EXPECT_EQ(log.Of("L", UM_RECOUNT).size(), 1u);
    EXPECT_EQ(prompts.NameQuestions().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupRenameJob, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
