// The lister's list view: right-button drag start and the active frame.
#include "lister/ZKListView.h"

#include <QPainter>

#include <cstdlib>

namespace moraine {

namespace {
// A move of at most this many pixels in each direction is a wiggle, not a drag.
constexpr int kDragSlop = 2;
} // namespace

ZKListView::ZKListView(QWidget* parent, DirCache& cache, platform::IconProvider& imageList,
    WindowHandle notify, IconCache& icons)
    : ListView(parent, cache, imageList, notify, icons)
{
}

void ZKListView::paintFrame(QPainter& painter)
{
    const QPalette& colors = palette();
    const QColor under = Active() ? colors.color(QPalette::Dark) : colors.color(QPalette::Button);
    const QColor edge = Active() ? colors.color(QPalette::Light) : colors.color(QPalette::Button);
    painter.fillRect(QRect(0, kHeaderItemsHeight, width(), 1), under);
    painter.fillRect(QRect(width() - 1, kHeaderHeight, 1, height() - kHeaderHeight), edge);
}

void ZKListView::rightButtonDown(const QPoint& point, int row)
{
    m_dragArmed = row >= 0 && Table().SelectedCount() > 0;
    m_dragOrigin = point;
}

void ZKListView::rightButtonMove(const QPoint& point)
{
    if (!m_dragArmed)
        return;
    if (std::abs(point.x() - m_dragOrigin.x()) <= kDragSlop
        && std::abs(point.y() - m_dragOrigin.y()) <= kDragSlop)
        return;
    m_dragArmed = false;
    m_dragging = true;
    Send(NotifyWindow(), UM_BEGINDRAG, 0);
}

void ZKListView::rightButtonUp()
{
    m_dragArmed = false;
}

} // namespace moraine
