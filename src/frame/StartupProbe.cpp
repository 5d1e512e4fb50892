// The first paint of the main window, reported once on standard output.
#include "frame/StartupProbe.h"

#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace moraine {

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& window)
        : QObject(&window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // After the paint this event starts has been done.
            QTimer::singleShot(0, this, [] {
                std::puts("painted");
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

void ReportFirstPaint(QWidget& window)
{
    new FirstPaint(window);
}

} // namespace moraine
