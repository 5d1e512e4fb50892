// Widening dialogs to their titles as they are shown.
#include "dialogs/TitleWidth.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>

namespace moraine {

namespace {
// The caption's icon and its close, maximise and minimise buttons, with the frame's margins.
constexpr int kCaptionRoom = 140;
}  // namespace

int TitleWidth(const QWidget& window)
{
    QFont caption = QApplication::font("QMdiSubWindowTitleBar");
    caption.setBold(true);
    return QFontMetrics(caption).horizontalAdvance(window.windowTitle()) + kCaptionRoom;
}

TitleWidths::TitleWidths()
{
    if (qApp)
        qApp->installEventFilter(this);
}

TitleWidths::~TitleWidths()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TitleWidths::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
            const int needed = TitleWidth(*dialog);
            if (dialog->width() < needed && dialog->maximumWidth() >= needed)
                dialog->resize(needed, dialog->height());
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace moraine
