// CReBar: the bar whose bands hold the main frame's pieces (menu bar, status bar, button panel,
// progress strip and, in the modular layout, the listers). Bands carry ids, start rows by their
// break flags and have widths; the user drags a band by its gripper into another row or to
// another width.
#pragma once

#include "frame/CControlBarEx.h"

#include <QPointer>

#include <cstdint>
#include <vector>

namespace moraine {

// Band styles.
inline constexpr std::uint32_t RBBS_BREAK = 0x01; // the band starts a new row
inline constexpr std::uint32_t RBBS_HIDDEN = 0x08; // the band and its child are not shown
inline constexpr std::uint32_t RBBS_GRIPPERALWAYS = 0x80; // a gripper even when the band is alone
inline constexpr std::uint32_t RBBS_NOGRIPPER = 0x100; // no gripper: the band cannot be dragged

// Bar styles.
inline constexpr int RBS_BANDBORDERS = 0x400; // etched lines between bands and between rows

// The main frame's rebars.
inline constexpr int kFrameRebarId = 0xEEEE;

struct BandInfo {
    int id = 0; // the child's window id, by which the frame finds the band
    QWidget* child = nullptr; // becomes a child of the bar; never deleted by the bar
    std::uint32_t style = 0;
    int cx = 0; // the band's width; 0 lets the bar choose
    int cxMinChild = 0; // the child's minimum width
    int cyMinChild = 0; // the band's minimum height
    int cyChild = 0; // the child's height
};

// Main thread only. Bands are kept in order; the first shown band starts the first row and every
// later shown band with RBBS_BREAK starts another. In a row each band takes its width (at least
// its header and minimum child width); the last band takes what is left, and a row too wide for
// the bar narrows its bands from the right, none below its minimum. A row is as high as its
// highest band; a child is as high as its band, centred in the row.
class CReBar : public CControlBarEx {
    Q_OBJECT
public:
    // `rebarStyle`: RBS_BANDBORDERS or 0. `barStyle`: CControlBarEx's alignment and borders.
    CReBar(QWidget* parent, int rebarStyle, int barStyle, int id = kFrameRebarId);

    // At `index` (-1 or the count appends). The child is made a child of the bar.
    bool InsertBand(int index, const BandInfo& band);
    // The child stays a (hidden) child of the bar until it is given another parent.
    bool DeleteBand(int index);
    // False for an index out of range.
    bool GetBandInfo(int index, BandInfo& band) const;
    bool SetBandInfo(int index, const BandInfo& band);
    int IdToIndex(int id) const; // -1 when no band has the id
    // The band's rectangle in the bar's coordinates (empty for a hidden band or a bad index).
    QRect GetRect(int index) const;
    int BandCount() const { return static_cast<int>(m_bands.size()); }
    // The row of a shown band (0 = top), -1 for a hidden band or a bad index.
    int RowOf(int index) const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }

    // The part at the band's left that holds the gripper (and the band border); the child starts
    // to its right.
    int HeaderWidth(int index) const;
    bool HasGripper(int index) const;
    bool Dragging() const { return m_drag >= 0; }

    QSize CalcFixedLayout(bool stretch, bool horizontal) const override;

Q_SIGNALS:
    // A drag of band `index` by its gripper begins / ends.
    void BeginDrag(int index);
    void EndDrag(int index);
    // The band's child was given a new rectangle.
    void ChildSize(int index);
    // The bar's height changed.
    void HeightChange();

protected:
    void PaintContents(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Band {
        BandInfo info;
        QPointer<QWidget> child; // the child may die before its band
        QRect rect;
        QRect childRect;
    };
    struct Row {
        std::vector<int> bands; // indexes in order
        int top = 0;
        int height = 0;
    };

    void Layout();
    std::vector<Row> SplitRows() const;
    void PlaceRow(Row& row, int top);
    int BandHeight(int index) const;
    int MinWidth(int index) const;
    void ApplyGeometry(const std::vector<QRect>& oldChildRects);

    int GripperAt(QPoint pos) const;
    void DragTo(QPoint pos);
    void DragWithinRow(int row, QPoint pos);
    void MoveToRow(int row, QPoint pos);
    void MoveBand(int from, int to);

    int m_rebarStyle;
    std::vector<Band> m_bands;
    std::vector<Row> m_rows;
    int m_contentsHeight = 0;
    int m_drag = -1; // the band being dragged
    int m_dragOffset = 0;
};

} // namespace moraine
