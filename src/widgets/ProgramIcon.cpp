// Drawing Moraine's icon: a rounded blue tile holding two panes, the left one white (the source),
// the right one pale blue (the destination), with list rows once the size allows them.
#include "widgets/ProgramIcon.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace moraine {

namespace {

void DrawTile(QPainter& p, const QRectF& tile, qreal radius)
{
    QLinearGradient ground(tile.topLeft(), tile.bottomLeft());
    ground.setColorAt(0, QColor(0x3B, 0x82, 0xC4));
    ground.setColorAt(1, QColor(0x16, 0x4A, 0x7E));
    QPainterPath path;
    path.addRoundedRect(tile, radius, radius);
    p.fillPath(path, ground);
    p.setPen(QPen(QColor(0x0E, 0x33, 0x58), std::max(1.0, tile.width() / 32.0)));
    p.drawPath(path);
}

void DrawPane(QPainter& p, const QRectF& pane, const QColor& face, int size)
{
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRect(pane);
    if (size < 22)
        return;
    // A header band and list rows, as the lister draws them.
    const qreal unit = pane.height() / 10.0;
    p.setBrush(QColor(0x9C, 0xB4, 0xCC));
    p.drawRect(QRectF(pane.left(), pane.top(), pane.width(), unit));
    p.setBrush(QColor(0x5A, 0x6E, 0x82));
    const qreal inset = pane.width() / 8.0;
    for (int row = 0; row < 4; ++row) {
        const qreal y = pane.top() + unit * (2.2 + 2.0 * row);
        const qreal length = (pane.width() - 2 * inset) * (row % 2 ? 0.6 : 0.85);
        p.drawRect(QRectF(pane.left() + inset, y, length, std::max(1.0, unit * 0.7)));
    }
}

} // namespace

QImage DrawProgramIcon(int size)
{
    size = std::max(size, 1);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    const qreal edge = size / 16.0;
    const QRectF tile(edge * 0.5, edge * 0.5, size - edge, size - edge);
    DrawTile(p, tile, size / 6.0);
    // Two panes with a gap between them, like the two listers around the splitter.
    const qreal margin = std::max(2.0, std::floor(size * 3.0 / 16.0));
    const qreal gap = std::max(1.0, std::floor(size / 16.0));
    const qreal top = std::max(2.0, std::floor(size * 4.0 / 16.0));
    const qreal bottom = size - margin;
    const qreal paneWidth = std::floor((size - 2 * margin - gap) / 2);
    DrawPane(p, QRectF(margin, top, paneWidth, bottom - top), QColor(0xFF, 0xFF, 0xFF), size);
    DrawPane(p, QRectF(margin + paneWidth + gap, top, paneWidth, bottom - top), QColor(0xC8, 0xE0, 0xF6), size);
    return image;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : kProgramIconSizes)
        icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
    return icon;
}

std::string ExportProgramIcons(const std::string& folder)
{
    for (const int size : kProgramIconSizes) {
        const QString dir = QString::fromStdString(folder)
            + QStringLiteral("/hicolor/%1x%1/apps").arg(size);
        const QString file = dir + QLatin1Char('/') + QLatin1String(kProgramIconName) + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !DrawProgramIcon(size).save(file, "PNG"))
            return file.toStdString();
    }
    return {};
}

} // namespace moraine
