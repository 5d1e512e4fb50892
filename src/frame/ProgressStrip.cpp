// The progress strip's layout, painting and the stepping progress bars.
#include "frame/ProgressStrip.h"

#include "lister/Edges.h"

#include <QPainter>

#include <algorithm>
#include <climits>

namespace moraine {

namespace {
// Two bars sit on either side of an etched divider, and one layout function gives painting and
// resizing the same geometry. A bar keeps its range and position as 64-bit values; setting,
// stepping and changing the range all end in display, which clamps the position and scales it for
// the widget.
constexpr int kBarTop = 1;
constexpr int kBarHeight = 14;
} // namespace

ProgressBar::ProgressBar(int id, QWidget* parent)
    : QProgressBar(parent)
    , m_id(id)
{
    setTextVisible(false);
    SetRange(0, 100);
}

void ProgressBar::SetRange(std::int64_t low, std::int64_t high)
{
    m_low = low;
    m_high = std::max(low, high);
    m_shift = 0;
    // Finds the smallest shift that fits the span into an int: a span of 4294967296 needs 2,
    // giving the widget 0 to 1073741824. It must be settled before display scales with it.
    while (((m_high - m_low) >> m_shift) > INT_MAX)
        ++m_shift;
    setRange(0, static_cast<int>((m_high - m_low) >> m_shift));
    display(m_position);
}

void ProgressBar::StepIt()
{
    std::int64_t next = m_position + m_step;
    // The overshoot carries over: in 0 to 100, a step of 10 from 95 gives 105 and lands on 5.
    if (next > m_high)
        next = m_low + (next - m_high); // the platform's progress bars wrap round to the start
    display(next);
}

void ProgressBar::SetText(const std::string& text)
{
    if (text.empty()) {
        setTextVisible(false);
        setFormat(QString());
        return;
    }
    QFont small = font();
    small.setPixelSize(kBarHeight - 4);
    setFont(small);
    setAlignment(Qt::AlignCenter);
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    setFormat(shown.replace(QLatin1Char('%'), QStringLiteral("%%")));
    setTextVisible(true);
}

std::string ProgressBar::Text() const
{
    return isTextVisible() ? text().toStdString() : std::string();
}

void ProgressBar::SetPos(std::int64_t position)
{
    display(position);
}

void ProgressBar::display(std::int64_t position)
{
    // The unshifted position is what is stored, so small steps add up even when one alone is too
    // small to move the widget.
    m_position = std::clamp(position, m_low, m_high);
    setValue(static_cast<int>((m_position - m_low) >> m_shift));
}

ProgressStripLayout LayOutProgressStrip(int width)
{
    // At width 400 the split is 120: the divider is at 121, the first bar is 116 wide from 2, and
    // the second is 256 wide from 124, leaving 20 pixels free at the right.
    const int split = width * ProgressStrip::kSplitPercent / 100;
    ProgressStripLayout layout;
    layout.dividerX = split + 1;
    layout.bars[0] = QRect(2, kBarTop, std::max(0, split - 4), kBarHeight);
    const int secondLeft = split + 4;
    layout.bars[1] = QRect(secondLeft, kBarTop, std::max(0, width - secondLeft - 20), kBarHeight);
    return layout;
}

ProgressStrip::ProgressStrip(QWidget* parent)
    : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole strip.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < 2; ++i) {
        m_bars[i] = new ProgressBar(kBarIds[i], this);
        m_bars[i]->hide();
    }
}

void ProgressStrip::ShowBar(int index, bool show)
{
    if (m_shown[index] == show)
        return;
    m_shown[index] = show;
    m_bars[index]->setVisible(show);
    if (show && isVisible())
        repaint();
}

void ProgressStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    DrawEtchedLine(painter, LayOutProgressStrip(width()).dividerX, kBarTop, kBarHeight, palette());
}

void ProgressStrip::resizeEvent(QResizeEvent*)
{
    const ProgressStripLayout layout = LayOutProgressStrip(width());
    for (int i = 0; i < 2; ++i)
        m_bars[i]->setGeometry(layout.bars[i]);
}

} // namespace moraine
