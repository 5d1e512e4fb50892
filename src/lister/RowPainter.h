// Drawing one row strip of a list: past-the-end rows, separator rows, and every column kind of an
// ordinary row in its folder or file colours. Used by the list view's paint; main thread only.
#pragma once

#include "core/ItemValues.h"
#include "lister/ListColors.h"
#include "lister/ListFormat.h"
#include "lister/ListGeometry.h"

#include <QColor>
#include <QDate>
#include <QImage>
#include <QLocale>
#include <QPixmap>

#include <functional>
#include <vector>

class QPainter;

namespace moraine {

class ItemTable;

// Turns an Icon column's handle into the 16x16 picture to draw (a null pixmap draws nothing).
using IconResolver = std::function<QPixmap(ItemSlot handle)>;

// Everything a row needs that is the same for every row of one paint.
struct RowPaintContext {
    std::vector<ColumnDef> columns;
    std::vector<CellSpan> cells; // RowCells(columns, 2 - horizontal offset)
    int visibleWidth = 0;
    int rowHeight = 1;
    ListColors colors;
    ListFormats formats;
    QLocale locale;
    QDate today;
    int dateColumnWidth = 0;
    QColor lineShadow; // the etched line of separator rows
    QColor lineHighlight;
    const IconResolver* icons = nullptr;
    const QImage* overlayA = nullptr; // drawn over the icons of rows with OverlayA
    const QImage* overlayB = nullptr;
};

// The strip of one row: x 2 to visible width + 1.
QRect RowStrip(int rowTop, const RowPaintContext& context);

// Draws display row `row` at `rowTop`; a row past the table's end is a blank strip. The caller
// holds the table's lock, so that every value read belongs to the same row.
void PaintRow(QPainter& painter, const ItemTable& table, int row, int rowTop, const RowPaintContext& context);

} // namespace moraine
