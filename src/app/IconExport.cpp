// moraine-icon FOLDER: writes Moraine's icon into FOLDER/hicolor/<n>x<n>/apps/moraine.png at every
// size, for installing into the desktop's icon theme.
#include "widgets/ProgramIcon.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: moraine-icon FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string failed = moraine::ExportProgramIcons(argv[1]);
    if (!failed.empty()) {
        std::fprintf(stderr, "moraine-icon: cannot write %s\n", failed.c_str());
        return 1;
    }
    return 0;
}
