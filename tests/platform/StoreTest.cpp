// The settings store: values and keys, the file it keeps, damaged files, interrupted and failed
// saves, and saves of two processes meeting in one file.
#include "platform/Store.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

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
