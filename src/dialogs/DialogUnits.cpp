// Dialog units from the widget's font metrics.
#include "dialogs/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

namespace moraine {

QSize DialogUnitsToPixels(const QWidget& widget, int width, int height)
{
    const QFontMetrics metrics = widget.fontMetrics();
    // The average over both alphabets, as the dialog layouts were measured.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int averageWidth = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    return QSize(width * averageWidth / 4, height * metrics.height() / 8);
}

}  // namespace moraine
