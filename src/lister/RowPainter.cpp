// One row of a list, column by column.
#include "lister/RowPainter.h"

#include "core/ItemTable.h"
#include "lister/TextFormat.h"

#include <QPainter>

#include <algorithm>

namespace moraine {

namespace {

constexpr int kIconSize = 16;

// 2 is right, 1 is centred and any other value left; the text sits on the cell's bottom edge in
// each case.
Qt::Alignment AlignmentOf(int align)
{
    const Qt::Alignment horizontal = align == 2 ? Qt::AlignRight
        : align == 1                            ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
    return horizontal | Qt::AlignBottom;
}

// Draws with the pen PaintRow has set, so the text takes the row's colour.
void DrawCellText(QPainter& painter, const QString& text, const CellSpan& cell, int rowTop, int align,
    const RowPaintContext& context)
{
    if (text.isEmpty())
        return;
    const QRect rect = CellTextRect(cell, rowTop, context.rowHeight, align);
    // Too long for its cell: cut whole characters and end with "…", never half a glyph.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, rect.width()));
    painter.drawText(rect, static_cast<int>(AlignmentOf(align)) | Qt::TextSingleLine, shown);
}

// A custom format gives one string that follows the column's alignment. The locale form is drawn
// as two left-aligned pieces, the time starting dateColumnWidth pixels after the date, so that
// times line up from row to row.
void DrawTime(QPainter& painter, const ItemTime& time, const CellSpan& cell, int rowTop, int align,
    const RowPaintContext& context)
{
    if (!context.formats.useWinDefaultTime) {
        DrawCellText(
            painter, FormatCustomTime(time, context.formats.customTime), cell, rowTop, align, context);
        return;
    }
    const DateTimeText text = FormatLocaleTime(time, context.today, context.locale);
    const QRect rect = CellTextRect(cell, rowTop, context.rowHeight, 0);
    const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine;
    painter.drawText(rect, flags, text.date);
    QRect timeRect = rect;
    timeRect.setLeft(rect.left() + context.dateColumnWidth);
    // With a text rectangle 50 pixels wide and a date column of 60, the width here is -10 and only
    // the date is drawn.
    if (timeRect.width() > 0)
        painter.drawText(timeRect, flags, text.time);
}

// The order matters: the icon goes first and the overlays on top of it. A null icon still gets its
// overlays, while a zero handle or a missing resolver draws nothing at all.
void DrawIcon(QPainter& painter, ItemSlot handle, std::uint16_t flags, const CellSpan& cell, int rowTop,
    const RowPaintContext& context)
{
    if (!handle || !context.icons || !*context.icons)
        return;
    const QPixmap icon = (*context.icons)(handle);
    const QRect place(cell.x + 3, rowTop, kIconSize, kIconSize);
    if (!icon.isNull())
        painter.drawPixmap(place, icon);
    if ((flags & RowFlag::OverlayA) && context.overlayA)
        painter.drawImage(place, *context.overlayA);
    if ((flags & RowFlag::OverlayB) && context.overlayB)
        painter.drawImage(place, *context.overlayB);
}

// The column's kind decides how the slot is read, so each branch must use the reader that matches
// its kind bit.
void DrawCell(
    QPainter& painter, const ItemRow& row, const CellSpan& cell, int rowTop, const RowPaintContext& context)
{
    const ColumnDef& column = context.columns[cell.column];
    const ItemSlot slot = row.Value(cell.column);
    // Joined tells how a column shares its place, not what its slot holds.
    const std::uint32_t kind = column.kind & ~ColumnKind::Joined;
    if (kind & ColumnKind::Text) {
        const QString text = VisibleText(SlotText(slot));
        // A file's extension shows in the joined Ext column's own place, and its name without it;
        // a folder, or a name without an extension, takes both places.
        const int next = cell.column + 1;
        if (!row.Has(RowFlag::Folder) && next < static_cast<int>(context.columns.size())
            && (context.columns[next].kind & ColumnKind::Joined) && (context.columns[next].kind & ColumnKind::Text)) {
            // Both texts go through VisibleText before they are compared, so control characters in
            // the extension still match the end of the name.
            const QString extension = VisibleText(SlotText(row.Value(next)));
            // Something must remain before the dot: "a.txt" (5 > 4) splits into "a" and "txt", but
            // ".txt" (4 > 4 fails) is drawn whole.
            if (!extension.isEmpty() && text.size() > extension.size() + 1
                && text.endsWith(QLatin1Char('.') + extension)) {
                const CellSpan own { cell.column, cell.x, column.width };
                // The joined part gets what the cell has beyond its own column: a cell 150 wide
                // over a column of 100 leaves 50, starting at x + 100.
                const CellSpan joined { next, cell.x + column.width, cell.width - column.width };
                DrawCellText(painter, text.left(text.size() - extension.size() - 1), own, rowTop, column.align, context);
                DrawCellText(painter, extension, joined, rowTop, context.columns[next].align, context);
                return;
            }
        }
        DrawCellText(painter, text, cell, rowTop, column.align, context);
    } else if (kind & (ColumnKind::Int | ColumnKind::Int64)) {
        // A row without a known size stays blank instead of showing a number.
        if (!row.Has(RowFlag::HasSize))
            return;
        const QString text = (kind & ColumnKind::Int64)
            ? FormatInt64Size(SlotInt64(slot), context.formats, context.locale)
            : FormatIntSize(SlotInt(slot), context.formats, context.locale);
        DrawCellText(painter, text, cell, rowTop, column.align, context);
    } else if (kind & ColumnKind::Time) {
        if (const ItemTime* time = SlotTime(slot))
            DrawTime(painter, *time, cell, rowTop, column.align, context);
    } else if (kind & ColumnKind::Icon) {
        DrawIcon(painter, slot, row.flags, cell, rowTop, context);
    }
    // Hidden and IconSlot columns draw nothing.
}

// Two one-pixel lines, shadow above highlight, form the etched rule. In a row 16 high they lie at
// rowTop + 7 and rowTop + 8.
void DrawSeparator(QPainter& painter, int rowTop, const RowPaintContext& context)
{
    painter.fillRect(RowStrip(rowTop, context), ToQColor(context.colors.fileBack));
    const int middle = rowTop + context.rowHeight / 2 - 1;
    const int right = context.visibleWidth;
    painter.fillRect(QRect(3, middle, right - 3, 1), context.lineShadow);
    painter.fillRect(QRect(3, middle + 1, right - 3, 1), context.lineHighlight);
}

} // namespace

QRect RowStrip(int rowTop, const RowPaintContext& context)
{
    return QRect(2, rowTop, context.visibleWidth, context.rowHeight);
}

// Each path fills the whole strip before anything else, so whatever was painted there before does
// not show through.
void PaintRow(QPainter& painter, const ItemTable& table, int row, int rowTop, const RowPaintContext& context)
{
    const ItemRow* item = table.RowAt(row);
    if (!item) {
        painter.fillRect(RowStrip(rowTop, context), ToQColor(context.colors.fileBack));
        return;
    }
    // Tested before the colours are chosen, so a separator looks the same whether selected or not.
    if (item->Has(RowFlag::Separator)) {
        DrawSeparator(painter, rowTop, context);
        return;
    }
    const bool folder = item->Has(RowFlag::Folder);
    const bool selected = item->selected != 0;
    const ListColors& c = context.colors;
    const ColorRef text
        = folder ? (selected ? c.folderTextHi : c.folderText) : (selected ? c.fileTextHi : c.fileText);
    const ColorRef back
        = folder ? (selected ? c.folderBackHi : c.folderBack) : (selected ? c.fileBackHi : c.fileBack);
    // The clip and the pen set below belong to this row only; the restore at the end gives the
    // caller its painter state back.
    painter.save();
    const QRect strip = RowStrip(rowTop, context);
    painter.setClipRect(strip);
    painter.fillRect(strip, ToQColor(back));
    painter.setPen(ToQColor(text));
    for (const CellSpan& cell : context.cells) {
        // QRect::right() is the last pixel inside: a strip from x 2, 100 wide, has right() 101, so
        // a cell at 102 is outside. Stopping here relies on the cells being ordered by rising x.
        if (cell.x >= strip.right() + 1)
            break;
        // Skips cells scrolled out on the left, such as one at x -50 and 52 wide, which ends just
        // before the strip. A cell partly in view is drawn and cut by the clip.
        if (cell.x + cell.width > strip.left())
            DrawCell(painter, *item, cell, rowTop, context);
    }
    painter.restore();
}

} // namespace moraine
