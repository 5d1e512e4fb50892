// The settings store: values and keys, the file it keeps, damaged files, interrupted and failed
// saves, and saves of two processes meeting in one file.
#include "platform/Store.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace moraine;
using platform::Store;

namespace {

constexpr const char* kKey = "Software\\Vorlund\\Moraine\\moraine.INI\\Main";

class StoreTest : public testing::Test {
protected:
    std::string Path() const { return m_tree.Path("config/Vorlund/Moraine.conf"); }
    std::string Bytes() const { return m_tree.Read("config/Vorlund/Moraine.conf"); }
    void WriteBytes(const std::string& bytes) { m_tree.Make("config/Vorlund/Moraine.conf", bytes); }
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_tree.Path("config/Vorlund")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempTree m_tree;
};

TEST_F(StoreTest, ValuesAndKeysSurviveAReopen)
{
    const std::string awkward
        = std::string("quote \" backslash \\ line\nfeed tab\t nul-free \x01 \x7f caf\xc3\xa9 \xff");
    {
        Store store(Path());
        EXPECT_EQ(store.State(), Store::FileState::Missing);
        EXPECT_TRUE(store.WriteInt(kKey, "Negative", -1));
        EXPECT_TRUE(store.WriteInt(kKey, "Big", 0x7FFFFFFF));
        EXPECT_TRUE(store.WriteString(kKey, "Awkward", awkward));
        EXPECT_TRUE(store.WriteString(kKey, "Empty", ""));
        EXPECT_TRUE(store.WriteString(kKey, "Decimal", "42"));
        EXPECT_TRUE(store.WriteString(kKey, "Hex", "0x10"));
        EXPECT_TRUE(store.WriteString(kKey, "Word", "12abc"));
        EXPECT_TRUE(store.WriteString(kKey, "name with = and \"", "v"));
        EXPECT_TRUE(store.CreateKey("Software\\Vorlund\\Moraine\\Bookmarks\\0\\0"));
        EXPECT_TRUE(store.CreateKey("Software\\Vorlund\\Moraine\\Bookmarks\\1"));
    }
    Store store(Path());
    EXPECT_EQ(store.State(), Store::FileState::Loaded);
    EXPECT_EQ(store.ReadInt(kKey, "Negative", 0), -1);
    EXPECT_EQ(store.ReadInt(kKey, "Big", 0), 0x7FFFFFFF);
    EXPECT_EQ(store.ReadString(kKey, "Awkward", ""), awkward);
    EXPECT_TRUE(store.HasValue(kKey, "Empty"));
    EXPECT_EQ(store.ReadString(kKey, "Empty", "fallback"), "");
    EXPECT_EQ(store.ReadString(kKey, "name with = and \"", ""), "v");
    EXPECT_TRUE(store.IsIntValue(kKey, "Big"));
    EXPECT_FALSE(store.IsIntValue(kKey, "Decimal"));

    // Integers are read whatever their stored type; what is no number gives the default.
    EXPECT_EQ(store.ReadInt(kKey, "Decimal", 7), 42);
    EXPECT_EQ(store.ReadInt(kKey, "Hex", 7), 16);
    EXPECT_EQ(store.ReadInt(kKey, "Word", 7), 7);
    EXPECT_EQ(store.ReadInt(kKey, "Awkward", 7), 7);
    EXPECT_EQ(store.ReadInt(kKey, "Missing", 7), 7);
    EXPECT_EQ(store.ReadInt("No\\Such\\Key", "Big", 7), 7);
    EXPECT_EQ(store.ReadString(kKey, "Big", "text"), "text");

    EXPECT_EQ(
        store.SubKeys("Software\\Vorlund\\Moraine\\Bookmarks"), (std::vector<std::string> { "0", "1" }));
    EXPECT_TRUE(store.DeleteKey("Software\\Vorlund\\Moraine\\Bookmarks"));
    EXPECT_FALSE(store.KeyExists("Software\\Vorlund\\Moraine\\Bookmarks\\0\\0"));
    EXPECT_FALSE(store.DeleteKey("Software\\Vorlund\\Moraine\\Bookmarks"));
    EXPECT_TRUE(store.KeyExists(kKey));
}

TEST_F(StoreTest, InvalidKeyNamesAreRefused)
{
    Store store(Path());
    for (const char* key : { "a\\\\b", "\\a", "a\\", "a\\b\nc" }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store.CreateKey(key));
        EXPECT_FALSE(store.WriteInt(key, "v", 1));
        EXPECT_EQ(store.ReadInt(key, "v", 5), 5);
    }
}

TEST_F(StoreTest, ABatchSavesOnceWhenItEnds)
{
    Store store(Path());
    {
        Store::Batch batch(store);
        store.WriteInt(kKey, "A", 1);
        store.WriteInt(kKey, "B", 2);
        EXPECT_FALSE(std::filesystem::exists(Path()));
    }
    EXPECT_EQ(Store(Path()).ReadInt(kKey, "B", 0), 2);
}

struct DamagedFile {
    const char* name;
    std::string bytes;
};

void PrintTo(const DamagedFile& file, std::ostream* os)
{
    *os << file.name;
}

class DamagedStore : public StoreTest, public testing::WithParamInterface<DamagedFile> { };

TEST_P(DamagedStore, GivesDefaultsAndKeepsTheFileUntilTheNextSave)
{
    WriteBytes(GetParam().bytes);
    {
        Store store(Path());
        EXPECT_EQ(store.State(), Store::FileState::Corrupt);
        EXPECT_NE(store.Problem().find("damaged"), std::string::npos) << store.Problem();
        EXPECT_EQ(store.ReadInt(kKey, "CacheSize", 10), 10);
        EXPECT_EQ(store.ReadString(kKey, "Email", "none"), "none");
        EXPECT_EQ(Bytes(), GetParam().bytes);

        EXPECT_TRUE(store.WriteInt(kKey, "CacheSize", 20));
    }
    Store reread(Path());
    EXPECT_EQ(reread.State(), Store::FileState::Loaded);
    EXPECT_EQ(reread.ReadInt(kKey, "CacheSize", 10), 20);
    EXPECT_EQ(m_tree.Read("config/Vorlund/Moraine.conf.bad"), GetParam().bytes);
}

std::string GoodFile()
{
    return "; Moraine settings store, format 1\n"
           "[Software\\Vorlund\\Moraine\\moraine.INI\\Main]\n"
           "\"CacheSize\"=dword:0000000f\n"
           "\"Email\"=\"me@example.org\"\n"
           "; end\n";
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStore,
    testing::Values(DamagedFile { "Empty", "" },
        DamagedFile { "Garbage", "\x89PNG\r\n\x1a\n\x00\x01garbage" },
        DamagedFile { "TruncatedMidLine", GoodFile().substr(0, GoodFile().size() / 2) },
        DamagedFile { "TruncatedAtALine", GoodFile().substr(0, GoodFile().find("\"Email\"")) },
        DamagedFile { "BadEscape", "; Moraine settings store, format 1\n[K]\n\"a\"=\"\\q\"\n; end\n" },
        DamagedFile { "ShortNumber", "; Moraine settings store, format 1\n[K]\n\"a\"=dword:12\n; end\n" },
        DamagedFile { "ValueOutsideKey", "; Moraine settings store, format 1\n\"a\"=\"b\"\n; end\n" },
        DamagedFile { "TextAfterEnd", GoodFile() + "[K]\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, AFileThatIsNoFileIsUnreadable)
{
    std::filesystem::create_directories(Path());
    Store store(Path());
    EXPECT_EQ(store.State(), Store::FileState::Unreadable);
    EXPECT_FALSE(store.Problem().empty());
    EXPECT_EQ(store.ReadInt(kKey, "CacheSize", 10), 10);
}

// A save killed at any stage leaves a readable store: the old one before the rename, the new one
// after it; the temporary file it left is removed by the next save.
struct Interruption {
    const char* name;
    Store::SaveStage stage;
    int expected;
};

void PrintTo(const Interruption& interruption, std::ostream* os)
{
    *os << interruption.name;
}

class InterruptedSave : public StoreTest, public testing::WithParamInterface<Interruption> { };

TEST_P(InterruptedSave, LeavesAReadableStore)
{
    // Forked, not re-run: the child must see this test's own files.
    GTEST_FLAG_SET(death_test_style, "fast");
    {
        Store store(Path());
        store.WriteInt(kKey, "CacheSize", 1);
        store.WriteString(kKey, "Filler", std::string(1 << 20, 'x'));
    }
    const std::string before = Bytes();
    const std::string path = Path();
    EXPECT_EXIT(
        {
            Store store(path);
            store.SetSaveObserver([stage = GetParam().stage](Store::SaveStage now) {
                if (now == stage)
                    std::raise(SIGKILL);
            });
            store.WriteInt(kKey, "CacheSize", 2);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");

    // Killed before the rename, the save left its temporary file behind.
    EXPECT_EQ(FolderEntries().size(), GetParam().stage == Store::SaveStage::Replaced ? 2u : 3u);
    Store after(Path());
    ASSERT_EQ(after.State(), Store::FileState::Loaded) << after.Problem();
    EXPECT_EQ(after.ReadInt(kKey, "CacheSize", 0), GetParam().expected);
    if (GetParam().expected == 1) {
        EXPECT_EQ(Bytes(), before);
    }

    after.WriteInt(kKey, "Later", 1);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "Moraine.conf", "Moraine.conf.lock" }));
}

INSTANTIATE_TEST_SUITE_P(Stages, InterruptedSave,
    testing::Values(Interruption { "TempFileOpened", Store::SaveStage::TempFileOpened, 1 },
        Interruption { "HalfWritten", Store::SaveStage::HalfWritten, 1 },
        Interruption { "TempFileSynced", Store::SaveStage::TempFileSynced, 1 },
        Interruption { "Replaced", Store::SaveStage::Replaced, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

// A full disk shows as a failed write: the save reports it, the old file stays, the change is held
// and goes with the next save that succeeds.
TEST_F(StoreTest, AFailedWriteKeepsTheOldFileAndTheChange)
{
    Store store(Path());
    store.WriteInt(kKey, "CacheSize", 1);
    const std::string before = Bytes();

    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    bool saved = store.WriteString(kKey, "Filler", std::string(64 << 10, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "Moraine.conf", "Moraine.conf.lock" }));
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(Store(Path()).ReadString(kKey, "Filler", "").size(), 64u << 10);
}

// Two running programs share the file: each save keeps what the other saved meanwhile.
TEST_F(StoreTest, SavesOfTwoProgramsMeet)
{
    Store first(Path());
    Store second(Path());
    first.WriteInt(kKey, "FromFirst", 1);
    first.WriteInt(kKey, "Both", 1);
    first.CreateKey("Software\\Vorlund\\Moraine\\Bookmarks\\0");
    second.WriteInt(kKey, "FromSecond", 2);
    second.WriteInt(kKey, "Both", 2);
    second.DeleteKey("Software\\Vorlund\\Moraine\\Bookmarks");

    Store third(Path());
    EXPECT_EQ(third.ReadInt(kKey, "FromFirst", 0), 1);
    EXPECT_EQ(third.ReadInt(kKey, "FromSecond", 0), 2);
    EXPECT_EQ(third.ReadInt(kKey, "Both", 0), 2);
    EXPECT_FALSE(third.KeyExists("Software\\Vorlund\\Moraine\\Bookmarks"));
    EXPECT_EQ(second.ReadInt(kKey, "FromFirst", 0), 1);
}

// A save clears only the temporary files of its own naming; the user's own files beside the store
// stay, whatever their names look like.
TEST_F(StoreTest, ASaveRemovesOnlyItsOwnLeftOverTemporaryFiles)
{
    for (const char* name : { "Moraine.conf.backup", "Moraine.conf.tmp-Ab12Cd", "Moraine.conf.tmp-x",
             "Moraine.conf.tmp-Ab12C!", "Moraine.conf.old123" })
        m_tree.Make(std::string("config/Vorlund/") + name, "mine");
    Store store(Path());
    ASSERT_TRUE(store.WriteInt(kKey, "CacheSize", 3));
    EXPECT_EQ(FolderEntries(),
        (std::vector<std::string> { "Moraine.conf", "Moraine.conf.backup", "Moraine.conf.lock",
            "Moraine.conf.old123", "Moraine.conf.tmp-Ab12C!", "Moraine.conf.tmp-x" }));
    EXPECT_EQ(m_tree.Read("config/Vorlund/Moraine.conf.backup"), "mine");
}

// Only a regular file is read: a FIFO in the store's place is refused at once instead of holding
// the start until some other program writes to it.
TEST_F(StoreTest, AFifoInPlaceOfTheStoreIsRefusedAtOnce)
{
    std::filesystem::create_directories(m_tree.Path("config/Vorlund"));
    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
    auto opened = std::async(std::launch::async, [&] { return Store(Path()).State(); });
    if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        int writer = ::open(Path().c_str(), O_WRONLY | O_NONBLOCK); // lets the stuck reader go
        ::close(writer);
        FAIL() << "opening a FIFO as the store blocked";
    }
    EXPECT_EQ(opened.get(), Store::FileState::Unreadable);
}

// A store kept elsewhere and linked into place stays a link: the save replaces the file it leads to.
TEST_F(StoreTest, ALinkedStoreIsWrittenThroughToItsTarget)
{
    m_tree.Make("dotfiles/");
    std::filesystem::create_directories(m_tree.Path("config/Vorlund"));
    std::filesystem::create_symlink("../../dotfiles/moraine.conf", Path());
    {
        Store store(Path());
        ASSERT_TRUE(store.WriteInt(kKey, "CacheSize", 7));
        ASSERT_TRUE(store.WriteInt(kKey, "CacheSize", 8)); // and again, onto the file it made there
    }
    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(Store(m_tree.Path("dotfiles/moraine.conf")).ReadInt(kKey, "CacheSize", 0), 8);
    EXPECT_EQ(Store(Path()).ReadInt(kKey, "CacheSize", 0), 8);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "Moraine.conf", "Moraine.conf.lock" }));
}

// A store whose file, or whose folder, is a link into a folder of another user is never saved
// there: the other user's file stays as it was, nothing is made in that folder, the failure is
// said once and the settings stay in memory.
TEST_F(StoreTest, ALinkIntoAnotherUsersFolderIsNotWrittenThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    constexpr uid_t kOther = 65534;
    for (const bool folderLink : { false, true }) {
        SCOPED_TRACE(folderLink ? "the folder is a link" : "the file is a link");
        std::filesystem::remove_all(m_tree.Path("config"));
        std::filesystem::remove_all(m_tree.Path("theirs"));
        m_tree.Make("theirs/Moraine.conf", "; theirs\n");
        ASSERT_EQ(::chown(m_tree.Path("theirs").c_str(), kOther, kOther), 0);
        ASSERT_EQ(::chown(m_tree.Path("theirs/Moraine.conf").c_str(), kOther, kOther), 0);
        std::filesystem::create_directories(m_tree.Path("config"));
        if (folderLink) {
            std::filesystem::create_directory_symlink(m_tree.Path("theirs"), m_tree.Path("config/Vorlund"));
        } else {
            std::filesystem::create_directories(m_tree.Path("config/Vorlund"));
            std::filesystem::create_symlink(m_tree.Path("theirs/Moraine.conf"), Path());
        }
        Store store(Path());
        std::vector<std::string> shown;
        store.SetSaveFailureHandler([&](const std::string& text) { shown.push_back(text); });
        EXPECT_FALSE(store.WriteInt(kKey, "CacheSize", 2));
        EXPECT_FALSE(store.WriteInt(kKey, "CacheSize", 3));
        EXPECT_EQ(store.ReadInt(kKey, "CacheSize", 0), 3);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("belongs to another user"), std::string::npos) << shown[0];
        EXPECT_EQ(m_tree.Read("theirs/Moraine.conf"), "; theirs\n");
        std::vector<std::string> inTheirs;
        for (const auto& entry : std::filesystem::directory_iterator(m_tree.Path("theirs")))
            inTheirs.push_back(entry.path().filename().string());
        EXPECT_EQ(inTheirs, std::vector<std::string> { "Moraine.conf" });
        struct stat st { };
        ASSERT_EQ(::stat(m_tree.Path("theirs/Moraine.conf").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOther);
    }
}

// The folders a save makes are private whatever the umask.
TEST_F(StoreTest, TheFoldersASaveMakesAreThisUsersOnly)
{
    for (mode_t mask : { 0000, 0022, 0077 }) {
        SCOPED_TRACE(mask);
        std::filesystem::remove_all(m_tree.Path("config"));
        mode_t previous = ::umask(mask);
        bool saved = Store(Path()).WriteInt(kKey, "CacheSize", 1);
        ::umask(previous);
        ASSERT_TRUE(saved);
        for (const char* folder : { "config", "config/Vorlund" })
            EXPECT_EQ(std::filesystem::status(m_tree.Path(folder)).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_all)
                << folder;
    }
}

// The writer's file is about as big as what was read, and never one the reader would refuse.
TEST_F(StoreTest, TheWrittenFileStaysReadable)
{
    // One deep key line: its parents are implied, and writing a line for each would repeat the
    // long path once per level.
    std::string deep;
    for (int level = 0; level < 200; ++level)
        deep += (level ? "\\" : "") + std::string(200, static_cast<char>('a' + level % 26));
    const std::string file = "; Moraine settings store, format 1\n[" + deep + "]\n\"v\"=dword:00000001\n; end\n";
    WriteBytes(file);
    {
        Store store(Path());
        ASSERT_EQ(store.State(), Store::FileState::Loaded);
        ASSERT_TRUE(store.WriteInt(kKey, "CacheSize", 1));
    }
    EXPECT_LT(Bytes().size(), file.size() + 200);
    EXPECT_EQ(Store(Path()).ReadInt(deep, "v", 0), 1);

    // Values too big to be read back are not written at all: the old file stays.
    const std::string before = Bytes();
    Store store(Path());
    {
        Store::Batch batch(store);
        // 5 MB of control bytes, written as "\x01" each.
        for (int i = 0; i < 5; ++i)
            store.WriteString(kKey, "Big" + std::to_string(i), std::string(1 << 20, '\x01'));
    }
    EXPECT_EQ(Bytes(), before);
    EXPECT_NE(store.SaveProblem().find("more than a store may hold"), std::string::npos) << store.SaveProblem();
    EXPECT_EQ(Store(Path()).State(), Store::FileState::Loaded);
}

// A failed save is put to the handler once, however many saves fail after it; a later success
// clears the problem.
TEST_F(StoreTest, AFailedSaveIsReportedOnce)
{
    Store store(Path());
    ASSERT_TRUE(store.WriteInt(kKey, "CacheSize", 1));
    std::vector<std::string> shown;
    store.SetSaveFailureHandler([&](const std::string& text) { shown.push_back(text); });

    std::filesystem::remove(Path());
    std::filesystem::create_directories(Path() + "/"); // a folder where the file should go
    EXPECT_FALSE(store.WriteInt(kKey, "CacheSize", 2));
    EXPECT_FALSE(store.WriteInt(kKey, "CacheSize", 3));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(Path()), std::string::npos) << shown[0];
    EXPECT_EQ(store.SaveProblem(), shown[0]);

    std::filesystem::remove(Path());
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.SaveProblem(), "");
    EXPECT_EQ(Store(Path()).ReadInt(kKey, "CacheSize", 0), 3);
}

// With a scheduler the writes of one command are one save: the first write asks for it, the rest
// only join it.
TEST_F(StoreTest, WithASchedulerManyWritesAreOneSave)
{
    Store store(Path());
    int scheduled = 0, saves = 0;
    store.SetSaveScheduler([&] { ++scheduled; });
    store.SetSaveObserver([&](Store::SaveStage stage) { saves += stage == Store::SaveStage::Replaced; });
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(store.WriteInt(kKey, "Width" + std::to_string(i), i));
    EXPECT_EQ(scheduled, 1);
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(std::filesystem::exists(Path()));
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Store(Path()).ReadInt(kKey, "Width19", 0), 19);
    store.WriteInt(kKey, "Width0", 100);
    EXPECT_EQ(scheduled, 2) << "a write after the save asks again";
}

TEST(ProfileName, IsTheExecutableNameWithoutExtensionAndIni)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/usr/bin/moraine", "moraine.INI" },
        { "C:/Programs/Moraine.exe", "Moraine.INI" },
        { "moraine", "moraine.INI" },
        { "/opt/.hidden", ".hidden.INI" },
        { "", "moraine.INI" },
    };
    for (const auto& [exe, profile] : cases)
        EXPECT_EQ(platform::ProfileNameFor(exe), profile) << exe;
}

TEST(UserStorePath, FollowsXdgConfigHome)
{
    std::string path = platform::UserStorePath();
    EXPECT_EQ(path, std::string(std::getenv("XDG_CONFIG_HOME")) + "/Vorlund/Moraine.conf");
}

} // namespace
