// Moraine's executable: the application object with the frame and the singletons of the higher
// layers wired into its start-up and exit.
#include "core/ZelkorApp.h"
#include "frame/QtPrompts.h"
#include "frame/ZKServerWnd.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName("Moraine");

    moraine::QtPrompts prompts;
    std::unique_ptr<moraine::ZKServerWnd> frame;
    moraine::ZelkorApp::Hooks hooks;
    hooks.createMainFrame = [&] {
        frame = std::make_unique<moraine::ZKServerWnd>(prompts, moraine::ZelkorApp::Instance()->Product());
        frame->show();
    };
    hooks.destroyMainWindow = [&] { frame.reset(); };

    moraine::ZelkorApp app(prompts, std::move(hooks));
    app.InitInstance();
    return qt.exec();
}
