// Moraine's executable: the application object with the frame and the singletons of the higher
// layers wired into its start-up and exit.
#include "core/DirCache.h"
#include "core/WatchList.h"
#include "core/ZelkorApp.h"
#include "core/Trace.h"
#include "frame/ListerPane.h"
#include "frame/QtPrompts.h"
#include "frame/StoreNotices.h"
#include "frame/ZKServerWnd.h"
#include "platform/CloseSignals.h"
#include "platform/IconProvider.h"
#include "settings/Preferences.h"

#include <QApplication>

#include <memory>

namespace {
constexpr const char* kTraceSource = "Zelkor";
}

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName("Moraine");
    // Without a desktop session Qt knows no icon theme, though one may well be installed.
    moraine::platform::IconProvider::UseInstalledTheme();

    moraine::QtPrompts prompts;
    // The folder and tree watches live for the whole run and go after the frame, whose listers'
    // jobs are over by then.
    moraine::ProcessWatchLists watches;
    std::unique_ptr<moraine::Preferences> preferences;
    std::unique_ptr<moraine::DirCache> cache;
    std::unique_ptr<moraine::ZKServerWnd> frame;
    moraine::ZelkorApp::Hooks hooks;
    hooks.createPreferences = [&] {
        moraine::ConnectStoreToEventLoop(moraine::platform::UserStore());
        preferences = std::make_unique<moraine::Preferences>();
    };
    hooks.loadPreferences = [&] { preferences->LoadPreferences(); };
    hooks.createDirCache = [&] { cache = std::make_unique<moraine::DirCache>(preferences->cache.CacheSize); };
    hooks.createMainFrame = [&] {
        moraine::ZelkorApp& zelkor = *moraine::ZelkorApp::Instance();
        frame = std::make_unique<moraine::ZKServerWnd>(prompts, zelkor.Product(), *preferences,
            moraine::MakeListerFactory(*preferences, *cache, zelkor.SystemImageList()), cache.get());
        frame->ShowPlaced();
    };
    hooks.destroyDirCache = [&] { cache.reset(); };
    hooks.destroyMainWindow = [&] { frame.reset(); };
    hooks.destroyPreferences = [&] {
        preferences.reset();
        moraine::DisconnectStoreFromEventLoop(moraine::platform::UserStore());
    };

    // A folder nobody shows keeps its watch only while its cached copy needs one.
    watches.dir.SetKeepIdle([&](const std::string& path) { return cache && cache->FindSlot(path).found; });
    moraine::ZelkorApp app(prompts, std::move(hooks));
    app.InitInstance();
    // A logout, kill or closed terminal closes the program as the user would, so its log goes
    // and the next start offers no bug report.
    moraine::platform::CloseSignals closeSignals([&](int) {
        if (frame)
            frame->QuitRequested();
        else
            QCoreApplication::quit();
    });
    if (closeSignals.Installed())
        TRACE("Close signals handled");
    return qt.exec();
}
