// The painted caption: its images, and the mouse on it.
#include "frame/TitleBar.h"

#include "core/Trace.h"
#include "settings/Appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "MainFrm";
constexpr int kMinimumCaptionHeight = 18;

ColorRef PaletteColor(QPalette::ColorGroup group, QPalette::ColorRole role)
{
    return ToColorRef(QApplication::palette().color(group, role));
}

} // namespace

TitleBar::TitleBar(const Appearance& appearance, QWidget* window)
    : QWidget(window)
    , m_appearance(appearance)
{
    setObjectName(QStringLiteral("TitleBar"));
    // Qt does not clear the background first, so paintEvent has to cover the whole bar; the image
    // is painted for the bar's current size().
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(CaptionHeight());
    window->installEventFilter(this);
}

const QFont& TitleBar::CaptionFont() const
{
    // Made on first use and kept until DropImages resets it, so the height, the look and the
    // painting share one font.
    if (!m_font) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setBold(true);
        m_font = font;
    }
    return *m_font;
}

int TitleBar::CaptionHeight() const
{
    // A font height of 15 gives 21; a height of 10 gives 16, which is raised to 18.
    return std::max(kMinimumCaptionHeight, QFontMetrics(CaptionFont()).height() + 6);
}

QSize TitleBar::sizeHint() const
{
    return QSize(200, CaptionHeight());
}

// Gathers the values an image is cached by. The mouse handlers pass the same look to HitCaption,
// so clicks are tested against the size and square buttons that are drawn.
CaptionLook TitleBar::Look(bool active) const
{
    const QWidget* w = window();
    CaptionLook look;
    look.size = size();
    look.buttonWidth = look.buttonHeight = height();
    look.style = m_appearance.TitleGradientStyle;
    look.depth = QPixmap::defaultDepth();
    look.active = active;
    // Active: the highlight and its text colour (white on the usual palettes); inactive: the dark
    // shade with the light one for the text.
    look.base = active ? PaletteColor(QPalette::Active, QPalette::Highlight)
                       : PaletteColor(QPalette::Active, QPalette::Dark);
    look.textColor = active ? PaletteColor(QPalette::Active, QPalette::HighlightedText)
                            : PaletteColor(QPalette::Active, QPalette::Light);
    look.text = w->windowTitle();
    look.fontKey = CaptionFont().key();
    look.iconKey = w->windowIcon().cacheKey();
    look.maximized = w->isMaximized();
    return look;
}

const QImage& TitleBar::Image(bool active)
{
    std::optional<Cached>& slot = m_images[active ? 1 : 0];
    const CaptionLook look = Look(active);
    // A changed title, icon, size, colour or font makes the looks differ, so callers need only
    // update() and never mark an image as stale. The returned reference holds until this slot is
    // repainted or dropped.
    if (!slot || !(slot->look == look)) {
        slot = Cached { look, PaintCaption(look, CaptionFont(), window()->windowIcon()) };
        ++m_painted;
    }
    return slot->image;
}

void TitleBar::DropImages()
{
    m_images = {};
    // Before the height is set: CaptionHeight() then measures a newly fetched font, not the old
    // one.
    m_font.reset();
    setFixedHeight(CaptionHeight());
    update();
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Image(window()->isActiveWindow()));
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window()) {
        switch (event->type()) {
        case QEvent::ActivationChange:
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
        case QEvent::WindowStateChange:
            // Only a repaint is requested; Image() decides whether a new picture is needed. The
            // event still goes on to the window.
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TitleBar::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        DropImages();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const CaptionHit hit = HitCaption(Look(true), event->position().toPoint());
    if (hit == CaptionHit::Close || hit == CaptionHit::Maximize || hit == CaptionHit::Minimize) {
        // The button runs on release, and only if the pointer is still over it. m_pressAt stays
        // unset, so dragging off a button does not move the window.
        m_pressed = hit;
        return;
    }
    // A move starts once the pointer travels with the button held, so a double-click stays one.
    m_pressAt = event->globalPosition().toPoint();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (m_moveFrom) {
        window()->move(global - *m_moveFrom);
        return;
    }
    // Manhattan length adds both axes: with a drag distance of 10, a travel of 6 across and 3 down
    // is 9 and still counts as a click.
    if (!m_pressAt || window()->isMaximized()
        || (global - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    const QPoint pressAt = *m_pressAt;
    // Cleared before the move starts, as the window manager may keep the release to itself; a
    // leftover point could let a later drag from a button move the window.
    m_pressAt.reset();
    // The window manager moves the window (snapping, tiling, its own feedback); without one that
    // can, we move it.
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        TRACE("Caption moved by the window manager");
        return;
    }
    TRACE("Caption moved by the frame");
    // Measured from the press, not the current pointer, so the window catches up the travel
    // already made. Pressed at (500, 310) with the window at (400, 300), the offset is (100, 10);
    // a pointer at (520, 330) puts the window at (420, 320).
    m_moveFrom = pressAt - window()->pos();
    window()->move(global - *m_moveFrom);
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_moveFrom.reset();
    m_pressAt.reset();
    // Taken and cleared before Run, which may close the window.
    const CaptionHit pressed = m_pressed;
    m_pressed = CaptionHit::None;
    if (event->button() == Qt::LeftButton && pressed != CaptionHit::None
        && HitCaption(Look(true), event->position().toPoint()) == pressed)
        Run(pressed);
}

// Qt sends this in place of the second press, so m_pressAt stays empty and holding the button
// afterwards starts no move.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const CaptionHit hit = HitCaption(Look(true), event->position().toPoint());
    if (event->button() == Qt::LeftButton && (hit == CaptionHit::Caption || hit == CaptionHit::Icon))
        ToggleMaximized();
}

void TitleBar::ToggleMaximized()
{
    QWidget* w = window();
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
}

void TitleBar::Run(CaptionHit button)
{
    switch (button) {
    case CaptionHit::Close:
        window()->close(); // through the window's close, with its questions
        break;
    case CaptionHit::Maximize:
        ToggleMaximized();
        break;
    case CaptionHit::Minimize:
        window()->showMinimized();
        break;
    default:
        break;
    }
}

} // namespace moraine
