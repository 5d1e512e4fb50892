// TitleBar: the caption Moraine paints itself when "TitleAuto98" is 0 and the window has no title
// bar of the desktop's. It shows the window's icon, title and buttons over the gradient of
// "TitleGradientStyle", keeps one cached image for the active and one for the inactive state, and
// hands moving to the window manager (startSystemMove) with a move of its own where the window
// manager cannot. A double-click toggles maximised; Close goes through the window's close, which
// asks while jobs run.
#pragma once

#include "frame/CaptionPainting.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <array>
#include <optional>

namespace moraine {

struct Appearance;

// Main thread only. A child at the top of its window, which it moves, maximises and closes.
class TitleBar : public QWidget {
public:
    // `appearance` (the gradient style) is not owned and outlives the bar.
    TitleBar(const Appearance& appearance, QWidget* window);

    // The look the bar would draw now for the active or the inactive state.
    CaptionLook Look(bool active) const;
    // The image for a state: the cached one while its look is unchanged, else a new one.
    const QImage& Image(bool active);
    // Drops both cached images and the caption font (colours, fonts or settings changed).
    void DropImages();
    // How many images were painted so far (tests: the cache at work).
    int ImagesPainted() const { return m_painted; }

    // The caption height for the caption font: its line and 6 pixels, at least 18.
    int CaptionHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The window's activation, title, icon and state reach only the window itself: the bar
    // watches them there.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QFont& CaptionFont() const;
    void ToggleMaximized();
    void Run(CaptionHit button);

    const Appearance& m_appearance;
    mutable std::optional<QFont> m_font; // made on first use
    struct Cached {
        CaptionLook look;
        QImage image;
    };
    std::array<std::optional<Cached>, 2> m_images; // [0] inactive, [1] active
    int m_painted = 0;
    CaptionHit m_pressed = CaptionHit::None; // a button pressed and not yet released
    std::optional<QPoint> m_pressAt; // where the left button went down on the caption
    std::optional<QPoint> m_moveFrom; // our own move: the pointer's offset in the window
};

} // namespace moraine
