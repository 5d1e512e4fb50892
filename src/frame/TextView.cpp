// The log view: a growing text, drawn line by line from the first shown line.
#include "frame/TextView.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace moraine {

namespace {
constexpr int kMargin = 2;
constexpr int kLineExtra = 4;
} // namespace

TextView::TextView(QWidget* parent)
    : QWidget(parent)
    , m_font(QStringLiteral("Arial"), 9)
    , m_scrollBar(new QScrollBar(Qt::Vertical, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(m_font);
    QObject::connect(
        m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) { setFirstLine(value); });
    updateScrollBar();
}

LRESULT TextView::OnMessage(unsigned message, WPARAM wparam, LPARAM)
{
    if (message != UM_LOG_APPEND || wparam == 0)
        return 0;
    Append(*reinterpret_cast<const std::string*>(wparam));
    return 1;
}

int TextView::LineHeight() const
{
    return QFontMetrics(m_font).height() + kLineExtra;
}

int TextView::LineCount() const
{
    if (m_text.empty())
        return 0;
    const int starts = static_cast<int>(m_lineStarts.size());
    return m_text.back() == '\n' ? starts - 1 : starts;
}

int TextView::VisibleLines() const
{
    return std::max(0, (height() - 2 * kMargin) / LineHeight());
}

void TextView::Append(std::string_view text)
{
    const std::size_t start = m_text.size();
    m_text.append(text);
    for (std::size_t i = start; i < m_text.size(); ++i) {
        if (m_text[i] == '\n')
            m_lineStarts.push_back(i + 1);
    }
    if (m_text.size() > kKeptBytes)
        DropOldLines();
    // Down as far as needed to show the last line, never upwards.
    m_firstLine = std::max(m_firstLine, lastFirstLine());
    updateScrollBar();
    update();
}

void TextView::DropOldLines()
{
    // Whole lines go, the oldest first, down to three quarters of the limit (so that a busy log is
    // not cut at every line); a view scrolled back keeps showing the same text where it still is.
    const std::size_t excess = m_text.size() - kKeptBytes / 4 * 3;
    auto first = std::lower_bound(m_lineStarts.begin(), m_lineStarts.end(), excess);
    if (first == m_lineStarts.end())
        first = std::prev(m_lineStarts.end());
    const std::size_t cut = *first;
    const int dropped = static_cast<int>(first - m_lineStarts.begin());
    m_text.erase(0, cut);
    m_lineStarts.erase(m_lineStarts.begin(), first);
    for (std::size_t& lineStart : m_lineStarts)
        lineStart -= cut;
    if (m_lineStarts.empty() || m_lineStarts.front() != 0)
        m_lineStarts.insert(m_lineStarts.begin(), 0);
    m_firstLine = std::max(0, m_firstLine - dropped);
}

void TextView::ScrollToLastLine()
{
    setFirstLine(lastFirstLine());
}

void TextView::setFirstLine(int line)
{
    line = std::clamp(line, 0, lastFirstLine());
    if (line == m_firstLine)
        return;
    m_firstLine = line;
    updateScrollBar();
    update();
}

void TextView::updateScrollBar()
{
    const QSignalBlocker blocker(m_scrollBar);
    // Lines 0 .. line count - 1 with a page of the visible lines: Qt's range is the first lines.
    m_scrollBar->setRange(0, lastFirstLine());
    m_scrollBar->setPageStep(std::max(1, VisibleLines()));
    m_scrollBar->setValue(m_firstLine);
}

std::string_view TextView::line(int index) const
{
    const std::size_t begin = m_lineStarts[index];
    std::size_t end
        = index + 1 < static_cast<int>(m_lineStarts.size()) ? m_lineStarts[index + 1] - 1 : m_text.size();
    if (end > begin && m_text[end - 1] == '\r')
        --end;
    return std::string_view(m_text).substr(begin, end - begin);
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    const int textWidth = width() - m_scrollBar->width() - 2 * kMargin;
    const int lineHeight = LineHeight();
    const int textBottom = height() - kMargin;
    int y = kMargin;
    for (int i = m_firstLine; i < LineCount() && y < textBottom; ++i, y += lineHeight) {
        const std::string_view text = line(i);
        painter.drawText(QRect(kMargin, y, textWidth, lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

void TextView::resizeEvent(QResizeEvent* event)
{
    const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_scrollBar->setGeometry(width() - scrollWidth, 0, scrollWidth, height());
    // A view that showed its last line keeps showing it at the new height.
    const int oldVisible = std::max(1, (event->oldSize().height() - 2 * kMargin) / LineHeight());
    const bool atEnd = m_firstLine + oldVisible >= LineCount();
    m_firstLine = atEnd ? lastFirstLine() : std::min(m_firstLine, lastFirstLine());
    updateScrollBar();
    update();
}

void TextView::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 120;
    setFirstLine(m_firstLine - steps * 3);
    event->accept();
}

} // namespace moraine
