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

// A long folder shown at its end before the pass begins: the rows on screen get their icons
// first. The pass is watched between its rows (it takes the table's lock for each one); when the
// screen is complete, most of the folder must still be waiting.
TEST_F(IconPass, TheRowsOnScreenComeFirst)
{
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i)
        tree.Make("long/f" + std::to_string(10000 + i) + ".e" + std::to_string(i % 50), "x");
    TestLister lister(cache, imageList, icons);
    ItemTable& table = lister.list.Table();
    Event filled, release;
    lister.handler.beforeEnd = [&] {
        filled.Set();
        release.Wait();
    };
    lister.Start(tree.Path("long/"), false);
    ASSERT_TRUE(filled.Wait(kLimit));
    lister.list.ScrollToRow(-1); // the user pressed End while the folder was read
    release.Set();
    int iconsWhenScreenDone = -1;
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto hold = table.Hold();
        const int top = lister.list.FirstVisibleRow();
        bool screenDone = table.RowCount() > 0;
        for (int row = top; row < top + lister.list.VisibleRows() && row < table.RowCount(); ++row)
            screenDone = screenDone && table.GetValue(row, "Icon") != 0;
        if (screenDone) {
            iconsWhenScreenDone = RowsWithIcons(table);
            break;
        }
    }
    lister.Finish();
    lister.handler.beforeEnd = nullptr;
    EXPECT_EQ(lister.list.FirstVisibleRow(), table.RowCount() - lister.list.VisibleRows());
    EXPECT_LT(iconsWhenScreenDone, kFiles / 2);
    EXPECT_EQ(RowsWithIcons(table), table.RowCount());
}
