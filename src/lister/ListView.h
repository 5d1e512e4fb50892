// ListView: the owner-drawn multi-column list that shows one ItemTable. It is the drawing side of
// a ListControl, which holds the table, the view state and every list operation: this class lays
// out the header, the rows and both scroll bars, paints what the control's change hooks name,
// formats sizes and dates in the locale, and turns the mouse and the keys into the control's
// operations (click and drag selection, type-ahead, header sorting, divider resizing).
//
// Threads: the widget lives on its lister's thread; the control's operations may be called from any
// thread, and their repaints arrive here through the hooks. Painting holds the table's lock, which
// also guards the view state, so rows and scroll position always agree.
// Requests go to the notify window (the lister): UM_ROWDBLCLK and UM_FOCUSPATH (sent), UM_RECOUNT
// (posted); a right-button release is left unhandled, so that it reaches the parent widget (the
// lister) for its context menu, which asks RowAtPoint what is under it.
#pragma once

#include "handlers/ListControl.h"
#include "lister/ListColors.h"
#include "lister/ListFormat.h"
#include "lister/ListGeometry.h"
#include "lister/RowPainter.h"
#include "lister/TypeAhead.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>
#include <QWidget>

#include <unordered_map>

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

class ListView : public QWidget, public ListControl {
public:
    // `cache`, `imageList` and `icons` outlive the list (see ListControl); `notify` receives the
    // list's requests (0: none).
    ListView(QWidget* parent, DirCache& cache, platform::IconProvider& imageList, WindowHandle notify = 0,
        IconCache& icons = IconCache::Instance());
    ~ListView() override;

    WindowHandle NotifyWindow() const { return m_notify; }

    // --- Settings the lister hands over ----------------------------------------------------------------
    void SetColors(const ListColors& colors);
    const ListColors& Colors() const { return m_colors; }
    void SetFormats(const ListFormats& formats);
    const ListFormats& Formats() const { return m_formats; }
    // The list font and the spacing added to its height to give the row height; the table's
    // CharWidth becomes 80 percent of the font height.
    void SetListFont(const QFont& font, int entrySpacing);
    const QFont& ListFont() const { return m_listFont; }
    // Turns Icon column handles into pictures. The start resolver paints a handle as the
    // `const FileIcon*` of the icon cache, through the image list.
    void SetIconResolver(IconResolver resolver);
    // The day "Today" means; an invalid date (the start) means the real date.
    void SetToday(const QDate& today);
    QDate Today() const;
    // The active lister's list frames its header in the highlight colours.
    void SetActive(bool active);
    bool Active() const { return m_active; }

    // --- Geometry ---------------------------------------------------------------------------------------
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

    // Whether the list takes the mouse and the keys now: not while it loads or while a job runs
    // for its lister. The widget itself stays enabled meanwhile, so it keeps the keyboard focus.
    bool AcceptsInput() const;

    // The list's keys, whoever received them: Up, Down, PageUp, PageDown, Home and End move the
    // cursor (with Shift they extend the selection from the anchor); Space toggles the cursor
    // row and moves down; Ctrl+A selects every row but ".."; Enter opens the cursor row as a
    // double click does; Ctrl+L puts the caret into the path box; Backspace goes to the parent
    // (job 155); Left and Right scroll the columns by 2 pixels. False for any other key, and for
    // every key while the list takes no input.
    bool KeyCommand(int key, Qt::KeyboardModifiers modifiers);

    // Type-ahead: a typed character (one character of text) joins the text typed within the last
    // second (and since the last other key or click), and the cursor goes to the next row whose
    // "Name" begins with that text, round from the top. The same character typed again steps on to the next row that begins with it.
    // False for what is no character of a name (control characters, space, "/") and while the
    // list takes no input; a character with no match is still used, and nothing moves.
    bool TypeAhead(const QString& text);
    // The text the type-ahead searches for now.
    const std::string& TypedText() const { return m_typed.Text(); }

    // Scroll bar codes, as the bars deliver them; moves that would leave the rows are refused.
    void ScrollVertical(ScrollCode code, int thumb = 0);
    void ScrollHorizontal(ScrollCode code, int thumb = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    // The control's change hooks: what its operations changed is repainted.
    void RowsChanged(int from, int to) override;
    void CellChanged(int row, int column) override;
    void LayoutChanged() override;
    void LoadingChanged() override;
    void BusyChanged() override;

    // The lines under the header and along the right edge; the derived control draws them in the
    // active colours.
    virtual void paintFrame(QPainter& painter);
    // A right-button press on a row and moves with it held, for the derived control's drag start.
    virtual void rightButtonDown(const QPoint& point, int row);
    virtual void rightButtonMove(const QPoint& point);
    virtual void rightButtonUp();

private:
    // Layout.
    void RunLayout();
    void PlaceChildren(const ViewLayout& layout);
    void PlaceHeader();
    // Shows the control's header items (when they changed, or `always`).
    void SyncHeader(bool always);
    void UpdateScrollBars();
    void RepaintMoves();
    void RecomputeDateWidth();
    QRect RowsArea() const;
    int LastPageRow() const;
    int HorizontalMax() const;

    // Painting.
    RowPaintContext MakePaintContext() const;
    void PaintGaps(QPainter& painter, const QRect& dirty);
    QPixmap DefaultIcon(ItemSlot handle) const;

    // Scrolling.
    int VerticalTarget(ScrollCode code, int thumb) const;
    int HorizontalTarget(ScrollCode code, int thumb) const;
    void OnVerticalAction(int action);
    void OnHorizontalAction(int action);

    // Input.
    void LeftButtonDown(int row);
    void TrackTo(const QPoint& point);
    void ExtendSelectionTo(int row);
    void AutoScrollStep();
    void StopTracking();
    bool KeyCommandOf(int key, Qt::KeyboardModifiers modifiers);
    void MoveCursor(int row, bool extend);
    void ToggleCursorRow();
    void SelectOnly(int row);
    void PaintCursor(QPainter& painter);
    void OnHeaderClick(int item);
    void OnHeaderResized(int item, int oldWidth);

    platform::IconProvider& m_imageList;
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

    // What the window shows now, to move it by what the control's position moved.
    int m_drawnTop = 0;
    int m_drawnLeft = 0;

    int m_anchor = -1;
    bool m_selectMode = true;
    bool m_tracking = false;
    int m_autoScrollDirection = 0; // -1 up, +1 down
    int m_trackedRow = -1; // single-select: the row the drag keeps selected
    bool m_active = false;
    int m_keyAnchor = -1; // where a Shift selection by keys starts
    int m_extentEnd = -1; // where the last one ended; -1 when none runs
    TypeAheadText m_typed;
    QElapsedTimer m_clock; // the type-ahead's time
    bool m_settingBars = false; // the bars are being set from the view, not by the user

    ListColors m_colors;
    ListFormats m_formats;
    IconResolver m_icons;
    QDate m_today;
    mutable std::unordered_map<int, QPixmap> m_iconPixmaps; // the image list's icons, by index
};

} // namespace moraine
