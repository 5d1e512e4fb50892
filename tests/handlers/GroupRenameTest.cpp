// Group Rename's walk on real files and a real item table: which rows it takes, what the files
// become, what it announces, a rename it must refuse, and the row that slides into the walk's place.
#include "core/ItemTable.h"
#include "handlers/GroupRename.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moraine;

namespace {

// The lists as the walk's announcements change them: this table follows, as it does through the
// broadcasts of a real lister.
class TableHost : public GroupRenameHost {
public:
    // The key column decides which calls change the table: with "Name" the announcements by name
    // and folder do, with any other they are just recorded. The table is held by reference and
    // must outlive the host.
    TableHost(ItemTable& table, const char* keyColumn) : m_table(table), m_keyColumn(keyColumn) {}

    void AnnounceRemoval(const std::string& name, const std::string& folder) override
    {
        said.push_back("-" + name + (folder.empty() ? "" : " in " + folder));
        // In a table keyed by path a bare name identifies no row; RemoveOwnRow and AddOwnRow
        // update such a table instead.
        if (m_keyColumn == "Name")
            m_table.RemoveRowByName(name);
    }
    void AnnounceAddition(const std::string& name, const std::string& folder) override
    {
        said.push_back("+" + name + (folder.empty() ? "" : " in " + folder));
        if (m_keyColumn == "Name")
            m_table.AddRow(0, -1, {{"Name", name}});
    }
    void RemoveOwnRow(const std::string& path) override
    {
        said.push_back("-row " + path);
        // The whole path serves as the name here, because it is the row's key in a "Path" table.
        m_table.RemoveRowByName(path);
    }
    void AddOwnRow(const std::string& path) override
    {
        said.push_back("+row " + path);
        m_table.AddRow(0, -1, {{"Path", path}});
    }

    std::vector<std::string> said;

private:
    ItemTable& m_table;
    std::string m_keyColumn;
};

void addSelected(ItemTable& table, const char* column, const std::string& value, bool selected = true)
{
    int index = table.AddRow(0, -1, {{column, value}});
    // AddRow can answer with a negative index; its absolute value is taken as the row, so -3
    // selects row 3.
    table.SetSelected(index < 0 ? -index : index, selected);
}

}  // namespace

TEST(GroupRename, JpgToGifTakesSelectedMatchesOnlyAndNeverOverwrites)
{
    test::TempTree tree;
    // Each file contains its own original name, so reading a renamed file shows which one it was.
    for (const char* name : {"Photo.jpg", "Photo.jpeg", "Other.jpg", "Holiday.JPG", "Clash.jpg"})
        tree.Make(name, name);
    tree.Make("Clash.gif", "keep me");
    ItemTable table;
    table.DefineColumns({{"Name", ColumnKind::Text, 20, 0}});
    table.AddRow(RowFlag::Folder | RowFlag::Parent, -1, {{"Name", ".."}});
    table.SetSelected(0, true);  // the ".." row is never renamed, selected or not
    addSelected(table, "Name", "Photo.jpg");
    // Selected, but its extension is "jpeg", which must not pass for "jpg".
    addSelected(table, "Name", "Photo.jpeg");
    addSelected(table, "Name", "Other.jpg", false);
    // Matches "jpg" despite its capitals: the extension is compared without regard to case.
    addSelected(table, "Name", "Holiday.JPG");
    addSelected(table, "Name", "Clash.jpg");
    TableHost host(table, "Name");

    // The result counts files really renamed: five rows are selected, but "..", Photo.jpeg and
    // Clash.jpg stay as they are.
    EXPECT_EQ(GroupRenameRows(table, GroupRenameMode::Folder, tree.Root(), "jpg", "gif", host), 2);

    EXPECT_EQ(tree.Read("Photo.gif"), "Photo.jpg");
    EXPECT_EQ(tree.Read("Holiday.gif"), "Holiday.JPG");
    EXPECT_FALSE(tree.Exists("Photo.jpg"));
    EXPECT_TRUE(tree.Exists("Photo.jpeg"));
    EXPECT_TRUE(tree.Exists("Other.jpg"));
    EXPECT_EQ(tree.Read("Clash.jpg"), "Clash.jpg");
    EXPECT_EQ(tree.Read("Clash.gif"), "keep me");
    // Holiday comes first although Photo was added first, so the walk follows the table's order,
    // not the order of adding. Each removal precedes its addition, and the refused Clash.jpg is
    // not announced at all.
    EXPECT_EQ(host.said,
              (std::vector<std::string>{"-Holiday.JPG", "+Holiday.gif", "-Photo.jpg", "+Photo.gif"}));
    EXPECT_NE(table.DisplayIndexOf("Photo.gif"), -1);
    EXPECT_EQ(table.DisplayIndexOf("Photo.jpg"), -1);
}

TEST(GroupRename, RowThatSlidesIntoTheCurrentPlaceIsNotSkipped)
{
    test::TempTree tree;
    tree.Make("a.jpg");
    tree.Make("a.k.jpg");
    ItemTable table;
    table.DefineColumns({{"Name", ColumnKind::Text, 20, 0}});
    addSelected(table, "Name", "a.jpg");    // becomes a.zz, which sorts behind a.k.jpg
    addSelected(table, "Name", "a.k.jpg");  // slides into row 0 when a.jpg goes
    TableHost host(table, "Name");

    // After the first rename row 0 is a.k.jpg and row 1 is a.zz. A walk that went straight on to
    // row 1 would find no jpg there and return 1.
    EXPECT_EQ(GroupRenameRows(table, GroupRenameMode::Folder, tree.Root(), "jpg", "zz", host), 2);
    EXPECT_TRUE(tree.Exists("a.zz"));
    // Just the part behind the last dot is replaced, so the inner ".k" survives.
    EXPECT_TRUE(tree.Exists("a.k.zz"));
}

TEST(GroupRename, SearchResultsRenameInEachFilesOwnFolder)
{
    test::TempTree tree;
    tree.Make("one/x.jpg");
    tree.Make("two/y.jpg");
    ItemTable table;
    table.DefineColumns({{"Path", ColumnKind::Text, 40, 0}});
    addSelected(table, "Path", tree.Path("one/x.jpg"));
    addSelected(table, "Path", tree.Path("two/y.jpg"));
    TableHost host(table, "Path");

    // The folder argument is empty because each row's path already names its folder.
    EXPECT_EQ(GroupRenameRows(table, GroupRenameMode::Container, {}, "jpg", "gif", host), 2);
    EXPECT_TRUE(tree.Exists("one/x.gif"));
    EXPECT_TRUE(tree.Exists("two/y.gif"));
    // Four notices per file, in this order: the old and new name with their folder, for lists
    // showing that folder, then the old and new path for the results' own row.
    EXPECT_EQ(host.said, (std::vector<std::string>{
                             "-x.jpg in " + tree.Path("one/"), "+x.gif in " + tree.Path("one/"),
                             "-row " + tree.Path("one/x.jpg"), "+row " + tree.Path("one/x.gif"),
                             "-y.jpg in " + tree.Path("two/"), "+y.gif in " + tree.Path("two/"),
                             "-row " + tree.Path("two/y.jpg"), "+row " + tree.Path("two/y.gif")}));
}

TEST(GroupRename, SlashInTheNewExtensionMovesNothingIntoAFolder)
{
    test::TempTree tree;
    tree.Make("a.txt", "text");
    // With this folder present, "a.sub/x" is a path a plain rename could reach, so the file would
    // really move if the slash were let through.
    tree.Make("a.sub/");
    ItemTable table;
    table.DefineColumns({{"Name", ColumnKind::Text, 20, 0}});
    addSelected(table, "Name", "a.txt");
    TableHost host(table, "Name");

    EXPECT_EQ(GroupRenameRows(table, GroupRenameMode::Folder, tree.Root(), "txt", "sub/x", host), 0);
    EXPECT_EQ(tree.Read("a.txt"), "text");
    EXPECT_FALSE(tree.Exists("a.sub/x"));
    // A refused rename must stay silent, or lists would drop the row of a file that is still
    // there.
    EXPECT_TRUE(host.said.empty());
}
