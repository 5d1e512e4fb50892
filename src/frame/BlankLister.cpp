// A lister window that only shows its path and its active mark.
#include "frame/BlankLister.h"

#include "core/Report.h"

#include <QMouseEvent>
#include <QPainter>

namespace moraine {

// Stores the path and the active flag it is given and repaints when they change, with the frame
// colour showing the active state. A click on an inactive lister goes through Activate, which also
// reports to the main frame.
BlankLister::BlankLister(QWidget* parent, int number)
    : QWidget(parent)
    , m_number(number)
{
    setFocusPolicy(Qt::StrongFocus);
}

void BlankLister::ToggleTree()
{
    m_tree = !m_tree;
    update();
}

void BlankLister::Activate()
{
    if (!m_active) {
        m_active = true;
        update();
    }
    // Sent even when the lister was already active, so a direct call always reaches the frame.
    Send(MainFrame(), UM_LISTER_ACTIVATED, 0, SelfParam());
}

void BlankLister::Deactivate()
{
    m_active = false;
    update();
}

LRESULT BlankLister::OnMessage(unsigned message, WPARAM, LPARAM lparam)
{
    if (message == UM_GOTOPATH) {
        // The string is copied, so the sender keeps its own; an lparam of 0 clears the path.
        m_path = lparam ? *reinterpret_cast<const std::string*>(lparam) : std::string();
        update();
        return 1;
    }
    return 0;
}

void BlankLister::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(m_active ? palette().highlight().color() : palette().mid().color());
    // A one-pixel pen draws the right and bottom edges one pixel outside the given size, hence the
    // -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().text().color());
    painter.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop,
        QString::fromUtf8(m_path.data(), static_cast<qsizetype>(m_path.size())));
}

void BlankLister::mousePressEvent(QMouseEvent* event)
{
    if (!m_active)
        Activate();
    QWidget::mousePressEvent(event);
}

} // namespace moraine
