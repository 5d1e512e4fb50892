// The drawings, one function per kind, in whole pixels of a 16 x 16 grid (the curved parts
// antialiased), so they stay sharp at the lists' size.
#include "platform/DrawnIcons.h"

#include <QPainter>
#include <QPolygon>

#include <optional>

namespace moraine::platform {

namespace {

// Picks a drawing from theme icon names and paints it into a fresh pixmap. DrawnIconFor puts the
// generic name, then the specific one, through the ordered tests of KindOfName. DrawIcon prepares
// a transparent canvas and a painter, and Draw hands that painter to the routine for the kind;
// Page and Lines are building blocks for the paper-like kinds. The routines change pen, brush and
// antialiasing without restoring them, which works because each picture gets its own painter.
const QColor kEdge(100, 100, 100);
const QColor kPaper(255, 255, 255);
const QColor kFold(215, 215, 215);
const QColor kInkLine(140, 140, 140);
const QColor kFolderBody(236, 192, 80);
const QColor kFolderTab(212, 164, 52);
const QColor kFolderEdge(156, 112, 24);
const QColor kFolderLight(250, 224, 150);
const QColor kGreen(40, 170, 70);

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The kind a single theme name points at, if any.
std::optional<DrawnIcon> KindOfName(std::string_view name)
{
    if (name == "folder" || name.starts_with("folder-") || name == "inode-directory")
        return DrawnIcon::Folder;
    if (name.starts_with("drive-") || name.starts_with("media-"))
        return DrawnIcon::Drive;
    // Has to come before the "network-" test below, which matches this name as well and would
    // answer Network.
    if (name == "network-server")
        return DrawnIcon::Server;
    if (name.starts_with("network-"))
        return DrawnIcon::Network;
    if (name.starts_with("x-office-") || name == "application-pdf")
        return DrawnIcon::Document;
    if (name.starts_with("image-"))
        return DrawnIcon::Image;
    if (name.starts_with("audio-"))
        return DrawnIcon::Audio;
    if (name.starts_with("video-"))
        return DrawnIcon::Video;
    // The substring tests catch specific names with no common prefix, such as
    // "application-x-compressed-tar".
    if (name == "package-x-generic" || Contains(name, "archive") || Contains(name, "compressed")
        || Contains(name, "-zip") || Contains(name, "-tar") || Contains(name, "-rar")
        || Contains(name, "-7z"))
        return DrawnIcon::Archive;
    // "text-x-script" also begins with "text-", so this test must stay ahead of the plain text one
    // or scripts would show as lined paper.
    if (name == "text-x-script" || name == "application-x-executable" || Contains(name, "shellscript"))
        return DrawnIcon::Program;
    if (name.starts_with("text-"))
        return DrawnIcon::Text;
    return std::nullopt;
}

// A sheet of paper with its top-right corner folded, over the middle twelve columns.
void Page(QPainter& p)
{
    QPolygon outline;
    outline << QPoint(2, 0) << QPoint(9, 0) << QPoint(13, 4) << QPoint(13, 15) << QPoint(2, 15);
    p.setPen(kEdge);
    p.setBrush(kPaper);
    p.drawPolygon(outline);
    QPolygon fold;
    fold << QPoint(9, 0) << QPoint(9, 4) << QPoint(13, 4);
    p.setBrush(kFold);
    p.drawPolygon(fold);
}

void Lines(QPainter& p, int firstY, const QColor& color)
{
    p.setPen(color);
    // Ends at row 13 to keep clear of the page's bottom edge on row 15. A start of 6 gives four
    // lines (6, 8, 10, 12), a start of 9 gives three (9, 11, 13).
    for (int y = firstY; y <= 13; y += 2)
        p.drawLine(4, y, 11, y);
}

void Folder(QPainter& p)
{
    p.setPen(kFolderEdge);
    p.setBrush(kFolderTab);
    // With a one-pixel pen and no antialiasing, drawRect covers one pixel more than the width and
    // height given. The tab takes columns 0 to 6 and rows 2 to 5; the body, drawn next from row 4,
    // covers its lower part.
    p.drawRect(0, 2, 6, 3);
    p.setBrush(kFolderBody);
    p.drawRect(0, 4, 15, 10);
    p.setPen(kFolderLight);
    p.drawLine(1, 5, 14, 5);
}

void Image(QPainter& p)
{
    p.setPen(kEdge);
    p.setBrush(kPaper);
    p.drawRect(0, 2, 15, 11);
    p.fillRect(2, 4, 12, 8, QColor(140, 200, 245));
    // Turned on only after the frame and the sky, so their straight edges stay on whole pixels
    // while the sun and hill are smoothed.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 40));
    p.drawEllipse(QPointF(10.5, 6.5), 1.8, 1.8);
    QPolygon hill;
    hill << QPoint(2, 12) << QPoint(2, 10) << QPoint(6, 7) << QPoint(10, 11) << QPoint(14, 9)
         << QPoint(14, 12);
    p.setBrush(QColor(60, 150, 60));
    p.drawPolygon(hill);
}

void Audio(QPainter& p)
{
    Page(p);
    const QColor ink(90, 40, 140);
    // Each stem ends at the height of its note head's centre: this one fills rows 5 to 11 and so
    // stops at y = 12, the next stops at y = 11.
    p.fillRect(7, 5, 1, 7, ink);
    p.fillRect(11, 4, 1, 7, ink);
    QPolygon beam;
    beam << QPoint(7, 5) << QPoint(11, 4) << QPoint(11, 5) << QPoint(7, 6);
    p.setPen(ink);
    p.setBrush(ink);
    p.drawPolygon(beam);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(5.8, 12.0), 2.0, 1.5);
    p.drawEllipse(QPointF(9.8, 11.0), 2.0, 1.5);
}

void Video(QPainter& p)
{
    p.fillRect(0, 2, 16, 12, QColor(45, 45, 55));
    const QColor hole(200, 200, 210);
    // x takes 1, 4, 7, 10 and 13: five holes two pixels wide, one pixel apart, with columns 0 and
    // 15 left dark.
    for (int x = 1; x < 16; x += 3) {
        p.fillRect(x, 3, 2, 1, hole);
        p.fillRect(x, 12, 2, 1, hole);
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF play;
    play << QPointF(6, 5) << QPointF(6, 11) << QPointF(11, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 240));
    p.drawPolygon(play);
}

void Archive(QPainter& p)
{
    const QColor edge(120, 80, 40);
    p.setPen(edge);
    p.setBrush(QColor(205, 155, 95));
    p.drawRect(1, 6, 13, 9);
    p.setBrush(QColor(180, 130, 75));
    p.drawRect(0, 3, 15, 3);
    // Painted last so that it crosses the lid's lower edge on row 6. Rows 4 to 14 leave the
    // outlines on rows 3 and 15 unbroken.
    p.fillRect(7, 4, 2, 11, QColor(240, 225, 170));
}

void Program(QPainter& p)
{
    p.setPen(QColor(30, 60, 120));
    p.setBrush(QColor(35, 35, 40));
    p.drawRect(0, 2, 15, 11);
    p.fillRect(1, 3, 14, 2, QColor(70, 120, 210));
    p.setPen(kGreen);
    p.drawLine(3, 7, 5, 9);
    p.drawLine(5, 9, 3, 11);
    p.drawLine(7, 11, 10, 11);
}

void Document(QPainter& p)
{
    Page(p);
    p.fillRect(4, 5, 6, 2, QColor(40, 100, 200));
    Lines(p, 9, kInkLine);
}

void Drive(QPainter& p)
{
    p.setPen(QColor(80, 80, 85));
    p.setBrush(QColor(175, 178, 185));
    p.drawRect(0, 5, 15, 7);
    p.fillRect(1, 6, 14, 2, QColor(225, 228, 232));
    p.fillRect(2, 10, 7, 1, QColor(90, 90, 95));
    p.fillRect(12, 9, 2, 2, kGreen);
}

void Network(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(30, 80, 160));
    p.setBrush(QColor(70, 140, 220));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setPen(QColor(190, 225, 255));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 2.6, 6.3);
    p.drawLine(QPointF(1.8, 8), QPointF(14.2, 8));
    // Shorter than the middle line to stay inside the circle: 3.5 above the centre, a radius of
    // 6.5 leaves about 5.5 to each side, and this line uses 4.8.
    p.drawLine(QPointF(3.2, 4.5), QPointF(12.8, 4.5));
    p.drawLine(QPointF(3.2, 11.5), QPointF(12.8, 11.5));
}

void Server(QPainter& p)
{
    p.setPen(QColor(70, 70, 75));
    p.setBrush(QColor(190, 192, 198));
    p.drawRect(3, 0, 9, 15);
    const QColor bay(95, 95, 100);
    for (int y = 3; y <= 7; y += 2)
        p.fillRect(5, y, 6, 1, bay);
    p.fillRect(5, 12, 2, 1, kGreen);
}

void Draw(QPainter& p, DrawnIcon kind)
{
    // There is no default case: a new kind without a case here would leave the pixmap fully
    // transparent.
    switch (kind) {
    case DrawnIcon::File:
        Page(p);
        return;
    case DrawnIcon::Folder:
        Folder(p);
        return;
    case DrawnIcon::Text:
        Page(p);
        Lines(p, 6, kInkLine);
        return;
    case DrawnIcon::Image:
        Image(p);
        return;
    case DrawnIcon::Audio:
        Audio(p);
        return;
    case DrawnIcon::Video:
        Video(p);
        return;
    case DrawnIcon::Archive:
        Archive(p);
        return;
    case DrawnIcon::Program:
        Program(p);
        return;
    case DrawnIcon::Document:
        Document(p);
        return;
    case DrawnIcon::Drive:
        Drive(p);
        return;
    case DrawnIcon::Network:
        Network(p);
        return;
    case DrawnIcon::Server:
        Server(p);
        return;
    }
}

} // namespace

DrawnIcon DrawnIconFor(std::string_view name, std::string_view generic)
{
    // A generic name that is recognised wins even if the specific one would say otherwise:
    // "text-x-generic" gives Text whatever `name` holds.
    if (std::optional<DrawnIcon> kind = KindOfName(generic))
        return *kind;
    return KindOfName(name).value_or(DrawnIcon::File);
}

QPixmap DrawIcon(DrawnIcon kind)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn; the parts
    // no drawing touches stay see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Draw(painter, kind);
    return pixmap;
}

} // namespace moraine::platform
