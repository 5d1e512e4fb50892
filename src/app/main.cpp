// Moraine's executable: the application object with the frame and the singletons of the higher
// layers wired into its start-up and exit.
#include "core/DirCache.h"
#include "core/Report.h"
#include "core/StartArguments.h"
#include "core/WatchList.h"
#include "core/ZelkorApp.h"
#include "core/Trace.h"
#include "frame/ListerPane.h"
#include "dialogs/QtPrompts.h"
#include "dialogs/TitleWidth.h"
#include "frame/StartupProbe.h"
#include "frame/StoreNotices.h"
#include "frame/ZKServerWnd.h"
#include "handlers/fileops/JobJournal.h"
#include "platform/Files.h"
#include "platform/CloseSignals.h"
#include "platform/IconProvider.h"
#include "settings/Preferences.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr const char* kTraceSource = "Zelkor";
}

int main(int argc, char** argv)
{
    // --help and --version answer before any window, or even the display, is asked for.
    if (moraine::WantsHelpOrVersion(std::vector<std::string>(argv + 1, argv + argc))) {
        const auto asked = moraine::ParseStartArguments(std::vector<std::string>(argv + 1, argv + argc), "/");
        const bool help = asked.action == moraine::StartArguments::Action::Help;
        std::fputs((help ? moraine::UsageText() : moraine::VersionText()).c_str(), stdout);
        return 0;
    }
    QApplication qt(argc, argv);
    // Qt has taken its own options (-platform, -display, ...) out of argv by now.
    std::error_code noFolder;
    const moraine::StartArguments start = moraine::ParseStartArguments(
        std::vector<std::string>(argv + 1, argv + argc), std::filesystem::current_path(noFolder).string());
    if (start.action == moraine::StartArguments::Action::Error) {
        std::fprintf(stderr, "%s\n%s", start.error.c_str(), moraine::UsageText().c_str());
        return 2;
    }
    QApplication::setApplicationName("Moraine");
    // Without a desktop session Qt knows no icon theme, though one may well be installed.
    moraine::platform::IconProvider::UseInstalledTheme();

    moraine::QtPrompts prompts;
    const moraine::TitleWidths titleWidths;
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
            moraine::MakeListerFactory(*preferences, *cache, zelkor.SystemImageList(), {},
                { start.folders[0], start.folders[1] }, { start.entries[0], start.entries[1] }),
            cache.get());
        frame->ShowPlaced();
        // The copies, moves and deletes an earlier run did not finish are asked about once the
        // window is up.
        QMetaObject::invokeMethod(
            &qt, [&] { if (frame) frame->OfferInterruptedJobs(); }, Qt::QueuedConnection);
        if (std::getenv("MORAINE_STARTUP_PROBE"))
            moraine::ReportFirstPaint(*frame);
        // What was wrong with the command line is said once the window is up.
        for (const std::string& problem : start.problems)
            QMetaObject::invokeMethod(
                &qt, [problem] { moraine::ReportMessage(problem, moraine::MB_OK | moraine::MB_ICONSTOP); }, Qt::QueuedConnection);
    };
    hooks.destroyDirCache = [&] { cache.reset(); };
    hooks.destroyMainWindow = [&] { frame.reset(); };
    hooks.destroyPreferences = [&] {
        preferences.reset();
        moraine::DisconnectStoreFromEventLoop(moraine::platform::UserStore());
    };

    // A folder nobody shows keeps its watch only while its cached copy needs one.
    watches.dir.SetKeepIdle([&](const std::string& path) { return cache && cache->FindSlot(path).found; });
    // The jobs keep their journals in the state folder, for a resume after a crash.
    moraine::JobJournal::SetStateFolder(moraine::platform::StateFolder());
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
