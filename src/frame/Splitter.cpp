// Splitter drag: track, pin at the owner's edges, report the left width.
#include "frame/Splitter.h"

#include "lister/Edges.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace moraine {

namespace {
constexpr int kBarWidth = 2;
} // namespace

bool TrackSplitter(SplitterDrag& drag, int x, int ownerWidth)
{
    if (x >= 0 && x < ownerWidth) {
        drag.inside = true;
        drag.barLeft = x;
        return true;
    }
    if (!drag.inside)
        return false;
    drag.inside = false;
    drag.barLeft = x < 0 ? 0 : ownerWidth;
    return true;
}

Splitter::Splitter(QWidget* ownerView, WindowHandle owner)
    : QWidget(ownerView)
    , m_ownerView(ownerView)
    , m_owner(owner)
    , m_bar(new QWidget(ownerView))
{
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt draws no inverting pen on the screen; a dark bar over the owner stands in for it.
    m_bar->setAutoFillBackground(true);
    QPalette barPalette = m_bar->palette();
    barPalette.setColor(QPalette::Window, palette().color(QPalette::Shadow));
    m_bar->setPalette(barPalette);
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar->hide();
}

Splitter::~Splitter()
{
    delete m_bar.data();
}

void Splitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    DrawRaisedFrame(painter, rect(), palette());
}

int Splitter::ownerX(const QMouseEvent* event) const
{
    return m_ownerView->mapFromGlobal(event->globalPosition().toPoint()).x();
}

void Splitter::showBar()
{
    // A bar pinned at the right edge lies just outside the owner; keep it in sight.
    const int x = std::clamp(m_drag.barLeft, 0, std::max(0, m_ownerView->width() - kBarWidth));
    m_bar->setGeometry(x, y(), kBarWidth, height());
    m_bar->raise();
    m_bar->show();
}

void Splitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_firstMove = true;
    m_drag = SplitterDrag { true, x() };
}

void Splitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    if (!TrackSplitter(m_drag, ownerX(event), m_ownerView->width()))
        return;
    m_firstMove = false;
    showBar();
}

void Splitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        Post(m_owner, UM_SPLITTER, 0, -1);
        return;
    }
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    if (m_firstMove)
        return;
    m_bar->hide();
    Post(m_owner, UM_SPLITTER, 0, SplitterReportedWidth(m_drag));
}

} // namespace moraine
