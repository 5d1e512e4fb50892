// How soon a file another program writes into a shown folder appears in the lister while
// Moraine is the active program: the real frame and listers, the real folder watch, a shell
// writing the file, timed until the row is in the list's table.
#include "core/DirCache.h"
#include "core/ItemTable.h"
#include "core/WatchList.h"
#include "frame/ListerPane.h"
#include "frame/MainView.h"
#include "dialogs/QtPrompts.h"
#include "frame/ZKServerWnd.h"
#include "handlers/ListControl.h"
#include "lister/ZKListerWnd.h"
#include "platform/IconProvider.h"
#include "platform/MessageQueue.h"
#include "platform/Store.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// Each round has a shell write a new file into the shown folder, then keeps the event loop turning
// until the lister's table holds a row of that name. The clock starts before the shell does, so
// its start and exit count in the delay. Settings, state and the shown folder lie in a scratch
// folder set up through the environment before the application object exists. The program fails if
// a row takes more than ten seconds, and otherwise prints the median and the longest delay.
extern char** environ;

using namespace moraine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 10;

bool WriteFromOtherProcess(const std::string& path)
{
    // The path stands in single quotes, so it must not contain one itself.
    const std::string script = "echo data > '" + path + "'";
    const char* argv[] = { "/bin/sh", "-c", script.c_str(), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    // Waits for the shell to end, so the file is complete before the caller starts looking for its
    // row.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the event loop until `done` or the limit; whether `done` came.
template <typename Done> bool PumpUntil(Done done, std::chrono::milliseconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    // The condition is tested before the limit, so one that already holds returns true without
    // handling any event.
    while (!done()) {
        if (Clock::now() > end)
            return false;
        // Both queues need turning: the program's own messages and Qt's events. Qt gets at most 5
        // ms a pass, so the condition is tested often.
        ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Everything the frame keeps goes to a scratch folder, never to the user's.
    std::string root = (std::filesystem::temp_directory_path() / "moraine-changebench-XXXXXX").string();
    if (!::mkdtemp(root.data()))
        return 1;
    for (const char* sub : { "/config", "/state", "/runtime", "/shown" })
        std::filesystem::create_directories(root + sub);
    // The XDG rules want the runtime folder open to its owner only.
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Created after the variables are set, because Qt picks its platform plugin here.
    QApplication app(argc, argv);
    // The final slash matters: this string is compared with the lister's current path.
    const std::string shown = root + "/shown/";

    std::vector<double> delays;
    {
        // The frame is declared last and so destroyed first, before the prompts, preferences,
        // cache and icons it was given. The block ends before the scratch folder is removed.
        QtPrompts prompts;
        ProcessWatchLists watches;
        platform::Store store(root + "/config/Moraine.conf");
        Preferences prefs(store);
        prefs.LoadPreferences();
        // Set before the frame is made, so that the first lister starts in the watched folder.
        SetStartupDir(prefs.profile(), 0, shown);
        DirCache cache(prefs.cache.CacheSize);
        platform::IconProvider images;
        ZKServerWnd frame(prompts, ProductInfo::Moraine(), prefs, MakeListerFactory(prefs, cache, images), &cache);
        frame.show();
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        ZKListerWnd& lister = static_cast<ListerPane&>(frame.View()->Lister(0)).Lister();
        auto shows = [&](const std::string& name) {
            const ItemTable& table = lister.List().Table();
            // Holds the table while the name is looked up.
            auto hold = table.Hold();
            return table.DisplayIndexOf(name) >= 0;
        };
        // Lets the window become active and the first listing finish, so that neither falls into
        // the first round's time.
        PumpUntil([&] { return QGuiApplication::applicationState() == Qt::ApplicationActive
                        && lister.CurrentPath() == shown && !lister.List().IsLoading(); },
            std::chrono::seconds(10));
        for (int round = 0; round < kRounds; ++round) {
            // Apart from the previous round by more than the folder's re-read pace.
            PumpUntil([] { return false; }, std::chrono::milliseconds(700));
            // A new name each round, so a row left from an earlier round cannot end the wait.
            const std::string name = "download-" + std::to_string(round) + ".iso";
            const Clock::time_point start = Clock::now();
            if (!WriteFromOtherProcess(shown + name))
                return 1;
            if (!PumpUntil([&] { return shows(name); }, std::chrono::seconds(10))) {
                std::printf("external change not shown within 10 s\n");
                return 1;
            }
            delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::sort(delays.begin(), delays.end());
    // With 10 sorted delays, index 5 is the sixth smallest, and the last one is the longest.
    std::printf("external change shown after (ms): %.0f median, %.0f at most, of %d (target: under 1500)\n",
        delays[delays.size() / 2], delays.back(), kRounds);
    std::filesystem::remove_all(root);
    return 0;
}
