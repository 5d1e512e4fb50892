// The list's header: one button item per shown column, drawn by us in the Arial 9 point header
// font. A click on an item and the end of a divider drag are reported to the owner through the two
// callbacks; dragging a divider to a width of 0 or less is refused while it is tracked. The owner
// places the header (it moves left with the list's horizontal offset). Main thread only.
#pragma once

#include "handlers/ListControl.h"
#include "lister/ListGeometry.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace moraine {

class ListHeader : public QWidget {
public:
    explicit ListHeader(QWidget* parent);

    void SetItems(std::vector<HeaderItem> items);
    // The table column the list is sorted by (-1: none) and its direction: the item of that column
    // shows an arrow, pointing up while ascending and down while descending.
    void SetSort(int column, bool ascending);
    int SortItem() const;
    bool SortAscending() const { return m_sortAscending; }
    const std::vector<HeaderItem>& Items() const { return m_items; }
    // The left edge of item `index` in header coordinates; the end of the items for Items().size().
    int ItemLeft(int index) const;
    // The item under x (header coordinates), or -1.
    int ItemAt(int x) const;
    // The item whose right divider is within 3 pixels of x, or -1; the rightmost one wins.
    int DividerAt(int x) const;

    // Called with the item index after a press and release on the same item (not on a divider).
    std::function<void(int item)> onClick;
    // Called when a divider drag ends with a changed width: the item index and its old width.
    std::function<void(int item, int oldWidth)> onResized;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintItem(QPainter& painter, int index, const QRect& rect, bool pressed);

    std::vector<HeaderItem> m_items;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    int m_pressed = -1; // item held down by the left button
    int m_resizing = -1; // item whose divider is being dragged
    int m_resizeStartX = 0;
    int m_resizeStartWidth = 0;
};

// The header font: Arial, 9 point (another sans face where Arial is missing).
QFont HeaderFont();

} // namespace moraine
