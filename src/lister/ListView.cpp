// The list view: construction, settings, layout, the control's change hooks and painting.
#include "lister/ListView.h"

#include "lister/ListHeader.h"
#include "lister/Overlays.h"
#include "platform/Display.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace moraine {

namespace {

constexpr int kAutoScrollMs = 10;

// The list font before the lister gives its own: MS Sans Serif, 8 point.
QFont DefaultListFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // Points become pixels at 72 points to the inch: at 96 dpi, 8 points are 10.67 and round to
    // 11. A pixel size also lets FontPixelHeight() answer without converting.
    font.setPixelSize(static_cast<int>(std::lround(8.0 * platform::LogicalDpiY() / 72.0)));
    return font;
}

// The character height of a font in pixels, however its size was given.
int FontPixelHeight(const QFont& font)
{
    // Qt reports -1 here for a font sized in points, which is then converted: 9 points at 96 dpi
    // are 12 pixels.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * platform::LogicalDpiY() / 72.0)));
}

} // namespace

// The header and both scroll bars are children of this widget, so Qt deletes them with it and the
// callbacks that capture this don't outlive the view.
ListView::ListView(QWidget* parent, DirCache& cache, platform::IconProvider& imageList, WindowHandle notify,
    IconCache& icons)
    : QWidget(parent)
    , ListControl(cache, imageList, icons)
    , m_imageList(imageList)
    , m_notify(notify)
    , m_header(new ListHeader(this))
    , m_vbar(new QScrollBar(Qt::Vertical, this))
    , m_hbar(new QScrollBar(Qt::Horizontal, this))
    , m_colors(DefaultListColors())
{
    // Qt erases nothing before a paint, so paintEvent() has to cover the whole area below the
    // header items itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_vbar->hide();
    m_hbar->hide();
    m_header->onClick = [this](int item) { OnHeaderClick(item); };
    m_header->onResized = [this](int item, int oldWidth) { OnHeaderResized(item, oldWidth); };
    // actionTriggered comes from user actions and not from setValue(), so the values that
    // UpdateScrollBars() writes don't return as scroll requests.
    QObject::connect(
        m_vbar, &QScrollBar::actionTriggered, this, [this](int action) { OnVerticalAction(action); });
    QObject::connect(
        m_hbar, &QScrollBar::actionTriggered, this, [this](int action) { OnHorizontalAction(action); });
    m_autoScroll.setInterval(kAutoScrollMs);
    QObject::connect(&m_autoScroll, &QTimer::timeout, this, [this] { AutoScrollStep(); });
    m_icons = [this](ItemSlot handle) { return DefaultIcon(handle); };
    // Has to follow the creation of the header and bars, since it rebuilds the header and runs a
    // full layout.
    SetListFont(DefaultListFont(), kDefaultEntrySpacing);
    // Created loading: blank, and deaf to input until the first EndLoading.
    m_clock.start();
}

ListView::~ListView() = default;

// --- Settings -------------------------------------------------------------------------------------

void ListView::SetColors(const ListColors& colors)
{
    m_colors = colors;
    update();
}

void ListView::SetFormats(const ListFormats& formats)
{
    m_formats = formats;
    // The formats decide how wide sizes and times print, so the column minimums are measured anew.
    RecomputeDateWidth();
    update();
}

void ListView::SetListFont(const QFont& font, int entrySpacing)
{
    m_listFont = font;
    m_fontHeight = FontPixelHeight(font);
    m_entrySpacing = entrySpacing;
    // An 11-pixel font with a spacing of 7 gives rows of 18. At least 1 is kept because painting
    // divides by this height.
    m_rowHeight = std::max(1, m_fontHeight + entrySpacing);
    // Read before SetCharWidth() replaces it; ScaleWidths() needs the old and the new value for
    // its ratio.
    const int oldCharWidth = Table().CharWidth();
    // Four fifths of the font height, cut to a whole number: 11 gives 8.
    const int charWidth = std::max(1, m_fontHeight * 80 / 100);
    Table().SetCharWidth(charWidth);
    RecomputeDateWidth();
    // The columns shown grow and shrink with the font, as new ones are made for it.
    Table().ScaleWidths(oldCharWidth, charWidth);
    // The layout follows the scaling, as the new column widths and row height decide which scroll
    // bars are needed.
    RebuildHeader();
    RunLayout();
    update();
}

void ListView::SetIconResolver(IconResolver resolver)
{
    m_icons = std::move(resolver);
    update();
}

void ListView::SetToday(const QDate& today)
{
    m_today = today;
    RecomputeDateWidth();
    update();
}

QDate ListView::Today() const
{
    // Without a valid date set, each call asks the system, so the words for today and yesterday
    // move on at the first repaint after midnight.
    return m_today.isValid() ? m_today : QDate::currentDate();
}

// Only the cursor frame depends on this state; see PaintCursor().
void ListView::SetActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

// Measures with m_listFont, the font the rows are painted in, and not with the widget's own font.
// It has to run again whenever the font, formats, date or locale change.
void ListView::RecomputeDateWidth()
{
    const QFontMetrics metrics(m_listFont);
    m_dateColumnWidth = moraine::DateColumnWidth(metrics, Today(), locale());
    Table().SetMinimumTimeWidth(TimeColumnMinimum(metrics, m_formats, Today(), locale()));
    Table().SetMinimumSizeWidth(SizeColumnMinimum(metrics, m_formats, locale()));
}

void ListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) {
        RecomputeDateWidth();
        update();
    }
    QWidget::changeEvent(event);
}

// --- Layout ----------------------------------------------------------------------------------------

void ListView::resizeEvent(QResizeEvent*)
{
    RunLayout();
}

QRect ListView::RowsArea() const
{
    // The extra 3 pixels recur in RowRect(), RowsChanged() and RowAtPoint(); painting, repainting
    // and hit tests agree only while all of them use the same width.
    return QRect(0, kHeaderHeight, VisibleWidth() + 3, VisibleRows() * m_rowHeight);
}

// The largest first row that still fills the view: 100 rows with 20 visible give 80. It is 0 when
// all rows fit.
int ListView::LastPageRow() const
{
    auto hold = Table().Hold();
    return std::max(0, Table().RowCount() - VisibleRows());
}

int ListView::HorizontalMax() const
{
    auto hold = Table().Hold();
    return std::max(0, Table().TotalWidth() - VisibleWidth());
}

// Runs from the table to the widgets: compute the layout, store the viewport, correct the scroll
// position, then place the children and set the bars. The later steps read what the earlier ones
// stored, so the order matters.
void ListView::RunLayout()
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_vbar);
    ViewLayout layout;
    {
        // Row count and total width are read under one hold so that they describe the same table.
        // The block releases it before any widget is moved.
        auto hold = Table().Hold();
        layout = ComputeLayout(
            { width(), height(), m_rowHeight, Table().RowCount(), Table().TotalWidth(), extent, extent });
    }
    // Stored before the check below, because LastPageRow() counts with the visible rows: with 100
    // rows, top row 80 is right for 20 visible rows but too far down for 30, where the limit is
    // 70.
    if (layout.visibleRows != VisibleRows() || layout.visibleWidth != VisibleWidth()) {
        SetViewport(layout.visibleRows, layout.visibleWidth);
        update();
    }
    // A taller window never leaves blank rows below the last one.
    if (FirstVisibleRow() > LastPageRow())
        ScrollToRow(-1);
    PlaceChildren(layout);
    UpdateScrollBars();
    RepaintMoves();
}

void ListView::PlaceChildren(const ViewLayout& layout)
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_vbar);
    // When both bars show, each stops short of the other and the corner between them stays free.
    const int barsBottom = layout.horizontalBar ? height() - extent : height();
    m_vbar->setVisible(layout.verticalBar);
    m_hbar->setVisible(layout.horizontalBar);
    // A window lower than the header would give a negative height, hence the lower limit of 0.
    m_vbar->setGeometry(width() - extent, kHeaderHeight, extent, std::max(0, barsBottom - kHeaderHeight));
    m_hbar->setGeometry(0, height() - extent, layout.verticalBar ? width() - extent : width(), extent);
    SyncHeader(false);
}

namespace {

// The form of std::equal with both ends also compares the lengths, so an added or removed column
// counts as a difference.
bool SameItems(const std::vector<HeaderItem>& a, const std::vector<HeaderItem>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const HeaderItem& x, const HeaderItem& y) {
        return x.title == y.title && x.column == y.column && x.width == y.width && x.align == y.align;
    });
}

} // namespace

void ListView::SyncHeader(bool always)
{
    std::vector<HeaderItem> items = HeaderItems();
    // SetItems() drops a press or divider drag in progress, so a layout that changes no item
    // leaves the header's items alone.
    if (always || !SameItems(items, m_header->Items()))
        m_header->SetItems(std::move(items));
    m_header->SetSort(Table().SortColumn(), Table().Ascending());
    PlaceHeader();
}

void ListView::PlaceHeader()
{
    const int left = HorizontalOffset();
    const int items = m_header->ItemLeft(static_cast<int>(m_header->Items().size()));
    // Shifted left by the offset and widened by as much, so it still reaches the right edge: a
    // view 300 wide at offset 50 puts it at -52 with a width of at least 352.
    m_header->setGeometry(-left - 2, 0, std::max(width() + left + 2, items), kHeaderItemsHeight);
}

void ListView::UpdateScrollBars()
{
    // Marks the bar changes below as coming from the view itself.
    m_settingBars = true;
    // The range goes first because a scroll bar clamps its value: a new top row beyond the old
    // maximum would be cut off.
    m_vbar->setRange(0, LastPageRow());
    m_vbar->setPageStep(std::max(1, VisibleRows()));
    m_vbar->setSingleStep(1);
    m_vbar->setValue(FirstVisibleRow());
    m_hbar->setRange(0, HorizontalMax());
    m_hbar->setPageStep(std::max(1, VisibleWidth()));
    m_hbar->setSingleStep(1);
    m_hbar->setValue(HorizontalOffset());
    m_settingBars = false;
}

// Every move of the view repaints the page it shows: the control batches its changes, so the
// window's old contents are not a picture of any one state worth moving.
void ListView::RepaintMoves()
{
    const int top = FirstVisibleRow();
    const int left = HorizontalOffset();
    if (top != m_drawnTop || left != m_drawnLeft)
        update();
    m_drawnTop = top;
    m_drawnLeft = left;
}

// --- Change hooks ------------------------------------------------------------------------------------

void ListView::LayoutChanged()
{
    RunLayout();
}

void ListView::RowsChanged(int from, int to)
{
    // Every sort (a header click, a restored view, a re-read) redraws the rows: the header's
    // arrow follows it here.
    m_header->SetSort(Table().SortColumn(), Table().Ascending());
    const int top = FirstVisibleRow();
    // Cuts the changed rows, both ends included, to those in view: rows 0 to 1000 with top row 100
    // and 20 visible become 100 to 119. Nothing is left when the change lies wholly outside.
    const int first = std::max(from, top);
    const int last = std::min(to, top + VisibleRows() - 1);
    if (first > last)
        return;
    update(QRect(0, kHeaderHeight + (first - top) * m_rowHeight, VisibleWidth() + 3,
        (last - first + 1) * m_rowHeight));
}

void ListView::CellChanged(int row, int column)
{
    const QRect rowRect = RowRect(row);
    const std::vector<ColumnDef> columns = Table().Columns();
    // A row out of view has an empty rectangle and needs no repaint.
    if (rowRect.isEmpty() || column < 0 || column >= static_cast<int>(columns.size()))
        return;
    // Starts where MakePaintContext() starts the cells, so the repainted strip lies where the
    // column is drawn.
    int left = 2 - HorizontalOffset();
    for (int i = 0; i < column; ++i)
        left += columns[i].width;
    update(QRect(left, rowRect.top(), columns[column].width, m_rowHeight));
}

void ListView::LoadingChanged()
{
    // The rows are forgotten only when loading starts; its end just repaints the view with the new
    // table.
    if (IsLoading()) {
        // A new table is coming: the rows clicked before are not its rows.
        StopTracking();
        m_anchor = m_trackedRow = -1;
    }
    update();
}

// A busy list takes no input (AcceptsInput) but stays enabled: a disabled widget would hand the
// keyboard focus on to the path box, where the next keys would edit the path.
void ListView::BusyChanged()
{
    if (IsBusy())
        StopTracking();
}

// --- Painting -----------------------------------------------------------------------------------------

RowPaintContext ListView::MakePaintContext() const
{
    RowPaintContext context;
    context.columns = Table().Columns();
    context.cells = RowCells(context.columns, 2 - HorizontalOffset());
    context.visibleWidth = VisibleWidth();
    context.rowHeight = m_rowHeight;
    context.colors = m_colors;
    context.formats = m_formats;
    context.locale = locale();
    context.today = Today();
    context.dateColumnWidth = m_dateColumnWidth;
    context.lineShadow = palette().color(QPalette::Dark);
    context.lineHighlight = palette().color(QPalette::Light);
    context.icons = &m_icons;
    context.overlayA = &ShortcutOverlay();
    context.overlayB = &SharedOverlay();
    return context;
}

// Fills what the rows leave open: a strip at the left, the part right of the columns and the part
// below the last row position. It runs before the rows, which may then paint over the overlap.
void ListView::PaintGaps(QPainter& painter, const QRect& dirty)
{
    const QColor back = ToQColor(m_colors.fileBack);
    const int bottom = kHeaderHeight + VisibleRows() * m_rowHeight;
    const int right = VisibleWidth() + 2;
    const QRect gaps[] = {
        QRect(0, kHeaderHeight, 3, height() - kHeaderHeight),
        QRect(right, kHeaderHeight, width() - right, height() - kHeaderHeight),
        QRect(0, bottom, width(), height() - bottom),
    };
    for (const QRect& gap : gaps) {
        if (gap.intersects(dirty))
            painter.fillRect(gap, back);
    }
}

void ListView::paintFrame(QPainter& painter)
{
    painter.fillRect(QRect(0, kHeaderItemsHeight, width(), 1), palette().color(QPalette::Dark));
}

void ListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    // Rows and the view state agree while the table's lock is held.
    auto hold = Table().Hold();
    PaintGaps(painter, dirty);
    const int rows = VisibleRows();
    if (IsLoading()) {
        painter.fillRect(RowsArea(), ToQColor(m_colors.fileBack));
    } else if (rows > 0) {
        painter.setFont(m_listFont);
        const RowPaintContext context = MakePaintContext();
        const int top = FirstVisibleRow();
        // Limits the work to rows touched by the dirty area. With a header and rows of 18 pixels
        // each, y 100 to 135 gives positions 4 to 6.
        const int from = std::max(0, (dirty.top() - kHeaderHeight) / m_rowHeight);
        const int to = std::min(rows - 1, (dirty.bottom() - kHeaderHeight) / m_rowHeight);
        for (int i = from; i <= to; ++i)
            PaintRow(painter, Table(), top + i, kHeaderHeight + i * m_rowHeight, context);
        // Drawn after the rows, which would otherwise cover the frame.
        PaintCursor(painter);
    }
    paintFrame(painter);
}

// The cursor row's focus frame, in the active list only: a dotted line just inside the row
// strip, in the row's text colour so that it shows on a selected row too.
void ListView::PaintCursor(QPainter& painter)
{
    const int row = CursorRow();
    // Empty when the cursor row is scrolled out of view, and then no frame is drawn.
    const QRect rect = RowRect(row);
    if (!m_active || rect.isEmpty())
        return;
    // A row that can't be found is null here and takes the file colours.
    const ItemRow* shown = Table().RowAt(row);
    const bool folder = shown && shown->Has(RowFlag::Folder);
    const bool selected = Table().IsSelected(row);
    const ColorRef text = folder ? (selected ? m_colors.folderTextHi : m_colors.folderText)
                                 : (selected ? m_colors.fileTextHi : m_colors.fileText);
    painter.save();
    painter.setPen(QPen(ToQColor(text), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // The outline reaches one pixel beyond the given height, so 17 for a row of 18 keeps the lower
    // line inside the row.
    painter.drawRect(QRect(2, rect.top(), VisibleWidth(), m_rowHeight - 1));
    painter.restore();
}

// Window coordinates of a row: with top row 40 and rows of 18 pixels, row 42 starts at 18 + 2 * 18
// = 54. Callers take an empty rectangle as "not in view".
QRect ListView::RowRect(int row) const
{
    const int position = row - FirstVisibleRow();
    if (position < 0 || position >= VisibleRows())
        return QRect();
    return QRect(0, kHeaderHeight + position * m_rowHeight, VisibleWidth() + 3, m_rowHeight);
}

// The slot value is an IconHandle in integer form, and 0 gives an empty pixmap. Each image index
// is rendered once at 16 by 16 and kept, so rows with the same icon share one pixmap.
QPixmap ListView::DefaultIcon(ItemSlot handle) const
{
    const auto* icon = reinterpret_cast<IconHandle>(handle);
    if (!icon)
        return QPixmap();
    auto at = m_iconPixmaps.find(icon->index);
    if (at == m_iconPixmaps.end())
        at = m_iconPixmaps.emplace(icon->index, m_imageList.Icon(icon->index).pixmap(16, 16)).first;
    return at->second;
}

// Gives -1 beside the rows, on the header, below the visible rows and in the blank space after the
// last row: with 3 rows in the table, a point at position 5 hits none.
int ListView::RowAtPoint(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= VisibleWidth() + 3)
        return -1;
    const int position = RowPositionAt(point.y(), m_rowHeight);
    if (position < 0 || position >= VisibleRows())
        return -1;
    const int row = FirstVisibleRow() + position;
    return row < Table().RowCount() ? row : -1;
}

} // namespace moraine
