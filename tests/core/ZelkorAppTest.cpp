// Start-up and exit: the order in which the application brings up and takes down its singletons.
#include "core/ZelkorApp.h"
#include "core/Trace.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moraine;

// Runs one application life from start to exit with each hook appending its name to a shared list,
// so the final comparison fixes the whole order at once. A log planted beforehand plays a crashed
// run, which makes the bug report offer observable from the first hook. Some hooks also read the
// new log or the singleton to check what must already exist at that moment.
TEST(ZelkorApp, StartsAndEndsInOrderAndLeavesNoLog)
{
    test::TempTree tree;
    test::ScriptedPrompts prompts;
    tree.Make("Moraine.Log", "a crashed run");
    std::vector<std::string> steps;
    auto log = [&] { return tree.Read("Moraine.Log"); };

    ZelkorApp::Hooks hooks;
    hooks.setStoreRoot = [&] {
        // The crash report comes before anything else.
        EXPECT_EQ(prompts.BugReportsOffered().size(), 1u);
        steps.push_back("store");
    };
    hooks.createPreferences = [&] { steps.push_back("create prefs"); };
    hooks.loadPreferences = [&] {
        EXPECT_NE(log().find("Prefs load\r\n"), std::string::npos);
        steps.push_back("load prefs");
    };
    hooks.createDirCache = [&] { steps.push_back("create cache"); };
    hooks.createMainFrame = [&] {
        EXPECT_EQ(ZelkorApp::Instance()->Product().fullTitle, "Moraine 98");
        steps.push_back("create frame");
    };
    hooks.destroyDirCache = [&] { steps.push_back("destroy cache"); };
    hooks.destroyMainWindow = [&] {
        EXPECT_NE(log().find("App destruction\r\n"), std::string::npos);
        // The frame gives the cache back while it goes; only once.
        ZelkorApp::Instance()->DestroyDirCache();
        // The second call must not reach the hook again. As this step is recorded only afterwards,
        // "destroy cache" appears once and before "destroy frame".
        ZelkorApp::Instance()->DestroyDirCache();
        steps.push_back("destroy frame");
    };
    hooks.destroyPreferences = [&] {
        // The log outlives the preferences, the last thing taken down by a hook, and is gone only
        // after the application object ends.
        EXPECT_TRUE(tree.Exists("Moraine.Log"));
        steps.push_back("destroy prefs");
    };
    {
        ZelkorApp app(prompts, std::move(hooks), tree.Root());
        EXPECT_TRUE(app.InitInstance());
        EXPECT_EQ(ZelkorApp::Instance(), &app);
    }
    EXPECT_EQ(ZelkorApp::Instance(), nullptr);
    EXPECT_EQ(steps,
        (std::vector<std::string> { "store", "create prefs", "load prefs", "create cache", "create frame",
            "destroy cache", "destroy frame", "destroy prefs" }));
    EXPECT_FALSE(tree.Exists("Moraine.Log"));
}
