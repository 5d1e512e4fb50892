// Folder watches on real folders: which changes each filter bit lets through, stopping, missing
// and vanished folders, and two watches sharing one folder.
#include "platform/FolderWatch.h"
#include "platform/Thread.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

using namespace moraine;
using namespace moraine::platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Waits for the watch's next wake on a helper thread, giving up (and stopping the watch) after
// a generous limit so that a broken watch fails the test instead of hanging it.
FolderWatch::Wake nextWake(FolderWatch& watch)
{
    FolderWatch::Wake wake = FolderWatch::Wake::Stopped;
    Thread waiter;
    waiter.Start([&] { wake = watch.WaitForChange(); });
    if (!waiter.Finished().Wait(10s)) {
        ADD_FAILURE() << "no wake within the limit";
        watch.Stop();
    }
    // The lambda writes wake by reference, so the thread must have ended before the value is
    // returned.
    waiter.Join();
    return wake;
}

// Every event the system queued before this call has been handed to its watches when it returns:
// one instance delivers its events in order, and the fence's own event comes last.
void fence(test::TempTree& tree)
{
    FolderWatch watch;
    ASSERT_TRUE(watch.Open(tree.Path("fence/"), CHANGE_FILE_NAME));
    // The counter outlives the call, so each fence creates a file with a new name, and thus a new
    // event, even when called again on the same tree.
    static int count = 0;
    tree.Make("fence/" + std::to_string(++count));
    EXPECT_EQ(nextWake(watch), FolderWatch::Wake::Changed);
}

// One change applied to a prepared folder, the filter the watch is opened with, and whether that
// filter should let the change through.
struct FilterCase {
    const char* label;
    std::uint32_t filter;
    std::function<void(const std::string& folder)> change;
    bool wakes;
};

// GoogleTest finds this function by its name and argument type and uses it to show a case by its
// label.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.label;
}

void createFile(const std::string& folder)
{
    // The temporary stream is destroyed at the end of the statement, so the file is created and
    // closed before the function returns.
    std::ofstream(folder + "new.txt");
}
void createFolder(const std::string& folder)
{
    fs::create_directory(folder + "newdir");
}
void renameFolder(const std::string& folder)
{
    fs::rename(folder + "olddir", folder + "renamed");
}
void deleteFile(const std::string& folder)
{
    fs::remove(folder + "old.txt");
}
void renameFile(const std::string& folder)
{
    fs::rename(folder + "old.txt", folder + "other.txt");
}
void chmodFile(const std::string& folder)
{
    // Replacing the mode with owner read alone changes the file's attributes but neither its name
    // nor its contents.
    fs::permissions(folder + "old.txt", fs::perms::owner_read, fs::perm_options::replace);
}
void appendToFile(const std::string& folder)
{
    std::ofstream(folder + "old.txt", std::ios::app) << "more";
}
void truncateFile(const std::string& folder)
{
    // The file already holds the single byte "x", so its length stays 1. The watch must wake for
    // the truncation itself, not for a difference in size.
    fs::resize_file(folder + "old.txt", 1);
}
void createInSubfolder(const std::string& folder)
{
    std::ofstream(folder + "olddir/inner.txt");
}

constexpr std::uint32_t kAll =
    CHANGE_FILE_NAME | CHANGE_DIR_NAME | CHANGE_ATTRIBUTES | CHANGE_SIZE | CHANGE_LAST_WRITE;

// Cases expecting no wake matter as much as the others: they show that files and folders are told
// apart, that chmod and append stay within their own bits, and that a watch does not reach into
// subfolders. Labels become test names, so they must be unique and made of letters, digits and
// underscores.
const FilterCase kFilterCases[] = {
    {"file_created_file_names", CHANGE_FILE_NAME, createFile, true},
    {"file_created_folder_names", CHANGE_DIR_NAME, createFile, false},
    {"folder_created_folder_names", CHANGE_DIR_NAME, createFolder, true},
    {"folder_created_file_names", CHANGE_FILE_NAME, createFolder, false},
    {"folder_renamed_folder_names", CHANGE_DIR_NAME, renameFolder, true},
    {"file_deleted_file_names", CHANGE_FILE_NAME, deleteFile, true},
    {"file_renamed_file_names", CHANGE_FILE_NAME, renameFile, true},
    {"chmod_attributes", CHANGE_ATTRIBUTES, chmodFile, true},
    {"chmod_everything_else", kAll & ~CHANGE_ATTRIBUTES, chmodFile, false},
    {"append_last_write", CHANGE_LAST_WRITE, appendToFile, true},
    {"truncate_size", CHANGE_SIZE, truncateFile, true},
    {"append_names_and_attributes", CHANGE_FILE_NAME | CHANGE_ATTRIBUTES, appendToFile, false},
    {"subfolder_contents_not_watched", kAll, createInSubfolder, false},
    {"file_created_folder_filter_31", kAll, createFile, true},
};

class FolderWatchFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(FolderWatchFilter, WakesOnlyForItsChanges)
{
    const FilterCase& c = GetParam();
    test::TempTree tree;
    tree.Make("watched/old.txt", "x");
    tree.Make("watched/olddir/");
    tree.Make("fence/");
    FolderWatch watch;
    // The watch opens only after the folder has been filled, so the preparation itself cannot
    // count as a change.
    ASSERT_TRUE(watch.Open(tree.Path("watched/"), c.filter));

    c.change(tree.Path("watched/"));
    // Without the fence, a false ChangePending could merely mean that the event had not arrived
    // yet.
    fence(tree);
    EXPECT_EQ(watch.ChangePending(), c.wakes);
    if (c.wakes) {
        // Asking whether a change is pending does not use it up, so the wait must still return it.
        EXPECT_EQ(nextWake(watch), FolderWatch::Wake::Changed);
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, FolderWatchFilter, testing::ValuesIn(kFilterCases),
                         [](const testing::TestParamInfo<FilterCase>& info) { return info.param.label; });

}  // namespace

TEST(FolderWatch, StopWakesTheWaiterAndAnEarlierChangeComesFirst)
{
    test::TempTree tree;
    tree.Make("watched/");
    tree.Make("fence/");
    FolderWatch watch;
    ASSERT_TRUE(watch.Open(tree.Path("watched/"), kAll));

    Thread waiter;
    // Starts as Changed so that the expected Stopped can only have come from the watch.
    FolderWatch::Wake wake = FolderWatch::Wake::Changed;
    waiter.Start([&] { wake = watch.WaitForChange(); });
    // The waiter may not have begun waiting yet; a Stop that comes first must be kept for it and
    // not lost.
    watch.Stop();
    ASSERT_TRUE(waiter.Finished().Wait(10s));
    waiter.Join();
    EXPECT_EQ(wake, FolderWatch::Wake::Stopped);

    // The first Stop was used up by the waiter, and the watch goes on reporting. The fence makes
    // sure the change is recorded before the second Stop, so it has to be delivered first.
    tree.Make("watched/a.txt");
    fence(tree);
    watch.Stop();
    EXPECT_EQ(nextWake(watch), FolderWatch::Wake::Changed);
    EXPECT_EQ(nextWake(watch), FolderWatch::Wake::Stopped);
}

TEST(FolderWatch, MissingFolderOrAFileGivesNoWatch)
{
    test::TempTree tree;
    tree.Make("file.txt");
    FolderWatch watch;
    EXPECT_FALSE(watch.Open(tree.Path("missing/"), kAll));
    // With no folder to watch, the wait returns at once, so it is called directly without the
    // helper thread's time limit.
    EXPECT_EQ(watch.WaitForChange(), FolderWatch::Wake::Gone);
    EXPECT_FALSE(watch.Open(tree.Path("file.txt"), kAll));
}

TEST(FolderWatch, DeletedFolderReportsOneChangeThenGone)
{
    test::TempTree tree;
    tree.Make("watched/a.txt");
    FolderWatch watch;
    // The filter leaves out file names, so deleting a.txt does not count, and the single change
    // reported is the loss of the folder itself.
    ASSERT_TRUE(watch.Open(tree.Path("watched/"), CHANGE_DIR_NAME));
    fs::remove_all(tree.Path("watched"));
    EXPECT_EQ(nextWake(watch), FolderWatch::Wake::Changed);
    EXPECT_EQ(nextWake(watch), FolderWatch::Wake::Gone);
}

TEST(FolderWatch, TwoWatchesOfOneFolderKeepTheirOwnFiltersAndSurviveEachOther)
{
    test::TempTree tree;
    tree.Make("watched/");
    tree.Make("fence/");
    FolderWatch files, folders;
    ASSERT_TRUE(files.Open(tree.Path("watched/"), kAll));
    ASSERT_TRUE(folders.Open(tree.Path("watched"), CHANGE_DIR_NAME));  // the same folder, spelled without "/"

    tree.Make("watched/a.txt");
    fence(tree);
    EXPECT_TRUE(files.ChangePending());
    // Both watches cover the same folder, yet the new file passes only the filter that includes
    // file names.
    EXPECT_FALSE(folders.ChangePending());
    EXPECT_EQ(nextWake(files), FolderWatch::Wake::Changed);

    // Closing one watch must leave the other working; the new subfolder has to reach the watch
    // that remains.
    files.Close();
    tree.Make("watched/sub/");
    EXPECT_EQ(nextWake(folders), FolderWatch::Wake::Changed);
}
