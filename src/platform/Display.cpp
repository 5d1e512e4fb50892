// Screen metrics and scheme colours from Qt's application objects.
#include "platform/Display.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <cmath>

namespace moraine::platform {

// Reports the vertical dots per inch and three scheme colours, from live Qt state when a GUI
// application exists and from fixed constants otherwise. Nothing is cached, so each call sees the
// screen or palette of that moment.
int LogicalDpiY()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 96;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    return dpi > 0 ? dpi : 96;
}

uint32_t SystemColorValue(SystemColor which)
{
    // The cast fails for a plain QCoreApplication as well as for no application at all, so a
    // console run gets these constants too.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        switch (which) {
        case SystemColor::ButtonFace:
            return Rgb(0xC0, 0xC0, 0xC0);
        case SystemColor::Window:
            return Rgb(0xFF, 0xFF, 0xFF);
        case SystemColor::ActiveCaption:
            // Blue goes into bits 16 to 23, so this value comes back as 0x00800000.
            return Rgb(0x00, 0x00, 0x80);
        }
    }
    QPalette palette = QGuiApplication::palette();
    QColor color;
    switch (which) {
    case SystemColor::ButtonFace:
        color = palette.color(QPalette::Active, QPalette::Button);
        break;
    case SystemColor::Window:
        color = palette.color(QPalette::Active, QPalette::Base);
        break;
    case SystemColor::ActiveCaption:
        color = palette.color(QPalette::Active, QPalette::Highlight);
        break;
    }
    return Rgb(color.red(), color.green(), color.blue());
}

} // namespace moraine::platform
