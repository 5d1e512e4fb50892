// The cache-build thread's icon pass: icons by extension, a pass stopped by a new navigation
// saves what it has and runs again next time, a folder with every icon skips the pass.
#include "CacheFixture.h"

#include "support/TempTree.h"

using namespace moraine;
using namespace moraine::test;

namespace {

struct IconPass : testing::Test {
    TempTree tree;
    platform::IconProvider imageList;
    IconCache icons;
    DirCache cache { 4 };

    void SetUp() override
    {
        for (const char* file : { "a.txt", "b.txt", "c.exe", "d.exe", "README" })
            tree.Make(std::string("shown/") + file, "x");
        tree.Make("shown/sub/");
        tree.Make("other/file.txt", "x");
    }

    static IconHandle IconOf(const ItemTable& table, const char* name)
    {
        auto hold = table.Hold();
        return reinterpret_cast<IconHandle>(table.GetValue(table.DisplayIndexOf(name), "Icon"));
    }
    static int RowsWithIcons(const ItemTable& table)
    {
        auto hold = table.Hold();
        int count = 0;
        for (int i = 0; i < table.RowCount(); ++i)
            count += table.GetValue(i, "Icon") != 0;
        return count;
    }
    CacheSlot& SlotOf(const std::string& path) { return *cache.Slot(cache.FindSlot(path).index); }
};

} // namespace

TEST_F(IconPass, EveryRowGetsItsIconAndTheSlotKeepsThem)
{
    TestLister lister(cache, imageList, icons);
    const std::string shown = tree.Path("shown/");
    ASSERT_EQ(lister.Navigate(shown), 0);
    const ItemTable& table = lister.list.Table();
    EXPECT_EQ(RowsWithIcons(table), table.RowCount());
    EXPECT_EQ(IconOf(table, "a.txt"), IconOf(table, "b.txt"));
    // Programs are asked one by one; two of the same image share its icon.
    EXPECT_EQ(IconOf(table, "c.exe")->index, imageList.IconIndex(shown + "c.exe", false));
    EXPECT_EQ(IconOf(table, "c.exe"), IconOf(table, "d.exe"));
    EXPECT_EQ(IconOf(table, "sub")->index, platform::IconProvider::kFolderIndex);
    EXPECT_EQ(lister.list.cellRedraws, 3) << "one per row on screen";
    EXPECT_EQ(SlotOf(shown).IconsComplete, 1);
    EXPECT_EQ(RowsWithIcons(SlotOf(shown).Table), table.RowCount());
}

TEST_F(IconPass, AFolderWithEveryIconIsRestoredWithoutAPass)
{
    TestLister lister(cache, imageList, icons);
    const std::string shown = tree.Path("shown/");
    lister.Navigate(shown);
    lister.Navigate(tree.Path("other/"));
    lister.list.cellRedraws = 0;
    ASSERT_EQ(lister.Navigate(shown), 1);
    EXPECT_EQ(lister.list.cellRedraws, 0);
    EXPECT_EQ(RowsWithIcons(lister.list.Table()), lister.list.Table().RowCount());
}

TEST_F(IconPass, AStoppedPassSavesWhatItHasAndTheNextVisitRunsItAgain)
{
    TestLister lister(cache, imageList, icons);
    ItemTable& table = lister.list.Table();
    const std::string shown = tree.Path("shown/");
    Event filled, release;
    lister.handler.beforeEnd = [&] {
        filled.Set();
        release.Wait();
    };
    lister.Start(shown, false);
    ASSERT_TRUE(filled.Wait(kLimit));
    // Holding the table keeps the pass from its first row until the stop is in.
    table.Lock();
    release.Set();
    lister.list.StopIconPass();
    table.Unlock();
    lister.Finish();
    lister.handler.beforeEnd = nullptr;
    EXPECT_EQ(SlotOf(shown).IconsComplete, 0);
    EXPECT_LT(RowsWithIcons(SlotOf(shown).Table), table.RowCount());

    lister.Navigate(tree.Path("other/"));
    ASSERT_EQ(lister.Navigate(shown), 1);
    EXPECT_EQ(RowsWithIcons(table), table.RowCount());
    EXPECT_EQ(SlotOf(shown).IconsComplete, 1);
}
