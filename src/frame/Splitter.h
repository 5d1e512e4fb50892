// Splitter: the bar between the two listers of the standard layout. Dragging it shows a tracking
// bar over the owner view and, on release, reports the new left width to the owner with
// UM_SPLITTER; a right click asks for the middle again.
#pragma once

#include "platform/Window.h"

#include <QPointer>
#include <QWidget>

namespace moraine {

// A splitter drag's tracking bar, in the owner view's coordinates.
struct SplitterDrag {
    bool inside = true; // the pointer was inside the owner when last seen
    int barLeft = 0; // left edge of the 2-pixel tracking bar
};

// The pointer is at x (owner coordinates; the owner spans 0 <= x < ownerWidth). Inside, the bar
// follows the pointer. The first move outside pins the bar to the edge it left by (0, or ownerWidth
// on the right) and clears `inside`; further moves outside leave the bar where it is. Only the
// horizontal position counts: a pointer above or below the owner still moves the bar. True when
// the bar moved.
bool TrackSplitter(SplitterDrag& drag, int x, int ownerWidth);

// The UM_SPLITTER argument a finished drag reports: the bar's left edge + 1.
inline int SplitterReportedWidth(const SplitterDrag& drag)
{
    return drag.barLeft + 1;
}

// Main thread only. A child of its owner view; reports go to `owner` (normally the same view) as
// UM_SPLITTER with lparam = the new left width in owner coordinates, or -1 after a right click
// (back to the middle).
class Splitter : public QWidget {
public:
    Splitter(QWidget* ownerView, WindowHandle owner);
    ~Splitter() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int ownerX(const QMouseEvent* event) const;
    void showBar();

    QWidget* m_ownerView; // not owned: our parent
    WindowHandle m_owner;
    bool m_dragging = false;
    bool m_firstMove = false;
    SplitterDrag m_drag;
    QPointer<QWidget> m_bar; // the tracking bar: a child of the owner view, removed with us
};

} // namespace moraine
