// Rebar: rows from break flags, widths within each row, grippers, and dragging a band by its
// gripper to another width or into another row.
#include "frame/CReBar.h"

#include "lister/Edges.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace moraine {

namespace {

// Keeps an ordered list of bands and derives everything else from it: Layout() groups the shown
// bands into rows, gives each a rectangle, moves the child widgets and then signals what changed.
// Inserting, deleting or altering a band and resizing the bar all end in Layout(). Dragging works
// the same way, by editing stored widths, break flags or the order of the list and laying out
// again. The rows hold indexes into the band list, so they are out of date from the moment the
// list is reordered until Layout() has run.
constexpr int kGripperHeader = 10; // band border, margin, the 3-pixel gripper and a margin
constexpr int kBorderHeader = 4; // band border and margin
constexpr int kPlainHeader = 2;
constexpr int kRowGap = 2; // the etched line between rows
constexpr int kGripperLeft = 3;
constexpr int kGripperWidth = 3;
constexpr int kStretched = 0x7FFF;

} // namespace

CReBar::CReBar(QWidget* parent, int rebarStyle, int barStyle, int id)
    : CControlBarEx(parent, barStyle, id)
    , m_rebarStyle(rebarStyle)
{
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // change over a gripper.
    setMouseTracking(true);
}

// Bands

bool CReBar::InsertBand(int index, const BandInfo& info)
{
    // Every index out of range appends, not just -1.
    if (index < 0 || index > BandCount())
        index = BandCount();
    Band band;
    band.info = info;
    band.child = info.child;
    if (info.child && info.child->parentWidget() != this)
        info.child->setParent(this);
    m_bands.insert(m_bands.begin() + index, band);
    // Keeps the drag on the same band when one is inserted at or before it; the idle value -1 is
    // below every index.
    if (m_drag >= index)
        ++m_drag;
    Layout();
    return true;
}

bool CReBar::DeleteBand(int index)
{
    if (index < 0 || index >= BandCount())
        return false;
    // The widget remains a child of the bar, and once its band is gone Layout() no longer reaches
    // it to hide it.
    if (QWidget* child = m_bands[static_cast<size_t>(index)].child)
        child->hide();
    m_bands.erase(m_bands.begin() + index);
    // Deleting the dragged band drops the drag, so the button's later release is ignored and
    // EndDrag is not emitted.
    if (m_drag == index)
        m_drag = -1;
    else if (m_drag > index)
        --m_drag;
    Layout();
    return true;
}

bool CReBar::GetBandInfo(int index, BandInfo& info) const
{
    if (index < 0 || index >= BandCount())
        return false;
    const Band& band = m_bands[static_cast<size_t>(index)];
    info = band.info;
    // The stored info holds a raw pointer that dangles once the widget is destroyed; the QPointer
    // reads null by then.
    info.child = band.child;
    return true;
}

bool CReBar::SetBandInfo(int index, const BandInfo& info)
{
    if (index < 0 || index >= BandCount())
        return false;
    Band& band = m_bands[static_cast<size_t>(index)];
    if (band.child != info.child) {
        if (band.child)
            band.child->hide();
        if (info.child && info.child->parentWidget() != this)
            info.child->setParent(this);
        band.child = info.child;
        // With the old rectangle forgotten, Layout() sees a change and emits ChildSize for the new
        // child even if the band stays where it was.
        band.childRect = QRect();
    }
    band.info = info;
    Layout();
    return true;
}

int CReBar::IdToIndex(int id) const
{
    for (int i = 0; i < BandCount(); ++i)
        if (m_bands[static_cast<size_t>(i)].info.id == id)
            return i;
    return -1;
}

QRect CReBar::GetRect(int index) const
{
    // RowOf finds a bad index in no row, so this test also guards the element access.
    return RowOf(index) >= 0 ? m_bands[static_cast<size_t>(index)].rect : QRect();
}

int CReBar::RowOf(int index) const
{
    for (int r = 0; r < RowCount(); ++r) {
        const std::vector<int>& bands = m_rows[static_cast<size_t>(r)].bands;
        if (std::find(bands.begin(), bands.end(), index) != bands.end())
            return r;
    }
    return -1;
}

bool CReBar::HasGripper(int index) const
{
    if (index < 0 || index >= BandCount())
        return false;
    const std::uint32_t style = m_bands[static_cast<size_t>(index)].info.style;
    if (style & (RBBS_NOGRIPPER | RBBS_HIDDEN))
        return false;
    if (style & RBBS_GRIPPERALWAYS)
        return true;
    // The count includes this band, so more than one means that another band is shown, in
    // whichever row.
    return std::count_if(m_bands.begin(), m_bands.end(), [](const Band& b) {
        return !(b.info.style & RBBS_HIDDEN);
    }) > 1;
}

int CReBar::HeaderWidth(int index) const
{
    if (HasGripper(index))
        return kGripperHeader;
    return (m_rebarStyle & RBS_BANDBORDERS) ? kBorderHeader : kPlainHeader;
}

int CReBar::BandHeight(int index) const
{
    const BandInfo& info = m_bands[static_cast<size_t>(index)].info;
    return std::max({ info.cyMinChild, info.cyChild, 0 });
}

int CReBar::MinWidth(int index) const
{
    return HeaderWidth(index) + std::max(0, m_bands[static_cast<size_t>(index)].info.cxMinChild);
}

// Layout

std::vector<CReBar::Row> CReBar::SplitRows() const
{
    std::vector<Row> rows;
    for (int i = 0; i < BandCount(); ++i) {
        const std::uint32_t style = m_bands[static_cast<size_t>(i)].info.style;
        if (style & RBBS_HIDDEN)
            continue;
        // The first shown band opens a row even without the break flag, so back() has a row to
        // return. The break flag of a hidden band is not passed on to the band after it.
        if (rows.empty() || (style & RBBS_BREAK))
            rows.emplace_back();
        rows.back().bands.push_back(i);
    }
    return rows;
}

void CReBar::Layout()
{
    std::vector<QRect> oldChildRects;
    for (const Band& band : m_bands)
        oldChildRects.push_back(band.childRect);
    const int oldHeight = m_contentsHeight;

    for (Band& band : m_bands) {
        // Hidden bands are in no row and PlaceRow never reaches them; without this reset they
        // would keep their last rectangle.
        band.rect = QRect();
        band.childRect = QRect();
    }
    m_rows = SplitRows();
    const QRect area = ContentsRect();
    const int gap = (m_rebarStyle & RBS_BANDBORDERS) ? kRowGap : 0;
    int top = area.top();
    for (Row& row : m_rows) {
        PlaceRow(row, top);
        top += row.height + gap;
    }
    // Leaves out the borders and any gap after the last row: two rows of 20 with a gap of 2 give
    // 42.
    m_contentsHeight = m_rows.empty() ? 0 : m_rows.back().top + m_rows.back().height - area.top();

    ApplyGeometry(oldChildRects);
    update();
    // Row heights do not depend on the bar's width, so a receiver that resizes the bar comes back
    // here through resizeEvent and finds the height unchanged, which ends the chain.
    if (m_contentsHeight != oldHeight) {
        updateGeometry();
        Q_EMIT HeightChange();
    }
}

void CReBar::PlaceRow(Row& row, int top)
{
    const QRect area = ContentsRect();
    row.top = top;
    row.height = 0;
    std::vector<int> widths;
    int total = 0;
    for (int index : row.bands) {
        row.height = std::max(row.height, BandHeight(index));
        // A cx of 0, or one below the minimum, becomes the minimum width.
        const int width = std::max(m_bands[static_cast<size_t>(index)].info.cx, MinWidth(index));
        widths.push_back(width);
        total += width;
    }
    // The last band takes what is left; too wide a row narrows from the right.
    int excess = total - area.width();
    // Excess is negative here, so subtracting it widens: bands of 100 and 150 in a 500-pixel area
    // have an excess of -250, and the last becomes 400.
    if (excess < 0) {
        widths.back() -= excess;
    } else {
        // With an area of 300, widths 200, 100, 100 and minimums of 50, the excess of 100 is taken
        // as 50 from the last and 50 from the middle band. If the minimums alone are too wide, the
        // row runs past the right edge. The stored cx is untouched, so the widths return when the
        // bar grows.
        for (size_t k = widths.size(); k-- > 0 && excess > 0;) {
            const int give = std::min(excess, widths[k] - MinWidth(row.bands[k]));
            widths[k] -= give;
            excess -= give;
        }
    }
    int x = area.left();
    for (size_t k = 0; k < row.bands.size(); ++k) {
        const int index = row.bands[k];
        Band& band = m_bands[static_cast<size_t>(index)];
        band.rect = QRect(x, top, widths[k], row.height);
        const int header = HeaderWidth(index);
        const int height = BandHeight(index);
        // Integer halving puts an odd spare pixel below: a child 21 high in a row of 30 starts 4
        // pixels down.
        band.childRect = QRect(x + header, top + (row.height - height) / 2, widths[k] - header, height);
        x += widths[k];
    }
}

void CReBar::ApplyGeometry(const std::vector<QRect>& oldChildRects)
{
    // Signals wait until all children are placed, so a receiver of ChildSize finds the whole new
    // layout in effect.
    std::vector<int> resized;
    for (int i = 0; i < BandCount(); ++i) {
        Band& band = m_bands[static_cast<size_t>(i)];
        if (!band.child)
            continue;
        if (band.info.style & RBBS_HIDDEN) {
            band.child->hide();
            continue;
        }
        band.child->setGeometry(band.childRect);
        band.child->show();
        if (band.childRect != oldChildRects[static_cast<size_t>(i)])
            resized.push_back(i);
    }
    for (int index : resized)
        Q_EMIT ChildSize(index);
}

QSize CReBar::CalcFixedLayout(bool stretch, bool horizontal) const
{
    // Measures the rectangles of the last Layout(); with no shown band only the borders remain.
    QRect united;
    for (int i = 0; i < BandCount(); ++i)
        if (RowOf(i) >= 0)
            united |= m_bands[static_cast<size_t>(i)].rect;
    const QMargins borders = Borders();
    QSize size(united.width() + borders.left() + borders.right(),
        united.height() + borders.top() + borders.bottom());
    if (stretch) {
        if (horizontal)
            size.setWidth(kStretched);
        else
            size.setHeight(kStretched);
    }
    return size;
}

void CReBar::resizeEvent(QResizeEvent* event)
{
    // The last band's width and any narrowing depend on the bar's width, so the rows are placed
    // anew.
    CControlBarEx::resizeEvent(event);
    Layout();
}

// Painting

void CReBar::PaintContents(QPainter& painter)
{
    const QPalette& colours = palette();
    // Fills the whole widget because the base class turned off Qt's background clearing.
    painter.fillRect(rect(), colours.color(QPalette::Button));
    const bool borders = (m_rebarStyle & RBS_BANDBORDERS) != 0;
    const QRect area = ContentsRect();
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Row& row = m_rows[r];
        for (size_t k = 0; k < row.bands.size(); ++k) {
            const int index = row.bands[k];
            const QRect& band = m_bands[static_cast<size_t>(index)].rect;
            if (borders && k > 0)
                DrawEtchedLine(painter, band.left(), row.top, row.height, colours);
            // The gripper stops 2 pixels short of the row's top and bottom; max() keeps a row
            // lower than 4 pixels from giving a negative height.
            if (HasGripper(index))
                DrawRaisedFrame(painter,
                    QRect(
                        band.left() + kGripperLeft, row.top + 2, kGripperWidth, std::max(0, row.height - 4)),
                    colours);
        }
        if (borders && r + 1 < m_rows.size()) {
            const int y = row.top + row.height;
            painter.fillRect(QRect(area.left(), y, area.width(), 1), colours.color(QPalette::Dark));
            painter.fillRect(QRect(area.left(), y + 1, area.width(), 1), colours.color(QPalette::Light));
        }
    }
}

// Dragging

int CReBar::GripperAt(QPoint pos) const
{
    for (int i = 0; i < BandCount(); ++i) {
        if (!HasGripper(i) || RowOf(i) < 0)
            continue;
        const QRect& band = m_bands[static_cast<size_t>(i)].rect;
        // The whole header takes the press, 10 pixels wide, not just the 3 pixels of the drawn
        // gripper.
        if (QRect(band.left(), band.top(), HeaderWidth(i), band.height()).contains(pos))
            return i;
    }
    return -1;
}

void CReBar::mousePressEvent(QMouseEvent* event)
{
    const int index = event->button() == Qt::LeftButton ? GripperAt(event->position().toPoint()) : -1;
    if (index < 0) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    m_drag = index;
    // Remembers where in the band it was gripped, so the edge does not jump: gripped at 205 on a
    // band starting at 200, a move to 225 asks for a left edge of 220.
    m_dragOffset = event->position().toPoint().x() - m_bands[static_cast<size_t>(index)].rect.left();
    Q_EMIT BeginDrag(index);
}

void CReBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag < 0) {
        setCursor(GripperAt(pos) >= 0 ? Qt::SizeAllCursor : Qt::ArrowCursor);
        return;
    }
    DragTo(pos);
}

void CReBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_drag < 0) {
        event->ignore();
        return;
    }
    const int index = m_drag;
    // Cleared before the signal, so Dragging() is already false for a receiver of EndDrag.
    m_drag = -1;
    updateGeometry();
    Q_EMIT EndDrag(index);
}

// Above the first row the band makes a new first row, below the last a new last row; in its own
// row it moves its left edge, elsewhere it joins the row under the pointer.
void CReBar::DragTo(QPoint pos)
{
    if (m_rows.empty())
        return;
    const int gap = (m_rebarStyle & RBS_BANDBORDERS) ? kRowGap : 0;
    int target = -1;
    if (pos.y() >= m_rows.front().top) {
        target = RowCount();
        for (int r = 0; r < RowCount(); ++r) {
            const Row& row = m_rows[static_cast<size_t>(r)];
            // The gap counts as part of the row above it: with rows of 20 and a gap of 2 starting
            // at 0, y 21 is still row 0 and y 22 is row 1.
            if (pos.y() < row.top + row.height + (r + 1 < RowCount() ? gap : 0)) {
                target = r;
                break;
            }
        }
    }
    const int current = RowOf(m_drag);
    // A band hidden during its drag is in no row and cannot be moved.
    if (current < 0)
        return;
    if (target == current) {
        DragWithinRow(current, pos);
        return;
    }
    const bool alone = m_rows[static_cast<size_t>(current)].bands.size() == 1;
    // A band alone in the first or last row would only land in the same place again, so nothing is
    // laid out.
    if (alone && ((target < 0 && current == 0) || (target == RowCount() && current == RowCount() - 1)))
        return;
    MoveToRow(target, pos);
}

void CReBar::DragWithinRow(int row, QPoint pos)
{
    const std::vector<int>& bands = m_rows[static_cast<size_t>(row)].bands;
    const auto at = std::find(bands.begin(), bands.end(), m_drag);
    if (at == bands.begin())
        return; // the first band of a row keeps its left edge
    const int previous = *(at - 1);
    const QRect prev = m_bands[static_cast<size_t>(previous)].rect;
    const QRect self = m_bands[static_cast<size_t>(m_drag)].rect;
    const int left = pos.x() - m_dragOffset;
    // PlaceRow keeps both bands at or above their minimums, so the lower bound cannot pass the
    // upper. With widths 200 and 100 and minimums 50 and 40, the previous band may take 50 to 260.
    const int width
        = std::clamp(left - prev.left(), MinWidth(previous), prev.width() + self.width() - MinWidth(m_drag));
    if (width == prev.width())
        return;
    // One band gains what the other loses: moving the edge from 200 to 230 turns widths 200 and
    // 100 into 230 and 70.
    m_bands[static_cast<size_t>(previous)].info.cx = width;
    m_bands[static_cast<size_t>(m_drag)].info.cx = self.left() + self.width() - (prev.left() + width);
    Layout();
}

void CReBar::MoveToRow(int target, QPoint pos)
{
    auto style
        = [this](int index) -> std::uint32_t& { return m_bands[static_cast<size_t>(index)].info.style; };
    // The band leaves its row: the band after it starts that row now.
    const std::vector<int>& own = m_rows[static_cast<size_t>(RowOf(m_drag))].bands;
    // Without the flag the rest of the row would join the row above.
    if (own.front() == m_drag && own.size() > 1)
        style(own[1]) |= RBBS_BREAK;

    int before = BandCount(); // insert before this index
    if (target < 0) {
        // The former first band may have no break flag, since the first row needs none; it must
        // have one now to stay in a row of its own.
        before = m_rows.front().bands.front();
        style(before) |= RBBS_BREAK;
        style(m_drag) |= RBBS_BREAK;
    } else if (target >= RowCount()) {
        style(m_drag) |= RBBS_BREAK;
    } else {
        const std::vector<int>& row = m_rows[static_cast<size_t>(target)].bands;
        const auto next = std::find_if(row.begin(), row.end(),
            [&](int index) { return m_bands[static_cast<size_t>(index)].rect.center().x() > pos.x(); });
        // Left of the first band's centre, the dragged band takes over the start of the row, and
        // the old first band must lose its flag or it would split off.
        if (next == row.begin()) {
            before = row.front();
            style(before) &= ~RBBS_BREAK;
            style(m_drag) |= RBBS_BREAK;
        } else {
            // Past the last centre the band goes right after the row's last band, ahead of the
            // next row.
            before = next == row.end() ? row.back() + 1 : *next;
            style(m_drag) &= ~RBBS_BREAK;
        }
    }
    // The flags are set first because style() goes by the old indexes, which this call shifts.
    MoveBand(m_drag, before);
    Layout();
}

void CReBar::MoveBand(int from, int before)
{
    Band band = m_bands[static_cast<size_t>(from)];
    m_bands.erase(m_bands.begin() + from);
    // Erasing moved the later bands down by one: in A B C D, moving B (1) before D (3) inserts at
    // 2 and gives A C B D.
    if (before > from)
        --before;
    m_bands.insert(m_bands.begin() + before, band);
    // The drag follows the band to its new index, so the next mouse move still acts on it.
    m_drag = before;
}

} // namespace moraine
