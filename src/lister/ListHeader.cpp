// Header items: painting as buttons, clicks and divider drags.
#include "lister/ListHeader.h"

#include <QMouseEvent>
#include <QPainter>

namespace moraine {

namespace {
// Reach to each side of a divider: one at x 100 answers from 97 to 103.
constexpr int kDividerReach = 3;
constexpr int kTextPadding = 6;
constexpr int kArrowWidth = 8;
constexpr int kArrowGap = 4;
} // namespace

QFont HeaderFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    return font;
}

ListHeader::ListHeader(QWidget* parent)
    : QWidget(parent)
{
    setFont(HeaderFont());
    // Without tracking, Qt sends moves only while a button is down, and the cursor could not
    // change over a divider.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ListHeader::SetItems(std::vector<HeaderItem> items)
{
    m_items = std::move(items);
    // The old indices may point past the end of the new list, and the mouse handlers use
    // m_resizing without a range check. A press or drag in progress therefore ends here.
    m_pressed = m_resizing = -1;
    update();
}

void ListHeader::SetSort(int column, bool ascending)
{
    // The view passes the sort on with every row change and layout, so an unchanged one must not
    // cost a repaint.
    if (column == m_sortColumn && ascending == m_sortAscending)
        return;
    m_sortColumn = column;
    m_sortAscending = ascending;
    update();
}

// The sort is kept as a table column and looked up on demand. It thus outlives SetItems, and a
// sort column that is not shown gives -1 and no arrow.
int ListHeader::SortItem() const
{
    if (m_sortColumn < 0)
        return -1;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        if (m_items[i].column == m_sortColumn)
            return i;
    }
    return -1;
}

int ListHeader::ItemLeft(int index) const
{
    int x = 0;
    for (int i = 0; i < index && i < static_cast<int>(m_items.size()); ++i)
        x += m_items[i].width;
    return x;
}

int ListHeader::ItemAt(int x) const
{
    int left = 0;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        // The right edge belongs to the next item, and an item of width 0 can't be hit.
        if (x >= left && x < left + m_items[i].width)
            return i;
        left += m_items[i].width;
    }
    return -1;
}

int ListHeader::DividerAt(int x) const
{
    int found = -1;
    int right = 0;
    // The search runs on after a match so that the last one wins. With widths 100 and 0 both
    // dividers lie at 100, and x 100 gives item 1, which lets a collapsed column be pulled open
    // again.
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        right += m_items[i].width;
        if (x >= right - kDividerReach && x <= right + kDividerReach)
            found = i;
    }
    return found;
}

void ListHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    int left = 0;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const QRect item(left, 0, m_items[i].width, kHeaderItemsHeight);
        paintItem(painter, i, item, i == m_pressed);
        left += m_items[i].width;
    }
}

void ListHeader::paintItem(QPainter& painter, int index, const QRect& rect, bool pressed)
{
    if (rect.width() <= 0)
        return;
    const QPalette& colors = palette();
    const QColor light = colors.color(QPalette::Light);
    const QColor dark = colors.color(QPalette::Dark);
    const QColor shadow = colors.color(QPalette::Shadow);
    painter.fillRect(rect, colors.color(QPalette::Button));
    if (pressed) {
        painter.setPen(dark);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
        // -1.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    } else {
        painter.setPen(light);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        // Drawn after the light lines, so the shadow takes the two corners they share.
        painter.setPen(shadow);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.setPen(dark);
        painter.drawLine(rect.right() - 1, rect.top() + 1, rect.right() - 1, rect.bottom() - 1);
    }
    QRect text = rect.adjusted(kTextPadding + (pressed ? 1 : 0), pressed ? 1 : 0, -kTextPadding, 0);
    if (text.width() <= 0)
        return;
    // The arrow needs more than 12 pixels; at 13 the title is still left one.
    if (index == SortItem() && text.width() > kArrowWidth + kArrowGap) {
        // A small filled triangle at the item's right end, the title keeping the rest.
        const int right = text.right();
        const int middle = text.top() + text.height() / 2;
        const int half = kArrowWidth / 2;
        // With half = 4, the ascending tip lies 3 pixels above the middle and its base 1 below;
        // descending mirrors this.
        const int apex = m_sortAscending ? middle - half / 2 - 1 : middle + half / 2 + 1;
        const int base = m_sortAscending ? apex + half : apex - half;
        const QPoint points[3] = { QPoint(right - half, apex), QPoint(right - kArrowWidth, base), QPoint(right, base) };
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.color(QPalette::ButtonText));
        painter.drawPolygon(points, 3);
        painter.restore();
        text.setRight(right - kArrowWidth - kArrowGap);
    }
    const Qt::Alignment horizontal = m_items[index].align == 2 ? Qt::AlignRight
        : m_items[index].align == 1                            ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
    const QString title
        = fontMetrics().elidedText(QString::fromUtf8(m_items[index].title), Qt::ElideRight, text.width());
    painter.setPen(colors.color(QPalette::ButtonText));
    painter.drawText(text, horizontal | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

void ListHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    // Dividers are tested before items, so a press close to an edge starts a drag and not a click.
    const int divider = DividerAt(x);
    if (divider >= 0) {
        m_resizing = divider;
        m_resizeStartX = x;
        m_resizeStartWidth = m_items[divider].width;
        return;
    }
    m_pressed = ItemAt(x);
    update();
}

void ListHeader::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (m_resizing >= 0) {
        // Computed from the values at the press, so rounding or refused steps can't add up: a
        // width of 80 pressed at x 200 is 110 at x 230. A refused width leaves the last accepted
        // one standing.
        const int width = m_resizeStartWidth + x - m_resizeStartX;
        if (width > 0 && width != m_items[m_resizing].width) {
            m_items[m_resizing].width = width;
            update();
        }
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        setCursor(DividerAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void ListHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_resizing >= 0) {
        const int item = m_resizing;
        // Cleared before the callback, which may replace the items. The new width already stands
        // in m_items, so only the old one has to be passed along.
        m_resizing = -1;
        if (m_items[item].width != m_resizeStartWidth && onResized)
            onResized(item, m_resizeStartWidth);
        return;
    }
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    // Sliding to another item before the release cancels the click. Only x is compared, so the
    // height of the release does not matter.
    if (pressed >= 0 && pressed == ItemAt(event->position().toPoint().x()) && onClick)
        onClick(pressed);
}

} // namespace moraine
