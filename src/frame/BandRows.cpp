// Rows of bands, placed left to right.
#include "frame/BandRows.h"

#include <algorithm>

namespace moraine {

// Keeps the bands in display order and turns them into rectangles, which it also applies to their
// child widgets. InsertBand, DeleteBand, SetBand and a resize each run Arrange, which recomputes
// the rectangles from the current width; Band and BandRect read what it stored. BarHeight works
// the rows out again from the band data alone and feeds sizeHint, so its row rules must stay the
// same as Arrange's.
BandRows::BandRows(QWidget* parent)
    : QWidget(parent)
{
}

int BandRows::RowHeightOf(const BandInfo& band)
{
    return std::max(band.minHeight, band.childHeight) + 2;
}

bool BandRows::InsertBand(int index, const BandInfo& band)
{
    // An index outside 0 to BandCount(), such as -1, appends the band instead of failing.
    if (index < 0 || index > BandCount())
        index = BandCount();
    m_bands.insert(m_bands.begin() + index, Placed { band, {} });
    if (band.child) {
        // QWidget::setParent hides the widget, so show() has to follow it.
        band.child->setParent(this);
        band.child->show();
    }
    Arrange();
    updateGeometry();
    return true;
}

bool BandRows::DeleteBand(int index)
{
    if (index < 0 || index >= BandCount())
        return false;
    m_bands.erase(m_bands.begin() + index);
    Arrange();
    updateGeometry();
    return true;
}

std::optional<BandInfo> BandRows::Band(int index) const
{
    if (index < 0 || index >= BandCount())
        return std::nullopt;
    BandInfo info = m_bands[static_cast<size_t>(index)].info;
    // The width handed out is the laid-out one, so the last band of a row reports its stretched
    // width.
    info.width = m_bands[static_cast<size_t>(index)].rect.width();
    return info;
}

bool BandRows::SetBand(int index, const BandInfo& band)
{
    if (index < 0 || index >= BandCount())
        return false;
    m_bands[static_cast<size_t>(index)].info = band;
    Arrange();
    updateGeometry();
    return true;
}

int BandRows::IdToIndex(int id) const
{
    for (int i = 0; i < BandCount(); ++i)
        if (m_bands[static_cast<size_t>(i)].info.id == id)
            return i;
    return -1;
}

QRect BandRows::BandRect(int index) const
{
    if (index < 0 || index >= BandCount())
        return {};
    return m_bands[static_cast<size_t>(index)].rect;
}

int BandRows::BarHeight() const
{
    int height = 0;
    int row = 0;
    for (size_t i = 0; i < m_bands.size(); ++i) {
        // The i > 0 test keeps a break style on the first band from closing an empty row.
        if (i > 0 && (m_bands[i].info.style & RBBS_BREAK)) {
            height += row;
            row = 0;
        }
        row = std::max(row, RowHeightOf(m_bands[i].info));
    }
    return height + row;
}

void BandRows::resizeEvent(QResizeEvent*)
{
    Arrange();
}

void BandRows::Arrange()
{
    const int total = width();
    size_t start = 0;
    int y = 0;
    while (start < m_bands.size()) {
        size_t end = start + 1;
        while (end < m_bands.size() && !(m_bands[end].info.style & RBBS_BREAK))
            ++end;
        int rowHeight = 0;
        for (size_t i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, RowHeightOf(m_bands[i].info));
        int x = 0;
        for (size_t i = start; i < end; ++i) {
            const BandInfo& info = m_bands[i].info;
            int w = info.width > 0 ? info.width : info.minWidth;
            // With a total of 300 and x at 180 the last band gets 120, but it never drops below
            // its minWidth and may then run past the right edge.
            if (i + 1 == end)
                w = std::max(total - x, info.minWidth);
            m_bands[i].rect = QRect(x, y, w, rowHeight);
            // One pixel stays free above and below the child, which uses up the 2 that RowHeightOf
            // adds.
            if (info.child)
                info.child->setGeometry(x, y + 1, w, rowHeight - 2);
            x += w;
        }
        y += rowHeight;
        start = end;
    }
}

} // namespace moraine
