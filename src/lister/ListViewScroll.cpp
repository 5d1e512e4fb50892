// Vertical scrolling by rows and horizontal scrolling by pixels, with the moves the list refuses.
#include "lister/ListView.h"

#include "lister/ListHeader.h"

#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace moraine {

namespace {

ScrollCode CodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollCode::LineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollCode::LineDown;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollCode::PageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollCode::PageDown;
    case QAbstractSlider::SliderToMinimum:
        return ScrollCode::Top;
    case QAbstractSlider::SliderToMaximum:
        return ScrollCode::Bottom;
    case QAbstractSlider::SliderMove:
        return ScrollCode::ThumbTrack;
    default:
        return ScrollCode::EndScroll;
    }
}

} // namespace

int ListView::VerticalTarget(ScrollCode code, int thumb) const
{
    switch (code) {
    case ScrollCode::LineUp:
        return m_first - 1;
    case ScrollCode::LineDown:
        return m_first + 1;
    case ScrollCode::PageUp:
        return std::max(0, m_first - m_visibleRows);
    case ScrollCode::PageDown:
        return std::min(LastPageRow(), m_first + m_visibleRows);
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        return thumb;
    default:
        return m_first;
    }
}

void ListView::ScrollVertical(ScrollCode code, int thumb)
{
    const int target = VerticalTarget(code, thumb);
    // Above row 0, or blank rows below the last one: refused.
    if (target < 0 || target > LastPageRow())
        return;
    MoveToRow(target);
}

bool ListView::MoveToRow(int first)
{
    const int delta = first - m_first;
    if (delta == 0)
        return false;
    m_first = first;
    if (!m_noRedraw) {
        // Short moves shift what is drawn and paint only the uncovered rows.
        if (std::abs(delta) < m_visibleRows)
            scroll(0, -delta * m_rowHeight, RowsArea());
        else
            update(RowsArea());
    }
    if (!m_settingBars) {
        m_settingBars = true;
        m_vbar->setValue(m_first);
        m_settingBars = false;
    }
    return true;
}

int ListView::HorizontalTarget(ScrollCode code, int thumb) const
{
    switch (code) {
    case ScrollCode::LineUp:
        return m_offset - 1;
    case ScrollCode::LineDown:
        return m_offset + 1;
    case ScrollCode::PageUp:
        return std::max(0, m_offset - m_visibleWidth);
    case ScrollCode::PageDown:
        return std::min(HorizontalMax(), m_offset + m_visibleWidth);
    case ScrollCode::Top:
        return 0;
    case ScrollCode::Bottom:
        return m_table.TotalWidth() + 1 - m_visibleWidth;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        return thumb;
    default:
        return m_offset;
    }
}

void ListView::ScrollHorizontal(ScrollCode code, int thumb)
{
    const int target = HorizontalTarget(code, thumb);
    // Past the left edge, or past the end the bar can show: refused.
    if (target == m_offset || target < 0 || target > HorizontalMax())
        return;
    MoveToOffset(target);
}

bool ListView::MoveToOffset(int offset)
{
    const int delta = offset - m_offset;
    if (delta == 0)
        return false;
    m_offset = offset;
    if (!m_noRedraw) {
        const QRect strips(2, kHeaderHeight, m_visibleWidth, m_visibleRows * m_rowHeight);
        if (std::abs(delta) < m_visibleWidth)
            scroll(-delta, 0, strips);
        else
            update(strips);
    }
    PlaceHeader();
    if (!m_settingBars) {
        m_settingBars = true;
        m_hbar->setValue(m_offset);
        m_settingBars = false;
    }
    return true;
}

void ListView::OnVerticalAction(int action)
{
    if (m_settingBars)
        return;
    m_settingBars = true;
    ScrollVertical(CodeOf(action), m_vbar->sliderPosition());
    // Whatever the bar computed, it shows where the list really is.
    m_vbar->setSliderPosition(m_first);
    m_settingBars = false;
}

void ListView::OnHorizontalAction(int action)
{
    if (m_settingBars)
        return;
    m_settingBars = true;
    ScrollHorizontal(CodeOf(action), m_hbar->sliderPosition());
    m_hbar->setSliderPosition(m_offset);
    m_settingBars = false;
}

} // namespace moraine
