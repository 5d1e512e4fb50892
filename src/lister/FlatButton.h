// FlatButton: a small owner-drawn push button that looks flat until the pointer is over it (the
// listers' "T", "H", "D" and other-side buttons, the main view's "*" button).
#pragma once

#include <QIcon>
#include <QWidget>

#include <cstdint>
#include <string>

namespace moraine {

// Main thread only.
class FlatButton : public QWidget {
    Q_OBJECT
public:
    enum State : std::uint8_t {
        kRaised = 1,
        kPressed = 2,
        kFlat = 3,
    };

    // `text` (bytes, shown as UTF-8, at most 99 characters) is shown when the button has no icon.
    FlatButton(const std::string& text, int id, QWidget* parent);

    int Id() const { return m_id; }
    State state() const { return m_state; }

    // The normal icon is shown while flat, the hot one (when there is one) otherwise. Drawn 16 x 16.
    void SetIcons(const QIcon& normal, const QIcon& hot = QIcon());
    void SetText(const std::string& text);
    // On at creation: entering raises the button, leaving makes it flat again.
    void SetHotTracking(bool on);

Q_SIGNALS:
    // A completed click: emitted from the event loop after the release has been handled, like a
    // posted command, so a receiver may delete the button.
    void Clicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setState(State state);
    bool inside(const QMouseEvent* event) const;

    State m_state = kFlat;
    bool m_hotTracking = true;
    bool m_held = false; // left button went down on us and is not yet up
    int m_id;
    QIcon m_icon;
    QIcon m_hotIcon;
    QString m_text;
};

} // namespace moraine
