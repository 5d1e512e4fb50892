// The program's store on the event loop: the writes of one command are one save, and a save that
// fails is put to the user once.
#include "core/Report.h"
#include "frame/StoreNotices.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace moraine;
using platform::Store;

namespace {

constexpr const char* kKey = "Software\\Vorlund\\Moraine\\moraine.INI\\Listview Columns";

// Delivers posted events until `done` holds (a generous limit, never a fixed wait).
bool ProcessUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

class StoreNoticesTest : public testing::Test {
protected:
    void SetUp() override { SetFallbackPrompts(&prompts); }
    void TearDown() override { SetFallbackPrompts(nullptr); }

    test::TempTree tree;
    test::ScriptedPrompts prompts;
};

TEST_F(StoreNoticesTest, TheWritesOfOneCommandAreOneSave)
{
    Store store(tree.Path("Moraine.conf"));
    int saves = 0;
    store.SetSaveObserver([&](Store::SaveStage stage) { saves += stage == Store::SaveStage::Replaced; });
    ConnectStoreToEventLoop(store);
    for (int i = 0; i < 12; ++i) // one command's writes, as the column widths of a list
        store.WriteInt(kKey, "Width0_4_" + std::to_string(i), 50 + i);
    EXPECT_EQ(saves, 0);
    ASSERT_TRUE(ProcessUntil([&] { return saves > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Store(tree.Path("Moraine.conf")).ReadInt(kKey, "Width0_4_11", 0), 61);

    store.WriteInt(kKey, "Width0_4_0", 7);
    DisconnectStoreFromEventLoop(store); // at exit: what is left is saved at once
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(Store(tree.Path("Moraine.conf")).ReadInt(kKey, "Width0_4_0", 0), 7);
}

TEST_F(StoreNoticesTest, AFailedSaveIsShownOnce)
{
    const std::string path = tree.Path("Moraine.conf");
    std::filesystem::create_directories(path + "/"); // a folder where the file should go
    Store store(path);
    ConnectStoreToEventLoop(store);
    int failures = 0;
    for (int command = 0; command < 3; ++command) {
        store.WriteInt(kKey, "Width0_4_0", command);
        ASSERT_TRUE(ProcessUntil([&] { return store.SaveProblem() != ""; }));
        QCoreApplication::processEvents();
        failures += prompts.Questions().size() == 1;
    }
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(path), std::string::npos) << prompts.Questions()[0].text;
    EXPECT_EQ(failures, 3);
    DisconnectStoreFromEventLoop(store);
    EXPECT_EQ(prompts.Questions().size(), 1u) << "nothing is shown at exit";
}

} // namespace
