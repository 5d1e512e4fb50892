// CControlBarEx: the base of the bars the main frame docks at its edges. It draws the bar's
// borders (an etched line on each side its style names) and tells the frame how much room the bar
// wants.
#pragma once

#include <QMargins>
#include <QWidget>

namespace moraine {

// Main thread only.
class CControlBarEx : public QWidget {
    Q_OBJECT
public:
    enum BarStyle : int {
        kAlignTop = 0x1000,
        kAlignBottom = 0x2000,
        kBorderLeft = 0x0100,
        kBorderTop = 0x0200,
        kBorderRight = 0x0400,
        kBorderBottom = 0x0800,
    };

    // Pixels of each border the style names.
    static constexpr int kBorderWidth = 2;

    CControlBarEx(QWidget* parent, int barStyle, int id);

    int Id() const { return m_id; }
    int BarStyle() const { return m_barStyle; }

    // The room the bar's contents take inside its borders.
    QMargins Borders() const;
    QRect ContentsRect() const { return rect().marginsRemoved(Borders()); }

    // The size the bar wants in the frame's layout: in the stretching direction 0x7FFF when
    // `stretch` is set.
    virtual QSize CalcFixedLayout(bool stretch, bool horizontal) const = 0;

    QSize sizeHint() const override { return CalcFixedLayout(false, true); }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Paints the bar between its borders; the borders come after.
    virtual void PaintContents(QPainter& painter) = 0;

private:
    const int m_id;
    int m_barStyle;
};

} // namespace moraine
