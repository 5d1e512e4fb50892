// The list view's mouse and keys: click and drag selection with auto-scroll, double click, the
// right button, Enter, type-ahead, and the header's clicks and divider drags.
#include "lister/ListView.h"

#include "handlers/HandlerJob.h"
#include "lister/ListHeader.h"
#include "lister/TypeAhead.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace moraine {

// --- Left button -----------------------------------------------------------------------------------

bool ListView::AcceptsInput() const
{
    return !IsLoading() && !IsBusy();
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    if (!AcceptsInput())
        return;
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
    // The keys go on from the clicked row.
    SetCursorRow(row);
    m_typed.Clear();
    m_keyAnchor = row;
    m_extentEnd = -1;
    m_tracking = true; // the widget holds the mouse while a button is down
}

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!AcceptsInput())
        return;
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
    if (row < 0 || !AcceptsInput())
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
    if (KeyCommand(event->key(), event->modifiers()))
        return;
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && TypeAhead(event->text()))
        return;
    // Everything else is the main frame's (Tab, Delete, Insert, F5, Escape, the hotkeys).
    event->ignore();
}

bool ListView::KeyCommand(int key, Qt::KeyboardModifiers modifiers)
{
    if (!AcceptsInput())
        return false;
    if (KeyCommandOf(key, modifiers)) {
        m_typed.Clear(); // the cursor moved on: what is typed next is a new text
        return true;
    }
    return false;
}

bool ListView::KeyCommandOf(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int cursor = std::max(0, CursorRow());
    const int page = std::max(1, VisibleRows() - 1);
    if (ctrl) {
        switch (key) {
        case Qt::Key_A:
            SelectRange(true, 0, Table().RowCount() - 1);
            Post(m_notify, UM_RECOUNT);
            return true;
        case Qt::Key_L:
            Send(m_notify, UM_FOCUSPATH);
            return true;
        default:
            return false;
        }
    }
    switch (key) {
    case Qt::Key_Up:
        MoveCursor(cursor - 1, shift);
        return true;
    case Qt::Key_Down:
        MoveCursor(cursor + 1, shift);
        return true;
    case Qt::Key_PageUp:
        MoveCursor(cursor - page, shift);
        return true;
    case Qt::Key_PageDown:
        MoveCursor(cursor + page, shift);
        return true;
    case Qt::Key_Home:
        MoveCursor(0, shift);
        return true;
    case Qt::Key_End:
        MoveCursor(Table().RowCount() - 1, shift);
        return true;
    case Qt::Key_Left:
        ScrollToOffset(HorizontalOffset() - 2);
        return true;
    case Qt::Key_Right:
        ScrollToOffset(HorizontalOffset() + 2);
        return true;
    default:
        break;
    }
    if (shift)
        return false;
    switch (key) {
    case Qt::Key_Space:
        ToggleCursorRow();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (CursorRow() >= 0)
            Send(m_notify, UM_ROWDBLCLK, static_cast<WPARAM>(CursorRow()));
        return true;
    case Qt::Key_Backspace:
        Send(m_notify, UM_ACTION, static_cast<WPARAM>(JobCode::GoParent));
        return true;
    default:
        return false;
    }
}

// Without Shift the cursor only moves, and the anchor with it. With Shift the rows from the
// anchor to the cursor are selected; rows the previous extent covered and this one does not lose
// their selection again, so that moving back shrinks it.
void ListView::MoveCursor(int row, bool extend)
{
    const int rows = Table().RowCount();
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    if (!extend || IsSingleSelect()) {
        m_keyAnchor = row;
        m_extentEnd = -1;
        SetCursorRow(row);
        return;
    }
    if (m_keyAnchor < 0 || m_keyAnchor >= rows)
        m_keyAnchor = std::max(0, CursorRow());
    const int newLow = std::min(m_keyAnchor, row), newHigh = std::max(m_keyAnchor, row);
    if (m_extentEnd >= 0 && m_extentEnd < rows) {
        const int oldLow = std::min(m_keyAnchor, m_extentEnd), oldHigh = std::max(m_keyAnchor, m_extentEnd);
        if (oldLow < newLow)
            SelectRange(false, oldLow, newLow - 1);
        if (oldHigh > newHigh)
            SelectRange(false, newHigh + 1, oldHigh);
    }
    SelectRange(true, newLow, newHigh);
    m_extentEnd = row;
    SetCursorRow(row);
    Post(m_notify, UM_RECOUNT);
}

void ListView::ToggleCursorRow()
{
    const int row = CursorRow();
    if (row < 0)
        return;
    const bool on = !Table().IsSelected(row);
    if (on && IsSingleSelect())
        SelectOnly(row);
    else
        SetRowSelected(row, on, true);
    MoveCursor(row + 1, false);
    Post(m_notify, UM_RECOUNT);
}

// A single-select list keeps one selected row.
void ListView::SelectOnly(int row)
{
    const int rows = Table().RowCount();
    for (int i = 0; i < rows; ++i) {
        if (i != row && Table().IsSelected(i))
            SetRowSelected(i, false, true);
    }
    SetRowSelected(row, true, true);
}

bool ListView::TypeAhead(const QString& text)
{
    if (text.isEmpty() || !AcceptsInput())
        return false;
    const char32_t first = text.toUcs4().value(0);
    if (first <= U' ' || first == 0x7F || first == U'/' || (first >= 0x80 && first < 0xA0))
        return false;
    if (!m_clock.isValid())
        m_clock.start();
    const QByteArray bytes = text.toUtf8();
    m_typed.Add(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), m_clock.elapsed());
    const int cursor = std::max(0, CursorRow());
    const std::string& typed = m_typed.Text();
    // A new text looks past the cursor row; a longer one may still be the cursor row's.
    int row = -1;
    if (m_typed.Repeated())
        row = FindPrefixRow(Table(), m_typed.First(), cursor + 1);
    else
        row = FindPrefixRow(Table(), typed, typed.size() == static_cast<size_t>(bytes.size()) ? cursor + 1 : cursor);
    if (row >= 0)
        MoveCursor(row, false);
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
