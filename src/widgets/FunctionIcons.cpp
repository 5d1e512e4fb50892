// The function icons, drawn on a 16 x 16 grid. Each function has one drawing in colour; its grey
// icon is the same drawing turned to a lighter grey, so that a button at rest looks quiet and the
// colour appears under the pointer.
#include "widgets/FunctionIcons.h"

#include "settings/InternalFunctions.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace moraine {

namespace {

// Turns icon numbers into pixmaps painted on demand, and command ids into icon numbers.
// LoadIconResource finds a number's position in the colour or grey table, adds 100 to get the
// command id, and runs that id's entry in Drawings() on a fresh transparent image; a grey number
// then also passes through Grey. The drawings share this palette and helpers such as Page and
// Arrow, which leave their own pen and brush set, so a drawing must choose its own again after
// calling one. Finished images are not cached here, so each call paints again.
const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kPaperEdge(90, 90, 90);
const QColor kBlue(20, 90, 200);
const QColor kLightBlue(150, 200, 245);
const QColor kGreen(20, 150, 60);
const QColor kRed(205, 35, 35);
const QColor kFolder(235, 195, 70);
const QColor kFolderEdge(150, 110, 20);
const QColor kOrange(240, 150, 30);

using Drawing = std::function<void(QPainter&)>;

// A sheet of paper with its top-right corner folded.
void Page(QPainter& p, int x, int y, int w, int h)
{
    // The integer corners are inclusive pixels, hence the - 1: a page at x = 1 with w = 9 covers
    // columns 1 to 9. The cut corner takes 3 pixels each way.
    QPolygon outline;
    outline << QPoint(x, y) << QPoint(x + w - 4, y) << QPoint(x + w - 1, y + 3)
            << QPoint(x + w - 1, y + h - 1) << QPoint(x, y + h - 1);
    p.setPen(kPaperEdge);
    p.setBrush(kPaper);
    p.drawPolygon(outline);
    p.drawLine(x + w - 4, y, x + w - 4, y + 3);
    p.drawLine(x + w - 4, y + 3, x + w - 1, y + 3);
    // A few lines of text.
    p.setPen(QColor(170, 170, 170));
    // Starts below the fold and stops short of the bottom edge: a page at y = 1 with h = 11 gets
    // lines at 6 and 8, one at y = 0 with h = 8 a single line at 5.
    for (int ly = y + 5; ly < y + h - 2; ly += 2)
        p.drawLine(x + 2, ly, x + w - 3, ly);
}

void Folder(QPainter& p, int x, int y, int w, int h)
{
    p.setPen(kFolderEdge);
    p.setBrush(kFolder.darker(110));
    p.drawRect(x, y, 5, 2);
    p.setBrush(kFolder);
    // With a one-pixel pen drawRect covers one pixel more than the width and height given, so w -
    // 1 and h - 3 end exactly at column x + w - 1 and row y + h - 1. The body is drawn after the
    // tab and covers its bottom row.
    p.drawRect(x, y + 2, w - 1, h - 3);
    p.setPen(kFolder.lighter(130));
    p.drawLine(x + 1, y + 3, x + w - 2, y + 3);
}

// A thick arrow pointing right (dx = 1) or left (dx = -1), its tip at (tipX, y).
void Arrow(QPainter& p, int tipX, int y, int length, int dx, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The shaft runs from back to neck, and the head takes the last 4 pixels. For Move (tip 15,
    // length 9, dx 1) back is 6 and neck is 11.
    const int back = tipX - dx * length;
    const int neck = tipX - dx * 4;
    // For a left arrow neck lies left of back (tip 0, length 12: 4 and 12), so the corners are
    // ordered first; otherwise the rectangle would have a negative width.
    p.drawRect(QRect(QPoint(std::min(back, neck), y - 1), QPoint(std::max(back, neck), y + 1)));
    QPolygon head;
    head << QPoint(tipX, y) << QPoint(neck, y - 4) << QPoint(neck, y + 4);
    p.drawPolygon(head);
}

// Reaches 7 pixels right of and above the tip, so on the 16-pixel grid x may be at most 8 and y at
// least 7.
void Pencil(QPainter& p, int x, int y)
{
    // From the tip at (x, y) up and to the right.
    p.setPen(QPen(kOrange, 2));
    p.drawLine(x + 2, y - 2, x + 6, y - 6);
    p.setPen(kInk);
    p.drawPoint(x, y);
    p.drawPoint(x + 1, y - 1);
    p.setPen(kRed);
    p.drawPoint(x + 7, y - 7);
}

void TextField(QPainter& p, int x, int y, int w, int h)
{
    p.setPen(kPaperEdge);
    p.setBrush(kPaper);
    p.drawRect(x, y, w - 1, h - 1);
    p.setPen(kBlue);
    p.drawLine(x + 2, y + h / 2, x + w - 7, y + h / 2);
    // The text cursor.
    const int cx = x + w - 4;
    p.setPen(kInk);
    // The cursor sticks out one pixel above and below the frame, so a field needs a free row on
    // both sides.
    p.drawLine(cx, y - 1, cx, y + h);
    p.drawLine(cx - 1, y - 1, cx + 1, y - 1);
    p.drawLine(cx - 1, y + h, cx + 1, y + h);
}

void Rows(QPainter& p, bool selected)
{
    // Each box covers 4 pixel rows (3 plus the pen), so a step of 5 leaves one empty row between
    // boxes, and the last ends on row 15.
    for (int y : { 2, 7, 12 }) {
        p.setPen(selected ? kBlue.darker(130) : kPaperEdge);
        p.setBrush(selected ? kBlue : kPaper);
        p.drawRect(1, y, 13, 3);
        if (!selected)
            continue;
        p.setPen(kPaper);
        p.drawLine(3, y + 2, 4, y + 2);
        p.drawLine(5, y + 1, 7, y + 1);
    }
}

void Copy(QPainter& p)
{
    Page(p, 1, 1, 9, 11);
    // Drawn second so that it hides the lower right of the first page and appears to lie on top.
    Page(p, 6, 4, 9, 11);
}

void Move(QPainter& p)
{
    Page(p, 1, 2, 8, 11);
    Arrow(p, 15, 9, 9, 1, kGreen);
}

void Select(QPainter& p)
{
    QPen dashed(kInk);
    // Dash lengths count in pen widths, so with this one-pixel pen single pixels alternate on and
    // off.
    dashed.setDashPattern({ 1, 1 });
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawRect(1, 1, 13, 13);
    p.setPen(QPen(kBlue, 2));
    // Three strokes crossing at (8, 8) form an asterisk.
    p.drawLine(8, 4, 8, 12);
    p.drawLine(5, 6, 11, 10);
    p.drawLine(5, 10, 11, 6);
}

void Computer(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(1, 1, 13, 10);
    p.setBrush(kBlue);
    p.drawRect(3, 3, 9, 6);
    p.setPen(kLightBlue);
    p.drawLine(4, 4, 7, 4);
    p.setPen(kInk);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(6, 12, 3, 1);
    p.drawRect(3, 14, 9, 1);
}

void NewFolder(QPainter& p)
{
    Folder(p, 1, 4, 13, 11);
    p.setPen(QPen(kOrange, 1));
    // The star is centred on (12, 3) and overlaps the folder's top right corner, so it must come
    // after the folder.
    p.drawLine(12, 0, 12, 6);
    p.drawLine(9, 3, 15, 3);
    p.setPen(kRed);
    p.drawLine(10, 1, 14, 5);
    p.drawLine(10, 5, 14, 1);
}

void Delete(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
    // With antialiasing, pixel centres lie at .5. The 3-wide round pen adds 1.5 around each end,
    // so the cross stays within 2 to 14.
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void Quit(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 125 and spanning 290 degrees ends at 55, which leaves a 70-degree gap at the top
    // for the vertical stroke.
    p.drawArc(QRectF(2.5, 3.5, 11, 11), 125 * 16, 290 * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
}

void Globe(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue.darker(120), 1));
    p.setBrush(kLightBlue);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(kGreen);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4, 4, 4, 3));
    p.drawEllipse(QRectF(8, 8, 4, 4));
    p.setPen(QPen(kBlue.darker(120), 1));
    // Without clearing the brush the meridian ellipse would be filled and cover the land drawn
    // before it.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
}

void Refresh(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGreen, 2));
    p.setBrush(Qt::NoBrush);
    // The arcs cover 30 to 180 and 210 to 360 degrees, leaving two opposite gaps of 30 degrees
    // where the arrow heads go.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 150 * 16);
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({ QPointF(15, 4), QPointF(15, 9), QPointF(10, 7) }));
    // The first head turned half a circle around the centre (8, 8): each point (x, y) becomes (16
    // - x, 16 - y).
    p.drawPolygon(QPolygonF({ QPointF(1, 12), QPointF(1, 7), QPointF(6, 9) }));
}

void FolderSize(QPainter& p)
{
    Folder(p, 0, 3, 11, 10);
    p.setPen(kBlue.darker(130));
    p.setBrush(kBlue);
    // The three bars all end on row 15, and each starts 3 rows higher than the one before: 10, 7,
    // 4.
    p.drawRect(8, 10, 2, 5);
    p.drawRect(11, 7, 2, 8);
    p.drawRect(14, 4, 1, 11);
}

void Find(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(130, 80, 30), 3, Qt::SolidLine, Qt::RoundCap));
    // The handle goes first so that the opaque lens covers its inner end.
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kLightBlue);
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(kPaper);
    p.drawArc(QRectF(3.5, 3.5, 5, 5), 100 * 16, 70 * 16);
}

void GroupRename(QPainter& p)
{
    TextField(p, 0, 1, 12, 5);
    TextField(p, 3, 9, 12, 5);
}

void Clock(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue.darker(120), 1.5));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void Synchronize(QPainter& p)
{
    // The heads spread 4 rows either side of the shaft, so the two arrows share rows 7 and 8; they
    // don't collide because the heads are at opposite sides.
    Arrow(p, 15, 4, 12, 1, kBlue);
    Arrow(p, 0, 11, 12, -1, kGreen);
}

void Split(QPainter& p)
{
    // A page whose halves have come apart along a jagged cut.
    p.setPen(kPaperEdge);
    p.setBrush(kPaper);
    p.drawPolygon(QPolygon({ QPoint(0, 2), QPoint(6, 2), QPoint(5, 5), QPoint(7, 8), QPoint(5, 11),
        QPoint(6, 14), QPoint(0, 14) }));
    // Its cut edge is the left half's edge moved by (3, -1), for example (7, 8) to (10, 7), so the
    // two halves visibly fit together.
    p.drawPolygon(QPolygon({ QPoint(9, 1), QPoint(15, 1), QPoint(15, 13), QPoint(9, 13), QPoint(8, 10),
        QPoint(10, 7), QPoint(8, 4) }));
    p.setPen(kRed);
    p.drawLine(7, 0, 7, 1);
    p.drawLine(7, 15, 7, 15);
}

void Combine(QPainter& p)
{
    // Two pages running together into one.
    Page(p, 0, 0, 7, 8);
    Page(p, 9, 0, 7, 8);
    p.setPen(kGreen);
    p.drawLine(3, 8, 6, 10);
    p.drawLine(12, 8, 9, 10);
    p.setPen(kPaperEdge);
    p.setBrush(kPaper);
    p.drawRect(3, 11, 9, 4);
    p.setPen(QColor(170, 170, 170));
    p.drawLine(5, 13, 10, 13);
}

void Filter(QPainter& p)
{
    p.setPen(kBlue.darker(140));
    p.setBrush(kBlue);
    p.drawPolygon(
        QPolygon({ QPoint(1, 2), QPoint(14, 2), QPoint(9, 8), QPoint(9, 14), QPoint(6, 12), QPoint(6, 8) }));
    p.setPen(kLightBlue);
    p.drawLine(3, 3, 12, 3);
}

// The colour drawing of each function with icons, by command id.
const std::map<int, Drawing>& Drawings()
{
    // Built on the first call and kept for the life of the program. Ids 110, 114, 117 and 126 are
    // absent, matching the zeros in both icon tables; a new function needs an entry here and a
    // number in each table.
    static const std::map<int, Drawing> drawings = {
        { 101, [](QPainter& p) { Rows(p, true); } },
        { 102, [](QPainter& p) { Rows(p, false); } },
        { 103, Copy },
        { 104,
            [](QPainter& p) {
                Copy(p);
                // The pencil ends at column 15, row 8, using the grid to its right edge.
                Pencil(p, 8, 15);
            } },
        { 105, Move },
        { 106,
            [](QPainter& p) {
                Move(p);
                Pencil(p, 7, 15);
            } },
        { 107, [](QPainter& p) { TextField(p, 0, 5, 15, 6); } },
        { 108, Select },
        { 109, Computer },
        { 111, NewFolder },
        { 112, Delete },
        { 113, Quit },
        { 115, Globe },
        { 116, Refresh },
        { 118, FolderSize },
        { 119, Find },
        { 120, GroupRename },
        { 121, Clock },
        { 122, Synchronize },
        { 123, Split },
        { 124, Combine },
        { 125, Filter },
        { 127, [](QPainter& p) {
             // A page under a lens.
             Page(p, 1, 1, 11, 14);
             p.setPen(QPen(kInk, 2));
             // Partly transparent, so the page's text lines still show through the lens.
             p.setBrush(QColor(255, 255, 255, 160));
             p.drawEllipse(7, 7, 6, 6);
             p.drawLine(13, 13, 15, 15);
         } },
        { 128, [](QPainter& p) {
             Page(p, 1, 1, 11, 14);
             Pencil(p, 7, 14);
         } },
    };
    return drawings;
}

// Every drawing gets a new painter, so a render hint, pen or brush set by one icon cannot affect
// another.
QImage Paint(const Drawing& drawing)
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without this fill, garbage would show around the drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawing(painter);
    return image;
}

// Lighter grey, alpha kept.
QImage Grey(QImage image)
{
    // Leaves the premultiplied format, in which half-transparent edge pixels hold darkened colours
    // and would turn out too dark. It also gives the layout that the QRgb cast below relies on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Squeezes the range 0 to 255 into 56 to 247: black becomes 56, and white 255 * 3 / 4
            // + 56 = 247.
            const int g = std::min(255, qGray(line[x]) * 3 / 4 + 56);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return image;
}

QPixmap DropArrow()
{
    // The rows are 7, 5, 3 and 1 pixels wide, each losing one pixel at both ends, which gives a
    // triangle pointing down.
    QImage image(7, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int row = 0; row < 4; ++row)
        for (int x = row; x < 7 - row; ++x)
            image.setPixel(x, row, qRgb(0, 0, 0));
    return QPixmap::fromImage(image);
}

// The function position whose icon of the given table has this resource number; 0 when none.
int PositionOf(const std::array<int, 29>& table, int resource)
{
    // The resource must not be 0: the tables hold 0 for functions without icons, so a search for 0
    // would find position 10. LoadIconResource turns such numbers away first.
    for (size_t i = 1; i < table.size(); ++i)
        if (table[i] == resource)
            return static_cast<int>(i);
    return 0;
}

int IconIdOf(const std::array<int, 29>& table, int commandId)
{
    // Must come before the subtraction, since an id below 100 would become a huge index once cast
    // to size_t.
    if (commandId < kFirstFunctionId || commandId > kLastFunctionId)
        return 0;
    // Command 103 reads slot 3, giving 176 in the grey table and 203 in the colour table.
    return table[static_cast<size_t>(commandId - 100)];
}

} // namespace

int GreyIconId(int commandId)
{
    return IconIdOf(kGreyIconIds, commandId);
}

int ColourIconId(int commandId)
{
    return IconIdOf(kColourIconIds, commandId);
}

QPixmap LoadIconResource(int resource)
{
    // Also takes the 0 that GreyIconId and ColourIconId return for a function without icons, so
    // their result can be passed straight in.
    if (resource <= 0)
        return {};
    if (resource == kDropArrowIcon)
        return DropArrow();
    const auto& drawings = Drawings();
    // Position 0 means not found and falls through to the next table. Number 203 is at position 3,
    // so drawing 103 is painted in colour. No number occurs in both tables, so their order does
    // not matter.
    if (int pos = PositionOf(kColourIconIds, resource)) {
        auto it = drawings.find(100 + pos);
        return it == drawings.end() ? QPixmap() : QPixmap::fromImage(Paint(it->second));
    }
    if (int pos = PositionOf(kGreyIconIds, resource)) {
        auto it = drawings.find(100 + pos);
        // Number 176 is at position 3 of the grey table, so it paints the same drawing 103 and
        // then greys it; a changed drawing therefore changes both icons.
        return it == drawings.end() ? QPixmap() : QPixmap::fromImage(Grey(Paint(it->second)));
    }
    return {};
}

} // namespace moraine
