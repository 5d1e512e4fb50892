// The list view: construction, settings, layout, painting and its messages.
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
    font.setPixelSize(static_cast<int>(std::lround(8.0 * platform::LogicalDpiY() / 72.0)));
    return font;
}

// The character height of a font in pixels, however its size was given.
int FontPixelHeight(const QFont& font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * platform::LogicalDpiY() / 72.0)));
}

} // namespace

ListView::ListView(QWidget* parent, WindowHandle notify)
    : QWidget(parent)
    , m_notify(notify)
    , m_header(new ListHeader(this))
    , m_vbar(new QScrollBar(Qt::Vertical, this))
    , m_hbar(new QScrollBar(Qt::Horizontal, this))
    , m_colors(DefaultListColors())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_vbar->hide();
    m_hbar->hide();
    m_header->onClick = [this](int item) { OnHeaderClick(item); };
    m_header->onResized = [this](int item, int oldWidth) { OnHeaderResized(item, oldWidth); };
    QObject::connect(
        m_vbar, &QScrollBar::actionTriggered, this, [this](int action) { OnVerticalAction(action); });
    QObject::connect(
        m_hbar, &QScrollBar::actionTriggered, this, [this](int action) { OnHorizontalAction(action); });
    m_autoScroll.setInterval(kAutoScrollMs);
    QObject::connect(&m_autoScroll, &QTimer::timeout, this, [this] { AutoScrollStep(); });
    SetListFont(DefaultListFont(), kDefaultEntrySpacing);
    // Created loading: blank and disabled until the first EndLoading.
    m_noRedraw = true;
    setEnabled(false);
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
    RedrawRows();
}

void ListView::SetListFont(const QFont& font, int entrySpacing)
{
    m_listFont = font;
    m_fontHeight = FontPixelHeight(font);
    m_entrySpacing = entrySpacing;
    m_rowHeight = std::max(1, m_fontHeight + entrySpacing);
    m_table.SetCharWidth(m_fontHeight * 80 / 100);
    RecomputeDateWidth();
    RunLayout();
    update();
}

void ListView::SetIconResolver(IconResolver resolver)
{
    m_icons = std::move(resolver);
    RedrawRows();
}

void ListView::SetToday(const QDate& today)
{
    m_today = today;
    RecomputeDateWidth();
    RedrawRows();
}

QDate ListView::Today() const
{
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void ListView::SetBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!m_busy && !m_loading);
}

void ListView::SetActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void ListView::RecomputeDateWidth()
{
    m_dateColumnWidth = moraine::DateColumnWidth(QFontMetrics(m_listFont), Today(), locale());
}

void ListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) {
        RecomputeDateWidth();
        RedrawRows();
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
    return QRect(0, kHeaderHeight, m_visibleWidth + 3, m_visibleRows * m_rowHeight);
}

int ListView::LastPageRow() const
{
    return std::max(0, m_table.RowCount() - m_visibleRows);
}

int ListView::HorizontalMax() const
{
    return std::max(0, m_table.TotalWidth() + 1 - m_visibleWidth);
}

void ListView::RunLayout()
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_vbar);
    const Layout layout = ComputeLayout(
        { width(), height(), m_rowHeight, m_table.RowCount(), m_table.TotalWidth(), extent, extent });
    const int oldRows = m_visibleRows;
    const int oldFirst = m_first;
    const int oldOffset = m_offset;
    m_visibleRows = layout.visibleRows;
    m_visibleWidth = layout.visibleWidth;
    // A taller window or fewer rows never leaves blank rows below the last one.
    m_first = layout.verticalBar ? std::min(m_first, LastPageRow()) : 0;
    m_offset = layout.horizontalBar ? std::min(m_offset, HorizontalMax()) : 0;
    PlaceChildren(layout);
    UpdateScrollBars();
    if (m_noRedraw)
        return;
    if (m_first != oldFirst || m_offset != oldOffset) {
        update();
    } else if (m_visibleRows > oldRows) {
        update(QRect(
            0, kHeaderHeight + oldRows * m_rowHeight, width(), (m_visibleRows - oldRows) * m_rowHeight));
    } else {
        const int bottom = kHeaderHeight + m_visibleRows * m_rowHeight;
        update(QRect(0, bottom, width(), height() - bottom));
    }
}

void ListView::PlaceChildren(const Layout& layout)
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_vbar);
    const int barsBottom = layout.horizontalBar ? height() - extent : height();
    m_vbar->setVisible(layout.verticalBar);
    m_hbar->setVisible(layout.horizontalBar);
    m_vbar->setGeometry(width() - extent, kHeaderHeight, extent, std::max(0, barsBottom - kHeaderHeight));
    m_hbar->setGeometry(0, height() - extent, layout.verticalBar ? width() - extent : width(), extent);
    PlaceHeader();
}

void ListView::PlaceHeader()
{
    const int items = m_header->ItemLeft(static_cast<int>(m_header->Items().size()));
    m_header->setGeometry(-m_offset - 2, 0, std::max(width() + m_offset + 2, items), kHeaderItemsHeight);
}

void ListView::UpdateScrollBars()
{
    m_settingBars = true;
    m_vbar->setRange(0, LastPageRow());
    m_vbar->setPageStep(std::max(1, m_visibleRows));
    m_vbar->setSingleStep(1);
    m_vbar->setValue(m_first);
    m_hbar->setRange(0, HorizontalMax());
    m_hbar->setPageStep(std::max(1, m_visibleWidth));
    m_hbar->setSingleStep(1);
    m_hbar->setValue(m_offset);
    m_settingBars = false;
}

// --- Painting -----------------------------------------------------------------------------------------

RowPaintContext ListView::MakePaintContext() const
{
    RowPaintContext context;
    context.columns = m_table.Columns();
    context.cells = RowCells(context.columns, 2 - m_offset);
    context.visibleWidth = m_visibleWidth;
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

void ListView::PaintGaps(QPainter& painter, const QRect& dirty)
{
    const QColor back = ToQColor(m_colors.fileBack);
    const int bottom = kHeaderHeight + m_visibleRows * m_rowHeight;
    const QRect gaps[] = {
        QRect(0, kHeaderHeight, 3, height() - kHeaderHeight),
        QRect(m_visibleWidth + 2, kHeaderHeight, width() - m_visibleWidth - 2, height() - kHeaderHeight),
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
    PaintGaps(painter, dirty);
    if (m_loading) {
        painter.fillRect(RowsArea(), ToQColor(m_colors.fileBack));
    } else if (m_visibleRows > 0) {
        painter.setFont(m_listFont);
        const RowPaintContext context = MakePaintContext();
        const int from = std::max(0, (dirty.top() - kHeaderHeight) / m_rowHeight);
        const int to = std::min(m_visibleRows - 1, (dirty.bottom() - kHeaderHeight) / m_rowHeight);
        for (int i = from; i <= to; ++i) {
            auto hold = m_table.Hold();
            PaintRow(painter, m_table, m_first + i, kHeaderHeight + i * m_rowHeight, context);
        }
    }
    paintFrame(painter);
}

QRect ListView::RowRect(int row) const
{
    const int position = row - m_first;
    if (position < 0 || position >= m_visibleRows)
        return QRect();
    return QRect(0, kHeaderHeight + position * m_rowHeight, m_visibleWidth + 3, m_rowHeight);
}

void ListView::RedrawRow(int row)
{
    if (m_noRedraw)
        return;
    const QRect rect = RowRect(row);
    if (!rect.isEmpty())
        update(rect);
}

void ListView::RedrawRows()
{
    if (!m_noRedraw)
        update(RowsArea());
}

int ListView::RowAtPoint(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= m_visibleWidth + 3)
        return -1;
    const int position = RowPositionAt(point.y(), m_rowHeight);
    if (position < 0 || position >= m_visibleRows)
        return -1;
    const int row = m_first + position;
    return row < m_table.RowCount() ? row : -1;
}

// --- Messages -----------------------------------------------------------------------------------------

LRESULT ListView::OnMessage(unsigned message, WPARAM wparam, LPARAM lparam)
{
    if (message != UM_REDRAW_CELL)
        return 0;
    const int row = static_cast<int>(wparam);
    const int column = static_cast<int>(lparam);
    const QRect rowRect = RowRect(row);
    if (rowRect.isEmpty() || m_noRedraw)
        return 0;
    const std::vector<ColumnDef> columns = m_table.Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return 0;
    int left = 2 - m_offset;
    for (int i = 0; i < column; ++i)
        left += columns[i].width;
    update(QRect(left, rowRect.top(), columns[column].width, m_rowHeight));
    return 0;
}

} // namespace moraine
