// The Filter command on a real folder: what shows and what the counts say, across a re-read, a
// change from outside (the change watch's update and a broadcast), the selection functions, the
// cached copy, and another location, which ends it.
#include "handlers/BulkFixture.h"

#include "core/ItemTable.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace moraine;
using namespace moraine::test;

namespace {

class Filter : public testing::Test {
protected:
    Filter()
        : frame(lister.cache)
    {
        frame.relay.SetListViews({ lister.list.Handle() });
        for (const char* name : { "a.txt", "b.txt", "c.log", "d.LOG", "notes" })
            tree.Make(name, "12345");
        tree.Make("docs.txt/", "");
        tree.Make("src/", "");
        lister.Refresh(tree.Root());
    }

    void Apply(const std::string& pattern, bool hide = false, bool foldersToo = false)
    {
        frame.prompts.AnswerFilter(FilterForm { pattern, hide, foldersToo });
        lister.Run(JobCode::Filter);
    }

    TempTree tree;
    DirLister lister;
    BulkFrame frame;
};

TEST_F(Filter, ShowOnlyOrHideMatchingWithAndWithoutFolders)
{
    const struct {
        const char* name;
        std::string pattern;
        bool hide;
        bool foldersToo;
        Names shown;
    } cases[] = {
        { "show only, folders stay", "*.txt", false, false, { "..", "docs.txt", "src", "a.txt", "b.txt" } },
        { "show only, folders too", "*.txt", false, true, { "..", "docs.txt", "a.txt", "b.txt" } },
        { "hide, several patterns, any case", "*.txt; *.log", true, false, { "..", "docs.txt", "src", "notes" } },
        { "hide, folders too", "*.txt", true, true, { "..", "src", "c.log", "d.LOG", "notes" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Apply(c.pattern, c.hide, c.foldersToo);
        EXPECT_EQ(lister.Keys(), c.shown);
        EXPECT_EQ(lister.list.Filter().pattern, c.pattern);
    }
    Apply("");  // an empty pattern clears it
    EXPECT_EQ(lister.list.Table().RowCount(), 8);
    EXPECT_FALSE(lister.list.Table().Filtered());
}

TEST_F(Filter, CountsAndSelectionFunctionsSeeTheShownRowsOnly)
{
    lister.Run(JobCode::SelectAll);
    Apply("*.log");
    const ItemTable& table = lister.list.Table();
    // The hidden files left the selection when they went out of sight.
    EXPECT_EQ(table.FileCount(), 2);
    EXPECT_EQ(table.FolderCount(), 3);  // "..", docs.txt, src
    EXPECT_EQ(table.TotalBytes(), 10u);
    EXPECT_EQ(table.SelectedFiles(), 2);
    EXPECT_EQ(table.SelectedBytes(), 10u);
    EXPECT_EQ(table.HiddenCount(), 3);
    lister.Run(JobCode::SelectNone);
    lister.Run(JobCode::SelectAll);
    EXPECT_EQ(SelectedKeys(lister), (Names { "docs.txt", "src", "c.log", "d.LOG" }));
    frame.prompts.AnswerInputBox("*");
    lister.Run(JobCode::SelectPattern);
    EXPECT_EQ(table.SelectedCount(), 4);
    // Clearing the filter brings the rows back unselected.
    lister.list.ClearFilter();
    EXPECT_EQ(table.RowCount(), 8);
    EXPECT_EQ(SelectedKeys(lister), (Names { "docs.txt", "src", "c.log", "d.LOG" }));
}

TEST_F(Filter, StaysAcrossAReReadAndChangesFromOutside)
{
    Apply("*.txt");
    const int slot = lister.list.SlotIndex();
    lister.Refresh(tree.Root(), 1);
    EXPECT_EQ(lister.Keys(), (Names { "..", "docs.txt", "src", "a.txt", "b.txt" }));

    // Another program adds and removes files: the change watch's update keeps the filter, and a
    // hidden file that went is gone for good (it does not come back when the filter goes).
    tree.Make("new.txt", "1");
    tree.Make("new.log", "1");
    ASSERT_EQ(::unlink(tree.Path("c.log").c_str()), 0);
    ASSERT_EQ(::unlink(tree.Path("a.txt").c_str()), 0);
    lister.cache.Slot(slot)->DirtyCount = 1;
    lister.Run(JobCode::UpdateDir, slot);
    EXPECT_EQ(lister.Keys(), (Names { "..", "docs.txt", "src", "b.txt", "new.txt" }));
    EXPECT_EQ(lister.list.Table().HiddenCount(), 3);  // d.LOG, new.log, notes

    // A broadcast of a new entry (a copy into this folder) passes the filter too.
    tree.Make("copied.log", "1");
    tree.Make("copied.txt", "1");
    lister.list.BroadcastAdd("copied.log");
    lister.list.BroadcastAdd("copied.txt");
    EXPECT_EQ(lister.Keys(), (Names { "..", "docs.txt", "src", "b.txt", "copied.txt", "new.txt" }));

    // The cached copy keeps every entry: the broadcast's hidden entry reached it at once, and a
    // save of the list into it holds the hidden rows too.
    for (bool save : { false, true }) {
        SlotLockRef lock;
        ASSERT_EQ(lister.cache.LockSlot(slot, lock), 1);
        if (save)
            lister.cache.SaveToSlot(slot, lister.list.Table(), lock);
        EXPECT_GE(lister.cache.SlotTable(slot, lock)->DisplayIndexOf("copied.log"), 0) << save;
        EXPECT_EQ(lister.cache.SlotTable(slot, lock)->RowCount(), 10) << save;
        lister.cache.UnlockSlot(lock);
    }
    lister.list.ClearFilter();
    EXPECT_EQ(lister.Keys(), (Names { "..", "docs.txt", "src", "b.txt", "copied.log", "copied.txt", "d.LOG",
                                 "new.log", "new.txt", "notes" }));
}

TEST_F(Filter, GoesWhenTheListerGoesElsewhere)
{
    tree.Make("src/x.txt", "");
    tree.Make("src/y.c", "");
    Apply("*.txt");
    lister.Open("src");
    EXPECT_FALSE(lister.list.Table().Filtered());
    EXPECT_EQ(lister.Keys(), (Names { "..", "x.txt", "y.c" }));
    EXPECT_EQ(lister.list.Filter().pattern, "");
}

TEST_F(Filter, ACancelledDialogChangesNothingAndTheDialogOpensWithTheFilterInForce)
{
    Apply("*.txt", true);
    frame.prompts.AnswerFilter(std::nullopt);
    lister.Run(JobCode::Filter);
    EXPECT_EQ(lister.list.Filter().pattern, "*.txt");
    EXPECT_TRUE(lister.list.Filter().hideMatching);
    EXPECT_TRUE(lister.Handler().Offers(JobCode::Filter));
}

}  // namespace
