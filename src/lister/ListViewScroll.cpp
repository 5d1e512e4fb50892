// Vertical scrolling by rows and horizontal scrolling by pixels, with the moves the list refuses.
#include "lister/ListView.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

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
    const int first = FirstVisibleRow();
    switch (code) {
    case ScrollCode::LineUp:
        return first - 1;
    case ScrollCode::LineDown:
        return first + 1;
    case ScrollCode::PageUp:
        return std::max(0, first - VisibleRows());
    case ScrollCode::PageDown:
        return std::min(LastPageRow(), first + VisibleRows());
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        return thumb;
    default:
        return first;
    }
}

void ListView::ScrollVertical(ScrollCode code, int thumb)
{
    const int target = VerticalTarget(code, thumb);
    // Above row 0, or blank rows below the last one: refused.
    if (target == FirstVisibleRow() || target < 0 || target > LastPageRow())
        return;
    ScrollToRow(target);
}

int ListView::HorizontalTarget(ScrollCode code, int thumb) const
{
    const int offset = HorizontalOffset();
    switch (code) {
    case ScrollCode::LineUp:
        return offset - 1;
    case ScrollCode::LineDown:
        return offset + 1;
    case ScrollCode::PageUp:
        return std::max(0, offset - VisibleWidth());
    case ScrollCode::PageDown:
        return std::min(HorizontalMax(), offset + VisibleWidth());
    case ScrollCode::Top:
        return 0;
    case ScrollCode::Bottom:
        return HorizontalMax();
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        return thumb;
    default:
        return offset;
    }
}

void ListView::ScrollHorizontal(ScrollCode code, int thumb)
{
    const int target = HorizontalTarget(code, thumb);
    // Past the left edge, or past the right end of the columns: refused.
    if (target == HorizontalOffset() || target < 0 || target > HorizontalMax())
        return;
    ScrollToOffset(target);
}

// The wheel moves the rows by the desktop's lines per notch, and the columns with a sideways wheel.
void ListView::wheelEvent(QWheelEvent* event)
{
    const QPoint notches = event->angleDelta() / QWheelEvent::DefaultDeltasPerStep;
    if (notches.y() != 0)
        ScrollToRow(
            std::clamp(FirstVisibleRow() - notches.y() * QApplication::wheelScrollLines(), 0, LastPageRow()));
    if (notches.x() != 0)
        ScrollToOffset(HorizontalOffset() - notches.x() * m_rowHeight);
    event->accept();
}

void ListView::OnVerticalAction(int action)
{
    if (m_settingBars)
        return;
    m_settingBars = true;
    ScrollVertical(CodeOf(action), m_vbar->sliderPosition());
    // Whatever the bar computed, it shows where the list really is.
    m_vbar->setSliderPosition(FirstVisibleRow());
    m_settingBars = false;
}

void ListView::OnHorizontalAction(int action)
{
    if (m_settingBars)
        return;
    m_settingBars = true;
    ScrollHorizontal(CodeOf(action), m_hbar->sliderPosition());
    m_hbar->setSliderPosition(HorizontalOffset());
    m_settingBars = false;
}

} // namespace moraine
