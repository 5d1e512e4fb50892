// Painting the overlays once, on first use.
#include "lister/Overlays.h"

#include <QPainter>
#include <QPainterPath>

namespace moraine {

namespace {

QImage Blank()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage DrawShortcut()
{
    QImage image = Blank();
    QPainter p(&image);
    // A white box in the lower left corner with a bent arrow pointing up and to the right.
    p.fillRect(QRect(0, 7, 9, 9), Qt::white);
    p.setPen(Qt::black);
    p.drawRect(QRect(0, 7, 8, 8));
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shaft;
    shaft.moveTo(2.5, 14.0);
    shaft.quadTo(2.5, 10.0, 6.0, 10.0);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawPath(shaft);
    QPolygonF head;
    head << QPointF(5.0, 8.0) << QPointF(7.5, 10.0) << QPointF(5.0, 12.0);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
    return image;
}

QImage DrawShared()
{
    QImage image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A sleeve and an open hand under the icon's lower edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x00, 0x80));
    p.drawRect(QRectF(0.0, 11.0, 4.0, 5.0));
    p.setBrush(QColor(0xFF, 0xE0, 0xB0));
    p.setPen(QPen(Qt::black, 1.0));
    QPainterPath palm;
    palm.moveTo(4.0, 11.5);
    palm.lineTo(12.5, 11.5);
    palm.quadTo(15.0, 12.0, 12.5, 13.5);
    palm.lineTo(9.0, 13.5);
    palm.quadTo(8.0, 15.5, 4.0, 15.5);
    palm.closeSubpath();
    p.drawPath(palm);
    return image;
}

} // namespace

const QImage& ShortcutOverlay()
{
    static const QImage image = DrawShortcut();
    return image;
}

const QImage& SharedOverlay()
{
    static const QImage image = DrawShared();
    return image;
}

} // namespace moraine
