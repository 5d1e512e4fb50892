// ListView: the owner-drawn multi-column list that shows one ItemTable. It draws its header, its
// rows and its scroll bars itself, formats sizes and dates in the locale, selects by click and by
// dragging, scrolls to a file by its first letter, sorts by header click, resizes columns by their
// dividers, and hides its rows while a table is being built (the loading state).
//
// Threads: created on its lister's thread, which alone calls it; workers reach it through the table
// (whose lock every paint step takes) and through posted messages (UM_REDRAW_CELL).
// Requests go to the notify window (the lister): UM_ROWDBLCLK, UM_FOCUSPATH and UM_RECOUNT; a
// right-button release is left unhandled, so that it reaches the parent widget (the lister) for
// its context menu, which asks RowAtPoint what is under it.
#pragma once

#include "core/ItemTable.h"
#include "lister/ListColors.h"
#include "lister/ListFormat.h"
#include "lister/ListGeometry.h"
#include "lister/RowPainter.h"
#include "platform/Window.h"

#include <QDate>
#include <QFont>
#include <QTimer>
#include <QWidget>

class QScrollBar;

namespace moraine {

class ListHeader;

// The scroll bar codes both directions understand; for the horizontal bar "up" is left.
enum class ScrollCode {
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    ThumbPosition,
    ThumbTrack,
    Top,
    Bottom,
    EndScroll
};

// The table's figures as the status line shows them.
struct ListCounts {
    int rows = 0;
    int folders = 0;
    int files = 0;
    std::uint64_t bytes = 0;
};

class ListView : public QWidget, public Window {
public:
    // `notify` receives the control's requests (0: none).
    explicit ListView(QWidget* parent, WindowHandle notify = 0);
    ~ListView() override;

    ItemTable& Table() { return m_table; }
    const ItemTable& Table() const { return m_table; }
    WindowHandle NotifyWindow() const { return m_notify; }

    // --- Operations used by handlers and the lister ------------------------------------------------
    // After AddRow: a negative result only redraws that row; otherwise the rows below it move down
    // and it is drawn; above the first visible row the first visible row follows, so nothing shifts.
    void ShowAddedRow(int result);
    int RemoveRowAt(int row);
    int RemoveRowByName(std::string_view name);
    // Multi-select lists only; rows from..to, cut to the table.
    void SelectRange(bool on, int from, int to);
    // -1 for a row outside the table, else 1; `now` redraws a visible row at once.
    int SetRowSelected(int row, bool on, bool now);
    ListCounts Counts() const;
    ListCounts SelectedCounts() const;
    // Makes `row` the first visible row; -1 or a row past the last page shows the last page.
    void ScrollToRow(int row);
    // The horizontal position, clamped to 0..TotalWidth - visible width.
    void ScrollToOffset(int pixels);
    void SortByHeader(std::string_view column);
    void RebuildHeader();
    void BeginLoading();
    void EndLoading();
    void SetSingleSelect(bool on) { m_singleSelect = on; }
    void SetSortOnClick(bool on) { m_sortOnClick = on; }

    // --- Settings the lister hands over ----------------------------------------------------------------
    void SetColors(const ListColors& colors);
    const ListColors& Colors() const { return m_colors; }
    void SetFormats(const ListFormats& formats);
    const ListFormats& Formats() const { return m_formats; }
    // The list font and the spacing added to its height to give the row height.
    void SetListFont(const QFont& font, int entrySpacing);
    const QFont& ListFont() const { return m_listFont; }
    // Turns Icon column handles into pictures; without one no icons are drawn.
    void SetIconResolver(IconResolver resolver);
    // The day "Today" means; an invalid date (the start) means the real date.
    void SetToday(const QDate& today);
    QDate Today() const;
    // Busy while a handler job runs for the lister: the list takes no input.
    void SetBusy(bool busy);
    // The active lister's list frames its header in the highlight colours.
    void SetActive(bool active);
    bool Active() const { return m_active; }

    // --- State ------------------------------------------------------------------------------------------
    bool Loading() const { return m_loading; }
    bool Busy() const { return m_busy; }
    bool SingleSelect() const { return m_singleSelect; }
    bool SortOnClick() const { return m_sortOnClick; }
    int FirstVisibleRow() const { return m_first; }
    int HorizontalOffset() const { return m_offset; }
    int VisibleRows() const { return m_visibleRows; }
    int VisibleWidth() const { return m_visibleWidth; }
    int RowHeight() const { return m_rowHeight; }
    int FontHeight() const { return m_fontHeight; }
    int DateColumnWidth() const { return m_dateColumnWidth; }
    int AnchorRow() const { return m_anchor; }
    ListHeader* Header() const { return m_header; }
    QScrollBar* VerticalBar() const { return m_vbar; }
    QScrollBar* HorizontalBar() const { return m_hbar; }

    // The display row under a point of this widget, or -1 outside the rows or below the last row.
    int RowAtPoint(const QPoint& point) const;
    // The rectangle of the row at display index `row` (empty when it is not visible).
    QRect RowRect(int row) const;

    // Type-ahead: scrolls to the first file row after the first visible one whose "Name" begins
    // with the letter (either case). False, and nothing done, for anything but an ASCII letter and
    // when no row matches: the key is then someone else's.
    bool TypeAheadLetter(char letter);

    // Scroll bar codes, as the bars deliver them.
    void ScrollVertical(ScrollCode code, int thumb = 0);
    void ScrollHorizontal(ScrollCode code, int thumb = 0);

    // UM_REDRAW_CELL (row, column).
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The lines under the header and along the right edge; the derived control draws them in the
    // active colours.
    virtual void paintFrame(QPainter& painter);
    // A right-button press on a row and moves with it held, for the derived control's drag start.
    virtual void rightButtonDown(const QPoint& point, int row);
    virtual void rightButtonMove(const QPoint& point);
    virtual void rightButtonUp();

    void RedrawRow(int row);
    void RedrawRows();

private:
    // Layout.
    void RunLayout();
    void PlaceChildren(const Layout& layout);
    void PlaceHeader();
    void UpdateScrollBars();
    void RecomputeDateWidth();
    QRect RowsArea() const;
    int LastPageRow() const;

    // Painting.
    RowPaintContext MakePaintContext() const;
    void PaintGaps(QPainter& painter, const QRect& dirty);

    // Scrolling.
    bool MoveToRow(int first);
    bool MoveToOffset(int offset);
    int VerticalTarget(ScrollCode code, int thumb) const;
    int HorizontalTarget(ScrollCode code, int thumb) const;
    int HorizontalMax() const;
    void OnVerticalAction(int action);
    void OnHorizontalAction(int action);

    // Input.
    void LeftButtonDown(int row);
    void TrackTo(const QPoint& point);
    void ExtendSelectionTo(int row);
    void AutoScrollStep();
    void StopTracking();
    bool TypeAhead(QKeyEvent* event);
    void OnHeaderClick(int item);
    void OnHeaderResized(int item, int oldWidth);

    ItemTable m_table;
    const WindowHandle m_notify;

    ListHeader* m_header; // children, owned by the widget
    QScrollBar* m_vbar;
    QScrollBar* m_hbar;
    QTimer m_autoScroll;

    QFont m_listFont;
    int m_fontHeight = 11;
    int m_entrySpacing = kDefaultEntrySpacing;
    int m_rowHeight = 11 + kDefaultEntrySpacing;
    int m_dateColumnWidth = 0;

    int m_first = 0;
    int m_offset = 0;
    int m_visibleRows = 0;
    int m_visibleWidth = 0;

    int m_anchor = -1;
    bool m_selectMode = true;
    bool m_singleSelect = false;
    bool m_tracking = false;
    int m_autoScrollDirection = 0; // -1 up, +1 down
    int m_trackedRow = -1; // single-select: the row the drag keeps selected
    bool m_noRedraw = false;
    bool m_sortOnClick = true;
    bool m_busy = false;
    bool m_loading = true;
    bool m_active = false;
    bool m_settingBars = false; // the bars are being set from the view, not by the user

    ListColors m_colors;
    ListFormats m_formats;
    IconResolver m_icons;
    QDate m_today;
};

} // namespace moraine
