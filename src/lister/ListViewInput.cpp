// The list view's mouse and keys: click and drag selection with auto-scroll, double click, the
// right button, Enter, type-ahead, and the header's clicks and divider drags.
#include "lister/ListView.h"

#include "lister/ListHeader.h"
#include "lister/TypeAhead.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace moraine {

// --- Left button -----------------------------------------------------------------------------------

void ListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int row = RowAtPoint(point);
    if (event->button() == Qt::LeftButton) {
        if (row >= 0)
            LeftButtonDown(row);
    } else if (event->button() == Qt::RightButton) {
        if (row >= 0) {
            if (IsSingleSelect() && m_anchor >= 0 && m_anchor != row)
                SetRowSelected(m_anchor, false, true);
            SetRowSelected(row, true, true);
            m_anchor = row;
        }
        rightButtonDown(point, row);
    }
}

void ListView::LeftButtonDown(int row)
{
    const bool on = !Table().IsSelected(row);
    if (IsSingleSelect() && m_anchor >= 0 && m_anchor != row)
        SetRowSelected(m_anchor, false, true);
    SetRowSelected(row, on, true);
    m_selectMode = on;
    m_anchor = row;
    m_trackedRow = row;
    m_tracking = true; // the widget holds the mouse while a button is down
}

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_tracking && (event->buttons() & Qt::LeftButton))
        TrackTo(point);
    if (event->buttons() & Qt::RightButton)
        rightButtonMove(point);
}

void ListView::TrackTo(const QPoint& point)
{
    const int bottom = kHeaderHeight + VisibleRows() * m_rowHeight;
    const int direction = point.y() < kHeaderHeight ? -1 : point.y() >= bottom ? 1 : 0;
    if (direction != 0) {
        // Outside the rows: the selection reaches the edge row, then the list scrolls on.
        if (m_autoScrollDirection != direction) {
            m_autoScrollDirection = direction;
            const int edge = direction < 0 ? FirstVisibleRow() : FirstVisibleRow() + VisibleRows() - 1;
            ExtendSelectionTo(std::min(edge, Table().RowCount() - 1));
            m_autoScroll.start();
        }
        return;
    }
    m_autoScroll.stop();
    m_autoScrollDirection = 0;
    const int position = RowPositionAt(point.y(), m_rowHeight);
    const int row = std::min(FirstVisibleRow() + position, Table().RowCount() - 1);
    if (row >= 0)
        ExtendSelectionTo(row);
}

void ListView::ExtendSelectionTo(int row)
{
    if (row < 0 || m_anchor < 0)
        return;
    if (!IsSingleSelect()) {
        SelectRange(m_selectMode, m_anchor, row);
        return;
    }
    if (row == m_trackedRow)
        return;
    SetRowSelected(m_trackedRow, false, true);
    SetRowSelected(row, true, true);
    m_trackedRow = m_anchor = row;
}

void ListView::AutoScrollStep()
{
    if (!m_tracking || m_autoScrollDirection == 0) {
        m_autoScroll.stop();
        return;
    }
    const int target = FirstVisibleRow() + m_autoScrollDirection;
    if (target < 0 || target > LastPageRow()) {
        m_autoScroll.stop(); // the first or the last row is in view
        return;
    }
    ScrollToRow(target);
    const int edge = m_autoScrollDirection < 0 ? FirstVisibleRow() : FirstVisibleRow() + VisibleRows() - 1;
    ExtendSelectionTo(std::min(edge, Table().RowCount() - 1));
}

void ListView::StopTracking()
{
    m_tracking = false;
    m_autoScroll.stop();
    m_autoScrollDirection = 0;
}

void ListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        StopTracking();
        Post(m_notify, UM_RECOUNT);
    } else if (event->button() == Qt::RightButton) {
        rightButtonUp();
        Post(m_notify, UM_RECOUNT);
        // The lister opens the context menu: the release goes on to it.
        event->ignore();
    }
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const int row = RowAtPoint(event->position().toPoint());
    if (row < 0)
        return;
    // The first click of the pair toggled the row; a double click opens, it does not select.
    SetRowSelected(row, false, true);
    if (!IsLoading())
        Send(m_notify, UM_ROWDBLCLK, static_cast<WPARAM>(row));
}

void ListView::rightButtonDown(const QPoint&, int) { }
void ListView::rightButtonMove(const QPoint&) { }
void ListView::rightButtonUp() { }

// --- Keys ------------------------------------------------------------------------------------------------

void ListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Send(m_notify, UM_FOCUSPATH);
        return;
    }
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && text.size() == 1 && TypeAheadLetter(text[0].toLatin1()))
        return;
    event->ignore();
}

bool ListView::TypeAheadLetter(char letter)
{
    if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')))
        return false;
    const int row = FindTypeAheadRow(Table(), letter, FirstVisibleRow() + 1);
    if (row < 0)
        return false;
    ScrollToRow(row);
    return true;
}

// --- Header ---------------------------------------------------------------------------------------------

void ListView::OnHeaderClick(int item)
{
    if (!SortsOnClick() || item < 0 || item >= static_cast<int>(m_header->Items().size()))
        return;
    const std::string title = m_header->Items()[item].title;
    SortByHeader(title);
}

void ListView::OnHeaderResized(int item, int oldWidth)
{
    const std::vector<HeaderItem> items = m_header->Items();
    const bool last = item + 1 == static_cast<int>(items.size());
    {
        auto hold = Table().Hold();
        const int column = Table().FindColumn(items[item].title);
        // The last column keeps its width; the header goes back to the table's widths.
        if (column >= 0 && !last) {
            const int delta = items[item].width - oldWidth;
            Table().SetColumnWidth(column, std::max(1, Table().Column(column).width + delta));
            Table().RecalcWidth();
        }
    }
    RebuildHeader();
    SyncHeader(true); // whatever the header tracked, it shows the table's widths again
    update();
}

} // namespace moraine
