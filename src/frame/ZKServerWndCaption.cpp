// The main frame's own caption: the frameless mode behind "TitleAuto98" 0, the sizing frame
// around the window, and resizing through the window manager (or by ourselves without one).
#include "frame/ZKServerWnd.h"

#include "core/Trace.h"
#include "frame/TitleBar.h"
#include "lister/Edges.h"
#include "settings/Preferences.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace moraine {

namespace {

// Lets the window draw its own caption and sizing border instead of the desktop's, and resizes it
// when that border is dragged. ApplyTitleMode switches modes and sets m_paintedCaption, which the
// placing, painting and hit-testing code checks. PlaceCaption keeps the contents clear of the
// border through the margins. A press on the border is offered to the window manager first; if
// that declines, m_resizing holds the dragged edges until the button is released.
constexpr const char* kTraceSource = "MainFrm";
constexpr int kMinimumSide = 200;

// Expects at least one edge: an empty set would give the vertical cursor, so mouseMoveEvent checks
// first.
Qt::CursorShape CursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical)
        return edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)
            ? Qt::SizeFDiagCursor
            : Qt::SizeBDiagCursor;
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

void ZKServerWnd::ApplyTitleMode()
{
    const bool painted = m_prefs.appearance.TitleAuto98 == 0;
    // Done before the early return, so the title bar drops its images even when the mode stays the
    // same.
    if (m_titleBar)
        m_titleBar->DropImages();
    if (painted == m_paintedCaption)
        return;
    TRACE(painted ? "Painted caption" : "Desktop caption");
    const bool visible = isVisible();
    const bool maximized = isMaximized();
    // Taken before the window flag changes. For a maximised window the plain geometry would be the
    // full-screen size, not the one to restore.
    const QRect normal = maximized ? normalGeometry() : geometry();
    m_paintedCaption = painted;
    if (painted && !m_titleBar)
        m_titleBar = new TitleBar(m_prefs.appearance, this);
    if (m_titleBar)
        m_titleBar->setVisible(painted);
    setWindowFlag(Qt::FramelessWindowHint, painted); // hides the window
    // Without tracking, Qt sends move events only while a button is down, and the cursor would not
    // change over the border.
    setMouseTracking(painted);
    PlaceCaption();
    // A window not yet shown stays hidden, leaving the first show to ShowPlaced.
    if (!visible)
        return;
    if (maximized) {
        setGeometry(normal);
        showMaximized();
    } else {
        show();
        setGeometry(normal);
    }
}

void ZKServerWnd::PlaceCaption()
{
    if (!m_paintedCaption) {
        setContentsMargins(0, 0, 0, 0);
        return;
    }
    // Maximised, the window has no sizing frame.
    const int frame = isMaximized() ? 0 : kSizingFrame;
    const int caption = m_titleBar->CaptionHeight();
    // With a frame of 4 and a caption of 18, the margins are 4, 22, 4 and 4, and in a window 800
    // wide the title bar is 792 wide at (4, 4).
    setContentsMargins(frame, frame + caption, frame, frame);
    m_titleBar->setGeometry(frame, frame, std::max(0, width() - 2 * frame), caption);
    m_titleBar->raise();
}

Qt::Edges ZKServerWnd::SizingEdgesAt(QPoint p) const
{
    Qt::Edges edges;
    if (!m_paintedCaption || isMaximized() || !rect().contains(p))
        return edges;
    const int w = width();
    const int h = height();
    const bool onFrame = p.x() < kSizingFrame || p.x() >= w - kSizingFrame || p.y() < kSizingFrame
        || p.y() >= h - kSizingFrame;
    // The point must lie on the thin border before the wider corner zones count. With a border of
    // 4 and corners of 16, (10, 2) sizes left and top, while (10, 10) sizes nothing.
    if (!onFrame)
        return edges;
    // Near a corner the frame sizes both ways.
    if (p.x() < kSizingCorner)
        edges |= Qt::LeftEdge;
    if (p.x() >= w - kSizingCorner)
        edges |= Qt::RightEdge;
    if (p.y() < kSizingCorner)
        edges |= Qt::TopEdge;
    if (p.y() >= h - kSizingCorner)
        edges |= Qt::BottomEdge;
    return edges;
}

void ZKServerWnd::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!m_paintedCaption || isMaximized())
        return;
    QPainter p(this);
    const QRect outer = rect();
    const QRect inner = outer.adjusted(kSizingFrame, kSizingFrame, -kSizingFrame, -kSizingFrame);
    // Clipping to the ring between the two rectangles keeps the fill off the contents.
    p.setClipRegion(QRegion(outer).subtracted(QRegion(inner)));
    p.fillRect(outer, palette().color(QPalette::Button));
    DrawRaisedFrame(p, outer, palette());
    DrawRaisedFrame(p, outer.adjusted(1, 1, -1, -1), palette());
}

void ZKServerWnd::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_paintedCaption)
        PlaceCaption();
}

void ZKServerWnd::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Maximising removes the border and restoring brings it back, so both the margins and the
    // painting must follow.
    if (event->type() == QEvent::WindowStateChange && m_paintedCaption) {
        PlaceCaption();
        update();
    }
}

void ZKServerWnd::mousePressEvent(QMouseEvent* event)
{
    const Qt::Edges edges = SizingEdgesAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !edges) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    QWindow* handle = windowHandle();
    // Returns false where the platform cannot do this, and the frame then follows the mouse
    // itself.
    if (handle && handle->startSystemResize(edges)) {
        TRACE("Sized by the window manager");
        return;
    }
    TRACE("Sized by the frame");
    m_resizing = edges;
    // Global coordinates are used because dragging the left or top edge moves the window, and
    // local positions would shift with it.
    m_resizeFrom = event->globalPosition().toPoint();
    m_resizeStart = geometry();
}

void ZKServerWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_resizing && (event->buttons() & Qt::LeftButton)) {
        ResizeBy(event->globalPosition().toPoint() - m_resizeFrom);
        return;
    }
    const Qt::Edges edges = SizingEdgesAt(event->position().toPoint());
    if (edges)
        setCursor(CursorFor(edges));
    else
        unsetCursor();
    QMainWindow::mouseMoveEvent(event);
}

void ZKServerWnd::mouseReleaseEvent(QMouseEvent* event)
{
    m_resizing = {};
    QMainWindow::mouseReleaseEvent(event);
}

// Applies the whole distance since the press to the starting geometry, so limiting one step does
// not distort the next.
void ZKServerWnd::ResizeBy(QPoint delta)
{
    QRect r = m_resizeStart;
    // The opposite edge stays put. From left 100 and right 599, a drag of 450 gives min(550, 399)
    // = 399, which leaves a width of 201 because QRect counts both edges.
    if (m_resizing & Qt::LeftEdge)
        r.setLeft(std::min(r.left() + delta.x(), r.right() - kMinimumSide));
    if (m_resizing & Qt::RightEdge)
        r.setRight(std::max(r.right() + delta.x(), r.left() + kMinimumSide));
    if (m_resizing & Qt::TopEdge)
        r.setTop(std::min(r.top() + delta.y(), r.bottom() - kMinimumSide));
    if (m_resizing & Qt::BottomEdge)
        r.setBottom(std::max(r.bottom() + delta.y(), r.top() + kMinimumSide));
    setGeometry(r);
}

} // namespace moraine
