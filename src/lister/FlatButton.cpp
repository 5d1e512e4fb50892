// Flat button states: flat, raised under the pointer, pressed while the left button is held.
#include "lister/FlatButton.h"

#include "lister/Edges.h"

#include <QMouseEvent>
#include <QPainter>

namespace moraine {

namespace {
constexpr int kIconSize = 16;
constexpr int kMaxTextLength = 99;
} // namespace

FlatButton::FlatButton(const std::string& text, int id, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
{
    SetText(text);
    // Qt no longer clears the background before painting, so paintEvent must cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FlatButton::SetIcons(const QIcon& normal, const QIcon& hot)
{
    m_icon = normal;
    m_hotIcon = hot;
    update();
}

void FlatButton::SetText(const std::string& text)
{
    // The limit counts UTF-16 units after decoding, not the bytes of `text`.
    m_text = QString::fromUtf8(text).left(kMaxTextLength);
    update();
}

void FlatButton::SetHotTracking(bool on)
{
    m_hotTracking = on;
}

void FlatButton::setState(State state)
{
    // Mouse moves arrive here continually during a drag; only a real change costs a repaint.
    if (state == m_state)
        return;
    m_state = state;
    update();
}

bool FlatButton::inside(const QMouseEvent* event) const
{
    return rect().contains(event->position().toPoint());
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (m_state == kRaised)
        DrawRaisedFrame(painter, rect(), palette());
    else if (m_state == kPressed)
        DrawSunkenFrame(painter, rect(), palette());

    const QIcon& icon = (m_state != kFlat && !m_hotIcon.isNull()) ? m_hotIcon : m_icon;
    if (!icon.isNull()) {
        // Centres the icon: a width of 24 gives x = 4. At 16 or less it starts at 0 and loses its
        // right part.
        const int x = width() > kIconSize ? (width() - kIconSize) / 2 : 0;
        const int y = height() > kIconSize ? (height() - kIconSize) / 2 : 0;
        icon.paint(&painter, QRect(x, y, kIconSize, kIconSize), Qt::AlignCenter,
            isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // A button with an icon never shows its text.
        return;
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void FlatButton::enterEvent(QEnterEvent*)
{
    if (m_hotTracking && !m_held)
        setState(kRaised);
}

void FlatButton::leaveEvent(QEvent*)
{
    // While the left button is held, mouse moves decide; Qt keeps sending them to us.
    if (!m_held)
        setState(kFlat);
}

void FlatButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_held = true;
    setState(kPressed);
}

void FlatButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_held)
        return;
    // Dragging off the button lifts it and dragging back presses it again, so the state at release
    // tells whether the click still counts.
    if (inside(event))
        setState(kPressed);
    else
        setState(m_hotTracking ? kRaised : kFlat);
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_held) {
        event->ignore();
        return;
    }
    // Ends the hold whether or not a click follows, so that leaveEvent can flatten the button
    // again.
    m_held = false;
    if (m_state == kPressed && inside(event)) {
        // The pointer is still over the button, which stays raised until leaveEvent, even without
        // hot tracking.
        setState(kRaised);
        // Queued, so that receivers run from the event loop after this handler has returned and
        // may delete the button. With `this` as context, Qt drops the call if the button is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT Clicked(m_id); }, Qt::QueuedConnection);
        return;
    }
    setState(kFlat);
}

} // namespace moraine
