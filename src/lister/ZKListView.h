// ZKListView: the list view of every lister. To the base list it adds the drag start with the right
// button (a move of more than 2 pixels with the button held sends UM_BEGINDRAG to the lister) and
// the frame lines that show whether its lister is the active one. Main thread only.
#pragma once

#include "lister/ListView.h"

#include <QPoint>

namespace moraine {

class ZKListView : public ListView {
public:
    ZKListView(QWidget* parent, DirCache& cache, platform::IconProvider& imageList, WindowHandle notify = 0,
        IconCache& icons = IconCache::Instance());

    // Whether a drag this list started is running; the lister clears it when the drag is over.
    bool Dragging() const { return m_dragging; }
    void ClearDragFlag() { m_dragging = false; }

protected:
    void paintFrame(QPainter& painter) override;
    void rightButtonDown(const QPoint& point, int row) override;
    void rightButtonMove(const QPoint& point) override;
    void rightButtonUp() override;

private:
    bool m_dragArmed = false;
    bool m_dragging = false;
    QPoint m_dragOrigin;
};

} // namespace moraine
