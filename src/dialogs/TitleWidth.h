// Dialogs as wide as their titles: a window manager cuts a title that does not fit its caption
// ("Patter...ename"), so every dialog is made wide enough, as it is shown, for its whole title
// beside the caption's icon and buttons.
#pragma once

#include <QObject>

class QWidget;

namespace moraine {

// The width a window needs for its title: the title in the caption's (bold) font and room for the
// caption's icon and its buttons.
int TitleWidth(const QWidget& window);

// While it lives, every dialog the application shows is widened to TitleWidth when it is
// narrower. Main thread; one for the application.
class TitleWidths : public QObject {
public:
    TitleWidths();
    ~TitleWidths() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace moraine
